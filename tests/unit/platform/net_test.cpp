// Socket, TLS and DNS against real servers on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <QTemporaryDir>
#include <fstream>
#include <thread>
#include <vector>

#include "net_test_util.h"
#include "platform/net/dns.h"
#include "platform/net/socket.h"
#include "tls_test_server.h"

namespace {

using Verbindung = CTestTlsServer::Verbindung;

CTestTlsServer::Optionen Plain() {
  CTestTlsServer::Optionen o;
  o.tls = false;
  return o;
}

// Builds a test server with the shared test identity's certificate and key. A failed start is
// reported through EXPECT but the server is still returned, so the test goes on and fails at its
// next step.
std::unique_ptr<CTestTlsServer> Server(CTestTlsServer::Optionen opt, CTestTlsServer::Handler h) {
  auto s = std::make_unique<CTestTlsServer>(TestIdentity().Cert(), TestIdentity().Key(), opt,
                                            std::move(h));
  EXPECT_TRUE(s->Ok());
  return s;
}

// The test identity's fingerprint in its normalised form: 64 lower-case hex characters without
// colons, as NormalisedForm below checks.
QString Pin() { return QString::fromStdString(TestIdentity().Fingerprint()); }

void Verbinden(CNetSocket& s, const CTestTlsServer& server, const QStringList& pins = {Pin()},
               bool tls = true) {
  s.Connect(QStringLiteral("127.0.0.1"), server.Port(), CNetIpVersion::ipv4, 5000);
  if (tls) {
    RNetTlsOptions o;
    o.host = QStringLiteral("localhost");
    o.pins = pins;
    s.StartTls(o, 5000);
  }
}

TEST(NetPin, NormalisedForm) {
  const QString p = Pin();
  QString mit_doppelpunkten;
  // Builds the "AB:CD:…" spelling: 32 upper-case pairs joined by 31 colons, 95 characters for a
  // 64-character pin.
  for (int i = 0; i < p.size(); i += 2) {
    if (i) mit_doppelpunkten += QLatin1Char(':');
    mit_doppelpunkten += p.mid(i, 2).toUpper();
  }
  EXPECT_EQ(NetPinNormalisieren(p), p);
  EXPECT_EQ(NetPinNormalisieren(mit_doppelpunkten), p);
  EXPECT_EQ(NetPinNormalisieren(p.toUpper()), p);
  // Too short by two characters is refused as an empty string, not cut or padded.
  EXPECT_EQ(NetPinNormalisieren(p.left(62)), QString());
  // Right length but with a non-hex character: also refused.
  EXPECT_EQ(NetPinNormalisieren(p.left(63) + QLatin1Char('g')), QString());
  EXPECT_EQ(NetPinNormalisieren(QString()), QString());
}

// Every way the certificate check can go. A refused certificate must stop
// the client before its first application byte.
TEST(NetTls, CertificateCheckDuringHandshake) {
  // Writing the self-signed certificate to a PEM file lets the "trusted" cases use it as their CA,
  // so that only the host check decides.
  QTemporaryDir dir;
  const QString ca = dir.filePath(QStringLiteral("ca.pem"));
  std::ofstream(ca.toStdString()) << TestIdentity().CertPem();
  QString pin_gross;
  for (int i = 0; i < 64; i += 2) pin_gross += (i ? ":" : "") + Pin().mid(i, 2).toUpper();
  // Well-formed but belongs to no certificate used here, so it may stand beside a matching pin
  // without causing a refusal.
  const QString fremder_pin(64, QLatin1Char('a'));

  struct Fall {
    const char* name;
    QStringList pins;
    QString ca_datei;
    QString host;
    bool ok;
  } faelle[] = {
      {"pin lower-case", {Pin()}, {}, "localhost", true},
      {"pin with colons, upper-case, among others",
       {fremder_pin, pin_gross},
       {},
       "localhost",
       true},
      {"pin of another certificate", {fremder_pin}, {}, "localhost", false},
      {"only malformed pins", {"zz"}, {}, "localhost", false},
      {"no pins, self-signed, system store", {}, {}, "localhost", false},
      {"no pins, trusted, right name", {}, ca, "localhost", true},
      {"no pins, trusted, right IP", {}, ca, "127.0.0.1", true},
      {"no pins, trusted, wrong name", {}, ca, "example.org", false},
      {"no pins, trusted, wrong IP", {}, ca, "127.0.0.2", false},
  };
  // Each case gets a fresh server that reads everything, so its byte and handshake counts belong
  // to that case alone.
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    auto server = Server({}, [](Verbindung& v) { v.AllesLesen(); });
    CNetSocket s;
    s.Connect(QStringLiteral("127.0.0.1"), server->Port(), CNetIpVersion::ipv4, 5000);
    RNetTlsOptions o;
    o.host = f.host;
    o.pins = f.pins;
    o.ca_datei = f.ca_datei;
    try {
      s.StartTls(o, 5000);
      EXPECT_TRUE(f.ok);
      // Five bytes, which the server must count as application data only when the case is
      // accepted.
      s.Write("hallo");
      s.Close();
    } catch (const ENetCertRejected& e) {
      EXPECT_FALSE(f.ok) << e.Meldung().toStdString();
      EXPECT_EQ(e.Klassenname(), QStringLiteral("ENetCertRejected"));
      EXPECT_FALSE(s.IsConnected());
      EXPECT_THROW(s.Write("hallo"), ENetNotConnected);
    }
    server->Stop();
    // A refused certificate must reach neither the application layer nor a finished handshake on
    // the server's side. Accepted cases show exactly one handshake and the five bytes of "hallo".
    EXPECT_EQ(server->AppBytes(), f.ok ? 5u : 0u);
    EXPECT_EQ(server->Handshakes(), f.ok ? 1 : 0);
  }
}

