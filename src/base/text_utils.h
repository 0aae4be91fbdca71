#pragma once
// Display form of server texts, the list rule, and name/value lists.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <utility>

// Display form of a server text: euro sign, line marks and list ends become
// their visible forms, "&" is doubled on request (captions with accelerators),
// and line breaks at both ends are dropped.
QString AnzeigeText(const QString& text, bool double_ampersands = false);

// Drops trailing CR LF pairs while the text is longer than two characters;
// a lone CR LF becomes empty.
QString UmbruecheHintenEntfernen(const QString& text);

// The list rule: the last character is the separator, every separator ends
// one item (empty items included). Fewer than two characters: no items.
QStringList ListeAufteilen(const QString& text);

// The text, or its first `max` characters + " ...(" + its length + " Zeichen)"
// when it is longer (outside data in logs, reports and error answers).
QString Text_Gekuerzt(QStringView text, qsizetype max);

// Items of a list read as numbers in dot form; unreadable items are 0.
QList<double> ListeZahlen(const QString& text);

// Non-overlapping occurrences of `teil` in `text`; counting stops at `limit`
// unless it is 0. An empty part occurs 0 times.
int AnzahlVorkommen(const QString& teil, const QString& text, int limit = 0);

// Entries "name" + separator + "value", kept in order.
class CQZNameValueList {
 public:
  explicit CQZNameValueList(QChar name_value_separator = u'=',
                            QString line_break = QStringLiteral("\r\n"))
      : NameValueSeparator(name_value_separator), LineBreak(std::move(line_break)) {}

  QStringList Eintraege;
  QChar NameValueSeparator;
  QString LineBreak;

  // Index of the entry with exactly that name (entries without a separator
  // have no name), -1 when there is none.
  int IndexOfName(const QString& name) const;
  // The value of that entry; empty when there is none.
  QString Value(const QString& name) const;
  // All entries, each followed by the line break.
  QString Text() const;
};

inline constexpr int kListeAnhaengen = std::numeric_limits<int>::max();

// Sets one entry. Names and values may contain neither the separator nor the
// line break (EQZFehler). An existing entry is replaced in place; a new one
// is appended at kListeAnhaengen, inserted at position >= 0 (past the end:
// appended), and dropped for a negative position.
void Liste_WertSetzen(CQZNameValueList& liste, const QString& name, const QString& value,
                      int position = kListeAnhaengen);

// Adds `value` to the set of values held by the entry: each value is
// followed by the first of U+008A, U+009B, U+009C that the list does not use
// itself. A value already present is not added again.
void Liste_WertAnhaengen(CQZNameValueList& liste, const QString& name, const QString& value);
