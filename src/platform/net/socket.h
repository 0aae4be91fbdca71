#pragma once
// A TCP connection with time limits on every wait, optionally carrying TLS.
// Not tied to a thread or an event loop. Read and Write are used by one
// thread at a time; Close() may be called from any thread at any moment and
// ends a Read/Write/Connect that is waiting in another thread (that call then
// raises ENetNotConnected). All failures raise ENetFehler subclasses
// (net_error.h).
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>

#include "platform/net/net_error.h"
#include "platform/net/tls_info.h"

enum class CNetIpVersion { ipv4, ipv6 };

// Time limits are milliseconds; kNetOhneLimit waits without end (Close()
// still ends the wait).
inline constexpr int kNetOhneLimit = -1;

class CNetSocket {
 public:
  CNetSocket();
  ~CNetSocket();
  CNetSocket(const CNetSocket&) = delete;
  CNetSocket& operator=(const CNetSocket&) = delete;

  // Closes any previous connection, resolves `host` (name or numeric) in the
  // given family and connects within `timeout_ms`; TCP_NODELAY is set.
  // Raises ENetResolveError, ENetConnectTimeout, ENetSocketError.
  void Connect(const QString& host, quint16 port, CNetIpVersion ip, int timeout_ms);

  // TLS client handshake on the connected socket (after any proxy handshake),
  // TLS 1.2 or newer, certificate checked during the handshake (tls_info.h).
  // Raises ENetCertRejected, ENetTlsError, ENetConnectTimeout, ENetClosedByPeer.
  void StartTls(const RNetTlsOptions& options, int timeout_ms);

  // Writes all bytes (through TLS once started). Raises ENetWriteTimeout,
  // ENetClosedByPeer, ENetNotConnected, ENetSocketError, ENetTlsError.
  void Write(const QByteArray& data, int timeout_ms = kNetOhneLimit);

  // At least one and at most `max` bytes; waits up to `timeout_ms` for the
  // first. Raises ENetReadTimeout (nothing consumed), ENetClosedByPeer, ...
  QByteArray ReadSome(int max, int timeout_ms);
  // Exactly `n` bytes; the time limit covers the whole read. On
  // ENetReadTimeout the bytes already received stay buffered for the next
  // read. Never reads past the `n` bytes from the socket.
  QByteArray ReadExact(int n, int timeout_ms);

  // Ends the connection: sends a TLS close_notify when no other thread is
  // inside a call, wakes a waiting call in another thread, and frees the
  // socket once no call uses it. Safe to repeat and from any thread.
  void Close();

  // Connected and not closed locally. A close by the peer is only noticed by
  // the next read or write.
  bool IsConnected() const;
  bool IsTls() const;
  // Facts of the TLS session; empty fields without TLS.
  RNetTlsInfo TlsInfo() const;
  // The connected peer's numeric address and port ("::1", "127.0.0.1").
  QString PeerAddress() const;
  quint16 PeerPort() const;

  // Internal state, shared with the implementation's helpers.
  struct State;

 private:
  std::unique_ptr<State> s_;
};
