// The service's poll loop in-process against the reference server: what it
// asks, what each answer does (count and pop-up, withdrawal, the server's
// FEHLER), that a silent server or a cut line never switch it off, and that
// it stays quiet while somebody else shows notifications.
#include "notify/notif_anzeige.h"
#include "notify/notif_einstellungen.h"
#include "notify/notification.h"
#include "notify/qz_notpopup.h"
#include "peer/frame.h"
#include "peer/scenario.h"
#include "peer/server.h"
#include "platform/sys/autostart.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/device_info.h"
#include "services/file_lock.h"
#include "services/ini_settings.h"
#include "services/installation.h"
#include "services/work_dirs.h"
#include "wait_until.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Turns a byte string into a QString one byte per character (Latin-1), so the port list text from
// the server goes into the INI unchanged.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Each test gets its own home and config folders under a temporary directory, a reference server
// that listens only on notification ports, an installation INI pointing at that server, device id
// DEV42 with stored online id 1234567, and shortened timings.
class PushService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    ASSERT_TRUE(QDir().mkpath(tmp_.filePath("home")));
    QZWorkDirs::SetHome(tmp_.filePath("home"));
    QZWorkDirs::SetProgramDir(tmp_.filePath("prog"));
    alt_config_ = qgetenv("XDG_CONFIG_HOME");
    // The autostart entry is written below XDG_CONFIG_HOME, so pointing it into the temporary
    // directory keeps the real desktop untouched; TearDown restores the old value.
    qputenv("XDG_CONFIG_HOME", tmp_.filePath("config").toUtf8());
    QZNotification_SetProgramm("/bin/true");

    vsrv::CServerConfig config;
    // Port 0 lets the system pick free ports; the ports actually bound are read back from the
    // server and written to the INI below.
    config.session_ports.clear();
    config.notif_ports.assign(vsrv::kPortCount, 0);
    server_ = std::make_unique<vsrv::CServer>(config, vsrv::CTlsIdentity::Generate());
    std::string fehler;
    ASSERT_TRUE(server_->Start(&fehler)) << fehler;
    ASSERT_TRUE(IniFileWrite("vindra", "Installation", "NotifPorts", Q(vsrv::PortListText(server_->NotifPorts())),
                             kIniModusLokal));
    ASSERT_TRUE(IniFileWrite("vindra", "Installation", "Host", "localhost", kIniModusLokal));
    // Reloads the installation so the ports and host just written are used by the service.
    CQZInstallation::Instance().Neu_Laden();

    info_ = std::make_unique<CDeviceInfo>();
    info_->SetDeviceID("DEV42");
    // The service sends device id plus decoded online id, so DEV42 and 1234567 give the
    // DEV421234567 that Anfrage expects.
    ASSERT_TRUE(IniFileWrite("vindra_notif", "Service", "OnlineID", QZNotif_OnlineIdVerschluesseln("1234567"),
                             kIniModusLokal));
    ASSERT_TRUE(IniFileWrite("vindra_notif", "Service", "PollIntervall", "1", kIniModusLokal));

    IsPushService = true;
    StartLaeuft = false;
    beenden_ = false;
    // The loop asks this callback whether to stop; TearDown sets beenden_ so a still-running loop
    // ends. Every call to end the session is counted in session_enden_.
    QZMain_Callbacks::SetBeenden([this] { return beenden_.load(); });
    QZMain_Callbacks::SetBeendeSession([this](const QString&, const QString&, bool) { ++session_enden_; });
    // Shortened timings: the first answer is awaited 1500 ms, so the scenario's 2000 ms stall
    // counts as a silent server; 300 ms of silence ends reading.
    RQZNotifZeiten z;
    z.schritt_ms = 50;
    z.besetzt_s = 1;
    z.anfrage.erste_antwort_ms = 1500;
    z.anfrage.stille_ms = 300;
    QZNotification_SetZeiten(z);
    CQZNotAnzeige::SetTrayVerfuegbar(1);
  }

  // Stops the loop first and waits up to 10 s for its task before the platform state and the
  // server go away, then undoes every global that SetUp changed.
  void TearDown() override {
    beenden_ = true;
    QZTask_WarteAufEnde(task_, 10000);
    QZNotification_Reset_Platform();
    server_->Stop();
    IsPushService = false;
    CQZNotAnzeige::SetTrayVerfuegbar(-1);
    QZNotification_SetZeiten(RQZNotifZeiten());
    QZNotification_SetProgramm(QString());
    QZMain_Callbacks::SetBeenden({});
    QZMain_Callbacks::SetBeendeSession({});
    qputenv("XDG_CONFIG_HOME", alt_config_);
    info_.reset();
    QZWorkDirs::SetHome(QString());
    CQZInstallation::Instance().Neu_Laden();
  }

  void Starten() {
    QZTask_NeuerTask(task_, "PushService.Test", [] { _QZNotification_DoServiceTask(); });
  }
  // True only while a started task has not finished; false before Starten.
  bool Laeuft() const { return task_ && !task_->IstFertig(); }
  // Appends one expected poll to the scenario: a connection on any notification port, cluster
  // selection, then the request frame carrying DEV421234567.
  static vsrv::CServerScenario& Anfrage(vsrv::CServerScenario& s) {
    return s.AcceptConnection(vsrv::CPortFilter::AnyNotif())
        .ClusterSelect()
        .ExpectFrame("^QZNotifRequest$", "^DEV421234567$");
  }

  QTemporaryDir tmp_;
  QByteArray alt_config_;
  std::unique_ptr<vsrv::CServer> server_;
  std::unique_ptr<CDeviceInfo> info_;
  IQZTask task_;
  std::atomic<bool> beenden_{false};
  std::atomic<int> session_enden_{0};
};

