// TLS sessions tunnelled through real tinyproxy (HTTP CONNECT) and dante
// (SOCKS 4 / 5) instances started on free loopback ports.
#include "platform/net/proxy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>

#include "net_test_util.h"
#include "proxy_prozess.h"
#include "tls_test_server.h"

namespace {

// The account dante checks SOCKS 5 user names against (see
// proxy_user_setup.sh and CTestKonto below).
constexpr char kSocksUser[] = "vindra-proxytest";
// Handed to the account setup script and checked by dante in the password cases.
constexpr char kSocksPasswort[] = "vp-Test-7315";
// Used as the BasicAuth user when tinyproxy is started with authentication.
constexpr char kHttpUser[] = "vindra";
constexpr char kHttpPasswort[] = "tunnel-Pass9";  // tinyproxy takes letters, digits, "-" and "_"

// With authentication, tinyproxy is started with the HTTP user and password above. Either way a
// null result means tinyproxy is not available.
std::unique_ptr<CProxyProzess> Tinyproxy(bool mit_anmeldung) {
  return mit_anmeldung ? TestTinyproxy(QString::fromLatin1(kHttpUser), QString::fromLatin1(kHttpPasswort))
                       : TestTinyproxy();
}

std::unique_ptr<CProxyProzess> Danted(bool mit_anmeldung) { return TestDanted(mit_anmeldung); }

// The outcome a case demands: a full TLS echo through the tunnel, an ENetProxyError, or an
// ENetProxyAuthMethod.
enum class Ergebnis { ok, proxy_fehler, auth_methode };

// One connection attempt: how the proxy runs, what the client sends it and which outcome is
// required.
struct Fall {
  const char* name;
  CNetProxyArt art;
  bool proxy_mit_anmeldung;  // BasicAuth / socksmethod username
  const char* user;
  const char* passwort;
  // Whether the client offers SOCKS 5 user/password authentication.
  bool socks_mit_passwort;
  const char* ziel;       // host named to the proxy
  bool ziel_geschlossen;  // tunnel to a port nobody listens on
  Ergebnis erwartet;
};

class ProxyTest : public ::testing::Test {
 protected:
  // A single TLS echo server serves the whole suite. Each connection writes back everything it
  // reads until Lesen returns 0 or less.
  static void SetUpTestSuite() {
    echo_ = new CTestTlsServer(TestIdentity().Cert(), TestIdentity().Key(), {},
                               [](CTestTlsServer::Verbindung& v) {
                                 char buf[4096];
                                 long n;
                                 while ((n = v.Lesen(buf, sizeof buf)) > 0)
                                   v.Schreiben(buf, static_cast<size_t>(n));
                               });
  }
  static void TearDownTestSuite() {
    delete echo_;
    echo_ = nullptr;
  }

