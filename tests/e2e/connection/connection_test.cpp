// The connection against the reference server over real TLS on loopback:
// cluster selection in all its answers, the remembered node, the order of
// servers tried, certificate and protocol refusals, IPv6 switch-off, peer
// close and closing from another thread.
#include "base/error.h"
#include "base/texts.h"
#include "comm/tcp_client.h"
#include "peer/scenario.h"
#include "peer/server.h"
#include "platform/net/net_error.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/ini_settings.h"
#include "services/installation.h"
#include "services/work_dirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

// kLM is the line mark that separates an error class name from its text in connection results, as
// in "ENetSocketError" + kLM.
const QChar kLM = QChar(kZeilenMarke);

// A loopback port that refuses connections: bound without listening, and
// kept bound so that no other program on the machine can take it meanwhile.
class CToterPort {
 public:
  // Binds loopback port 0 without calling listen, then reads back the port the kernel chose.
  // Connections to it are refused, and the port stays reserved until the object is destroyed.
  // EXPECT is used instead of ASSERT because this is a constructor.
  CToterPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
  }
  ~CToterPort() { ::close(fd_); }
  CToterPort(const CToterPort&) = delete;
  CToterPort& operator=(const CToterPort&) = delete;
  quint16 Port() const { return port_; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
};

// Latin-1 keeps every byte as one character, matching the byte strings the server's helpers
// return.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

class Verbindung : public ::testing::Test {
 protected:
  // One TLS identity serves the whole suite. Every server started in it presents this certificate,
  // and SetUp pins its fingerprint.
  static void SetUpTestSuite() { identitaet_ = new vsrv::CTlsIdentity(vsrv::CTlsIdentity::Generate()); }
  static void TearDownTestSuite() {
    delete identitaet_;
    identitaet_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    home_ = tmp_.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home_));
    ASSERT_TRUE(QDir().mkpath(tmp_.filePath(QStringLiteral("prog"))));
    // The work folders point into this test's temporary directory before the server starts and
    // before Installation writes the INI there.
    QZWorkDirs::SetHome(home_);
    QZWorkDirs::SetProgramDir(tmp_.filePath(QStringLiteral("prog")));
    QZMain_Callbacks::SetBeenden([] { return false; });
    server_ = StarteServer(0);
    ASSERT_TRUE(server_);
    // The client trusts the server's fingerprint and reaches it at localhost on its real ports.
    Installation(Q(server_->Fingerprint()));
  }

  void TearDown() override {
    if (server_) server_->Stop();
    QZMain_Callbacks::SetBeenden({});
    QZWorkDirs::SetHome(QString());
    QZWorkDirs::SetProgramDir(QString());
    // The settings are reloaded after the folders are cleared, so the next test sees no
    // installation from this one.
    CQZInstallation::Instance().Neu_Laden();
  }

  std::unique_ptr<vsrv::CServer> StarteServer(int max_tls_version) {
    vsrv::CServerConfig config;
    // Every session port is 0 and there are no notification ports. max_tls_version is passed
    // through unchanged; SetUp passes 0.
    config.session_ports.assign(vsrv::kPortCount, 0);
    config.notif_ports.clear();
    config.handshake_timeout_ms = 3000;
    config.max_tls_version = max_tls_version;
    config.log = [this](const std::string& text) {
      // Each log line mentioning "handshake" is counted. The certificate test reads this count.
      if (text.find("handshake") != std::string::npos) ++handshake_fehler_;
    };
    auto server = std::make_unique<vsrv::CServer>(config, *identitaet_);
    std::string fehler;
    if (!server->Start(&fehler)) {
      // Failure is reported here and null is returned, so callers can ASSERT on the pointer.
      ADD_FAILURE() << fehler;
      return nullptr;
    }
    return server;
  }

  // Section "Installation" and others of the local "vindra.ini".
  void IniSetzen(const QString& datei, const QString& sektion, const QString& schluessel,
                 const QString& wert) {
    ASSERT_TRUE(IniFileWrite(datei, sektion, schluessel, wert, kIniModusLokal));
    // The installation is reloaded after every write, so the next client created sees the new
    // value.
    CQZInstallation::Instance().Neu_Laden();
  }
  void Installation(const QString& pins, const QString& host = QStringLiteral("localhost")) {
    QStringList ports;
    for (uint16_t p : server_->SessionPorts()) ports << QString::number(p);
    IniSetzen("vindra", "Installation", "CertPins", pins);
    IniSetzen("vindra", "Installation", "SessionPorts", ports.join(u';'));
    IniSetzen("vindra", "Installation", "Host", host);
  }
  QString LastCluster() {
    // The remembered node lives in the TCPClient file, under the section vindra; an empty result
    // means nothing is remembered.
    return IniFileRead("TCPClient", "vindra", "LastCluster", QString(), kIniModusLokal);
  }

  std::unique_ptr<CTCP_Client> NeuerClient(const QList<quint16>& ports = {}) {
    auto c = std::make_unique<CTCP_Client>(QStringLiteral("vindra"), ports);
    c->ConnectSSL = true;
    c->ConnectClusterInfos = QStringLiteral("DEVICE=test");
    // With no wait after a failed try and 200 ms of cluster silence, the many failing tries below
    // take little time.
    c->Zeiten.wartezeit_nach_fehlversuch_ms = 0;
    c->Zeiten.cluster_stille_ms = 200;
    return c;
  }

  // The connection is the one the scenario holds: a message goes through.
  static void Hallo(CTCP_Client& c) {
    c.Write(QStringLiteral("HALLO\x01"));
    // The reply must be "OK", a 0x02 separator and the 0x01 terminator, exactly as HalloAntwort
    // sends it.
    EXPECT_EQ(c.Read(5, 4), QStringLiteral("OK\x02\x01"));
  }
  static vsrv::CServerScenario& HalloAntwort(vsrv::CServerScenario& s) {
    return s.Expect("^HALLO$").Send("OK\x02");
  }

  static void Bestanden(vsrv::CServerScenario& s) {
    // Waits up to 20 s for the scenario to finish. On failure the scenario's error and trace are
    // printed.
    ASSERT_TRUE(s.Wait(20000));
    EXPECT_TRUE(s.Result().passed) << s.Result().error << "\n" << s.Trace();
  }

  quint16 Port(int i) const { return server_->SessionPort(i); }

  static vsrv::CTlsIdentity* identitaet_;
  QTemporaryDir tmp_;
  QString home_;
  std::unique_ptr<vsrv::CServer> server_;
  std::atomic<int> handshake_fehler_{0};
};
vsrv::CTlsIdentity* Verbindung::identitaet_ = nullptr;