TEST(NetTls, PinMismatchMessageNamesTheFingerprint) {
  auto server = Server({}, [](Verbindung& v) { v.AllesLesen(); });
  CNetSocket s;
  try {
    // A well-formed pin of all zeros never matches, so the message must name the fingerprint that
    // was actually seen.
    Verbinden(s, *server, {QString(64, QLatin1Char('0'))});
    FAIL() << "accepted";
  } catch (const ENetCertRejected& e) {
    EXPECT_TRUE(e.Meldung().contains(Pin())) << e.Meldung().toStdString();
  }
}

// A client of our own that allows old versions: proves the server below
// really speaks the version it is limited to.
int AlteVersionAushandeln(quint16 port) {
  // Security level 0, together with the cipher string and a minimum of TLS 1.0, lets this raw
  // OpenSSL client agree to the old versions that default settings forbid. It returns the
  // negotiated version, or 0 if the connect or the handshake fails.
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_security_level(ctx, 0);
  SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0");
  SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  int version = 0;
  SSL* ssl = SSL_new(ctx);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    SSL_set_fd(ssl, fd);
    // The version is kept only after a complete handshake. The SSL object and the socket are freed
    // on every path.
    if (SSL_connect(ssl) == 1) version = SSL_version(ssl);
  }
  SSL_free(ssl);
  ::close(fd);
  SSL_CTX_free(ctx);
  return version;
}

TEST(NetTls, OldProtocolOnlyServerIsRefused) {
  // The server is capped at TLS 1.0, then at 1.1. Our socket must refuse both with a TLS error,
  // not a certificate error.
  for (int version : {TLS1_VERSION, TLS1_1_VERSION}) {
    SCOPED_TRACE(version);
    CTestTlsServer::Optionen o;
    o.min_version = TLS1_VERSION;
    o.max_version = version;
    auto server = Server(o, [](Verbindung& v) { v.AllesLesen(); });
    // Proves that the server really negotiates the capped version, so the refusal below comes from
    // the version check.
    ASSERT_EQ(AlteVersionAushandeln(server->Port()), version);
    CNetSocket s;
    try {
      Verbinden(s, *server);
      s.Write("hallo");
      ADD_FAILURE() << "handshake succeeded";
    } catch (const ENetCertRejected&) {
      ADD_FAILURE() << "refused for the certificate, not the version";
    } catch (const ENetTlsError& e) {
      EXPECT_EQ(e.Klassenname(), QStringLiteral("ENetTlsError"));
      EXPECT_FALSE(s.IsConnected());
    }
    server->Stop();
    EXPECT_EQ(server->AppBytes(), 0u);
    // The one handshake counted is the raw client's above. Our socket's attempt never completes
    // one.
    EXPECT_EQ(server->Handshakes(), 1);  // only the old-version client above
  }
}