  // Runs the cases against one proxy process.
  void Pruefen(CProxyProzess& proxy, const std::vector<Fall>& faelle) {
    // ASSERT leaves only Pruefen, so with a proxy that is not ready none of the cases run.
    ASSERT_TRUE(proxy.Bereit()) << proxy.Ausgabe().toStdString();
    for (const Fall& f : faelle) {
      // Failures are tagged with the case name, since all cases share this loop.
      SCOPED_TRACE(f.name);
      RNetProxy p;
      p.art = f.art;
      p.host = QStringLiteral("127.0.0.1");
      p.port = proxy.Port();
      p.user = QString::fromLatin1(f.user);
      p.passwort = QString::fromLatin1(f.passwort);
      p.socks_mit_passwort = f.socks_mit_passwort;
      // A closed target gets a free port that nobody listens on, so the proxy itself fails to
      // reach it.
      const quint16 ziel_port = f.ziel_geschlossen ? TestFreierPort() : echo_->Port();
      CNetSocket s;
      try {
        // Opens the proxy tunnel to the named target with a 10000 ms limit. The TLS handshake that
        // follows runs end to end through it.
        NetConnectViaProxy(s, p, QString::fromLatin1(f.ziel), ziel_port, CNetIpVersion::ipv4,
                           10000);
        RNetTlsOptions t;
        t.host = QStringLiteral("localhost");
        // Pinning the test identity means a finished handshake proves the far end is the echo
        // server, not the proxy.
        t.pins = {QString::fromStdString(TestIdentity().Fingerprint())};
        s.StartTls(t, 10000);
        const QByteArray nachricht(64, 'q');
        s.Write(nachricht);
        // 64 bytes must come back unchanged through the tunnel.
        EXPECT_EQ(s.ReadExact(64, 10000), nachricht);
        EXPECT_EQ(s.TlsInfo().pin, QString::fromStdString(TestIdentity().Fingerprint()));
        // Reaching this line counts as success, so it is valid only for cases that expect ok.
        EXPECT_EQ(f.erwartet, Ergebnis::ok);
      } catch (const ENetProxyAuthMethod& e) {
        EXPECT_EQ(f.erwartet, Ergebnis::auth_methode) << e.Meldung().toStdString();
        EXPECT_EQ(e.Klassenname(), QStringLiteral("ENetProxyAuthMethod"));
      } catch (const ENetProxyError& e) {
        EXPECT_EQ(f.erwartet, Ergebnis::proxy_fehler) << e.Meldung().toStdString();
        EXPECT_EQ(e.Klassenname(), QStringLiteral("ENetProxyError"));
        // After a proxy error the socket must not be left connected.
        EXPECT_FALSE(s.IsConnected());
      } catch (const ENetFehler& e) {
        ADD_FAILURE() << e.Klassenname().toStdString() << ": " << e.Meldung().toStdString() << "\n"
                      << proxy.Ausgabe().toStdString();
      }
    }
  }

