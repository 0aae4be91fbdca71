/*
 * Tests how CTCP_Proxy reads its settings from a scratch home and program folder. Each test writes
 * keys into the "Proxy" section of the local vindra ini, builds a fresh CTCP_Proxy, and checks the
 * protocol, its text, the optional control record and what the constructor wrote back into the
 * file. The fixture swaps the work directories first and then reloads the installation, and it
 * undoes both in the same order. That order matters because the reload reads from whichever
 * folders are current at that moment.
 */
#include "comm/tcp_proxy.h"

#include "base/texts.h"
#include "services/ini_settings.h"
#include "services/installation.h"
#include "services/work_dirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A fresh home directory and program folder per test.
class Proxy : public ::testing::Test {
 protected:
  // The old Home and ProgramDir are saved before they are replaced, so that TearDown can put them
  // back even when a test fails.
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    ASSERT_TRUE(QDir().mkpath(tmp_.filePath("home")));
    ASSERT_TRUE(QDir().mkpath(tmp_.filePath("prog")));
    alte_home_ = QZWorkDirs::Home();
    alter_prog_ = QZWorkDirs::ProgramDir();
    QZWorkDirs::SetHome(tmp_.filePath("home"));
    QZWorkDirs::SetProgramDir(tmp_.filePath("prog"));
    // Reloading after the directory switch makes the installation read the scratch folders;
    // without it, the state loaded earlier would stay in effect.
    CQZInstallation::Instance().Neu_Laden();
    // The section lives in the local file (a fresh one would send it to the
    // central file, which does not exist here).
    QFile f(QDir(tmp_.filePath("home")).filePath("vindra.ini"));
    // The file is written from scratch and closed when f leaves scope, so its contents are on disk
    // before any constructor reads them.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[VERWENDE_ZENTRAL_INIS]\nProxy=0\n");
  }
  // Restores the saved folders and reloads again, so later tests see the installation as it was
  // before this one.
  void TearDown() override {
    QZWorkDirs::SetHome(alte_home_);
    QZWorkDirs::SetProgramDir(alter_prog_);
    CQZInstallation::Instance().Neu_Laden();
  }

  // ASSERT inside a void helper only returns from the helper; the calling test carries on after a
  // failed write.
  static void Setze(const char* key, const QString& wert) {
    ASSERT_TRUE(IniFileWrite("vindra", "Proxy", key, wert, kIniModusStandard));
  }
  // The "<fehlt>" default tells a missing key apart from an empty value.
  static QString Gelesen(const char* key) {
    return IniFileRead("vindra", "Proxy", key, "<fehlt>", kIniModusStandard);
  }
  // Gives an empty array when the file cannot be opened, so byte snapshots can still be compared.
  QByteArray Datei() {
    QFile f(QDir(tmp_.filePath("home")).filePath("vindra.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir tmp_;
  QString alte_home_, alter_prog_;
};

// No keys are set, so the info text carries an empty protocol and address and port 0, each
// followed by the line mark, and the constructor writes hint texts into Type and Port.
TEST_F(Proxy, FreshFileGetsTheHintsAndNoProxy) {
  CTCP_Proxy p;
  EXPECT_EQ(p.Protokoll(), CTCP_ProxyProtokoll::tpp_none);
  EXPECT_TRUE(p.ProtokollText().isEmpty());
  EXPECT_FALSE(p.ProxyCtrl().has_value());
  const QChar zm(kZeilenMarke);
  EXPECT_EQ(p.GetProxyInfo(), "Protocol: " + QString(zm) + "Address: " + zm + "Port:0" + zm);
  const QByteArray datei = Datei();
  EXPECT_TRUE(datei.contains("Type=** 0=deaktiviert, 1=HTTP-Proxy, 4=SOCKS4, 5=SOCKS5 **"));
  EXPECT_TRUE(datei.contains("Port=** Standardports: 3128=HTTP, 1080=SOCKS4/SOCKS5 **"));
}

// With Type 4, a dotted IPv4 address gives SOCKSv4 and a name gives SOCKSv4A, even a name with
// five dotted parts; Types 2 and 6 get an error text, while "abc" and 0 mean no proxy and no text.
TEST_F(Proxy, TypeAddressAndPortTable) {
  const struct {
    const char* type;
    const char* ip;
    const char* port;
    CTCP_ProxyProtokoll prot;
    const char* text;
  } faelle[] = {
      {"1", "proxy.local", "3128", CTCP_ProxyProtokoll::tpp_http, "HTTP"},
      {"4", "10.1.2.3", "1080", CTCP_ProxyProtokoll::tpp_socksv4, "SOCKSv4"},
      {"4", "proxy.local", "1080", CTCP_ProxyProtokoll::tpp_socksv4A, "SOCKSv4A"},
      {"4", "a.b.c.d.e", "1080", CTCP_ProxyProtokoll::tpp_socksv4A, "SOCKSv4A"},
      {"5", "10.1.2.3", "1080", CTCP_ProxyProtokoll::tpp_socksv5, "SOCKSv5"},
      {"2", "10.1.2.3", "1080", CTCP_ProxyProtokoll::tpp_none, "Ungültiges Protokoll (2)"},
      {"6", "10.1.2.3", "1080", CTCP_ProxyProtokoll::tpp_none, "Ungültiges Protokoll (6)"},
      {"abc", "10.1.2.3", "1080", CTCP_ProxyProtokoll::tpp_none, ""},
      {"0", "10.1.2.3", "1080", CTCP_ProxyProtokoll::tpp_none, ""},
      {"1", "proxy.local", "** hint **", CTCP_ProxyProtokoll::tpp_none, "Angabe Adresse oder Port ungültig."},
      {"1", "", "3128", CTCP_ProxyProtokoll::tpp_none, "Angabe Adresse oder Port ungültig."},
      // Cut to 16 bits this would be port 4464.
      {"5", "10.1.2.3", "70000", CTCP_ProxyProtokoll::tpp_none, "Angabe Adresse oder Port ungültig."},
  };
  // Every case rewrites all three keys and builds a new object, so no value carries over from the
  // previous case.
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.type) + " " + f.ip + " " + f.port);
    Setze("Type", f.type);
    Setze("IP", f.ip);
    Setze("Port", f.port);
    CTCP_Proxy p;
    EXPECT_EQ(p.Protokoll(), f.prot);
    EXPECT_EQ(p.ProtokollText(), QString::fromUtf8(f.text));
    ASSERT_EQ(p.ProxyCtrl().has_value(), f.prot != CTCP_ProxyProtokoll::tpp_none);
    if (p.ProxyCtrl()) {
      EXPECT_EQ(p.ProxyCtrl()->protokoll, f.prot);
      EXPECT_EQ(p.ProxyCtrl()->host, QLatin1String(f.ip));
      // The port is compared as toUShort of the table string, for example "3128" gives 3128.
      EXPECT_EQ(p.ProxyCtrl()->port, QString(f.port).toUShort());
    }
  }
}

