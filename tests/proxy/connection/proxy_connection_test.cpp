// The connection's three tries per server with a proxy configured: through
// the proxy, direct, through the proxy, against a real tinyproxy and the
// reference server on loopback.
#include "base/texts.h"
#include "comm/tcp_client.h"
#include "peer/scenario.h"
#include "peer/server.h"
#include "runtime/main_callbacks.h"
#include "services/ini_settings.h"
#include "services/installation.h"
#include "services/work_dirs.h"

#include "proxy_prozess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port that refuses connections, kept bound for the test.
class CToterPort {
 public:
  // Binding to port 0 lets the kernel choose a free loopback port, which getsockname then reads
  // back. The socket never listens, so connections to it are refused, while the bind keeps any
  // other socket from taking the port.
  CToterPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~CToterPort() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  CToterPort(const CToterPort&) = delete;
  CToterPort& operator=(const CToterPort&) = delete;
  quint16 Port() const { return port_; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
};

// Each test gets a fresh temporary home and a reference server with its own TLS identity. The
// certificate pin is written to the local INI before any client is built.
class ProxyVerbindung : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    const QString home = tmp_.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    QZWorkDirs::SetHome(home);
    QZWorkDirs::SetProgramDir(tmp_.path());
    QZMain_Callbacks::SetBeenden([] { return false; });

    vsrv::CServerConfig config;
    // Every session port is 0, so the OS chooses each one. No notification ports are opened.
    config.session_ports.assign(vsrv::kPortCount, 0);
    config.notif_ports.clear();
    server_ = std::make_unique<vsrv::CServer>(config, vsrv::CTlsIdentity::Generate());
    std::string fehler;
    ASSERT_TRUE(server_->Start(&fehler)) << fehler;
    // Pins the generated identity's fingerprint, so the client accepts only this server's
    // certificate.
    Ini("Installation", "CertPins", QString::fromStdString(server_->Fingerprint()));
  }
  // Clears the global directories and callback, then reloads the installation, so the next test
  // starts from none of this test's INI values.
  void TearDown() override {
    server_->Stop();
    QZMain_Callbacks::SetBeenden({});
    QZWorkDirs::SetHome(QString());
    QZWorkDirs::SetProgramDir(QString());
    CQZInstallation::Instance().Neu_Laden();
  }

  // Writes the value, then reloads the installation so that a client created afterwards sees it.
  static void Ini(const QString& sektion, const QString& schluessel, const QString& wert) {
    ASSERT_TRUE(IniFileWrite(QStringLiteral("vindra"), sektion, schluessel, wert, kIniModusLokal));
    CQZInstallation::Instance().Neu_Laden();
  }
  // Sets type 1 with loopback and the given port. The first test confirms that the client then
  // reports its proxy protocol as HTTP.
  static void HttpProxy(quint16 port) {
    Ini("Proxy", "Type", "1");
    Ini("Proxy", "IP", "127.0.0.1");
    Ini("Proxy", "Port", QString::number(port));
  }

  // The client uses TLS, waits no time after a failed try and uses a short cluster silence, so the
  // fallback sequence runs quickly.
  std::unique_ptr<CTCP_Client> Client(const QList<quint16>& ports) {
    auto c = std::make_unique<CTCP_Client>(QStringLiteral("vindra"), ports);
    c->ConnectSSL = true;
    c->Zeiten.wartezeit_nach_fehlversuch_ms = 0;
    c->Zeiten.cluster_stille_ms = 200;
    return c;
  }
  QList<quint16> Ports() const {
    QList<quint16> p;
    for (uint16_t port : server_->SessionPorts()) p << port;
    return p;
  }

  // The error classes of the tries, oldest first.
  static QStringList Versuche(const QString& prot) {
    QStringList out;
    const QRegularExpression re(QStringLiteral("\\x{8A}>> ([^\\x{8A}]+)"));
    for (auto it = re.globalMatch(prot); it.hasNext();) out.prepend(it.next().captured(1));
    return out;
  }

  QTemporaryDir tmp_;
  std::unique_ptr<vsrv::CServer> server_;
};

