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

#include <array>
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
// up); the entries' text stays where it came from (the server's text, shared,
// not copied), each entry a place in it, so a list of 100,000 entries opens
// without an allocation per entry. The search texts (small letters) are
// made at the first search or when asked, all in one buffer, so a filter
// pass runs through contiguous memory.
class CQZAuswahlDaten {
 public:
  // Replaces the entries. A first entry that starts with U+009C is the
  // default entry: its text (an optional "{picture}" first) is the prompt
  // of the query button, its key becomes "*AC_NO_VALUE*".
  void Setzen(const QStringList& eintraege);
  // The same from the server's text, split as QZAuswahl_Aufteilen splits
  // it (same entries, same `warnung`).
  void SetzenText(const QString& text, QString* warnung = nullptr);
  // Updates entries: for each entry key U+009C text, the entry of that key
  // gets the new text, or the entry is appended. Returns the indexes changed
  // (appended ones included).
  std::vector<int> Update(const QStringList& eintraege);

  int Anzahl() const { return static_cast<int>(FRohPos.size()); }
  const RQZAuswahlEintrag& Eintrag(int i) const;
  // An entry as stored (the default entry with its key).
  QStringView Roh(int i) const;
  // The entries as stored.
  QStringList Liste() const;
  // Every entry followed by U+009B.
  QString Text() const;

  // Index of the entry of that key (any case), -1 for none.
  int Suche(const QString& key) const;
  // Every word occurs in the entry's display text (small letters).
  bool Passt(int i, const QStringList& woerter) const;
  // Makes the search texts now if they are not made yet.
  void SuchTexteBereitstellen() const;

  bool HasKey() const { return FHasKey; }
  bool Mehrspaltig() const { return FMehrspaltig; }
  bool MitBild() const { return FMitBild; }
  int MaxZeilen() const { return FMaxZeilen; }
  bool DefaultInAuswahl() const { return FDefault; }
  QString DefaultBild() const { return FDefaultBild; }
  QString DefaultText() const { return FDefaultText; }

 private:
  // Where an entry's text lies: in the text it came with, or in FExtra
  // (the default entry with its key, entries from updates).
  // Eight bytes an entry: a message is at most 256 MiB, far below 2^31
  // characters; a longer text is cut at the last whole entry below that.
  struct RPos {
    quint32 von = 0;
    quint32 laenge : 31 = 0;
    quint32 extra : 1 = 0;
  };
  static constexpr qsizetype kMaxText = 0x7fffffff;
  // Read entries, in blocks allocated when one of their entries is first
  // read: opening a long list allocates nothing per entry.
  static constexpr int kBlock = 256;
  using TBlock = std::array<std::unique_ptr<RQZAuswahlEintrag>, kBlock>;
  void Leeren();
  // False when the text does not fit (see kMaxText).
  bool Anhaengen(const QString& roh);
  bool Ersetzen(int i, const QString& roh);
  bool ExtraPlatz(qsizetype laenge);
  void ExtraAufraeumen();
  void DefaultLesen();
  void Merken(QStringView roh);
  void IndexAufbauen() const;
  void SuchPufferAufbauen() const;
  void SuchTextSetzen(int i) const;

  QString FText;   // the text the entries came with (shared with the caller)
  QString FExtra;  // entries stored apart, one after the other
  qsizetype FExtraBelegt = 0;  // characters of FExtra still in use
  std::vector<RPos> FRohPos;
  mutable std::vector<std::unique_ptr<TBlock>> FEintraege;
  std::unique_ptr<RQZAuswahlEintrag>& Gelesen(int i) const;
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
