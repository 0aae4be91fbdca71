#pragma once
// Errors of the network layer. Every failure of a socket, proxy handshake or
// TLS session is one of these classes; callers tell the kinds apart by class
// (catch) or by Klassenname() when they only report it.
#include <QString>
#include <stdexcept>

class ENetFehler : public std::runtime_error {
 public:
  explicit ENetFehler(const QString& meldung)
      : std::runtime_error(meldung.toStdString()), meldung_(meldung) {}
  // The class name as shown in connection logs ("ENetReadTimeout").
  virtual QString Klassenname() const { return QStringLiteral("ENetFehler"); }
  const QString& Meldung() const noexcept { return meldung_; }

 private:
  QString meldung_;
};

#define VINDRA_NET_ERROR(Name, Base)                                       \
  class Name : public Base {                                               \
   public:                                                                 \
    using Base::Base;                                                      \
    QString Klassenname() const override { return QStringLiteral(#Name); } \
  };

// A read found no byte within its time limit. Nothing was consumed: the
// caller may simply read again.
VINDRA_NET_ERROR(ENetReadTimeout, ENetFehler)
// A write could not hand over all bytes within its time limit.
VINDRA_NET_ERROR(ENetWriteTimeout, ENetFehler)
// Connect, proxy handshake or TLS handshake did not finish within the
// connect time limit.
VINDRA_NET_ERROR(ENetConnectTimeout, ENetFehler)
// The peer ended the connection (orderly close, TLS close_notify, reset or
// broken pipe).
VINDRA_NET_ERROR(ENetClosedByPeer, ENetFehler)
// The socket is not connected, or Close() ended the operation.
VINDRA_NET_ERROR(ENetNotConnected, ENetFehler)
// The host name could not be resolved; the message is the resolver's text.
VINDRA_NET_ERROR(ENetResolveError, ENetFehler)
// Any other failed socket call; the message carries the system's text.
VINDRA_NET_ERROR(ENetSocketError, ENetFehler)
// TLS failed (protocol version, handshake alert, library error).
VINDRA_NET_ERROR(ENetTlsError, ENetFehler)
// The server certificate was refused (pin mismatch, untrusted chain, wrong
// host name). No application byte was sent.
VINDRA_NET_ERROR(ENetCertRejected, ENetTlsError)
// The proxy refused the tunnel or answered something unreadable.
VINDRA_NET_ERROR(ENetProxyError, ENetFehler)
// A SOCKS 5 proxy accepted none of the offered authentication methods: the
// caller may switch between "none" and "user name with password" and retry.
VINDRA_NET_ERROR(ENetProxyAuthMethod, ENetProxyError)

#undef VINDRA_NET_ERROR
