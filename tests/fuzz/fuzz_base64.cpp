// Base64 from the server: either refused with EQZFehler or decoded; what
// decodes encodes to a text that decodes to the same bytes, and any bytes
// survive encoding and decoding.
#include "comm/base64.h"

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
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = QString::fromLatin1(bytes);
  try {
    const QByteArray aus = QZBase64_DecodeBytes(text);
    Pruefe(text.size() % 4 == 0);
    Pruefe(aus.size() <= text.size() / 4 * 3);
    Pruefe(QZBase64_DecodeBytes(QZBase64_EncodeBytes(aus)) == aus);
    Pruefe(QZBase64_Decode(text).size() == aus.size());
  } catch (const EQZFehler&) {
  }
  const QString kodiert = QZBase64_EncodeBytes(bytes);
  Pruefe(kodiert.size() == (bytes.size() + 2) / 3 * 4);
  Pruefe(QZBase64_DecodeBytes(kodiert) == bytes);
  return 0;
}