TEST_F(Verbindung, ClusterStayKeepsTheConnection) {
  struct Fall {
    const char* name;
    vsrv::CClusterChoice wahl;
  };
  // The empty "stay" is 11 bytes: shorter than any fixed-size first read.
  for (const Fall& f : {Fall{"stay", vsrv::CClusterChoice::Stay()},
                        Fall{"stay-empty", vsrv::CClusterChoice::StayEmpty()}}) {
    SCOPED_TRACE(f.name);
    vsrv::CServerScenario s;
    s.AcceptConnection(vsrv::CPortFilter::Session(3)).ClusterSelect(f.wahl);
    HalloAntwort(s).ExpectClosed();
    s.Start(*server_);

    auto c = NeuerClient();
    // With no LastCluster stored, the start index passed to ClientVerbinden, 3, is also the
    // initial index.
    EXPECT_EQ(c->ConnIndexInit(), 3);
    ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK")) << c->ConnProtokoll().toStdString();
    EXPECT_TRUE(c->Status().connected);
    EXPECT_EQ(c->ConnCluster(), 3);
    Hallo(*c);

    const CTCP_SSL_Info info = c->SSLInfo();
    EXPECT_EQ(info.active, QStringLiteral("True"));
    EXPECT_TRUE(info.protocol.startsWith(QStringLiteral("TLSv1.")));
    // The client shows the fingerprint with colons and possibly in upper case, so it is normalized
    // before the comparison.
    EXPECT_EQ(QString(info.x509_fingerprint).remove(u':').toLower(), Q(server_->Fingerprint()));
    EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(info.x509_gueltig_bis).hasMatch())
        << info.x509_gueltig_bis.toStdString();
    EXPECT_EQ(info.x509_keytype, QStringLiteral("-"));
    EXPECT_TRUE(SSLInfoText(info).startsWith("-Protocol(" + info.protocol + ")-Cipher("));

    c->ClientTrennen();
    EXPECT_FALSE(c->Status().connected);
    EXPECT_EQ(c->SSLInfo().x509_fingerprint, QString());
    Bestanden(s);

    // What the entry point was told.
    const auto msgs = s.ReceivedMessages(0);
    ASSERT_FALSE(msgs.empty());
    // Fields are split at 0x02. The first five are fixed. Field 8 holds the client infos with
    // "OSName=Linux" in front, joined by kLM.
    const QStringList felder = Q(msgs[0]).split(u'\x02');
    ASSERT_GE(felder.size(), 9);
    EXPECT_EQ(felder.mid(0, 5), QStringList({"CL_SEL", "v1", "localhost", QString::number(Port(3)),
                                             "vindra_app"}));
    EXPECT_EQ(felder[8], "OSName=Linux" + QString(kLM) + "DEVICE=test");
    const QString prot = c->ConnProtokoll();
    EXPECT_TRUE(prot.contains("** ClusterDaten erhalten")) << prot.toStdString();
    // The log is newest first, so its end is the first entry, written when connecting began.
    EXPECT_TRUE(prot.endsWith("-- First-Connect (S-Idx:3) --")) << prot.toStdString();
    // Staying on the node tried first changes nothing to remember.
    EXPECT_EQ(LastCluster(), QString());
  }
}

