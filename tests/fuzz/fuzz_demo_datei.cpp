// The demo's file window reading what a client answered (a folder listing,
// the device information, an uploaded file's path): any bytes give a short
// text without message separators.
#include "peer/demo_datei.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Pruefen(const std::string& text, std::size_t max) {
  if (text.size() > max) std::abort();
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  Pruefen(vsrv::DemoOrdnerText(in), 41 * 120);
  Pruefen(vsrv::DemoGeraetText(in), 2000);
  Pruefen(vsrv::DemoUploadText(in, in), 200);
  return 0;
}
