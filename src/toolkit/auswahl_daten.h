#pragma once
// The data of a choice list, without widgets: splitting the server's text
// into entries, reading an entry (key, display text, picture, badge, header),
// the default entry, finding a key, updating entries, and the word filter of
// the local search.
//
// Text form: the last character of the text separates the entries. An entry
// is key U+009C display text, or a display text alone (then it is also the
// key). Keys compare without regard to case. A display text may start with
// "{BADGE:n}" and "{picture}" prefixes; U+008B starts a further line.
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Keys with a meaning of their own.
inline const QString kAC_Header = QStringLiteral("*AC_HEADER*");
inline const QString kAC_NoResults = QStringLiteral("*AC_NO_RESULTS*");
inline const QString kAC_NoValue = QStringLiteral("*AC_NO_VALUE*");
inline constexpr char16_t kAC_Spalte = 0x008B;  // starts a further column (shown as a line)

struct RQZAuswahlEintrag {
  QString roh;      // the entry as stored
  QString key;      // its key; the whole entry when it has none
  QString anzeige;  // display text: prefixes gone, columns as lines
  QString bild;     // picture name ("{name}" prefix), empty for none
  int badge = 0;    // "{BADGE:n}", at most 10
  int zeilen = 1;   // lines of the display text
  bool header = false;
  bool info = false;  // "*AC_NO_RESULTS*"
  QString such;     // display text in small letters (local search)

  // Headers and informational rows cannot be chosen.
  bool Waehlbar() const { return !header && !info; }
};

// Splits a choice-list text into its entries at its last character. A text
// whose last character is no U+009B but that holds U+009B entries (a lost
// final separator) is split at U+009B and keeps its last entry; empty entries
// are dropped. `warnung` receives what was wrong (empty: nothing).
QStringList QZAuswahl_Aufteilen(const QString& text, QString* warnung = nullptr);

// Reads one entry.
RQZAuswahlEintrag QZAuswahl_EintragLesen(const QString& roh);

// The words of a search text (small letters, split at blanks, empty words
// dropped).
QStringList QZAuswahl_SuchWoerter(const QString& text);
// Every word occurs in the entry's display text (no words: every entry).
bool QZAuswahl_Passt(const RQZAuswahlEintrag& e, const QStringList& woerter);

// Entries are read when first needed (a row comes into view, a key is looked
// up, the first search): a list of 100,000 entries opens without reading
// each one. The search texts of all entries lie in one buffer, so a filter
// pass runs through contiguous memory.
class CQZAuswahlDaten {
 public:
  // Replaces the entries. A first entry that starts with U+009C is the
  // default entry: its text (an optional "{picture}" first) is the prompt
  // of the query button, its key becomes "*AC_NO_VALUE*".
  void Setzen(const QStringList& eintraege);
  // Updates entries: for each entry key U+009C text, the entry of that key
  // gets the new text, or the entry is appended. Returns the indexes changed
  // (appended ones included).
  std::vector<int> Update(const QStringList& eintraege);

  int Anzahl() const { return static_cast<int>(FRoh.size()); }
  const RQZAuswahlEintrag& Eintrag(int i) const;
  // The entries as stored (the default entry with its key).
  const QStringList& Liste() const { return FRoh; }
  // Every entry followed by U+009B.
  QString Text() const;

  // Index of the entry of that key (any case), -1 for none.
  int Suche(const QString& key) const;
  // Every word occurs in the entry's display text (small letters).
  bool Passt(int i, const QStringList& woerter) const;

  bool HasKey() const { return FHasKey; }
  bool Mehrspaltig() const { return FMehrspaltig; }
  bool MitBild() const { return FMitBild; }
  int MaxZeilen() const { return FMaxZeilen; }
  bool DefaultInAuswahl() const { return FDefault; }
  QString DefaultBild() const { return FDefaultBild; }
  QString DefaultText() const { return FDefaultText; }

 private:
  void Merken(const QString& roh);
  void IndexAufbauen() const;
  void SuchPufferAufbauen() const;
  void SuchTextSetzen(int i) const;

  QStringList FRoh;
  mutable std::vector<std::unique_ptr<RQZAuswahlEintrag>> FEintraege;  // read entries
  // Case-folded key -> first index; built for bulk updates.
  mutable QHash<QString, int> FIndex;
  mutable bool FIndexAktuell = false;
  // The search texts one after the other; start and length per entry.
  mutable QString FSuch;
  mutable std::vector<std::pair<qsizetype, qsizetype>> FSuchPos;
  mutable bool FSuchAktuell = false;
  bool FHasKey = false;
  bool FMehrspaltig = false;
  bool FMitBild = false;
  int FMaxZeilen = 1;
  bool FDefault = false;
  QString FDefaultBild;
  QString FDefaultText;
};