  static CTestTlsServer* echo_;
};
CTestTlsServer* ProxyTest::echo_ = nullptr;

using A = CNetProxyArt;
using E = Ergebnis;

// Without authentication, tinyproxy ignores credentials that are offered. A target that refuses
// the connection surfaces as a proxy error.
TEST_F(ProxyTest, HttpConnectWithoutAuthentication) {
  auto proxy = Tinyproxy(false);
  if (!proxy) GTEST_SKIP() << "tinyproxy is not installed (scripts/deps installs it)";
  Pruefen(*proxy,
          {
              {"tunnel by address", A::http, false, "", "", false, "127.0.0.1", false, E::ok},
              {"tunnel by name", A::http, false, "", "", false, "localhost", false, E::ok},
              {"credentials unused", A::http, false, kHttpUser, kHttpPasswort, false, "127.0.0.1",
               false, E::ok},
              {"target refuses", A::http, false, "", "", false, "127.0.0.1", true, E::proxy_fehler},
          });
}

// With BasicAuth required, only the right user and password open the tunnel. No credentials or a
// wrong password surface as ENetProxyError.
TEST_F(ProxyTest, HttpConnectWithBasicAuthentication) {
  auto proxy = Tinyproxy(true);
  if (!proxy) GTEST_SKIP() << "tinyproxy is not installed (scripts/deps installs it)";
  Pruefen(*proxy,
          {
              {"right credentials after 407", A::http, true, kHttpUser, kHttpPasswort, false,
               "127.0.0.1", false, E::ok},
              {"no credentials", A::http, true, "", "", false, "127.0.0.1", false, E::proxy_fehler},
              {"wrong password", A::http, true, kHttpUser, "falsch", false, "127.0.0.1", false,
               E::proxy_fehler},
          });
}

// The last case offers password authentication to a dante that accepts only the method without
// authentication, which must end as ENetProxyAuthMethod.
TEST_F(ProxyTest, SocksWithoutAuthentication) {
  auto proxy = Danted(false);
  if (!proxy) GTEST_SKIP() << "danted is not installed (scripts/deps installs dante-server)";
  Pruefen(*proxy,
          {
              {"SOCKS 4", A::socks4, false, "", "", false, "127.0.0.1", false, E::ok},
              {"SOCKS 4 with user id", A::socks4, false, "jemand", "", false, "127.0.0.1", false,
               E::ok},
              {"SOCKS 4 target refuses", A::socks4, false, "", "", false, "127.0.0.1", true,
               E::proxy_fehler},
              {"SOCKS 5 by address", A::socks5, false, "", "", false, "127.0.0.1", false, E::ok},
              {"SOCKS 5 by name", A::socks5, false, "", "", false, "localhost", false, E::ok},
              {"SOCKS 5 target refuses", A::socks5, false, "", "", false, "127.0.0.1", true,
               E::proxy_fehler},
              {"SOCKS 5 offers password, proxy wants none", A::socks5, false, kSocksUser,
               kSocksPasswort, true, "127.0.0.1", false, E::auth_methode},
          });
}

TEST_F(ProxyTest, Socks4aByName) {
  // dante 1.4 has no SOCKS 4A: it tries to connect to 0.0.0.1. The request
  // bytes are checked against a scripted proxy in the unit tests instead.
  GTEST_SKIP()
      << "dante-server does not implement SOCKS 4A; covered by unit_platform NetProxyScripted";
}

// The system account is made only where that is expected of a test run: as
// root in CI (CI=true) or when asked (VINDRA_PROXY_TEST_ACCOUNT=1); an
// account made here goes again at the end.
class CTestKonto {
 public:
  // Empty when the account is there; otherwise why the test cannot run.
  QString Bereitstellen() {
    // Outside CI or the opt-in variable, no account is created. The test runs only if `id -u`
    // shows the account already exists.
    const bool erlaubt = qgetenv("CI") == "true" || qgetenv("VINDRA_PROXY_TEST_ACCOUNT") == "1";
    QProcess p;
    if (!erlaubt) {
      p.start(QStringLiteral("id"), {QStringLiteral("-u"), QString::fromLatin1(kSocksUser)});
      p.waitForFinished(10000);
      if (p.exitCode() == 0) return QString();  // made by someone before
      return QStringLiteral("the system account '%1' is made only in CI (CI=true) or with "
                            "VINDRA_PROXY_TEST_ACCOUNT=1, as root")
          .arg(QString::fromLatin1(kSocksUser));
    }
    // Exit code 0 marks the account as created here, so the destructor removes it. Exit code 3
    // also counts as ready but leaves gemacht_ false, so that account is kept.
    p.start(QStringLiteral(VINDRA_PROXY_USER_SETUP),
            {QString::fromLatin1(kSocksUser), QString::fromLatin1(kSocksPasswort)});
    p.waitForFinished(30000);
    if (p.exitCode() == 0) gemacht_ = true;
    if (p.exitCode() == 0 || p.exitCode() == 3) return QString();
    return QStringLiteral("the system account cannot be made: ") + QString::fromLocal8Bit(p.readAllStandardError());
  }
  // Removes only an account this object created.
  ~CTestKonto() {
    if (!gemacht_) return;
    QProcess p;
    p.start(QStringLiteral(VINDRA_PROXY_USER_SETUP), {QStringLiteral("--remove"), QString::fromLatin1(kSocksUser)});
    p.waitForFinished(30000);
  }

 private:
  bool gemacht_ = false;
};

// Declared after the proxy, so the konto is destroyed first and the account is removed while dante
// still runs.
TEST_F(ProxyTest, Socks5WithUserAndPassword) {
  auto proxy = Danted(true);
  if (!proxy) GTEST_SKIP() << "danted is not installed (scripts/deps installs dante-server)";
  CTestKonto konto;
  const QString grund = konto.Bereitstellen();
  if (!grund.isEmpty()) GTEST_SKIP() << grund.toStdString();
  Pruefen(*proxy, {
                      {"right password", A::socks5, true, kSocksUser, kSocksPasswort, true,
                       "127.0.0.1", false, E::ok},
                      {"by name", A::socks5, true, kSocksUser, kSocksPasswort, true, "localhost",
                       false, E::ok},
                      {"method none refused", A::socks5, true, kSocksUser, kSocksPasswort, false,
                       "127.0.0.1", false, E::auth_methode},
                      {"wrong password", A::socks5, true, kSocksUser, "falsch", true, "127.0.0.1",
                       false, E::proxy_fehler},
                  });
}

}  // namespace
