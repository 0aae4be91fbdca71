/*
 * Checks the installation settings singleton against INI files in the fixture's temporary folders.
 * Defaults are written once into the local file, with a switch entry marking the section. Values
 * from the central file are parsed and filtered. Loaded values stay cached until Neu_Laden or a
 * change of folders.
 */
#include "services/installation.h"

#include "services/ini_file.h"
#include "services/ini_settings.h"
#include "ini_test_util.h"

#include <gtest/gtest.h>

namespace {

using Installation = IniOrdner;

TEST_F(Installation, DefaultsAreWrittenOnFirstReadAndLeftAloneAfterwards) {
  CQZInstallation& inst = CQZInstallation::Instance();
  // Reloads first so values cached by an earlier test are dropped; with both folders freshly
  // empty, the defaults apply.
  inst.Neu_Laden();
  EXPECT_EQ(inst.Host(), QStringLiteral("localhost"));
  EXPECT_EQ(inst.HostIPv4(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(inst.EntryIPs(), QStringList({"127.0.0.1", "127.0.0.1"}));
  EXPECT_EQ(inst.NodeIPs().size(), 4);
  EXPECT_EQ(inst.InternalPrefix(), QStringLiteral("10.254.254"));
  EXPECT_EQ(inst.SessionPorts(), QList<quint16>({20120, 20128, 20129, 20121, 20122, 20123, 20124}));
  EXPECT_EQ(inst.NotifPorts(), QList<quint16>({20110, 20118, 20119, 20111, 20112, 20113, 20114}));
  EXPECT_TRUE(inst.CertPins().isEmpty());
  EXPECT_EQ(inst.ServerDescription(), QStringLiteral("localhost (127.0.0.1)"));
  // Key lengths the ciphers and peers expect.
  EXPECT_EQ(inst.FramePassword().size(), 19);
  EXPECT_EQ(inst.ProxyKey().size(), 32);
  EXPECT_EQ(inst.AutoLoginKey().size(), 32);
  EXPECT_EQ(inst.DatabaseKey().size(), 32);
  EXPECT_EQ(inst.OnlineIdKey().size(), 10);
  ASSERT_EQ(inst.DeviceAuthTexts().size(), 2);
  EXPECT_EQ(inst.DeviceAuthTexts()[0].size(), 37);
  EXPECT_EQ(inst.DeviceAuthTexts()[1].size(), 37);

  CQZIniDatei ini;
  ini.Laden(Lokal());
  EXPECT_EQ(ini.Schluessel(kInstallationSektion),
            QStringList({"Host", "HostIPv4", "EntryIPs", "NodeIPs", "InternalPrefix",
                         "SessionPorts", "NotifPorts", "CertPins", "FramePassword", "ProxyKey",
                         "AutoLoginKey", "DatabaseKey", "OnlineIdKey", "DeviceAuthTexts",
                         "ServerDescription", "WebAddress"}));
  // The switch section holds "1" under the installation section's name once the defaults have been
  // written.
  EXPECT_EQ(ini.Wert(kIniSchalterSektion, kInstallationSektion), QStringLiteral("1"));
  EXPECT_EQ(ini.Wert(kInstallationSektion, "FramePassword"), inst.FramePassword());

  // A second load must leave the file unchanged byte for byte, so existing keys are not rewritten.
  const QByteArray datei = LiesDatei(Lokal());
  inst.Neu_Laden();
  EXPECT_EQ(inst.Host(), QStringLiteral("localhost"));
  EXPECT_EQ(LiesDatei(Lokal()), datei);
}

TEST_F(Installation, ValuesComeFromTheCentralFileAndAreParsed) {
  SchreibeDatei(Zentral(),
                "[Installation]\n"
                "Host=server.example\n"
                "SessionPorts=1; x ;70000;0;65535\n"
                "EntryIPs= 10.0.0.1 ;;10.0.0.2;\n"
                "CertPins=AB:CD:EF ; 0123abcd\n"
                "ProxyKey=\n");
  CQZInstallation& inst = CQZInstallation::Instance();
  inst.Neu_Laden();
  EXPECT_EQ(inst.Host(), QStringLiteral("server.example"));
  // Ports are a semicolon list: "x", 70000 (beyond 16 bits) and 0 are dropped, so only 1 and 65535
  // remain.
  EXPECT_EQ(inst.SessionPorts(), QList<quint16>({1, 65535}));
  EXPECT_EQ(inst.EntryIPs(), QStringList({"10.0.0.1", "10.0.0.2"}));
  // Pins are lowercased and stripped of colons and spaces, so "AB:CD:EF" becomes "abcdef".
  EXPECT_EQ(inst.CertPins(), QStringList({"abcdef", "0123abcd"}));

  // Secrets for the log: set ones only, the empty proxy key is left out.
  const QStringList geheim = inst.GeheimeWerte();
  // The frame password, the auto-login, database and online-id keys and both device texts make
  // six; the empty proxy key would have been a seventh.
  EXPECT_EQ(geheim.size(), 6);
  EXPECT_TRUE(geheim.contains(inst.FramePassword()));
  EXPECT_TRUE(geheim.contains(inst.DeviceAuthTexts()[1]));
  EXPECT_FALSE(geheim.contains(QString()));

  // Kept until reloaded or until the folders change.
  ASSERT_TRUE(IniFileWrite(kInstallationDatei, kInstallationSektion, "Host", "b", kIniModusZentral));
  EXPECT_EQ(inst.Host(), QStringLiteral("server.example"));
  inst.Neu_Laden();
  EXPECT_EQ(inst.Host(), QStringLiteral("b"));
  // With no home folder the local file drops out, and the change of folder makes the singleton
  // read again, so the central write shows without Neu_Laden.
  QZWorkDirs::SetHome(QString());  // central file only, as at start-up
  ASSERT_TRUE(IniFileWrite(kInstallationDatei, kInstallationSektion, "Host", "c", kIniModusZentral));
  EXPECT_EQ(inst.Host(), QStringLiteral("c"));
}

}  // namespace
