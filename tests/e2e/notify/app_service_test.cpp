// The real program as the push service, in homes of its own: it polls the
// reference server, a second service refuses to start and leaves the first
// running, and after a kill -9 the next one starts normally.
#include "notify/notif_einstellungen.h"
#include "peer/demo_app.h"
#include "peer/server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

class ServiceProgramm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    vsrv::CServerConfig config;
    config.session_ports.clear();
    config.notif_ports.assign(vsrv::kPortCount, 0);
    server_ = std::make_unique<vsrv::CServer>(config, vsrv::CTlsIdentity::Generate());
    std::string fehler;
    ASSERT_TRUE(server_->Start(&fehler)) << fehler;
    vsrv::CDemoOptions o;
    // rfind at position 0 is a prefix test, so each log line starting with "notification request
    // answered" counts one answered poll.
    o.log = [this](const std::string& t) {
      if (t.rfind("notification request answered", 0) == 0) ++anfragen_;
    };
    app_ = std::make_unique<vsrv::CDemoApp>(*server_, o);
    // Every accepted connection is handed to the demo app, which produces the log lines counted
    // above.
    server_->SetHandler([this](std::shared_ptr<vsrv::CPeerConnection> c) { app_->Serve(std::move(c)); });

    // The ini files go under tmp/data, the directory that Dienst passes as XDG_DATA_HOME, so the
    // started program finds them there.
    const QString home = tmp_.filePath("data/vindra");
    ASSERT_TRUE(QDir().mkpath(home));
    Schreiben(home + "/vindra.ini", "[Installation]\nHost=localhost\nNotifPorts=" +
                                        QString::fromStdString(vsrv::PortListText(server_->NotifPorts())) + "\n");
    // The OnlineID is stored in the encrypted form from QZNotif_OnlineIdVerschluesseln;
    // PollIntervall=1 keeps the polls frequent.
    Schreiben(home + "/vindra_notif.ini",
              "[Service]\nOnlineID=" + QZNotif_OnlineIdVerschluesseln("1234567") + "\nPollIntervall=1\n");
  }
  void TearDown() override {
    // Any service still running is killed and reaped before the server stops.
    for (auto& p : prozesse_) {
      p->kill();
      p->waitForFinished(5000);
    }
    server_->Stop();
  }

  // The ASSERT inside only ends this helper, not the test; QFile's destructor closes the file.
  static void Schreiben(const QString& pfad, const QString& text) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }

  // Removing the display and session bus variables and forcing the offscreen platform keeps the
  // program off the desktop. HOME and the XDG paths point into the temporary dir, so each
  // service's files stay there. The returned pointer is owned by prozesse_.
  QProcess* Dienst() {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) env.remove(v);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", tmp_.filePath("home"));
    env.insert("XDG_DATA_HOME", tmp_.filePath("data"));
    env.insert("XDG_CONFIG_HOME", tmp_.filePath("config"));
    env.insert("XDG_STATE_HOME", tmp_.filePath("state"));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(VINDRA_CLIENT_EXE), {"-StartAsPushService"});
    EXPECT_TRUE(p->waitForStarted(10000));
    prozesse_.push_back(std::move(p));
    return prozesse_.back().get();
  }

  // Polls every 20 ms until anfragen_ reaches anzahl, and returns false once ms have passed.
  bool WarteAufAnfragen(int anzahl, int ms) {
    QElapsedTimer t;
    t.start();
    while (anfragen_ < anzahl) {
      if (t.elapsed() > ms) return false;
      QThread::msleep(20);
    }
    return true;
  }

  QTemporaryDir tmp_;
  std::unique_ptr<vsrv::CServer> server_;
  std::unique_ptr<vsrv::CDemoApp> app_;
  std::atomic<int> anfragen_{0};
  std::vector<std::unique_ptr<QProcess>> prozesse_;
};

TEST_F(ServiceProgramm, OneServiceAtATimeAndAKilledOneBlocksNothing) {
  QProcess* erster = Dienst();
  ASSERT_TRUE(WarteAufAnfragen(1, 20000)) << erster->readAllStandardError().toStdString();

  QProcess* zweiter = Dienst();
  // The second service ends on its own, with a normal exit and code 0, after reporting that a
  // service is already running.
  ASSERT_TRUE(zweiter->waitForFinished(20000));
  EXPECT_EQ(zweiter->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(zweiter->exitCode(), 0);
  const QString fehler = QString::fromUtf8(zweiter->readAllStandardError());
  EXPECT_TRUE(fehler.contains("Notification-Service läuft bereits")) << fehler.toStdString();
  EXPECT_EQ(erster->state(), QProcess::Running);

  erster->kill();  // SIGKILL: no chance to release anything
  ASSERT_TRUE(erster->waitForFinished(5000));
  // Snapshot of the count, so the third service must produce at least one answered poll of its
  // own.
  const int bisher = anfragen_;
  QProcess* dritter = Dienst();
  ASSERT_TRUE(WarteAufAnfragen(bisher + 1, 20000)) << dritter->readAllStandardError().toStdString();
  EXPECT_EQ(dritter->state(), QProcess::Running);
}

}  // namespace
