/*
 * Keeps an INI file as a vector of raw lines, so that writing it back reproduces every unchanged
 * byte. Parsen splits the bytes at each line end, Zerlege classifies each line, and Zuordnen
 * stamps every line with the index of the section line above it; FindeEintrag, Wert, Sektionen and
 * Schluessel all read through those stamps. SetzeWert either rewrites one line's bytes or inserts
 * a line through Einfuegen, and must then run Zuordnen again because an insertion shifts every
 * later index. Laden and Speichern move the bytes to and from disk, and Daten is the exact inverse
 * of Parsen.
 */
#include "services/ini_file.h"

#include "base/error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

// Names compare without regard to letter case, so "[Main]" and "[main]" are the same section.
bool GleicherName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HatZeilenumbruch(const QString& s) {
  return s.contains(u'\r') || s.contains(u'\n');
}

}  // namespace

// Classifies the line by its trimmed UTF-8 text and keeps the raw bytes untouched. "[abc" without
// "]" and "=x" with an empty key both stay Unbekannt, "[a]b" is section "a", and " Key = v" is
// entry "Key".
CQZIniDatei::Zeile CQZIniDatei::Zerlege(QByteArray inhalt, QByteArray ende) {
  Zeile z;
  z.inhalt = std::move(inhalt);
  z.ende = std::move(ende);
  const QString text = QString::fromUtf8(z.inhalt).trimmed();
  if (text.isEmpty()) {
    z.art = Art::Leer;
  } else if (text.startsWith(u';') || text.startsWith(u'#')) {
    z.art = Art::Kommentar;
  } else if (text.startsWith(u'[')) {
    const qsizetype zu = text.indexOf(u']');
    if (zu > 0) {
      z.art = Art::Sektion;
      z.name = text.mid(1, zu - 1).trimmed();
    }
  } else {
    const qsizetype gleich = text.indexOf(u'=');
    if (gleich > 0) {
      z.name = text.left(gleich).trimmed();
      if (!z.name.isEmpty()) z.art = Art::Eintrag;
    }
  }
  return z;
}

void CQZIniDatei::Parsen(const QByteArray& daten) {
  bom_.clear();
  zeilen_.clear();
  // Each parse starts out unchanged, so Geaendert reports only edits made after it.
  geaendert_ = false;
  qsizetype pos = 0;
  if (daten.startsWith("\xEF\xBB\xBF")) {
    bom_ = daten.left(3);
    pos = 3;
  }
  const qsizetype n = daten.size();
  qsizetype anfang = pos;
  while (pos < n) {
    const char c = daten[pos];
    if (c == '\n' || c == '\r') {
      // CR LF counts as one line end, and a lone CR counts as its own. For example, "a\r\nb\rc"
      // gives "a" with "\r\n", "b" with "\r", and "c" with an empty end.
      const qsizetype endlaenge = (c == '\r' && pos + 1 < n && daten[pos + 1] == '\n') ? 2 : 1;
      zeilen_.push_back(Zerlege(daten.mid(anfang, pos - anfang), daten.mid(pos, endlaenge)));
      pos += endlaenge;
      anfang = pos;
    } else {
      ++pos;
    }
  }
  // Only a final line with no line end is added here. A file ending in a line end gets no extra
  // empty line, so Daten restores it exactly.
  if (anfang < n) zeilen_.push_back(Zerlege(daten.mid(anfang), QByteArray()));
  Zuordnen();
}

QByteArray CQZIniDatei::Daten() const {
  QByteArray out = bom_;
  for (const Zeile& z : zeilen_) {
    out += z.inhalt;
    out += z.ende;
  }
  return out;
}

void CQZIniDatei::Zuordnen() {
  // Lines before the first section keep -1; FindeEintrag and Schluessel skip them.
  int aktuell = -1;
  for (size_t i = 0; i < zeilen_.size(); ++i) {
    if (zeilen_[i].art == Art::Sektion) aktuell = static_cast<int>(i);
    zeilen_[i].sektion = aktuell;
  }
}

