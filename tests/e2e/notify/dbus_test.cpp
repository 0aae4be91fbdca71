// Desktop notifications where there is no tray: raised, updated and
// withdrawn on the session bus, and a click on one brings the program up.
// A small recorder takes the notification server's name on a connection of
// its own. They run only on a private bus (dbus-run-session) and skip
// elsewhere.
#include "notify/notif_anzeige.h"
#include "notify/notif_dbus.h"
#include "notify/notification.h"
#include "runtime/app_state.h"
#include "services/file_lock.h"
#include "services/work_dirs.h"
#include "wait_until.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

namespace {

class CNotifRecorder : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Aufruf {
    QString summary, body;
    uint replaces = 0;
  };
  QList<Aufruf> notify;
  QList<uint> geschlossen;
  uint naechste = 40;

 public slots:
  uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap&, int) {
    notify.append({summary, body, replaces});
    return replaces ? replaces : ++naechste;
  }
  void CloseNotification(uint id) { geschlossen.append(id); }
  QStringList GetCapabilities() { return {"body", "actions"}; }
};

class NotifDBus : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only on a private bus: the recorder takes the notification server's name.
    if (!qEnvironmentVariableIsSet("VINDRA_TEST_PRIVATE_BUS") || !CQZNotDBus::Verfuegbar())
      GTEST_SKIP() << "runs under dbus-run-session (ctest entry e2e_notify_dbus_session)";
    ASSERT_TRUE(tmp_.isValid());
    QZWorkDirs::SetHome(tmp_.path());
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "recorder"));
    ASSERT_TRUE(bus_->isConnected());
    ASSERT_TRUE(bus_->registerObject("/org/freedesktop/Notifications", &recorder_, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus_->registerService("org.freedesktop.Notifications"));
    CQZNotAnzeige::SetTrayVerfuegbar(0);
    RQZNotifRueckrufe r;
    r.vordergrund = [this] { ++vordergrund_; };
    QZNotification_SetRueckrufe(r);
    IsPushService = false;
  }
  void TearDown() override {
    if (!bus_) return;
    QZNotification_Reset_Platform();
    QZNotification_SetRueckrufe({});
    CQZNotAnzeige::SetTrayVerfuegbar(-1);
    bus_->unregisterService("org.freedesktop.Notifications");
    bus_->unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("recorder");
    QZWorkDirs::SetHome(QString());
  }

  QTemporaryDir tmp_;
  std::unique_ptr<QDBusConnection> bus_;
  CNotifRecorder recorder_;
  int vordergrund_ = 0;
};

TEST_F(NotifDBus, RaisedWithTheCountReplacedOnUpdateAndAClickBringsTheProgramUp) {
  ASSERT_EQ(QZNotification_Push("4"), "OK");
  ASSERT_TRUE(WaitUntil([&] { return recorder_.notify.size() == 1; }, 5000));
  EXPECT_EQ(recorder_.notify[0].summary, "vindra-Benachrichtigung (4)");
  EXPECT_EQ(recorder_.notify[0].body, "Neue Benachrichtigung eingetroffen.");
  CQZNotDBus* d = QZNotification_Anzeige()->DBus();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return d->Id() != 0; }, 5000));
  const uint id = d->Id();

  // A new count replaces the notification shown.
  ASSERT_EQ(QZNotification_Push("5"), "OK");
  ASSERT_TRUE(WaitUntil([&] { return recorder_.notify.size() == 2; }, 5000));
  EXPECT_EQ(recorder_.notify[1].replaces, id);
  EXPECT_EQ(recorder_.notify[1].summary, "vindra-Benachrichtigung (5)");

  // The person clicks it: withdrawn, and the program comes to the front.
  QDBusMessage klick = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                  "ActionInvoked");
  klick << id << QStringLiteral("default");
  ASSERT_TRUE(bus_->send(klick));
  ASSERT_TRUE(WaitUntil([&] { return vordergrund_ == 1; }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return recorder_.geschlossen == QList<uint>{id}; }, 5000));
  // Withdrawn means the lock is free for a service again.
  CQZFileLock dienst;
  EXPECT_TRUE(CheckFileLock(dienst, kNotifPopUpLock, kQZLock_Exklusiv, {}, false));
}

}  // namespace

#include "dbus_test.moc"
