// Input formats and values come from the server: a format text (first line)
// and a value (the rest) through parsing and both value forms.
#include "toolkit/eingabe_format.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString alles = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype nl = alles.indexOf(u'\n');
  const QString format = nl < 0 ? alles : alles.left(nl);
  const QString wert = nl < 0 ? QString() : alles.mid(nl + 1);
  for (const RQZEingabeTrenner t : {RQZEingabeTrenner{u',', u'.'}, RQZEingabeTrenner{u'.', u','},
                                    RQZEingabeTrenner{u',', QChar(0x202F)}, RQZEingabeTrenner{u'.', QChar()}}) {
    CQZEingabeFormat f(t);
    f.Setzen(format);
    const QString anzeige = f.ServerZuAnzeige(wert);
    const QString server = f.AnzeigeZuServer(anzeige);
    // Shown once more, the server form of a shown value shows the same.
    const QString nochmal = f.ServerZuAnzeige(server);
    if (f.Typ() != TQZEingabeFormatType::teef_mehrzeilig && f.Typ() != TQZEingabeFormatType::teef_none &&
        f.Typ() != TQZEingabeFormatType::teef_password && nochmal != anzeige)
      __builtin_trap();
    f.WerteGleich(wert, server, false);
    f.WerteGleich(anzeige, wert, true);
    f.Maskieren(wert);
  }
  return 0;
}
