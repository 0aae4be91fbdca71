// Message box options and the default button come from the server's MELDUNG.
#include "objects/qz_box_optionen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int default_button = static_cast<int8_t>(data[0]);
  const QString optionen =
      QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const RQZMeldungOptionen o = QZBox_MeldungOptionen(optionen, default_button);
  // What the box relies on: at least one button, a default on a used slot.
  if (o.Anzahl() < 1 || o.Default < 0 || o.Default > 3) std::abort();
  if (o.Default != 0 && o.Slots[o.Default - 1].Kennung.isEmpty()) std::abort();
  if (o.Timeout < 0 || o.Timeout > kQZBoxMaxTimeout) std::abort();
  return 0;
}
