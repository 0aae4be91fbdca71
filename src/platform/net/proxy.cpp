/*
 * Runs the client side of the HTTP CONNECT, SOCKS 4/4A and SOCKS 5 handshakes over an RNetIo,
 * whose write and read_exact callbacks can be a socket or a test buffer. NetConnectViaProxy binds
 * those callbacks to a CNetSocket under one deadline, connects to the proxy and picks the
 * handshake by proxy kind. Every failure closes the socket before the exception goes on. Handshake
 * errors are ENetProxyError, or ENetProxyAuthMethod for a refused SOCKS 5 method. Read and write
 * timeouts inside the handshake become ENetConnectTimeout, and proxy text quoted in messages first
 * passes through Sichtbar.
 */
#include "platform/net/proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>

#include "platform/net/net_internal.h"

using netint::Frist;
using netint::TextBytes;

namespace {

// A proxy's text made safe for a message: printable ASCII only, cut short.
QString Sichtbar(const QByteArray& roh) {
  QString out;
  // At most 200 bytes are shown, and every byte outside 0x20..0x7e becomes '?', so a binary answer
  // cannot carry control characters into a log.
  for (char c : roh.left(200)) {
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u >= 0x20 && u < 0x7f) ? QChar(u) : QChar('?');
  }
  return out;
}

QByteArray HostPort(const QString& host, quint16 port) {
  QByteArray h = TextBytes(host);
  // Only an IPv6 literal contains a colon here. So "::1" with port 443 becomes "[::1]:443", while
  // a name or IPv4 address stays bare, e.g. "example.org:443".
  if (host.contains(QLatin1Char(':'))) h = '[' + h + ']';  // IPv6 literal
  return h + ':' + QByteArray::number(port);
}

// Gives the text for the reply code of a refused SOCKS 5 CONNECT; code 0 means success and never
// reaches here.
QString Socks5Grund(int code) {
  switch (code) {
    case 1:
      return QStringLiteral("allgemeiner Fehler");
    case 2:
      return QStringLiteral("durch Regeln nicht erlaubt");
    case 3:
      return QStringLiteral("Netz nicht erreichbar");
    case 4:
      return QStringLiteral("Host nicht erreichbar");
    case 5:
      return QStringLiteral("Verbindung abgelehnt");
    case 6:
      return QStringLiteral("TTL abgelaufen");
    case 7:
      return QStringLiteral("Befehl nicht unterstützt");
    case 8:
      return QStringLiteral("Adresstyp nicht unterstützt");
    default:
      return QStringLiteral("unbekannter Code %1").arg(code);
  }
}

// Reads byte i as unsigned, because at() returns a char that may be signed and std::isdigit needs
// a value in unsigned char range.
unsigned char Byte(const QByteArray& b, int i) { return static_cast<unsigned char>(b.at(i)); }

// Puts the port in network byte order: 8080 = 0x1F90 gives the bytes 0x1F, 0x90.
QByteArray Port2(quint16 port) {
  QByteArray out(2, '\0');
  out[0] = static_cast<char>(port >> 8);
  out[1] = static_cast<char>(port & 0xff);
  return out;
}

}  // namespace

// Only the first line of the head is checked, after a trailing CR is removed.
int NetHttpStatusLesen(const QByteArray& head) {
  const qsizetype ende = head.indexOf('\n');
  QByteArray zeile = ende < 0 ? head : head.left(ende);
  if (zeile.endsWith('\r')) zeile.chop(1);
  // "HTTP/1.x NNN[ text]"
  const bool form = zeile.size() >= 12 && zeile.startsWith("HTTP/") &&
                    std::isdigit(Byte(zeile, 5)) && zeile[6] == '.' &&
                    std::isdigit(Byte(zeile, 7)) && zeile[8] == ' ' &&
                    std::isdigit(Byte(zeile, 9)) && std::isdigit(Byte(zeile, 10)) &&
                    std::isdigit(Byte(zeile, 11)) && (zeile.size() == 12 || zeile[12] == ' ');
  // The line needs at least 12 characters ("HTTP/1.0 200"), and after the code only a space or the
  // end may follow, so "HTTP/1.0 2000" fails.
  if (!form)
    throw ENetProxyError(
        QStringLiteral("Ungültige Antwort des HTTP-Proxys: '%1'").arg(Sichtbar(zeile)));
  // Positions 9..11 are the three digits the check proved, e.g. "HTTP/1.1 407 Proxy Authentication
  // Required" gives 407.
  return zeile.mid(9, 3).toInt();
}

