#include "base/clock.h"

#include <chrono>

namespace {

std::chrono::steady_clock::time_point Startzeit() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

// Fixes the start at program load rather than at the first reading.
[[maybe_unused]] const auto g_start_festhalten = Startzeit();

}  // namespace

double Sekundenzaehler() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                            Startzeit());
  return double(ms.count()) / 1000.0;
}
