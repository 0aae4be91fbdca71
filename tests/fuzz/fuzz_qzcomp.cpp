// Compressed command arguments ("*QZCOMP*" + Base64 of a zlib stream) and
// raw zlib streams: refused with EQZFehler or decoded within the limit,
// never a crash or an unbounded allocation. Compressing and decompressing
// any text gives its Windows-1252 bytes back.
#include "comm/compression.h"
#include "comm/tcp_nachricht.h"

#include "base/bytes_hash.h"
#include "base/error.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t steuer = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const QString text = QString::fromLatin1(bytes);

  try {
    (void)QZTcp_Entpacken(QLatin1String(kQZComp) + text);
  } catch (const EQZFehler&) {
  }
  // The same stream without the Base64 layer, under a small limit.
  try {
    const QByteArray aus = QZDekomprimiereBytes(bytes, 1 << 16);
    Pruefe(aus.size() <= (1 << 16));
  } catch (const EQZFehler&) {
  }

  // Round trip: UTF-16 input when the control byte says so.
  const QString quelle = (steuer & 1) ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                                          bytes.size() / 2)
                                      : text;
  const QString gepackt = QZTcp_Komprimieren(quelle);
  Pruefe(Text_Bytes(QZTcp_Entpacken(gepackt)) == QZText_Windows1252(quelle));
  return 0;
}