TEST_F(Verbindung, ClusterSendsTheClientToAnotherNodeWhichIsRememberedAndTriedFirst) {
  {
    vsrv::CServerScenario s;
    s.AcceptConnection(vsrv::CPortFilter::Session(3))
        .ClusterSelect(vsrv::CClusterChoice::Node(5))
        .ExpectClosed()
        .AcceptConnection(vsrv::CPortFilter::Session(5));
    HalloAntwort(s);
    s.Start(*server_);
    auto c = NeuerClient();
    ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK")) << c->ConnProtokoll().toStdString();
    EXPECT_EQ(c->ConnCluster(), 5);
    EXPECT_EQ(c->ConnIndexInit(), 5);
    Hallo(*c);
    Bestanden(s);
    EXPECT_TRUE(c->ConnProtokoll().startsWith(QStringLiteral("-- Cluster-Direct-Connect: 5 --")) ||
                c->ConnProtokoll().contains(QStringLiteral("-- Cluster-Direct-Connect: 5 --")));
    // A move to another node is remembered by its index.
    EXPECT_EQ(LastCluster(), QStringLiteral("5"));

    // A reconnect of the same client goes straight to its node, without a
    // new selection.
    vsrv::CServerScenario s2;
    // s2 accepts on port 5 with no ClusterSelect. Any new selection request would make the
    // scenario fail.
    s2.AcceptConnection(vsrv::CPortFilter::Session(5));
    HalloAntwort(s2);
    s2.Start(*server_);
    c->ClientTrennen();
    ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK"));
    Hallo(*c);
    Bestanden(s2);
  }
  // The next program run starts with node 5 and selects there.
  vsrv::CServerScenario s;
  s.AcceptConnection(vsrv::CPortFilter::Session(5)).ClusterSelect(vsrv::CClusterChoice::Stay());
  HalloAntwort(s);
  s.Start(*server_);
  auto c = NeuerClient();
  // A new client reads LastCluster and starts with node 5 even though 3 is passed.
  EXPECT_EQ(c->ConnIndexInit(), 5);
  ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK"));
  Hallo(*c);
  Bestanden(s);
}

TEST_F(Verbindung, UnknownAddressBecomesTheDirectEntry) {
  const QString direkt = "127.0.0.1;" + QString::number(Port(6));
  {
    vsrv::CServerScenario s;
    s.AcceptConnection(vsrv::CPortFilter::Session(3))
        .ClusterSelect(vsrv::CClusterChoice::Address("127.0.0.1", Port(6)))
        .ExpectClosed()
        .AcceptConnection(vsrv::CPortFilter::Session(6));
    HalloAntwort(s);
    s.Start(*server_);
    auto c = NeuerClient();
    ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK")) << c->ConnProtokoll().toStdString();
    EXPECT_EQ(c->ConnCluster(), kTCP_DirectIndex);
    ASSERT_TRUE(c->ServerTabelle().direkt);
    EXPECT_EQ(c->ServerTabelle().Host(kTCP_DirectIndex), QStringLiteral("127.0.0.1"));
    Hallo(*c);
    Bestanden(s);
    EXPECT_EQ(LastCluster(), direkt);
  }
  // Remembered as host;port: the next run tries it first.
  vsrv::CServerScenario s;
  s.AcceptConnection(vsrv::CPortFilter::Session(6)).ClusterSelect(vsrv::CClusterChoice::Stay());
  HalloAntwort(s);
  s.Start(*server_);
  auto c = NeuerClient();
  EXPECT_EQ(c->ConnIndexInit(), kTCP_DirectIndex);
  // The table has eight entries: seven session ports plus the direct entry.
  EXPECT_EQ(c->ServerTabelle().Anzahl(), 8);
  ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK"));
  Hallo(*c);
  Bestanden(s);
}

