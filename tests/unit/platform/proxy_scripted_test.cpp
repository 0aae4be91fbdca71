// Proxy handshakes against scripted answers: the exact request bytes, and
// that each handshake stops reading where the tunnel begins.
#include <gtest/gtest.h>

#include "platform/net/proxy.h"

namespace {

// A proxy answer in a buffer; what the client writes is collected.
struct CSkript {
  // Unread rest of the scripted answer; after a successful handshake it must equal exactly what
  // follows the proxy reply, here "TLS".
  QByteArray eingabe;
  // Every byte the handshake writes, in the order written.
  QByteArray geschrieben;
  RNetIo io;
  explicit CSkript(QByteArray antwort) : eingabe(std::move(antwort)) {
    io.write = [this](const QByteArray& d) { geschrieben += d; };
    // Asking for more bytes than remain acts like a peer that closed the connection, so a cut-off
    // answer surfaces as ENetClosedByPeer and not as a proxy error.
    io.read_exact = [this](int n) {
      if (n > eingabe.size()) throw ENetClosedByPeer(QStringLiteral("Ende des Skripts"));
      QByteArray out = eingabe.left(n);
      eingabe.remove(0, n);
      return out;
    };
  }
};

QByteArray H(const char* hex) { return QByteArray::fromHex(hex); }

TEST(NetProxyScripted, Socks4And4aRequests) {
  // The reply is 8 bytes with status 0x5a (granted); the trailing "TLS" must stay unread.
  CSkript a(H("005a000000000000") + "TLS");
  NetSocks4Connect(a.io, QStringLiteral("127.0.0.1"), 443, QStringLiteral("u"), false);
  EXPECT_EQ(a.geschrieben, H("040101bb7f000001") + "u" + QByteArray(1, '\0'));
  EXPECT_EQ(a.eingabe, QByteArray("TLS"));

  CSkript b(H("045a1f90c0a80001") + "TLS");  // some proxies answer with version 4
  NetSocks4Connect(b.io, QStringLiteral("host.example"), 8080, QString(), true);
  EXPECT_EQ(b.geschrieben,
            H("04011f9000000001") + QByteArray(1, '\0') + "host.example" + QByteArray(1, '\0'));
  EXPECT_EQ(b.eingabe, QByteArray("TLS"));

  // A host name with the last argument false is refused before anything is written, so the
  // scripted reply is never read.
  CSkript c(H("005a000000000000"));
  EXPECT_THROW(NetSocks4Connect(c.io, QStringLiteral("host.example"), 443, {}, false),
               ENetProxyError);
  EXPECT_TRUE(c.geschrieben.isEmpty());
}

TEST(NetProxyScripted, Socks4Refusals) {
  // Status bytes 5b, 5c and 5d, a zero status and a reply version 5 must each be refused, although
  // each fills all 8 bytes.
  for (const char* antwort : {"005b000000000000", "005c000000000000", "005d000000000000",
                              "0000000000000000", "055a000000000000"}) {
    SCOPED_TRACE(antwort);
    CSkript s(H(antwort));
    EXPECT_THROW(NetSocks4Connect(s.io, QStringLiteral("127.0.0.1"), 1, {}, false), ENetProxyError);
  }
  // Three bytes of an eight-byte reply: the read runs off the script.
  CSkript kurz(H("005a00"));
  EXPECT_THROW(NetSocks4Connect(kurz.io, QStringLiteral("127.0.0.1"), 1, {}, false),
               ENetClosedByPeer);
}

TEST(NetProxyScripted, Socks5Requests) {
  RNetProxy ohne;
  // Method reply 0500 picks no authentication; the connect reply carries a name address of length
  // 4, so the parser must consume that name and the two port bytes exactly.
  CSkript a(H("0500") + H("050000030461626364") + H("0050") + "TLS");
  NetSocks5Connect(a.io, QStringLiteral("localhost"), 443, ohne);
  // The greeting offers one method, no authentication; the request carries "localhost" as a name
  // with its length 9 and port 01bb.
  EXPECT_EQ(a.geschrieben, H("050100") + H("0501000309") + "localhost" + H("01bb"));
  EXPECT_EQ(a.eingabe, QByteArray("TLS"));

  CSkript b(H("0500") + H("05000004") + QByteArray(16, '\x01') + H("0050") + "TLS");
  // "::1" goes out as a 16-byte address of type 4, not as a name; the reply's 16-byte address must
  // be skipped as well.
  NetSocks5Connect(b.io, QStringLiteral("::1"), 443, ohne);
  EXPECT_EQ(b.geschrieben,
            H("050100") + H("05010004") + H("00000000000000000000000000000001") + H("01bb"));
  EXPECT_EQ(b.eingabe, QByteArray("TLS"));

  RNetProxy mit;
  mit.socks_mit_passwort = true;
  mit.user = QStringLiteral("ich");
  mit.passwort = QStringLiteral("geheim");
  // The server picks method 2, password; the sub-negotiation answer 0100 is success; the connect
  // reply carries an IPv4 address and a port.
  CSkript c(H("0502") + H("0100") + H("050000017f0000010050") + "TLS");
  NetSocks5Connect(c.io, QStringLiteral("10.1.2.3"), 20120, mit);
  EXPECT_EQ(c.geschrieben,
            H("050102") + H("0103") + "ich" + H("06") + "geheim" + H("050100010a0102034e98"));
  EXPECT_EQ(c.eingabe, QByteArray("TLS"));
}

TEST(NetProxyScripted, Socks5Refusals) {
  RNetProxy ohne;
  RNetProxy mit;
  mit.socks_mit_passwort = true;
  mit.user = QStringLiteral("ich");
  // auth_methode marks the cases that must throw ENetProxyAuthMethod rather than another
  // ENetProxyError.
  struct Fall {
    const char* name;
    const RNetProxy& proxy;
    QByteArray antwort;
    bool auth_methode;
  } faelle[] = {
      {"no acceptable method", ohne, H("05ff"), true},
      {"no acceptable method (password offered)", mit, H("05ff"), true},
      {"method not offered", ohne, H("0502"), false},
      {"wrong version", ohne, H("0400"), false},
      {"password refused", mit, H("0502") + H("0101"), false},
      {"connection refused", ohne, H("0500") + H("05050001"), false},
      {"unknown address type", ohne, H("0500") + H("05000007"), false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    CSkript s(f.antwort);
    // The ENetProxyAuthMethod handler comes first, so that type is told apart from the general
    // proxy error.
    try {
      NetSocks5Connect(s.io, QStringLiteral("127.0.0.1"), 443, f.proxy);
      ADD_FAILURE() << "accepted";
    } catch (const ENetProxyAuthMethod&) {
      EXPECT_TRUE(f.auth_methode);
    } catch (const ENetProxyError& e) {
      EXPECT_FALSE(f.auth_methode) << e.Meldung().toStdString();
    }
  }
  // A 300-character name cannot fit the one-byte length field of a SOCKS5 name, so it must be
  // refused.
  CSkript lang(H("0500"));
  EXPECT_THROW(NetSocks5Connect(lang.io, QString(300, QLatin1Char('a')), 443, ohne),
               ENetProxyError);
}

TEST(NetProxyScripted, HttpConnect) {
  CSkript a("HTTP/1.1 200 Connection established\r\nProxy-agent: x\r\n\r\nTLS");
  // The status code is returned; the request uses HTTP/1.0 and repeats host:port in a Host header.
  EXPECT_EQ(NetHttpConnect(a.io, QStringLiteral("srv.example"), 443, {}), 200);
  EXPECT_EQ(a.geschrieben,
            QByteArray("CONNECT srv.example:443 HTTP/1.0\r\nHost: srv.example:443\r\n\r\n"));
  EXPECT_EQ(a.eingabe, QByteArray("TLS"));

  CSkript b("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
  // A 407 is handed back as a status, not thrown, and the given header value goes out as
  // Proxy-Authorization.
  EXPECT_EQ(NetHttpConnect(b.io, QStringLiteral("::1"), 443, "Basic dTpw"), 407);
  // IPv6 literals are bracketed both in the request line and in Host.
  EXPECT_EQ(b.geschrieben, QByteArray("CONNECT [::1]:443 HTTP/1.0\r\nHost: "
                                      "[::1]:443\r\nProxy-Authorization: Basic dTpw\r\n\r\n"));

  CSkript c("HTTP/1.0 200 OK\n\nTLS");  // bare line feeds
  EXPECT_EQ(NetHttpConnect(c.io, QStringLiteral("h"), 1, {}), 200);
  EXPECT_EQ(c.eingabe, QByteArray("TLS"));

  // Each must throw ENetProxyError: refused statuses 403 and 502, a non-HTTP banner, a four- or
  // two-digit status, and a header block that grows past 20000 bytes without its blank line, which
  // is stopped rather than read until the script ends.
  for (const QByteArray& antwort :
       {QByteArray("HTTP/1.0 403 Forbidden\r\n\r\n"),
        QByteArray("HTTP/1.0 502 Bad Gateway\r\n\r\n"), QByteArray("SSH-2.0-OpenSSH\r\n\r\n"),
        QByteArray("HTTP/1.0 2000 x\r\n\r\n"), QByteArray("HTTP/1.0 20\r\n\r\n"),
        "HTTP/1.0 200 OK\r\n" + QByteArray(20000, 'x')}) {
    SCOPED_TRACE(antwort.left(30).toStdString());
    CSkript s(antwort);
    EXPECT_THROW(NetHttpConnect(s.io, QStringLiteral("h"), 1, {}), ENetProxyError);
  }
  // The header block is cut off before its blank line, so the read runs off the script.
  CSkript abbruch("HTTP/1.0 200 OK\r\n");
  EXPECT_THROW(NetHttpConnect(abbruch.io, QStringLiteral("h"), 1, {}), ENetClosedByPeer);
}

TEST(NetProxyScripted, HttpStatusLine) {
  EXPECT_EQ(NetHttpStatusLesen("HTTP/1.1 200"), 200);
  // Only the status line counts; headers after it are ignored.
  EXPECT_EQ(NetHttpStatusLesen("HTTP/1.0 407 Auth\r\nX: y\r\n\r\n"), 407);
  // Refused: empty input, no status, a non-digit status, a lower-case prefix, two spaces, a
  // non-digit version and a four-digit status.
  for (const char* kaputt : {"", "HTTP/1.1", "HTTP/1.1 20x OK", "http/1.1 200 OK",
                             "HTTP/1.1  200 OK", "HTTP/x.1 200 OK", "HTTP/1.1 2000"}) {
    SCOPED_TRACE(kaputt);
    EXPECT_THROW(NetHttpStatusLesen(kaputt), ENetProxyError);
  }
}

}  // namespace