void CQZIniDatei::Laden(const QString& pfad) {
  QFile f(pfad);
  if (!f.exists()) {
    // Parsing empty data also resets the BOM, the lines and the change flag, so a reused object
    // holds nothing from an earlier file.
    Parsen(QByteArray());
    return;
  }
  if (!f.open(QIODevice::ReadOnly))
    throw EQZFehler("INI-Datei '" + pfad + "' kann nicht gelesen werden: " + f.errorString());
  const QByteArray daten = f.readAll();
  if (f.error() != QFileDevice::NoError)
    throw EQZFehler("INI-Datei '" + pfad + "' kann nicht gelesen werden: " + f.errorString());
  if (daten.startsWith("\xFF\xFE") || daten.startsWith("\xFE\xFF"))
    throw EQZFehler("INI-Datei '" + pfad + "' ist nicht UTF-8-kodiert");
  Parsen(daten);
}

void CQZIniDatei::Speichern(const QString& pfad) const {
  const bool neu = !QFileInfo::exists(pfad);
  QSaveFile f(pfad);
  if (!f.open(QIODevice::WriteOnly))
    throw EQZFehler("INI-Datei '" + pfad + "' kann nicht geschrieben werden: " + f.errorString());
  // Only a file that did not exist before is narrowed to owner read and write.
  if (neu) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray daten = Daten();
  // A short write, or a failed commit, raises an error; commit puts the new file in place only
  // after every byte was written.
  if (f.write(daten) != daten.size() || !f.commit())
    throw EQZFehler("INI-Datei '" + pfad + "' kann nicht geschrieben werden: " + f.errorString());
}

int CQZIniDatei::FindeEintrag(const QString& sektion, const QString& schluessel) const {
  const QString s = sektion.trimmed();
  const QString k = schluessel.trimmed();
  for (size_t i = 0; i < zeilen_.size(); ++i) {
    const Zeile& z = zeilen_[i];
    // Each entry is matched through the name of its own section line, so every duplicate "[s]"
    // section is searched, and the first match in file order wins.
    if (z.art == Art::Eintrag && z.sektion >= 0 && GleicherName(z.name, k) &&
        GleicherName(zeilen_[z.sektion].name, s))
      return static_cast<int>(i);
  }
  return -1;
}

std::optional<QString> CQZIniDatei::Wert(const QString& sektion, const QString& schluessel) const {
  const int i = FindeEintrag(sektion, schluessel);
  if (i < 0) return std::nullopt;
  const QByteArray& inhalt = zeilen_[i].inhalt;
  // The value begins after the first "=": "k = a=b " gives "a=b".
  return QString::fromUtf8(inhalt.mid(inhalt.indexOf('=') + 1)).trimmed();
}

QByteArray CQZIniDatei::Zeilenende(int index) const {
  // The line end of the nearest line before, else after, else LF.
  for (int i = index - 1; i >= 0; --i)
    if (!zeilen_[i].ende.isEmpty()) return zeilen_[i].ende;
  for (size_t i = index; i < zeilen_.size(); ++i)
    if (!zeilen_[i].ende.isEmpty()) return zeilen_[i].ende;
  return QByteArrayLiteral("\n");
}

// A last line that lacks a line end would merge with the inserted line, so it first borrows an
// end. For example, "[s]\nk=1" with a line inserted at index 2 gives "[s]\nk=1\nk2=v\n".
void CQZIniDatei::Einfuegen(int index, const QByteArray& inhalt) {
  const QByteArray ende = Zeilenende(index);
  if (index > 0 && zeilen_[index - 1].ende.isEmpty()) zeilen_[index - 1].ende = ende;
  zeilen_.insert(zeilen_.begin() + index, Zerlege(inhalt, ende));
}