TEST(NetTls, SessionFacts) {
  auto server = Server({}, [](Verbindung& v) { v.AllesLesen(); });
  CNetSocket s;
  Verbinden(s, *server);
  ASSERT_TRUE(s.IsTls());
  const RNetTlsInfo i = s.TlsInfo();
  EXPECT_TRUE(i.protocol == "TLSv1.3" || i.protocol == "TLSv1.2") << i.protocol.toStdString();
  EXPECT_FALSE(i.cipher.isEmpty());
  EXPECT_TRUE(i.cipher_beschreibung.contains(i.cipher)) << i.cipher_beschreibung.toStdString();
  EXPECT_FALSE(i.cipher_beschreibung.contains(QLatin1Char('\n')));
  // The serial is 16 characters long for the test certificate.
  EXPECT_EQ(i.serial.size(), 16);
  EXPECT_TRUE(i.subject.contains("CN=localhost")) << i.subject.toStdString();
  EXPECT_EQ(i.issuer, i.subject);  // self-signed
  EXPECT_TRUE(i.gueltig_ab.isValid());
  EXPECT_LT(i.gueltig_ab, QDateTime::currentDateTimeUtc());
  EXPECT_GT(i.gueltig_bis, QDateTime::currentDateTimeUtc().addYears(5));
  EXPECT_EQ(i.pin, Pin());
  // The colon form: 64 hex digits plus 31 colons, upper-case, and it normalises back to the pin.
  EXPECT_EQ(i.fingerprint.size(), 64 + 31);
  EXPECT_EQ(NetPinNormalisieren(i.fingerprint), Pin());
  EXPECT_EQ(i.fingerprint, i.fingerprint.toUpper());
  EXPECT_EQ(s.PeerAddress(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(s.PeerPort(), server->Port());
  // After Close the socket reports no TLS and an empty protocol, so nothing of the old session is
  // left.
  s.Close();
  EXPECT_FALSE(s.IsTls());
  EXPECT_TRUE(s.TlsInfo().protocol.isEmpty());
}

// Read semantics, plain and over TLS: exact reads across split writes, a
// time-out that loses nothing, and a peer close.
TEST(NetSocket, ReadsOverPlainAndTls) {
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "tls" : "plain");
    CSignal teil2, teil3;
    // The server writes in three pieces. It then waits for teil2 before sending "34xyz", and for
    // teil3 before its handler returns and the connection closes.
    auto server = Server(tls ? CTestTlsServer::Optionen{} : Plain(), [&](Verbindung& v) {
      v.Schreiben("abc");
      v.Schreiben("defgh");
      v.Schreiben("12");
      teil2.Warten();
      v.Schreiben("34xyz");
      teil3.Warten();
      // then close
    });
    CNetSocket s;
    Verbinden(s, *server, {Pin()}, tls);
    // Eight bytes are requested: "abc" and "defgh" come from two writes but form one exact read.
    EXPECT_EQ(s.ReadExact(8, 5000), QByteArray("abcdefgh"));
    // "12" arrived, "34" not yet: the time-out keeps "12" for the next read.
    try {
      // Only "12" of the four bytes has arrived, so this read must time out after 100 ms without
      // dropping "12".
      s.ReadExact(4, 100);
      ADD_FAILURE() << "no time-out";
    } catch (const ENetReadTimeout& e) {
      EXPECT_EQ(e.Klassenname(), QStringLiteral("ENetReadTimeout"));
    }
    teil2.Setzen();
    // "12" kept from before plus "34" gives "1234". ReadSome then returns whatever is left, here
    // "xyz", up to 100 bytes.
    EXPECT_EQ(s.ReadExact(4, 5000), QByteArray("1234"));
    EXPECT_EQ(s.ReadSome(100, 5000), QByteArray("xyz"));
    EXPECT_THROW(s.ReadSome(100, 50), ENetReadTimeout);
    // Releasing the handler closes the server side. Both the next ReadSome and any later read must
    // report the close.
    teil3.Setzen();
    try {
      s.ReadSome(100, 5000);
      ADD_FAILURE() << "no close seen";
    } catch (const ENetClosedByPeer& e) {
      EXPECT_EQ(e.Klassenname(), QStringLiteral("ENetClosedByPeer"));
    }
    EXPECT_THROW(s.ReadExact(1, 100), ENetClosedByPeer);
  }
}

