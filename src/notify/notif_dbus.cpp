/*
 * Raises, replaces and closes one desktop notification over the session bus without blocking. It
 * tracks the server's id from the asynchronous Notify reply, and the server's signals are filtered
 * by that id. The zurueck_ flag bridges the gap between a withdraw request and a reply that has
 * not arrived yet.
 */
#include "notify/notif_dbus.h"

#include "diag/debug.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kDienst = QStringLiteral("org.freedesktop.Notifications");
const QString kPfad = QStringLiteral("/org/freedesktop/Notifications");

void Log(const QString& text) { QZDebug_Log(QStringLiteral("SVCTASK"), QStringLiteral("CQZNotDBus"), text); }

}  // namespace

CQZNotDBus::CQZNotDBus(QObject* parent) : QObject(parent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Without a session bus nothing is subscribed, and Zeigen returns at once.
  bus.connect(kDienst, kPfad, kDienst, QStringLiteral("ActionInvoked"), this,
              SLOT(AktionAusgeloest(uint, QString)));
  bus.connect(kDienst, kPfad, kDienst, QStringLiteral("NotificationClosed"), this,
              SLOT(Geschlossen(uint, uint)));
}

CQZNotDBus::~CQZNotDBus() { Zuruecknehmen(); }

bool CQZNotDBus::Verfuegbar() { return QDBusConnection::sessionBus().isConnected(); }

void CQZNotDBus::Zeigen(const QString& titel, const QString& text, const QString& anzahl) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  zurueck_ = false;
  QDBusMessage m = QDBusMessage::createMethodCall(kDienst, kPfad, kDienst, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vindra"));
  // Title "T" with count "3" gives the summary "T (3)".
  const QString zusammenfassung = anzahl.isEmpty() ? titel : titel + " (" + anzahl + ")";
  // Passing id_ as the replaces-id lets the server update the notification already shown. The
  // "default" action with its label is what AktionAusgeloest answers.
  m << QStringLiteral("vindra") << id_ << QStringLiteral("vindra") << zusammenfassung << text
    << QStringList{QStringLiteral("default"), QStringLiteral("Öffnen")} << hints << int(-1);
  auto* w = new QDBusPendingCallWatcher(bus.asyncCall(m), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    QDBusPendingReply<uint> r = *call;
    call->deleteLater();
    if (r.isError()) {
      Log("Desktop-Benachrichtigung fehlgeschlagen: " + r.error().message());
      return;
    }
    id_ = r.value();
    // Withdrawn while the call was on its way: close it now that its id is known.
    if (zurueck_) Zuruecknehmen();
  });
}

void CQZNotDBus::Zuruecknehmen() {
  // Set even when no id is known yet, so a reply still on its way closes what it raised.
  zurueck_ = true;
  if (id_ == 0) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(kDienst, kPfad, kDienst, QStringLiteral("CloseNotification"));
    m << id_;
    bus.asyncCall(m);
  }
  // Cleared even without a bus, so the next Zeigen raises a new notification.
  id_ = 0;
}

void CQZNotDBus::AktionAusgeloest(uint id, const QString& aktion) {
  // Signals for every notification on the bus arrive here. Only the default action of the one this
  // object shows counts.
  if (id == 0 || id != id_ || aktion != QLatin1String("default")) return;
  if (klick_) klick_();
}

void CQZNotDBus::Geschlossen(uint id, uint) {
  // When the server closes it, the id is dropped, so no close is sent later and the next Zeigen
  // does not try to replace it.
  if (id != 0 && id == id_) id_ = 0;
}
