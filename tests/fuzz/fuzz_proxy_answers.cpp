// Proxy answers from a buffer: the first byte picks the handshake (HTTP
// CONNECT, SOCKS 4, 4A, 5 without / with password, or the bare status line
// reader), the rest is what the proxy sends. Garbage must end in an
// ENetFehler, never a crash or an over-read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/net/proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QByteArray eingabe(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  RNetIo io;
  io.write = [](const QByteArray&) {};
  io.read_exact = [&](int n) {
    // No handshake asks for a negative or huge read, whatever came before.
    if (n < 0 || n > 300) std::abort();
    if (n > eingabe.size()) throw ENetClosedByPeer(QStringLiteral("Ende"));
    QByteArray out = eingabe.left(n);
    eingabe.remove(0, n);
    return out;
  };
  RNetProxy proxy;
  proxy.user = QStringLiteral("user");
  proxy.passwort = QStringLiteral("pass");
  try {
    switch (data[0] % 7) {
      case 0:
        NetHttpConnect(io, QStringLiteral("host.example"), 443, {});
        break;
      case 1:
        NetSocks4Connect(io, QStringLiteral("127.0.0.1"), 443, proxy.user, false);
        break;
      case 2:
        NetSocks4Connect(io, QStringLiteral("host.example"), 443, proxy.user, true);
        break;
      case 3:
        NetSocks5Connect(io, QStringLiteral("host.example"), 443, proxy);
        break;
      case 4:
        proxy.socks_mit_passwort = true;
        NetSocks5Connect(io, QStringLiteral("::1"), 443, proxy);
        break;
      case 5:
        NetHttpStatusLesen(eingabe);
        break;
      default:
        NetHttpConnect(io, QStringLiteral("::1"), 443, "Basic dTpw");
        break;
    }
  } catch (const ENetFehler&) {
  }
  return 0;
}