int NetHttpConnect(RNetIo& io, const QString& host, quint16 port, const QByteArray& authorisation) {
  const QByteArray ziel = HostPort(host, port);
  // The target appears both in the request line and in the Host header.
  QByteArray anfrage = "CONNECT " + ziel + " HTTP/1.0\r\nHost: " + ziel + "\r\n";
  if (!authorisation.isEmpty()) anfrage += "Proxy-Authorization: " + authorisation + "\r\n";
  anfrage += "\r\n";
  io.write(anfrage);

  // Byte by byte up to the blank line: the tunnel's first byte must stay
  // unread for the TLS handshake.
  constexpr int kMaxKopf = 16384;
  QByteArray kopf;
  // The head may end in CRLF or bare LF. Reading one byte per read_exact call costs more calls but
  // never consumes a byte past the head.
  while (!kopf.endsWith("\r\n\r\n") && !kopf.endsWith("\n\n")) {
    // The size is checked before each read, so a head can reach 16384 bytes before it is refused.
    if (kopf.size() >= kMaxKopf)
      throw ENetProxyError(QStringLiteral("Antwort des HTTP-Proxys zu lang"));
    kopf += io.read_exact(1);
  }
  const int status = NetHttpStatusLesen(kopf);
  // 407 is returned rather than raised so the caller can retry with credentials; 1xx, 3xx and
  // every other code fall through to the refusal.
  if (status == 407 || (status >= 200 && status < 300)) return status;
  // The loop above guarantees the head holds a newline, so this cuts out the status line for the
  // message.
  QByteArray zeile = kopf.left(kopf.indexOf('\n'));
  if (zeile.endsWith('\r')) zeile.chop(1);
  throw ENetProxyError(
      QStringLiteral("HTTP-Proxy verweigert die Verbindung: '%1'").arg(Sichtbar(zeile)));
}

void NetSocks4Connect(RNetIo& io, const QString& host, quint16 port, const QString& user,
                      bool variante_4a) {
  // Request layout: version 4, command 1 (CONNECT), port, four address bytes, user id and NUL,
  // then for 4A the host name and NUL.
  QByteArray anfrage;
  anfrage += '\x04';
  anfrage += '\x01';
  anfrage += Port2(port);
  if (variante_4a) {
    anfrage += QByteArray("\x00\x00\x00\x01", 4);  // 0.0.0.x: the proxy resolves the name
  } else {
    in_addr a{};
    // SOCKS 4 cannot carry a name, so a host like "example.org" is refused here instead of being
    // resolved.
    if (inet_pton(AF_INET, host.toLatin1().constData(), &a) != 1)
      throw ENetProxyError(
          QStringLiteral("SOCKS 4 braucht eine IPv4-Adresse statt '%1'").arg(host));
    // s_addr is already in network byte order, so its four bytes are copied unchanged.
    anfrage += QByteArray(reinterpret_cast<const char*>(&a.s_addr), 4);
  }
  // NUL bytes are removed from the user id because a NUL ends the field; the host name below is
  // treated the same way.
  anfrage += TextBytes(user).replace('\0', "");
  anfrage += '\0';
  if (variante_4a) {
    anfrage += TextBytes(host).replace('\0', "");
    anfrage += '\0';
  }
  io.write(anfrage);

  // The reply is always eight bytes: a version byte (0 and 4 are accepted), the status, and a port
  // and address that are not used.
  const QByteArray antwort = io.read_exact(8);
  if (antwort.size() != 8 || (Byte(antwort, 0) != 0 && Byte(antwort, 0) != 4))
    throw ENetProxyError(QStringLiteral("Ungültige Antwort des SOCKS-4-Proxys"));
  // 90 grants the tunnel; 91 to 93 are the protocol's refusal codes.
  switch (Byte(antwort, 1)) {
    case 90:
      return;
    case 91:
      throw ENetProxyError(QStringLiteral("SOCKS-4-Proxy: Anfrage abgelehnt oder fehlgeschlagen"));
    case 92:
      throw ENetProxyError(QStringLiteral("SOCKS-4-Proxy: identd nicht erreichbar"));
    case 93:
      throw ENetProxyError(QStringLiteral("SOCKS-4-Proxy: Benutzerkennung passt nicht zu identd"));
    default:
      throw ENetProxyError(
          QStringLiteral("SOCKS-4-Proxy: unbekannter Antwortcode %1").arg(Byte(antwort, 1)));
  }
}