TEST_F(Verbindung, DeadAssignedNodeResetsTheAssignment) {
  const CToterPort toter_port;
  const quint16 tot = toter_port.Port();
  QList<quint16> ports;
  // Node 5 of the client's table is the dead port; all others are real ones.
  for (int i = 0; i < vsrv::kPortCount; ++i) ports << (i == 5 ? tot : Port(i));

  vsrv::CServerScenario s;
  s.AcceptConnection(vsrv::CPortFilter::Session(3))
      .ClusterSelect(vsrv::CClusterChoice::Address("localhost", tot))  // = node 5
      .ExpectClosed()
      .AcceptConnection(vsrv::CPortFilter::Session(3))
      .ClusterSelect(vsrv::CClusterChoice::Stay());
  HalloAntwort(s);
  s.Start(*server_);

  auto c = NeuerClient(ports);
  const QString r = c->ClientVerbinden(false, 3);
  EXPECT_TRUE(r.startsWith(QStringLiteral("ENetSocketError") + kLM)) << r.toStdString();
  EXPECT_EQ(c->ConnCluster(), -1);
  EXPECT_FALSE(c->Status().connected);
  const QString prot = c->ConnProtokoll();
  EXPECT_TRUE(prot.contains(QStringLiteral("-- Cluster-Direct-Connect: 5 --"))) << prot.toStdString();
  // Exactly three tries on the dead port: one server is tried three times before the client gives
  // up.
  EXPECT_EQ(prot.count("/Port:" + QString::number(tot) + ")"), 3);

  // The next connection selects again, at the remembered node.
  ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK")) << c->ConnProtokoll().toStdString();
  // After the failure the assignment is gone, so the client makes a first connect at 3 again and
  // selects anew.
  EXPECT_TRUE(c->ConnProtokoll().contains(QStringLiteral("-- First-Connect (S-Idx:3) --")));
  Hallo(*c);
  Bestanden(s);
}

TEST_F(Verbindung, TryOrderThreeTriesPerServerStartingWithTheRememberedNode) {
  // All seven ports refuse connections, so every try fails and the full try order shows up in the
  // log.
  std::vector<std::unique_ptr<CToterPort>> tote;
  QList<quint16> ports;
  for (int i = 0; i < vsrv::kPortCount; ++i) {
    tote.push_back(std::make_unique<CToterPort>());
    ports << tote.back()->Port();
  }
  IniSetzen("TCPClient", "vindra", "LastCluster", "5");

  auto c = NeuerClient(ports);
  const QString r = c->ClientVerbinden(true, 1);
  EXPECT_TRUE(r.startsWith(QStringLiteral("ENetSocketError") + kLM)) << r.toStdString();

  // The log is newest first.
  QList<int> folge;
  // Captures the index digit and the port of each try. The port is mapped back to its position in
  // ports.
  const QRegularExpression re(QStringLiteral("\\((\\d) / 7 /Host:localhost /Port:(\\d+)\\)"));
  for (auto it = re.globalMatch(c->ConnProtokoll()); it.hasNext();) {
    const auto m = it.next();
    // prepend turns the newest-first log into the order in which the tries were made.
    folge.prepend(int(ports.indexOf(quint16(m.captured(2).toUInt()))));
  }
  QList<int> erwartet;
  // Expected: the remembered node 5, then 3, 4, 6, 0, 1 and 2, each three times, 21 tries in all.
  for (int i : {5, 3, 4, 6, 0, 1, 2}) erwartet << i << i << i;
  EXPECT_EQ(folge, erwartet) << c->ConnProtokoll().toStdString();

  // A task that is being ended gives up before the first try.
  IQZTask task;
  std::promise<QString> ergebnis;
  QZTask_NeuerTask(task, QStringLiteral("Test.Abbruch"), [&] {
    // The end flag is set inside the task before the call, so ClientVerbinden sees it before its
    // first try and returns "!RELEASE!".
    TQZTask::CurrentTask()->SetEndFlag(true);
    ergebnis.set_value(c->ClientVerbinden(false, 1));
  });
  EXPECT_EQ(ergebnis.get_future().get(), QStringLiteral("!RELEASE!"));
  QZTask_WarteAufEnde(task, 0);
}