TEST(NetSocket, ExactReadLeavesFollowingBytesUnread) {
  // Big writes on the other side, small exact reads here: each read must
  // return exactly its share, in order.
  std::string daten;
  // 200000 bytes of a repeating a…z pattern, so any lost, doubled or swapped share shows in the
  // comparison.
  for (int i = 0; i < 200000; ++i) daten += static_cast<char>('a' + i % 26);
  auto server = Server({}, [&](Verbindung& v) { v.Schreiben(daten); });
  CNetSocket s;
  Verbinden(s, *server);
  std::string gelesen;
  int n = 1;
  while (gelesen.size() < daten.size()) {
    // The last read is cut to what remains, so the loop ends exactly at the data's end.
    const int k = std::min<int>(n, static_cast<int>(daten.size() - gelesen.size()));
    const QByteArray b = s.ReadExact(k, 5000);
    ASSERT_EQ(b.size(), k);
    gelesen.append(b.constData(), static_cast<size_t>(b.size()));
    // Read sizes run 1, 18, 35, … up to 9016 and then wrap (9010 % 9000 + 17 = 27), mixing small
    // and large reads across the server's write boundaries.
    n = n % 9000 + 17;
  }
  EXPECT_EQ(gelesen, daten);
}

TEST(NetSocket, WriteToClosedPeerRaisesClosedByPeer) {
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "tls" : "plain");
    // The handler does nothing and Stop closes the peer. The first writes may still land in kernel
    // buffers, hence up to 1000 blocks of 64 KiB before a ClosedByPeer must appear.
    auto server = Server(tls ? CTestTlsServer::Optionen{} : Plain(), [](Verbindung&) {});
    CNetSocket s;
    Verbinden(s, *server, {Pin()}, tls);
    server->Stop();
    const QByteArray block(64 * 1024, 'x');
    try {
      for (int i = 0; i < 1000; ++i) s.Write(block, 5000);
      ADD_FAILURE() << "writes kept succeeding";
    } catch (const ENetClosedByPeer&) {
    }
  }
}

// Close() from another thread ends a read that waits without limit; run
// many times so a race shows up under the sanitizers.
TEST(NetSocket, CloseFromAnotherThreadEndsBlockedRead) {
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "tls" : "plain");
    auto server =
        Server(tls ? CTestTlsServer::Optionen{} : Plain(), [](Verbindung& v) { v.AllesLesen(); });
    for (int runde = 0; runde < 20; ++runde) {
      CNetSocket s;
      Verbinden(s, *server, {Pin()}, tls);
      // Set only after ReadSome has returned or thrown, so the check after join proves that the
      // reader got out.
      std::atomic<bool> beendet{false};
      std::string klasse;
      std::thread leser([&] {
        try {
          s.ReadSome(100, kNetOhneLimit);
        } catch (const ENetFehler& e) {
          klasse = e.Klassenname().toStdString();
        }
        beendet = true;
      });
      // Vary the moment: sometimes before the reader reaches poll.
      std::this_thread::sleep_for(std::chrono::milliseconds(runde % 4 * 5));
      s.Close();
      leser.join();
      EXPECT_TRUE(beendet);
      // A Close from another thread shows up in the reader as not connected, not as a close by the
      // peer.
      EXPECT_EQ(klasse, "ENetNotConnected");
      EXPECT_FALSE(s.IsConnected());
      s.Close();  // repeated close is harmless
    }
  }
}

