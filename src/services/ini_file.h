#pragma once
// An INI file held as its original lines, so that hand-edited files keep
// their comments, spacing, order, odd lines and line ends: setting one value
// rewrites or inserts exactly one line and leaves every other byte alone.
//
// Syntax: "[Section]" lines and "Key=Value" lines; names compare without
// regard to letter case, names and values are trimmed when read. Lines that
// start with ";" or "#" are comments. Anything else (no "=", empty key, an
// unclosed "[") is kept as it is and ignored. Keys before the first section
// belong to no section. A section that appears twice is read as one; a key
// that appears twice is read (and rewritten) at its first occurrence.
// Text is UTF-8; a UTF-8 byte-order mark and CR LF, LF or CR line ends are
// kept. Files with a UTF-16 byte-order mark are refused rather than mangled.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class CQZIniDatei {
 public:
  CQZIniDatei() = default;

  // Takes the file's bytes; never fails (unparseable lines are kept).
  void Parsen(const QByteArray& daten);
  // The file's bytes as they are now.
  QByteArray Daten() const;

  // Reads the file; a missing file is an empty one. Raises EQZFehler when
  // the file cannot be read or is UTF-16.
  void Laden(const QString& pfad);
  // Replaces the file atomically (temporary file in the same folder, then
  // rename): readers see the old or the new file, never a half-written one.
  // An existing file keeps its permissions; a new one is readable by its
  // owner only, as INI files hold passwords and keys. Raises EQZFehler.
  void Speichern(const QString& pfad) const;

  // True when a value was set that changed the content since Parsen/Laden.
  bool Geaendert() const { return geaendert_; }

  // The value (trimmed), or nothing when the key is missing.
  std::optional<QString> Wert(const QString& sektion, const QString& schluessel) const;
  bool HatWert(const QString& sektion, const QString& schluessel) const {
    return Wert(sektion, schluessel).has_value();
  }

  // Sets a value: the key's line is rewritten in place (its spelling and the
  // spacing before the value are kept), or a new line is put after the last
  // entry of the section, or a new section is appended at the end. Writes
  // nothing when the value read back would not change. Names or values that
  // would break the line structure (line breaks, "=" or a leading "[", ";",
  // "#" in a key, "]" in a section, empty names) raise EQZFehler.
  void SetzeWert(const QString& sektion, const QString& schluessel, const QString& wert);

  // Section names in file order (each once) and the keys of one section.
  QStringList Sektionen() const;
  QStringList Schluessel(const QString& sektion) const;

 private:
  enum class Art { Leer, Kommentar, Sektion, Eintrag, Unbekannt };
  struct Zeile {
    QByteArray inhalt;  // without the line end
    QByteArray ende;    // "\r\n", "\n", "\r" or empty (last line)
    Art art = Art::Unbekannt;
    QString name;       // section name or key, trimmed
    int sektion = -1;   // index of the section line this line belongs to
  };

  static Zeile Zerlege(QByteArray inhalt, QByteArray ende);
  void Zuordnen();
  int FindeEintrag(const QString& sektion, const QString& schluessel) const;
  QByteArray Zeilenende(int index) const;
  void Einfuegen(int index, const QByteArray& inhalt);

  QByteArray bom_;
  std::vector<Zeile> zeilen_;
  bool geaendert_ = false;
};