TEST_F(Verbindung, RefusedCertificateSendsNothingAndIsNotTriedAgain) {
  struct Fall {
    const char* name;
    QString pins;
  };
  // 64 'a' characters never match the self-signed fingerprint. With no pins, the self-signed
  // certificate is refused as well.
  for (const Fall& f : {Fall{"wrong pin", QString(64, u'a')},
                        Fall{"no pins, self-signed", QString()}}) {
    SCOPED_TRACE(f.name);
    Installation(f.pins);
    handshake_fehler_ = 0;
    std::atomic<int> angenommen{0};
    // Counts connections that reach the application handler; a refused handshake must never get
    // that far.
    server_->SetHandler([&](std::shared_ptr<vsrv::CPeerConnection>) { ++angenommen; });

    auto c = NeuerClient();
    const QString r = c->ClientVerbinden(false, 3);
    EXPECT_TRUE(r.startsWith(QStringLiteral("ENetCertRejected") + kLM)) << r.toStdString();
    EXPECT_FALSE(c->Status().connected);
    const QString prot = c->ConnProtokoll();
    EXPECT_TRUE(prot.startsWith(QStringLiteral("!! Serverzertifikat abgelehnt"))) << prot.toStdString();
    // A single "/Port:" entry shows that a refused certificate is not retried on this or any other
    // server.
    EXPECT_EQ(prot.count(QStringLiteral("/Port:")), 1) << prot.toStdString();

    // Waits up to 2 s for the server to log the failed handshake, then 200 ms more, so a second
    // handshake would be counted too.
    for (int i = 0; i < 100 && handshake_fehler_ == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(handshake_fehler_, 1);
    EXPECT_EQ(angenommen, 0);  // no connection reached the application
    // The handler is cleared before the loop moves on, because it captures this iteration's local
    // counter by reference.
    server_->SetHandler(nullptr);
  }
}

// A plain OpenSSL client that accepts TLS 1.0: proves the old server really
// speaks it, so the refusal below is the client's.
std::string AlteTlsVersion(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string version;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    // Security level 0 and a minimum of TLS 1.0 let OpenSSL complete a TLS 1.0 handshake. The
    // function returns the negotiated version, or an empty string when connect or handshake fails.
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1) version = SSL_get_version(ssl);
    SSL_shutdown(ssl);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }
  ::close(fd);
  return version;
}

