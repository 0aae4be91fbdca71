// Random INI files: parse, set one value, parse again. Nothing may crash; the
// unchanged file must come back byte for byte, the new value must read back,
// and every line of the original file must still be there.
#include "base/error.h"
#include "services/ini_file.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

struct Zeile {
  QByteArray inhalt, ende;
  bool operator==(const Zeile&) const = default;
};

// Lines and their line ends, split as the reader does, after a UTF-8 BOM.
QList<Zeile> Zeilen(QByteArray daten) {
  if (daten.startsWith("\xEF\xBB\xBF")) daten.remove(0, 3);
  QList<Zeile> out;
  qsizetype anfang = 0;
  for (qsizetype i = 0; i < daten.size(); ++i) {
    if (daten[i] != '\n' && daten[i] != '\r') continue;
    const qsizetype laenge = (daten[i] == '\r' && i + 1 < daten.size() && daten[i + 1] == '\n') ? 2 : 1;
    out.append({daten.mid(anfang, i - anfang), daten.mid(i, laenge)});
    i += laenge - 1;
    anfang = i + 1;
  }
  if (anfang < daten.size()) out.append({daten.mid(anfang), QByteArray()});
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: which section/key/value to set, taken from the input's own
  // names where it has some, so that existing lines get rewritten too.
  const uint8_t wahl = data[0];
  const QByteArray daten(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  CQZIniDatei ini;
  ini.Parsen(daten);
  Pruefe(ini.Daten() == daten);

  QString sektion = QStringLiteral("Fuzz");
  QString schluessel = QStringLiteral("Wert");
  const QStringList sektionen = ini.Sektionen();
  if (!sektionen.isEmpty() && (wahl & 1)) {
    sektion = sektionen[(wahl >> 1) % sektionen.size()];
    const QStringList schluessel_liste = ini.Schluessel(sektion);
    if (!schluessel_liste.isEmpty() && (wahl & 2))
      schluessel = schluessel_liste[(wahl >> 2) % schluessel_liste.size()];
  }
  const QString wert = (wahl & 0x80) ? QString() : QStringLiteral("neu ** Hinweis");
  const std::optional<QString> vorher = ini.Wert(sektion, schluessel);

  try {
    ini.SetzeWert(sektion, schluessel, wert);
  } catch (const EQZFehler&) {
    // Names that cannot be written (e.g. "]" or line breaks in the input's
    // own names): the file must be untouched.
    Pruefe(ini.Daten() == daten && !ini.Geaendert());
    return 0;
  }

  const QByteArray neu = ini.Daten();
  CQZIniDatei wieder;
  wieder.Parsen(neu);
  Pruefe(wieder.Daten() == neu);
  Pruefe(wieder.Wert(sektion, schluessel) == wert.trimmed());
  Pruefe(ini.Geaendert() == (vorher != wert.trimmed()));
  Pruefe(ini.Geaendert() || neu == daten);

  // Unrelated lines are kept: either one line's text changed in place, or
  // one to three lines were inserted in one place (a key, or a blank line,
  // section and key at the end); only the line before them may gain a line end.
  Pruefe(daten.startsWith("\xEF\xBB\xBF") == neu.startsWith("\xEF\xBB\xBF"));
  const QList<Zeile> a = Zeilen(daten);
  const QList<Zeile> b = Zeilen(neu);
  if (a.size() == b.size()) {
    int anders = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
      Pruefe(a[i].ende == b[i].ende);
      if (a[i].inhalt != b[i].inhalt) ++anders;
    }
    Pruefe(anders <= 1);
  } else {
    const qsizetype d = b.size() - a.size();
    Pruefe(d >= 1 && d <= 3);
    qsizetype k = 0;
    while (k < a.size() && a[k].inhalt == b[k].inhalt &&
           (a[k].ende == b[k].ende || (k + 1 == a.size() && a[k].ende.isEmpty())))
      ++k;
    for (qsizetype i = k; i < a.size(); ++i) Pruefe(a[i] == b[i + d]);
    for (qsizetype i = 0; i < k; ++i)
      Pruefe(a[i].ende == b[i].ende || (i + 1 == k && a[i].ende.isEmpty()));
  }
  return 0;
}
