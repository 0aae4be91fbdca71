// The demo application's reading of a user action from the client: any bytes
// give an event for one of its windows or none, and the parts found come
// from the input.
#include "peer/demo_screens.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const vsrv::CDemoEvent e = vsrv::ParseDemoEvent(in);
  if (!e.objekt.empty() && in.find(e.fenster + "_" + e.objekt) != 0) std::abort();
  if (e.hat_wert && e.objekt.empty()) std::abort();
  if (!e.taste.empty() && in.rfind("FENSTER:" + e.fenster + ":", 0) != 0) std::abort();
  (void)vsrv::Latin1(in);
  return 0;
}
