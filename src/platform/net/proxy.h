#pragma once
// Tunnels through HTTP CONNECT, SOCKS 4, SOCKS 4A and SOCKS 5 proxies. Each
// handshake reads exactly the bytes its protocol defines, so a TLS handshake
// can follow on the same socket.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "platform/net/socket.h"

enum class CNetProxyArt { http, socks4, socks4a, socks5 };

struct RNetProxy {
  CNetProxyArt art = CNetProxyArt::http;
  QString host;
  quint16 port = 0;
  // Texts are sent one byte per character (low 8 bits).
  QString user;
  QString passwort;
  // SOCKS 5: offer "user name with password" (true) or "no authentication"
  // (false). HTTP sends Basic authorisation after a 407 when user or password
  // is set. SOCKS 4/4A send the user name as their user id.
  bool socks_mit_passwort = false;
};

// Connects `socket` to the proxy (its host in family `ip`) and opens a tunnel
// to host:port, all within `timeout_ms`. An HTTP proxy that answers 407 is
// asked once more on a fresh connection with Basic authorisation when user or
// password is set. Raises what CNetSocket::Connect raises, ENetProxyError,
// ENetProxyAuthMethod (SOCKS 5 refused the offered method), ENetConnectTimeout.
void NetConnectViaProxy(CNetSocket& socket, const RNetProxy& proxy, const QString& host,
                        quint16 port, CNetIpVersion ip, int timeout_ms);

// The handshakes over any byte stream (the socket, or a buffer in tests and
// fuzzing). read_exact returns exactly n bytes or raises.
struct RNetIo {
  std::function<void(const QByteArray&)> write;
  std::function<QByteArray(int n)> read_exact;
};

// Sends CONNECT (with the given "Proxy-Authorization" value when not empty)
// and reads the answer head up to its blank line. Returns the status code:
// 2xx = tunnel open, 407 = authentication wanted; any other code raises
// ENetProxyError.
int NetHttpConnect(RNetIo& io, const QString& host, quint16 port, const QByteArray& authorisation);
// SOCKS 4 needs a dotted IPv4 `host`; SOCKS 4A sends the name for the proxy
// to resolve.
void NetSocks4Connect(RNetIo& io, const QString& host, quint16 port, const QString& user,
                      bool variante_4a);
void NetSocks5Connect(RNetIo& io, const QString& host, quint16 port, const RNetProxy& proxy);

// Parses an HTTP answer head ("HTTP/1.x 200 text\r\n" headers "\r\n"); the
// status code, or raises ENetProxyError for anything else.
int NetHttpStatusLesen(const QByteArray& head);