void CQZIniDatei::SetzeWert(const QString& sektion_in, const QString& schluessel_in,
                            const QString& wert) {
  const QString sektion = sektion_in.trimmed();
  const QString schluessel = schluessel_in.trimmed();
  if (sektion.isEmpty() || HatZeilenumbruch(sektion) || sektion.contains(u']'))
    throw EQZFehler("Ungültiger Name einer INI-Sektion: '" + sektion + "'");
  if (schluessel.isEmpty() || HatZeilenumbruch(schluessel) || schluessel.contains(u'=') ||
      schluessel.startsWith(u'[') || schluessel.startsWith(u';') || schluessel.startsWith(u'#'))
    throw EQZFehler("Ungültiger INI-Schlüssel: '" + schluessel + "'");
  if (HatZeilenumbruch(wert))
    throw EQZFehler("INI-Wert für '" + schluessel + "' enthält einen Zeilenumbruch");

  const int i = FindeEintrag(sektion, schluessel);
  if (i >= 0) {
    // Comparing the trimmed value keeps differences in spacing alone from marking the file
    // changed.
    if (Wert(sektion, schluessel) == wert.trimmed()) return;
    // Keep the key's spelling and the blanks after "=": only the value changes.
    QByteArray& inhalt = zeilen_[i].inhalt;
    qsizetype p = inhalt.indexOf('=') + 1;
    while (p < inhalt.size() && (inhalt[p] == ' ' || inhalt[p] == '\t')) ++p;
    inhalt = inhalt.left(p) + wert.toUtf8();
    geaendert_ = true;
    return;
  }

  const QByteArray zeile = schluessel.toUtf8() + '=' + wert.toUtf8();
  for (size_t h = 0; h < zeilen_.size(); ++h) {
    // Only the first section with this name gets the new key, because the loop returns after it.
    if (zeilen_[h].art != Art::Sektion || !GleicherName(zeilen_[h].name, sektion)) continue;
    // After the section's last entry, so that comments and blank lines in
    // front of the next section stay with it.
    size_t ziel = h + 1;
    for (size_t j = h + 1; j < zeilen_.size() && zeilen_[j].art != Art::Sektion; ++j)
      if (zeilen_[j].art == Art::Eintrag || zeilen_[j].art == Art::Unbekannt) ziel = j + 1;
    Einfuegen(static_cast<int>(ziel), zeile);
    Zuordnen();
    geaendert_ = true;
    return;
  }

  // A blank line separates a new section from a last line that is not blank.
  if (!zeilen_.empty() && zeilen_.back().art != Art::Leer)
    Einfuegen(static_cast<int>(zeilen_.size()), QByteArray());
  Einfuegen(static_cast<int>(zeilen_.size()), '[' + sektion.toUtf8() + ']');
  Einfuegen(static_cast<int>(zeilen_.size()), zeile);
  Zuordnen();
  geaendert_ = true;
}

QStringList CQZIniDatei::Sektionen() const {
  QStringList out;
  QSet<QString> bekannt;
  for (const Zeile& z : zeilen_) {
    if (z.art != Art::Sektion) continue;
    // Duplicates are detected by case folding, and the first spelling seen is the one returned.
    if (!bekannt.contains(z.name.toCaseFolded())) {
      bekannt.insert(z.name.toCaseFolded());
      out << z.name;
    }
  }
  return out;
}

QStringList CQZIniDatei::Schluessel(const QString& sektion) const {
  QStringList out;
  QSet<QString> bekannt;
  const QString s = sektion.trimmed();
  for (const Zeile& z : zeilen_) {
    if (z.art != Art::Eintrag || z.sektion < 0 || !GleicherName(zeilen_[z.sektion].name, s))
      continue;
    if (!bekannt.contains(z.name.toCaseFolded())) {
      bekannt.insert(z.name.toCaseFolded());
      out << z.name;
    }
  }
  return out;
}
