// Received QZ-TCP frames: parsed as a receiver does (frame after frame,
// removing what each call consumed). Parsing never crashes and never claims
// more than it was given; whatever parses is rebuilt and read back intact.
#include "comm/qztcp_protokoll.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

const QString kPasswort = QStringLiteral("4i8flt5lO@upf-NVdyQ");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool nur_befehl = data[0] & 1;
  QString rest = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

  QZTcpProt_Datensatz leser(kPasswort);
  for (int runde = 0; runde < 64 && !rest.isEmpty(); ++runde) {
    const int n = leser.DatensatzAufloesen(rest, nur_befehl);
    if (n == 0) {
      Pruefe(!leser.Fehler.isEmpty());
      break;
    }
    Pruefe(leser.Fehler.isEmpty());
    Pruefe(n >= 12 && n <= rest.size());
    Pruefe(!leser.Befehl.isEmpty() && leser.Befehl.size() <= 99);

    // Rebuilt in the form it came in (and in clear), it reads back the same.
    if (!nur_befehl) {
      QZTcpProt_Datensatz sender(kPasswort);
      sender.Komprimieren = leser.Komprimieren;
      sender.Verschluesseln = leser.Verschluesseln;
      sender.KomprimierenAb = 1 << 30;
      const QString frame = sender.DatensatzErstellen(leser.Befehl, leser.Daten);
      if (!frame.isEmpty() && frame.size() <= 999999) {
        QZTcpProt_Datensatz zurueck(kPasswort);
        Pruefe(zurueck.DatensatzAufloesen(frame) == frame.size());
        Pruefe(zurueck.Befehl == leser.Befehl);
        Pruefe(zurueck.Daten == leser.Daten);
      }
    }
    rest.remove(0, n);
  }
  return 0;
}