// A single try that succeeds through the proxy. The proxy's log must name localhost with node 3's
// port, which shows the tunnel went through it.
TEST_F(ProxyVerbindung, FirstTryGoesThroughTheProxy) {
  const auto proxy = TestTinyproxy();
  if (!proxy || !proxy->Bereit()) GTEST_SKIP() << "tinyproxy not available";
  HttpProxy(proxy->Port());

  vsrv::CServerScenario s;
  s.AcceptConnection(vsrv::CPortFilter::Session(3))
      .ClusterSelect(vsrv::CClusterChoice::Stay())
      .Expect("^HALLO$")
      .Send("OK\x02");
  s.Start(*server_);
  auto c = Client(Ports());
  ASSERT_EQ(c->Proxy().ProtokollText(), QStringLiteral("HTTP"));
  ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK")) << c->ConnProtokoll().toStdString();
  c->Write(QStringLiteral("HALLO\x01"));
  EXPECT_EQ(c->Read(5, 4), QStringLiteral("OK\x02\x01"));
  ASSERT_TRUE(s.Wait(20000));
  EXPECT_TRUE(s.Result().passed) << s.Result().error;
  EXPECT_EQ(Versuche(c->ConnProtokoll()), QStringList({"OK"}));
  EXPECT_TRUE(proxy->Log().contains("localhost:" + QString::number(server_->SessionPort(3))))
      << proxy->Log().toStdString();
}

// Against node 3 the three tries are proxy, direct, proxy. The first fails at the proxy, the
// direct one is refused and the third fails at the proxy again. The fourth try goes to node 4 and
// succeeds, which is why the scenario accepts on Session(4).
TEST_F(ProxyVerbindung, TriesAlternateProxyDirectProxy) {
  const auto proxy = TestTinyproxy();
  if (!proxy || !proxy->Bereit()) GTEST_SKIP() << "tinyproxy not available";
  HttpProxy(proxy->Port());
  // Nobody on node 3: the proxy refuses the tunnel, the direct try is refused.
  const CToterPort tot;
  QList<quint16> ports = Ports();
  // Only node 3's port is replaced by the dead one. The other nodes keep the server's real ports.
  ports[3] = tot.Port();
  vsrv::CServerScenario s;
  s.AcceptConnection(vsrv::CPortFilter::Session(4))
      .ClusterSelect(vsrv::CClusterChoice::Stay())
      .ExpectClosed();
  s.Start(*server_);

  auto c = Client(ports);
  ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK")) << c->ConnProtokoll().toStdString();
  const QStringList versuche = Versuche(c->ConnProtokoll());
  ASSERT_EQ(versuche.size(), 4) << c->ConnProtokoll().toStdString();
  EXPECT_TRUE(versuche[0].startsWith("ENetProxyError")) << versuche[0].toStdString();
  EXPECT_TRUE(versuche[1].startsWith("ENetSocketError")) << versuche[1].toStdString();
  EXPECT_TRUE(versuche[2].startsWith("ENetProxyError")) << versuche[2].toStdString();
  EXPECT_EQ(versuche[3], QStringLiteral("OK"));
  // Disconnecting satisfies the scenario's ExpectClosed step.
  c->ClientTrennen();
  ASSERT_TRUE(s.Wait(20000));
  EXPECT_TRUE(s.Result().passed) << s.Result().error;
}

// The proxy address itself refuses connections, so the first try fails as a socket error rather
// than a proxy error. The direct try that follows succeeds, leaving exactly two entries.
TEST_F(ProxyVerbindung, DeadProxyFallsBackToTheDirectTry) {
  const CToterPort toter_proxy;
  HttpProxy(toter_proxy.Port());
  vsrv::CServerScenario s;
  s.AcceptConnection(vsrv::CPortFilter::Session(3))
      .ClusterSelect(vsrv::CClusterChoice::Stay())
      .ExpectClosed();
  s.Start(*server_);
  auto c = Client(Ports());
  ASSERT_EQ(c->ClientVerbinden(false, 3), QStringLiteral("OK")) << c->ConnProtokoll().toStdString();
  const QStringList versuche = Versuche(c->ConnProtokoll());
  ASSERT_EQ(versuche.size(), 2) << c->ConnProtokoll().toStdString();
  EXPECT_TRUE(versuche[0].startsWith("ENetSocketError"));
  EXPECT_EQ(versuche[1], QStringLiteral("OK"));
  c->ClientTrennen();
  ASSERT_TRUE(s.Wait(20000));
  EXPECT_TRUE(s.Result().passed) << s.Result().error;
}

}  // namespace
