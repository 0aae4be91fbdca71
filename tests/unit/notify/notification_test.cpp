// The service's settings and switch: the stored online id, the interval,
// SET_SERVICE on and off with the autostart entry and the service started,
// an id the service could never use refused, and PUSH with the lock that
// tells client and service who shows notifications.
#include "notify/notif_anzeige.h"
#include "notify/notif_einstellungen.h"
#include "notify/notif_symbol.h"
#include "notify/notif_vordergrund.h"
#include "notify/notification.h"
#include "notify/qz_notpopup.h"
#include "platform/sys/autostart.h"
#include "runtime/app_state.h"
#include "services/file_lock.h"
#include "services/ini_settings.h"
#include "services/installation.h"
#include "services/work_dirs.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Notification : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    home_ = tmp_.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home_));
    QZWorkDirs::SetHome(home_);
    QZWorkDirs::SetProgramDir(tmp_.filePath("prog"));
    alt_config_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", tmp_.filePath("config").toUtf8());
    CQZInstallation::Instance().Neu_Laden();
    // The "program" records how it was started.
    programm_ = tmp_.filePath("prog dir/vindra $test");
    ASSERT_TRUE(QDir().mkpath(tmp_.filePath("prog dir")));
    QFile f(programm_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\necho \"$@\" >> '" + tmp_.filePath("gestartet") + "'\n").toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    QZNotification_SetProgramm(programm_);
  }
  void TearDown() override {
    QZNotification_Reset_Platform();
    QZNotification_SetProgramm(QString());
    CQZNotAnzeige::SetTrayVerfuegbar(-1);
    qputenv("XDG_CONFIG_HOME", alt_config_);
    QZWorkDirs::SetHome(QString());
    QZWorkDirs::SetProgramDir(QString());
    CQZInstallation::Instance().Neu_Laden();
  }

  static QString Ini(const char* key) {
    return IniFileRead("vindra_notif", "Service", key, "?", kIniModusLokal);
  }
  QString Gestartet() const {
    QFile f(tmp_.filePath("gestartet"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QTemporaryDir tmp_;
  QString home_, programm_;
  QByteArray alt_config_;
};

TEST_F(Notification, StoredOnlineIdAndIntervalReadBackAndBadValuesFallBack) {
  const QString gespeichert = QZNotif_OnlineIdVerschluesseln("1234567");
  EXPECT_NE(gespeichert, "1234567");
  EXPECT_EQ(QZNotif_OnlineIdEntschluesseln(gespeichert), "1234567");
  for (const char* kaputt : {"", "kein base64!", "QUJD", "AAAAAAAAAAAAAAAAAAAAAA=="})
    EXPECT_EQ(QZNotif_OnlineIdEntschluesseln(kaputt), QString()) << kaputt;

  struct Fall {
    const char* text;
    int sekunden;
  };
  for (const Fall& f : {Fall{"600", 600}, Fall{" 30 ", 30}, Fall{"x", 86400}, Fall{"", 86400},
                        Fall{"0", 86400}, Fall{"-5", 86400}, Fall{"99999999999", 86400}})
    EXPECT_EQ(QZNotif_Intervall(f.text), f.sekunden) << f.text;

  // A damaged file reads as the defaults.
  QFile ini(home_ + "/vindra_notif.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("\xff\xfe[Service\nPollIntervall==\x01\nPopUps\n[[[\n");
  ini.close();
  const RQZNotifEinstellungen e = QZNotif_EinstellungenLesen();
  EXPECT_EQ(e.online_id, QString());
  EXPECT_EQ(e.poll_intervall_s, 86400);
  EXPECT_TRUE(e.popups);
  EXPECT_FALSE(e.debug);
}

TEST_F(Notification, SetServiceSwitchesOnWithAutostartAndServiceAndOffAgain) {
  ASSERT_EQ(QZNotification_SetService("1234567", "600"), "OK");
  EXPECT_EQ(QZNotif_OnlineIdEntschluesseln(Ini("OnlineID")), "1234567");
  EXPECT_EQ(Ini("PollIntervall"), "600");
  ASSERT_TRUE(QZAutostart_Vorhanden());
  EXPECT_EQ(QZAutostart_Datei(), tmp_.filePath("config/autostart/vindra-push.desktop"));
  // The path with a blank and a "$" comes back whole from the entry.
  EXPECT_EQ(QZAutostart_ExecAufteilen(QZAutostart_Exec()), QStringList({programm_, "-StartAsPushService"}));
  ASSERT_TRUE(WaitUntil([&] { return Gestartet() == "-StartAsPushService\n"; }, 5000)) << Gestartet().toStdString();

  // While a service runs, switching on again starts none.
  CQZFileLock dienst;
  ASSERT_TRUE(CheckFileLock(dienst, kNotifServiceLock, kQZLock_Exklusiv, {}, false));
  ASSERT_EQ(QZNotification_SetService("7654321", "60"), "OK");
  EXPECT_EQ(QZNotif_OnlineIdEntschluesseln(Ini("OnlineID")), "7654321");
  dienst.Freigeben();

  // An id that would switch it on but is not 7 characters long is refused
  // and changes nothing.
  for (const char* falsch : {"123456", "12345678", "-123"}) {
    const QString r = QZNotification_SetService(falsch, "5");
    EXPECT_TRUE(r.startsWith("!FEHLER!\x03Online-ID")) << falsch << " " << r.toStdString();
    EXPECT_EQ(QZNotif_OnlineIdEntschluesseln(Ini("OnlineID")), "7654321");
    EXPECT_TRUE(QZAutostart_Vorhanden());
  }

  // 0, empty and anything not a number switch it off.
  for (const char* aus : {"0", "", "abc1234", "0000000"}) {
    ASSERT_EQ(QZNotification_SetService("1234567", "600"), "OK");
    ASSERT_EQ(QZNotification_SetService(aus, "600"), "OK") << aus;
    EXPECT_EQ(Ini("OnlineID"), QString()) << aus;
    EXPECT_EQ(Ini("PollIntervall"), QString()) << aus;
    EXPECT_FALSE(QZAutostart_Vorhanden()) << aus;
  }
}

TEST_F(Notification, PushShowsWithTheCountOnlyWhileNobodyElseShowsAndZeroWithdraws) {
  CQZNotAnzeige::SetTrayVerfuegbar(1);
  ASSERT_EQ(QZNotification_Push("3"), "OK");
  ASSERT_NE(QZNotPopUp_Instanz(), nullptr);
  EXPECT_EQ(QZNotPopUp_Instanz()->Anzahl(), "3");
  ASSERT_NE(QZNotification_Anzeige(), nullptr);
  QSystemTrayIcon* tray = QZNotification_Anzeige()->TrayIcon();
  ASSERT_NE(tray, nullptr);
  EXPECT_TRUE(tray->isVisible());
  EXPECT_EQ(tray->toolTip(), "vindra-Benachrichtigung\r\nNeue Benachrichtigung eingetroffen.");
  // The lock is kept while the notification shows: a service stays quiet.
  CQZFileLock andere;
  EXPECT_FALSE(CheckFileLock(andere, kNotifPopUpLock, kQZLock_Exklusiv, {}, false));

  ASSERT_EQ(QZNotification_Push("0"), "OK");
  EXPECT_EQ(QZNotPopUp_Instanz(), nullptr);
  EXPECT_EQ(QZNotification_Anzeige()->TrayIcon(), nullptr);
  ASSERT_TRUE(CheckFileLock(andere, kNotifPopUpLock, kQZLock_Exklusiv, {}, false));

  // Somebody else shows notifications: nothing is shown here.
  ASSERT_EQ(QZNotification_Push("2"), "OK");
  EXPECT_EQ(QZNotPopUp_Instanz(), nullptr);
  andere.Freigeben();
}

TEST_F(Notification, AClickInTheServiceRaisesARunningClientAndStartsOneOnlyWhenNoneRuns) {
  QTemporaryDir laufzeit;
  const QByteArray alt_runtime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", laufzeit.path().toUtf8());
  IsPushService = true;
  std::atomic<int> gerufen{0};
  auto client = std::make_unique<CQZNotVordergrund>([&] { ++gerufen; });
  ASSERT_TRUE(client->Lauschen());

  QZNotification_Klick();
  ASSERT_TRUE(WaitUntil([&] { return gerufen == 1; }, 5000));
  client.reset();
  // No client now: the click starts one, and that is the only start.
  QZNotification_Klick();
  EXPECT_TRUE(WaitUntil([&] { return Gestartet() == "\n"; }, 5000)) << Gestartet().toStdString();
  EXPECT_EQ(gerufen, 1);

  IsPushService = false;
  qputenv("XDG_RUNTIME_DIR", alt_runtime);
}

TEST(NotifSymbol, TheCountIsPaintedOnTheIcon) {
  const QImage ohne = QZNotif_SymbolBild(QString(), 64);
  const QImage mit = QZNotif_SymbolBild("7", 64);
  const QImage viele = QZNotif_SymbolBild("1234", 64);
  EXPECT_NE(ohne, mit);
  EXPECT_NE(mit, viele);
  // The badge sits at the top right.
  EXPECT_NE(ohne.pixel(60, 6), mit.pixel(60, 6));
  EXPECT_EQ(ohne.pixel(4, 60), mit.pixel(4, 60));
}

}  // namespace
