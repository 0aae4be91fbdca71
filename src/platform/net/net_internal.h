#pragma once
// Helpers shared by the network sources; not part of the API.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstddef>

namespace netint {
QString SystemText(int code);
QString SocketFehlerText(const QString& aufruf, int code);
// Drains the calling thread's OpenSSL error queue into one line.
QString OpenSslText();
QString Hex(const unsigned char* p, size_t n, bool gross, bool doppelpunkte);
bool IstNumerischeAdresse(const QString& host);
// One byte per character (its low 8 bits).
QByteArray TextBytes(const QString& text);

// A time limit in ms from now; negative means none.
struct Frist {
  using Uhr = std::chrono::steady_clock;
  bool ohne_limit;
  Uhr::time_point ende;
  explicit Frist(int ms)
      : ohne_limit(ms < 0), ende(Uhr::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms)) {}
  // Milliseconds left (0 when over), -1 without a limit.
  int Rest() const {
    if (ohne_limit) return -1;
    const auto rest =
        std::chrono::duration_cast<std::chrono::milliseconds>(ende - Uhr::now()).count();
    return rest <= 0 ? 0 : static_cast<int>(rest);
  }
};
}  // namespace netint