// Without User, SOCKS5 starts with no authentication and each switch toggles it; once User is set,
// a new object starts with user and password.
TEST_F(Proxy, SocksAuthenticationSwitchesBackAndForth) {
  Setze("Type", "5");
  Setze("IP", "10.1.2.3");
  Setze("Port", "1080");
  CTCP_Proxy socks;
  EXPECT_EQ(socks.ProxyCtrl()->auth, CTCP_SocksAuth::keine);
  socks.SwitchSocksAuthentication();
  EXPECT_EQ(socks.ProxyCtrl()->auth, CTCP_SocksAuth::benutzer_passwort);
  socks.SwitchSocksAuthentication();
  EXPECT_EQ(socks.ProxyCtrl()->auth, CTCP_SocksAuth::keine);

  Setze("User", "ich");
  EXPECT_EQ(CTCP_Proxy().ProxyCtrl()->auth, CTCP_SocksAuth::benutzer_passwort);

  // IP, Port and User stay from above; only the type changes, so HTTP and "none" are tested with
  // the same user present.
  Setze("Type", "1");
  CTCP_Proxy http;
  const auto vorher = http.ProxyCtrl()->auth;
  http.SwitchSocksAuthentication();
  EXPECT_EQ(http.ProxyCtrl()->auth, vorher);
  Setze("Type", "0");
  CTCP_Proxy keiner;
  keiner.SwitchSocksAuthentication();
  EXPECT_FALSE(keiner.ProxyCtrl().has_value());
}

TEST_F(Proxy, PasswordIsStoredEncryptedAndReadBack) {
  Setze("Password", "*****");
  (void)CTCP_Proxy();  // writes the other keys' defaults
  // The snapshot is taken after one construction has written the defaults, so the comparison below
  // sees only what the second construction writes.
  const QByteArray vorher = Datei();
  EXPECT_TRUE(CTCP_Proxy().Passwort().isEmpty());
  EXPECT_EQ(Datei(), vorher);

  // Typed in plain: used and replaced in the file by its stored form, which
  // is Base64 of the AES cipher text under the installation's proxy key.
  Setze("Type", "1");
  Setze("IP", "proxy.local");
  Setze("Port", "3128");
  Setze("Password", "geheim");
  CTCP_Proxy erster;
  EXPECT_EQ(erster.Passwort(), QStringLiteral("geheim"));
  EXPECT_EQ(erster.ProxyCtrl()->passwort, QStringLiteral("geheim"));
  const QString gespeichert = Gelesen("Password");
  EXPECT_NE(gespeichert, QStringLiteral("geheim"));
  // 24 Base64 characters encode 16 bytes, which is one AES block for the six-byte "geheim" after
  // padding.
  EXPECT_EQ(gespeichert.size(), 24);
  EXPECT_FALSE(Datei().contains("geheim"));

  // The next start decrypts it and leaves the file alone.
  const QByteArray datei = Datei();
  // A file that is byte-identical afterwards shows that decrypting did not rewrite the stored
  // form.
  EXPECT_EQ(CTCP_Proxy().Passwort(), QStringLiteral("geheim"));
  EXPECT_EQ(Datei(), datei);
}

}  // namespace
