/*
 * Keeps one process-wide notification handler, set by the service and read by the NOTIFICATION
 * command. Setting and reading share one mutex. The command copies the handler under the lock and
 * calls it outside, so a slow call never blocks a new registration. Each action answers an error
 * item when its callback is empty.
 */
#include "commands/befehl_notification.h"

#include "commands/lokale_hilfen.h"
#include "diag/debug.h"

#include <mutex>

using namespace qzbefehl;

namespace {

std::mutex g_lock;
RQZNotificationHandler& Handler() {
  // Function-local static, built on first use and only touched while g_lock is held.
  static RQZNotificationHandler h;
  return h;
}

// The copy makes a handler replaced meanwhile leave a running call unaffected.
RQZNotificationHandler HandlerKopie() {
  std::lock_guard g(g_lock);
  return Handler();
}

QString NichtVerfuegbar() { return FehlerItem() + QStringLiteral("Benachrichtigungsdienst ist nicht verfügbar."); }

}  // namespace

void Befehl_Notification_SetHandler(RQZNotificationHandler handler) {
  std::lock_guard g(g_lock);
  Handler() = std::move(handler);
}

QString Befehl_Notification(const RQZLokaleZiele&, IQZSendeVorgang*, const QStringList& not_data) {
  QZJumpMark mark(QStringLiteral("CTCP_vindra_Client.Befehl_Notification"));
  const QString& name = Arg(not_data, 0);
  // The service is called without the lock: it may take its time.
  const RQZNotificationHandler h = HandlerKopie();
  if (name == QLatin1String("PUSH")) {
    const QString& anzahl = Arg(not_data, 1);
    // The handler's own answer goes back unchanged; an empty push member alone makes PUSH
    // unavailable.
    return h.push ? h.push(anzahl) : NichtVerfuegbar();
  }
  if (name == QLatin1String("SET_SERVICE")) {
    const QString& online_id = Arg(not_data, 1);
    const QString& intervall = Arg(not_data, 2);
    return h.set_service ? h.set_service(online_id, intervall) : NichtVerfuegbar();
  }
  return "Funktion " + InApostrophen(name) + " unbekannt.";
}