void NetSocks5Connect(RNetIo& io, const QString& host, quint16 port, const RNetProxy& proxy) {
  // Exactly one method is offered, so the proxy either picks it or answers 0xff.
  const char methode = proxy.socks_mit_passwort ? '\x02' : '\x00';
  io.write(QByteArray("\x05\x01", 2) + methode);
  const QByteArray wahl = io.read_exact(2);
  if (wahl.size() != 2 || Byte(wahl, 0) != 5)
    throw ENetProxyError(QStringLiteral("Ungültige Antwort des SOCKS-5-Proxys"));
  // 0xff means none of the offered methods fits. Its own exception class lets the caller retry
  // with the other method.
  if (Byte(wahl, 1) == 0xff)
    throw ENetProxyAuthMethod(
        QStringLiteral("SOCKS-5-Proxy: Authentifizierungsmethode nicht akzeptiert"));
  // Any choice other than the single offered method breaks the protocol.
  if (wahl.at(1) != methode)
    throw ENetProxyError(QStringLiteral("SOCKS-5-Proxy wählt eine nicht angebotene Methode (%1)")
                             .arg(Byte(wahl, 1)));

  if (proxy.socks_mit_passwort) {
    const QByteArray user = TextBytes(proxy.user);
    const QByteArray pass = TextBytes(proxy.passwort);
    // Each length travels in one byte, which limits each field to 255 bytes.
    if (user.size() > 255 || pass.size() > 255)
      throw ENetProxyError(
          QStringLiteral("SOCKS-5: Benutzer oder Passwort länger als 255 Zeichen"));
    QByteArray anmeldung;
    // Subnegotiation version 1 is followed by the length-prefixed user and password; a second
    // reply byte of 0 means accepted.
    anmeldung += '\x01';
    anmeldung += static_cast<char>(user.size());
    anmeldung += user;
    anmeldung += static_cast<char>(pass.size());
    anmeldung += pass;
    io.write(anmeldung);
    const QByteArray ok = io.read_exact(2);
    if (ok.size() != 2 || Byte(ok, 0) != 1)
      throw ENetProxyError(
          QStringLiteral("Ungültige Antwort des SOCKS-5-Proxys auf die Anmeldung"));
    if (Byte(ok, 1) != 0)
      throw ENetProxyError(QStringLiteral("SOCKS-5-Proxy: Benutzer oder Passwort abgelehnt"));
  }

  // CONNECT request: version 5, command 1, reserved 0, then the address type and the address.
  QByteArray anfrage("\x05\x01\x00", 3);
  in_addr a4{};
  in6_addr a6{};
  const QByteArray h = TextBytes(host);
  // A numeric host is sent as address type 1 (IPv4) or 4 (IPv6); anything else goes as a name
  // (type 3) for the proxy to resolve.
  if (inet_pton(AF_INET, h.constData(), &a4) == 1) {
    anfrage += '\x01';
    anfrage += QByteArray(reinterpret_cast<const char*>(&a4.s_addr), 4);
  } else if (inet_pton(AF_INET6, h.constData(), &a6) == 1) {
    anfrage += '\x04';
    // All 16 bytes of in6_addr are copied as they are, since they are already in network order.
    anfrage += QByteArray(reinterpret_cast<const char*>(&a6), 16);
  } else {
    if (h.isEmpty() || h.size() > 255)
      throw ENetProxyError(QStringLiteral("SOCKS-5: Hostname leer oder länger als 255 Zeichen"));
    anfrage += '\x03';
    anfrage += static_cast<char>(h.size());
    anfrage += h;
  }
  anfrage += Port2(port);
  io.write(anfrage);

  // The reply head is version, status, reserved byte and address type; a status other than 0 names
  // the refusal.
  const QByteArray kopf = io.read_exact(4);
  if (kopf.size() != 4 || Byte(kopf, 0) != 5)
    throw ENetProxyError(QStringLiteral("Ungültige Antwort des SOCKS-5-Proxys auf CONNECT"));
  if (Byte(kopf, 1) != 0)
    throw ENetProxyError(QStringLiteral("SOCKS-5-Proxy: %1").arg(Socks5Grund(Byte(kopf, 1))));
  // The bound address follows; read exactly it and the port.
  int rest = 0;
  // The bound address must be read in full so that the next byte read is the tunnel's first. For a
  // name its length byte comes first, e.g. a length of 11 means 13 more bytes including the port.
  switch (Byte(kopf, 3)) {
    case 1:
      rest = 4 + 2;
      break;
    case 4:
      rest = 16 + 2;
      break;
    case 3:
      rest = Byte(io.read_exact(1), 0) + 2;
      break;
    default:
      throw ENetProxyError(
          QStringLiteral("SOCKS-5-Proxy: unbekannter Adresstyp %1").arg(Byte(kopf, 3)));
  }
  // read_exact returns exactly n bytes or raises, so this size check only matters for an RNetIo
  // that returns short.
  if (io.read_exact(rest).size() != rest)
    throw ENetProxyError(QStringLiteral("Ungültige Antwort des SOCKS-5-Proxys auf CONNECT"));
}