TEST(NetSocket, ReconnectAfterCloseFromAnotherThread) {
  auto server = Server({}, [](Verbindung& v) {
    char b[4];
    if (v.Lesen(b, 4) == 4) v.Schreiben(b, 4);
    v.AllesLesen();
  });
  CNetSocket s;
  Verbinden(s, *server);
  // A read without limit for ten bytes, which the server never sends. Only the Close below can end
  // it.
  std::thread leser([&] { EXPECT_THROW(s.ReadExact(10, kNetOhneLimit), ENetNotConnected); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  s.Close();
  leser.join();
  // The same CNetSocket object is connected anew after the Close. The server echoes four bytes,
  // which proves that the new connection works.
  Verbinden(s, *server);
  s.Write("ping");
  EXPECT_EQ(s.ReadExact(4, 5000), QByteArray("ping"));
}

// A listening socket whose accept queue is full leaves further SYNs
// unanswered: connects to it hang until their time limit.
class CVollerBacklog {
 public:
  CVollerBacklog() {
    // Binds to port 0 on loopback so the kernel picks a free port, listens with a backlog of 0,
    // and reads the chosen port back with getsockname.
    lfd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(lfd_, reinterpret_cast<sockaddr*>(&a), len);
    ::listen(lfd_, 0);
    ::getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Up to eight non-blocking connects, each given 200 ms to become writable. The first that does
    // not connect marks the queue as full.
    for (int i = 0; i < 8; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      pollfd p{fd, POLLOUT, 0};
      const bool verbunden = ::poll(&p, 1, 200) == 1;
      // Every filler socket is kept, even one that did not connect, so the queue stays full until
      // the destructor closes them all.
      fueller_.push_back(fd);
      if (!verbunden) {
        voll_ = true;
        break;
      }
    }
  }
  ~CVollerBacklog() {
    for (int fd : fueller_) ::close(fd);
    ::close(lfd_);
  }
  bool Voll() const { return voll_; }
  quint16 Port() const { return port_; }

 private:
  int lfd_ = -1;
  quint16 port_ = 0;
  bool voll_ = false;
  std::vector<int> fueller_;
};

TEST(NetSocket, ConnectTimeLimitAndCloseDuringConnect) {
  CVollerBacklog backlog;
  // Some kernels answer SYNs even when the accept queue is full, and then no connect hangs for
  // this test to use.
  if (!backlog.Voll()) GTEST_SKIP() << "this kernel answers SYNs beyond the accept queue";
  CNetSocket s;
  try {
    // The connect must give up within its 300 ms limit as a connect time-out and leave the socket
    // disconnected.
    s.Connect(QStringLiteral("127.0.0.1"), backlog.Port(), CNetIpVersion::ipv4, 300);
    FAIL() << "connected";
  } catch (const ENetConnectTimeout& e) {
    EXPECT_EQ(e.Klassenname(), QStringLiteral("ENetConnectTimeout"));
  }
  EXPECT_FALSE(s.IsConnected());

  // A connect without limit against the full queue, ended after 50 ms by a Close from the main
  // thread, which it reports as not connected.
  std::thread t([&] {
    EXPECT_THROW(
        s.Connect(QStringLiteral("127.0.0.1"), backlog.Port(), CNetIpVersion::ipv4, kNetOhneLimit),
        ENetNotConnected);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  s.Close();
  t.join();
}

TEST(NetSocket, ConnectFailures) {
  CNetSocket s;
  // A port nobody listens on: take a free one and close it again.
  quint16 frei;
  {
    // The temporary server is destroyed at the end of the block, so its port is known to have no
    // listener.
    CTestTlsServer tmp(TestIdentity().Cert(), TestIdentity().Key(), Plain(), {});
    frei = tmp.Port();
  }
  try {
    s.Connect(QStringLiteral("127.0.0.1"), frei, CNetIpVersion::ipv4, 2000);
    FAIL() << "connected";
  } catch (const ENetSocketError& e) {
    EXPECT_EQ(e.Klassenname(), QStringLiteral("ENetSocketError"));
    // 111 is ECONNREFUSED on Linux, and the message must carry that error number.
    EXPECT_TRUE(e.Meldung().contains(QStringLiteral("111"))) << e.Meldung().toStdString();
  }
  // The .invalid top-level domain is reserved and never resolves.
  EXPECT_THROW(s.Connect(QStringLiteral("host.invalid"), 443, CNetIpVersion::ipv4, 2000),
               ENetResolveError);
  // An IPv4 literal has no IPv6 form.
  EXPECT_THROW(s.Connect(QStringLiteral("127.0.0.1"), 443, CNetIpVersion::ipv6, 2000),
               ENetResolveError);
  // A socket whose connects all failed reads and writes only as not connected.
  EXPECT_THROW(s.ReadSome(1, 10), ENetNotConnected);
  EXPECT_THROW(s.Write("x"), ENetNotConnected);
}

TEST(NetSocket, Ipv6Loopback) {
  CTestTlsServer::Optionen o;
  o.ipv6 = true;
  CTestTlsServer server(TestIdentity().Cert(), TestIdentity().Key(), o, [](Verbindung& v) {
    char b[3];
    if (v.Lesen(b, 3) == 3) v.Schreiben(b, 3);
  });
  // Skipped where no IPv6 loopback server could be started. TLS then runs for the host "::1" with
  // the pin.
  if (!server.Ok()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  CNetSocket s;
  s.Connect(QStringLiteral("::1"), server.Port(), CNetIpVersion::ipv6, 5000);
  RNetTlsOptions t;
  t.host = QStringLiteral("::1");
  t.pins = {Pin()};
  s.StartTls(t, 5000);
  EXPECT_EQ(s.PeerAddress(), QStringLiteral("::1"));
  s.Write("v6!");
  EXPECT_EQ(s.ReadExact(3, 5000), QByteArray("v6!"));
}

TEST(NetTls, HandshakeTimeLimitAgainstSilentServer) {
  // A plain server that never answers the ClientHello.
  CSignal ende;
  // A plain server that accepts but never sends anything, so a ClientHello goes unanswered until
  // ende is set after the check.
  auto server = Server(Plain(), [&](Verbindung&) { ende.Warten(); });
  CNetSocket s;
  s.Connect(QStringLiteral("127.0.0.1"), server->Port(), CNetIpVersion::ipv4, 5000);
  RNetTlsOptions t;
  t.host = QStringLiteral("localhost");
  t.pins = {Pin()};
  // The TLS handshake's 200 ms limit surfaces as a connect time-out and closes the socket.
  EXPECT_THROW(s.StartTls(t, 200), ENetConnectTimeout);
  EXPECT_FALSE(s.IsConnected());
  ende.Setzen();
}

TEST(NetDns, Lookups) {
  // Literal addresses come back unchanged, and localhost resolves to 127.0.0.1.
  EXPECT_EQ(NetLookupIPv4(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(NetLookupIPv4(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(NetLookupIPv6(QStringLiteral("::1")), QStringLiteral("::1"));
  try {
    NetLookupIPv4(QStringLiteral("host.invalid"));
    FAIL() << "resolved";
  } catch (const ENetResolveError& e) {
    EXPECT_FALSE(e.Meldung().isEmpty());
  }
  // An IPv4 literal has no IPv6 form, so the IPv6 lookup fails.
  EXPECT_THROW(NetLookupIPv6(QStringLiteral("127.0.0.1")), ENetResolveError);
  const QString lokal = NetLocalIPv4();
  // The local address is a dotted IPv4 address that looks up to itself.
  EXPECT_EQ(NetLookupIPv4(lokal), lokal);  // a dotted IPv4 address
  EXPECT_EQ(lokal.count(QLatin1Char('.')), 3);
}

}  // namespace
