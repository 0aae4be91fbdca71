// Choice-list data comes from the server (AUSWAHL, AC_WERTE, AC_EINTRAG):
// split it, read every entry, build the data with its default entry, update
// it with the second half, look keys up and filter by words from the input.
#include "toolkit/auswahl_daten.h"
#include "toolkit/auswahl_modell.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype mitte = text.size() / 2;
  QString warnung;
  const QStringList eintraege = QZAuswahl_Aufteilen(text.left(mitte), &warnung);
  CQZAuswahlDaten d;
  d.Setzen(eintraege);
  // Taken as the server's text, the same entries, flags and warning.
  {
    CQZAuswahlDaten t;
    QString w;
    t.SetzenText(text.left(mitte), &w);
    if (w != warnung || t.Anzahl() != d.Anzahl() || t.HasKey() != d.HasKey() ||
        t.Mehrspaltig() != d.Mehrspaltig() || t.MitBild() != d.MitBild() || t.MaxZeilen() != d.MaxZeilen() ||
        t.Text() != d.Text())
      __builtin_trap();
  }
  for (int n = 0; n < d.Anzahl(); ++n) {
    const RQZAuswahlEintrag& r = d.Eintrag(n);
    if (r.badge < 0 || r.badge > 10 || r.zeilen < 1) __builtin_trap();
    // Every key finds an entry of that key.
    const int i = d.Suche(r.key);
    if (i < 0 || d.Eintrag(i).key.toCaseFolded() != r.key.toCaseFolded()) __builtin_trap();
  }
  d.Update(QZAuswahl_Aufteilen(text.mid(mitte)));
  // Nothing lost: the read form splits back into the same entries (unless
  // an entry holds the entry end itself, which a list ended by another
  // character may).
  const QStringList liste = d.Liste();
  const bool eindeutig = std::none_of(liste.begin(), liste.end(), [](const QString& e) {
    return e.contains(QChar(0x009B));
  });
  if (eindeutig && QZAuswahl_Aufteilen(d.Text()) != liste) __builtin_trap();
  CQZAuswahlModell m(&d);
  m.Neu();
  m.Filtern(QZAuswahl_SuchWoerter(text.left(8)));
  for (int z = 0; z < m.rowCount(); ++z)
    if (m.Zeile(m.Eintrag(z)) != z) __builtin_trap();
  m.Filtern(QZAuswahl_SuchWoerter(text.left(12)));
  m.Filtern({});
  if (m.rowCount() != d.Anzahl()) __builtin_trap();
  return 0;
}