TEST_F(Verbindung, ServerThatOnlySpeaksTls10IsRefused) {
  server_->Stop();
  // The restarted server allows nothing above TLS 1.0. It has new ports, so Installation is
  // written again.
  server_ = StarteServer(TLS1_VERSION);
  ASSERT_TRUE(server_);
  Installation(Q(server_->Fingerprint()));
  std::atomic<int> angenommen{0};
  server_->SetHandler([&](std::shared_ptr<vsrv::CPeerConnection>) { ++angenommen; });
  ASSERT_EQ(AlteTlsVersion(Port(0)), "TLSv1");
  // Waits up to 5 s (250 × 20 ms) for the probe's connection to reach the handler.
  for (int i = 0; i < 250 && angenommen == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(angenommen, 1);  // the check's own connection
  // The counter is reset so that only connections made by the client are counted from here on.
  angenommen = 0;

  auto c = NeuerClient();
  const QString r = c->ClientVerbinden(false, 3);
  EXPECT_TRUE(r.startsWith(QStringLiteral("ENetTlsError") + kLM)) << r.toStdString();
  EXPECT_FALSE(c->Status().connected);
  EXPECT_EQ(angenommen, 0);
  server_->SetHandler(nullptr);
}

TEST_F(Verbindung, IPv6IsSwitchedOffWhenThePublicHostHasNoIPv6Address) {
  Installation(Q(server_->Fingerprint()), QStringLiteral("127.0.0.1"));
  // IPv6 is asked for with "J" in the Verbindung section. With a plain IPv4 host, the client must
  // still turn it off.
  IniSetzen("vindra", "Verbindung", "IPv6", "J");
  vsrv::CServerScenario s;
  s.AcceptConnection(vsrv::CPortFilter::Session(3)).ClusterSelect(vsrv::CClusterChoice::Stay());
  HalloAntwort(s);
  s.Start(*server_);

  auto c = NeuerClient();
  EXPECT_FALSE(c->UseIPv6());
  EXPECT_EQ(c->ServerTabelle().ips.mid(0, 3),
            QStringList({"127.0.0.1", "127.0.0.1", "127.0.0.1"}));  // no "::ffff:" forms
  ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK")) << c->ConnProtokoll().toStdString();
  Hallo(*c);
  Bestanden(s);
}

TEST_F(Verbindung, PeerCloseDisconnectsAndCloseFromAnotherThreadEndsARead) {
  vsrv::CServerScenario s;
  // Script: the first connection answers START with EINS and is closed by the server after WEITER.
  // A second connection on node 3 is accepted and then stalls for 10 s, so a read there only ends
  // by a local close.
  s.AcceptConnection(vsrv::CPortFilter::Session(3))
      .ClusterSelect(vsrv::CClusterChoice::Stay())
      .Expect("^START$")
      .Send("EINS")
      .Expect("^WEITER$")
      .CloseConnection()
      .AcceptConnection(vsrv::CPortFilter::Session(3))
      .Stall(10000);
  s.Start(*server_);

  auto c = NeuerClient();
  ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK"));
  c->Write(QStringLiteral("START\x01"));
  EXPECT_EQ(c->Read(5, 5), QStringLiteral("EINS\x01"));
  // Nothing more yet: a read timeout, the connection stays.
  EXPECT_THROW(c->Read(0.1, 1), ENetReadTimeout);
  EXPECT_TRUE(c->Status().connected);
  c->Write(QStringLiteral("WEITER\x01"));
  EXPECT_THROW(c->Read(5, 1), ENetClosedByPeer);
  EXPECT_FALSE(c->Status().connected);
  // After the peer closes, the underlying client object is released as well as the connected flag
  // cleared.
  EXPECT_EQ(c->TCPClient(), nullptr);

  // The assigned node again; a read waiting there ends when another thread
  // closes.
  ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK"));
  auto lesen = std::async(std::launch::async, [&] {
    try {
      c->Read(20, 1);
    } catch (const ENetFehler& e) {
      return e.Klassenname();
    }
    return QString();
  });
  // The 200 ms pause lets the async read start waiting before ClientTrennen closes the connection
  // under it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  c->ClientTrennen();
  EXPECT_EQ(lesen.get(), QStringLiteral("ENetNotConnected"));
  EXPECT_FALSE(c->Status().connected);
  // Cancel ends the scenario's stall, so the server does not hold the connection for the rest of
  // its 10 s.
  s.Cancel();
}

}  // namespace

namespace {

TEST_F(Verbindung, CreationChecksTheTableAndTheResolverAnswers) {
  // Six ports where the table expects seven must throw EQZFehler with this exact message. The
  // inner catch checks the text and rethrows.
  IniSetzen("vindra", "Installation", "SessionPorts", "1;2;3;4;5;6");
  EXPECT_THROW(
      {
        try {
          CTCP_Client c(QStringLiteral("vindra"));
        } catch (const EQZFehler& e) {
          EXPECT_EQ(e.Meldung(), QStringLiteral("Hinterlegte Ports entsprechen nicht der Anzahl der Ports!"));
          throw;
        }
      },
      EQZFehler);
  // A single entry IP together with seven explicit ports still fails to build a client.
  IniSetzen("vindra", "Installation", "EntryIPs", "127.0.0.1");
  EXPECT_THROW(CTCP_Client(QStringLiteral("vindra"), {1, 2, 3, 4, 5, 6, 7}), EQZFehler);

  EXPECT_EQ(CTCP_Client::DNSQuery_IPv4(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
  // An empty host name gives an "<Error:TCode#" text instead of an address or an exception.
  EXPECT_TRUE(CTCP_Client::DNSQuery_IPv4(QString()).startsWith(QStringLiteral("<Error:TCode#")));
}

}  // namespace