TEST_F(PushService, AnswersDriveTheDisplayFailuresKeepItRunningAndFehlerSwitchesItOff) {
  // The request counter is process-wide, so only differences from this value are checked.
  const int vorher = QZNotification_Anfragen();
  vsrv::CServerScenario s;
  // 1: three waiting.
  Anfrage(s).SendFrame("QZNotifAnzahl", "3").SendFrame("QZNotif", "NEW_NOTIF").CloseConnection();
  // 2: no answer; 3: the line cut in the middle of a frame.
  Anfrage(s).Stall(2000).CloseConnection();
  // Only the first 20 bytes of a complete frame go out before the connection is dropped, leaving a
  // frame cut in the middle.
  Anfrage(s).SendRaw(vsrv::CFrameCodec().Build("QZNotif", "RESET", true, false).frame.substr(0, 20)).DropConnection();
  // 4: withdrawn; 5: the server no longer serves this user.
  Anfrage(s).SendFrame("QZNotif", "RESET").CloseConnection();
  Anfrage(s).SendFrame("QZNotif", "FEHLER").CloseConnection();
  s.Start(*server_);
  Starten();

  ASSERT_TRUE(WaitUntil([] { return QZNotPopUp_Instanz() && QZNotPopUp_Instanz()->isVisible(); }, 10000));
  EXPECT_EQ(QZNotPopUp_Instanz()->Anzahl(), "3");
  ASSERT_NE(QZNotification_Anzeige(), nullptr);
  ASSERT_NE(QZNotification_Anzeige()->TrayIcon(), nullptr);
  EXPECT_EQ(QZNotification_Anzeige()->Anzahl(), "3");

  // Through the silent server and the cut line the service keeps polling;
  // the fourth answer takes the notification back.
  ASSERT_TRUE(WaitUntil([&] { return QZNotification_Anfragen() - vorher >= 4; }, 20000));
  ASSERT_TRUE(WaitUntil([] { return QZNotPopUp_Instanz() == nullptr; }, 5000));
  EXPECT_EQ(QZNotification_Anzeige()->TrayIcon(), nullptr);

  // FEHLER: off for good (INI cleared, no autostart), the loop ends and ends
  // the program.
  ASSERT_TRUE(WaitUntil([&] { return !Laeuft(); }, 10000));
  // Exactly five: after FEHLER no further poll is made.
  EXPECT_EQ(QZNotification_Anfragen() - vorher, 5);
  EXPECT_EQ(session_enden_, 1);
  // With "?" as default, an empty result is not the default coming back.
  EXPECT_EQ(IniFileRead("vindra_notif", "Service", "OnlineID", "?", kIniModusLokal), QString());
  EXPECT_FALSE(QZAutostart_Vorhanden());
  ASSERT_TRUE(s.Wait(5000));
  EXPECT_TRUE(s.Result().passed) << s.Result().error << "\n" << s.Trace();
}

TEST_F(PushService, StaysQuietWhileSomebodyElseShowsNotifications) {
  CQZFileLock client;
  // Holding the pop-up lock exclusively makes the service see another process showing
  // notifications.
  ASSERT_TRUE(CheckFileLock(client, kNotifPopUpLock, kQZLock_Exklusiv, {}, false));
  const int vorher = QZNotification_Anfragen();
  vsrv::CServerScenario s;
  Anfrage(s).SendFrame("QZNotif", "NO_CHANGE").CloseConnection();
  s.Start(*server_);
  Starten();
  ASSERT_TRUE(WaitUntil([] { return QZNotification_Schlafzeit() == 1; }, 5000));
  // A predicate that never holds simply waits 1500 ms, long enough for several poll intervals of 1
  // s.
  WaitUntil([] { return false; }, 1500);
  EXPECT_EQ(QZNotification_Anfragen(), vorher);
  EXPECT_TRUE(Laeuft());

  // Once the lock is released, the service makes exactly the one poll the scenario expects.
  client.Freigeben();
  // The main thread keeps serving the service's hand-overs meanwhile.
  ASSERT_TRUE(WaitUntil([&] { return s.Wait(0); }, 10000));
  EXPECT_TRUE(s.Result().passed) << s.Result().error << "\n" << s.Trace();
  EXPECT_EQ(QZNotification_Anfragen(), vorher + 1);
}

TEST_F(PushService, AStoredIdThatDoesNotDecodeToSevenCharactersEndsTheService) {
  // "123456" decodes to six characters, so the service ends without polling and ends the session
  // once.
  ASSERT_TRUE(IniFileWrite("vindra_notif", "Service", "OnlineID", QZNotif_OnlineIdVerschluesseln("123456"),
                           kIniModusLokal));
  const int vorher = QZNotification_Anfragen();
  Starten();
  ASSERT_TRUE(WaitUntil([&] { return !Laeuft(); }, 5000));
  EXPECT_EQ(QZNotification_Anfragen(), vorher);
  EXPECT_EQ(session_enden_, 1);
}

}  // namespace
