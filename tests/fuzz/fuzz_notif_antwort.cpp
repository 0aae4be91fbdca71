// The answer of a notification request as the service reads it: the bytes
// split into frames and each frame turned into what the service does. Never
// crashes; frames are handed over in order and never beyond the input; a
// count is always a plain number the badge can show.
#include "comm/tcp_qztcp_client.h"
#include "comm/qztcp_protokoll.h"
#include "notify/notif_antwort.h"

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
  const QString antwort = QZTcp_Text(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  qsizetype frames = 0;
  const QString fehler = QZTcp_AntwortVerarbeiten(antwort, kPasswort, [&](const QString& befehl, const QString& daten) {
    ++frames;
    Pruefe(!befehl.isEmpty() && befehl.size() <= 99);
    const RQZNotifAntwort a = QZNotif_AntwortLesen(befehl, daten);
    if (a.aktion == TQZNotifAktion::anzahl) {
      Pruefe(a.anzahl.size() <= 5);
      for (QChar c : a.anzahl) Pruefe(c >= u'0' && c <= u'9');
      Pruefe(!a.anzahl.startsWith(u'0'));
    } else {
      Pruefe(a.anzahl.isEmpty());
    }
  });
  // Every frame takes at least its 12-byte header.
  Pruefe(frames * 12 <= antwort.size());
  // Nothing received is no error; something that is no whole frame is.
  if (antwort.isEmpty()) Pruefe(fehler.isEmpty());
  if (!fehler.isEmpty()) Pruefe(fehler.startsWith(QStringLiteral("Unzulässiges QZ-TCP-Protokoll")));
  return 0;
}