void NetConnectViaProxy(CNetSocket& socket, const RNetProxy& proxy, const QString& host,
                        quint16 port, CNetIpVersion ip, int timeout_ms) {
  // A single deadline covers the connect to the proxy and every handshake step, including the
  // second connection after a 407.
  const Frist frist(timeout_ms);
  // Waits of the handshake count against the connect time limit.
  RNetIo io;
  // The lambdas capture socket and frist by reference, which is fine because io does not outlive
  // this call.
  io.write = [&](const QByteArray& d) {
    try {
      socket.Write(d, frist.Rest());
    } catch (const ENetWriteTimeout&) {
      // A timeout here counts as part of connecting, so it is reported as ENetConnectTimeout.
      throw ENetConnectTimeout(QStringLiteral("Zeitüberschreitung beim Proxy-Handshake"));
    }
  };
  io.read_exact = [&](int n) {
    try {
      return socket.ReadExact(n, frist.Rest());
    } catch (const ENetReadTimeout&) {
      throw ENetConnectTimeout(QStringLiteral("Zeitüberschreitung beim Proxy-Handshake"));
    }
  };
  try {
    // The proxy's own host is resolved in family ip. The target host is passed to the proxy as
    // text, except that SOCKS 4 needs it numeric.
    socket.Connect(proxy.host, proxy.port, ip, frist.Rest());
    switch (proxy.art) {
      case CNetProxyArt::http: {
        // Any 2xx status returns at once; only 407 goes on to authenticate.
        if (NetHttpConnect(io, host, port, {}) != 407) return;
        // With neither user nor password set there is nothing to retry with.
        if (proxy.user.isEmpty() && proxy.passwort.isEmpty())
          throw ENetProxyError(QStringLiteral("HTTP-Proxy verlangt eine Anmeldung (407)"));
        // The proxy may close after a 407: ask again on a fresh connection.
        socket.Connect(proxy.host, proxy.port, ip, frist.Rest());
        // The Basic value is the Base64 of "user:password", with each character sent as its low 8
        // bits.
        const QByteArray basic =
            "Basic " + (TextBytes(proxy.user) + ':' + TextBytes(proxy.passwort)).toBase64();
        // A second 407 means the credentials were refused.
        if (NetHttpConnect(io, host, port, basic) == 407)
          throw ENetProxyError(QStringLiteral("HTTP-Proxy lehnt Benutzer oder Passwort ab (407)"));
        return;
      }
      case CNetProxyArt::socks4:
      case CNetProxyArt::socks4a:
        // The user name serves as the SOCKS 4 user id, and the password is not sent.
        NetSocks4Connect(io, host, port, proxy.user, proxy.art == CNetProxyArt::socks4a);
        return;
      case CNetProxyArt::socks5:
        NetSocks5Connect(io, host, port, proxy);
        return;
    }
  } catch (...) {
    // Any exception, including one from Connect, closes the socket before it goes on, so the
    // caller never holds a half-built tunnel.
    socket.Close();
    throw;
  }
}
