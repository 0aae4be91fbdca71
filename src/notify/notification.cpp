/*
 * Runs notifications for both the interactive client and the background service, keeping settings
 * and hooks in globals guarded by one mutex and widgets in main-thread-only QPointers. Init starts
 * a task that waits for the start sequence, then either listens for the service's raise order and
 * repairs the autostart entry (client) or takes the service lock and runs the poll loop (service).
 * The loop sleeps in steps, stays quiet while another process holds the pop-up lock, sends one
 * request per interval and hands each answer frame to _QZNotification_ServiceTask_TCPVerarb.
 * Widget work always goes to the main thread through QZTask_SyncToMain or QZTask_QueueToMain.
 */
#include "notify/notification.h"

#include "base/date_time.h"
#include "diag/debug.h"
#include "notify/notif_anzeige.h"
#include "notify/notif_antwort.h"
#include "notify/notif_dbus.h"
#include "notify/notif_einstellungen.h"
#include "notify/notif_symbol.h"
#include "notify/notif_vordergrund.h"
#include "notify/qz_notpopup.h"
#include "platform/sys/autostart.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/device_info.h"
#include "services/file_lock.h"
#include "services/work_dirs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QSystemTrayIcon>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

const QString kKat = QStringLiteral("SVCTASK");
const QString kDienstName = QStringLiteral("vindra-Benachrichtigungsdienst");
const QString kSchalter = QStringLiteral("-StartAsPushService");

std::mutex g_lock;  // guards the texts and hooks below
QString g_programm;
RQZNotifZeiten g_zeiten;
RQZNotifRueckrufe g_rueckrufe;
QString g_anzahl;  // the count of the notification shown or about to be shown

// Seconds until the next request; -1 at the loop's start makes the first wait loop run zero times,
// so the first request goes out at once.
std::atomic<int> g_schlafzeit{-1};
std::atomic<int> g_anfragen{0};
std::atomic<bool> g_debug{false};
// Remembers the last state passed to debug_datei, so the callback fires only when the setting
// changes.
bool g_debug_datei = false;  // poll task only
IQZTask g_init_task;

// Held for the service's whole life; freed in QZNotification_Ende.
CQZFileLock g_service_lock;
// Taken by whoever shows a notification and freed by QZNotification_Reset_Platform.
CQZFileLock g_popup_lock;

// Main thread only.
QPointer<CQZNotAnzeige> g_anzeige;
QPointer<QSystemTrayIcon> g_service_tray;
QPointer<CQZNotVordergrund> g_vordergrund;  // interactive program: the service's "raise"

QString Programm() {
  std::lock_guard g(g_lock);
  // No path set: the running executable itself is started.
  return g_programm.isEmpty() ? QCoreApplication::applicationFilePath() : g_programm;
}

RQZNotifRueckrufe Rueckrufe() {
  std::lock_guard g(g_lock);
  // A copy, so callers can run the hooks without holding g_lock.
  return g_rueckrufe;
}

RQZNotifZeiten Zeiten() {
  std::lock_guard g(g_lock);
  return g_zeiten;
}

QString Anzahl() {
  std::lock_guard g(g_lock);
  return g_anzahl;
}

void SetAnzahl(const QString& a) {
  std::lock_guard g(g_lock);
  g_anzahl = a;
}

// Service log line: in the debug log and, in debug mode, as a balloon of the
// service tray icon.
void Log(const QString& quelle, const QString& text) {
  QZDebug_Log(kKat, quelle, text, true);
  // Balloons only in the service with debug on; queued because the tray icon lives on the main
  // thread.
  if (!IsPushService || !g_debug) return;
  QZTask_QueueToMain(QStringLiteral("_QZNotification_DebugLogWrite"), [text] {
    // By the time this runs the icon may be gone or hidden.
    if (g_service_tray && g_service_tray->isVisible())
      g_service_tray->showMessage(kDienstName, text, QSystemTrayIcon::Information, 100);
  });
}

void LogLoop(const QString& text) { Log(QStringLiteral("_QZNotification_DoServiceTask"), text); }

bool Beendet() {
  if (QZMain_Beenden()) return true;
  const IQZTask t = TQZTask::CurrentTask();
  // Outside a task only the program's end counts.
  return t && t->GetEndFlag();
}

// Sleeps in small slices; false when the program or the task ends meanwhile.
bool Schlafen(int ms) {
  const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (Beendet()) return false;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0) return true;
    // Slices of at most 50 ms keep an end noticed quickly: Schlafen(120) sleeps 50, 50, then 20.
    std::this_thread::sleep_for(std::min(rest, std::chrono::milliseconds(50)));
  }
}

bool ServiceLaeuft() {
  CQZFileLock versuch;
  // Taking the exclusive lock succeeds only when nobody holds it; it is released at once, it only
  // serves as a probe.
  const bool frei = CheckFileLock(versuch, QString::fromLatin1(kNotifServiceLock), kQZLock_Exklusiv, {}, false);
  versuch.Freigeben();
  // With no home directory this reports no running service.
  return !frei && !QZWorkDirs::Home().isEmpty();
}

bool ProgrammStarten(const QStringList& args) {
  const QString p = Programm();
  // The started process is detached and outlives this one.
  const bool ok = QProcess::startDetached(p, args);
  if (!ok) QZDebug_Immer(kKat, QStringLiteral("QZNotification"), "Programm '" + p + "' nicht startbar");
  return ok;
}

// Writes the entry unless it holds this program already (with `nur_vorhanden`
// only when an entry exists), then starts the service when none runs.
void AutostartPruefen(bool nur_vorhanden) {
  QZJumpMark jm(QStringLiteral("QZNotification_AutostartPruefen"));
  const bool vorhanden = QZAutostart_Vorhanden();
  if (nur_vorhanden && !vorhanden) return;
  const QString programm = Programm();
  // Rewritten when missing or when its Exec line names another program, e.g. after the program
  // moved.
  if (!vorhanden || QZAutostart_Exec() != QZAutostart_ExecZeile(programm)) {
    QString fehler;
    if (!QZAutostart_Schreiben(programm, &fehler))
      QZDebug_Immer(kKat, QStringLiteral("QZNotification_AutostartPruefen"),
                    "Autostart-Eintrag nicht schreibbar: " + fehler);
  }
  // Started with the service switch only when the lock shows no running service.
  if (!ServiceLaeuft()) {
    QZMain_SetStatus(QStringLiteral("Notification-Service wird gestartet..."));
    ProgrammStarten({kSchalter});
  }
}

void AutostartEntfernen() {
  if (!QZAutostart_Entfernen())
    QZDebug_Immer(kKat, QStringLiteral("QZNotification"), "Autostart-Eintrag nicht entfernbar: " + QZAutostart_Datei());
}

// Shows a notification when nobody else shows one (the lock is then kept).
void NotificationZeigen() {
  // The lock stays taken after a successful show; another holder means nothing is shown here.
  if (!CheckFileLock(g_popup_lock, QString::fromLatin1(kNotifPopUpLock), kQZLock_Exklusiv, {}, false)) return;
  const QString anzahl = Anzahl();
  QZTask_SyncToMain(QStringLiteral("QZNotification_Push_Platform"),
                    [anzahl] { QZNotification_Push_Platform(anzahl); });
}

void TrayClick() {
  IQZTask t;
  // Runs on its own task so the blocking request and the program start below keep the main thread
  // free.
  QZTask_NeuerTask(t, QStringLiteral("CQZNotTrayDummy.TrayClick"), [] {
    QZTask_SyncToMain(QStringLiteral("CQZNotTrayDummy.TrayClick|Reset"), [] { QZNotification_Reset_Platform(); });
    // The client only brings its own window forward through the hook; the socket is for the
    // service.
    if (!IsPushService) {
      if (auto v = Rueckrufe().vordergrund)
        QZTask_QueueToMain(QStringLiteral("CQZNotTrayDummy.TrayClick|Vordergrund"), v);
      return;
    }
    if (QZWorkDirs::Home().isEmpty()) return;
    // A client that already runs comes to the front instead of a second one.
    if (CQZNotVordergrund::Anfordern()) return;
    ProgrammStarten({});
  });
}

CQZNotAnzeige* Anzeige() {
  // Created lazily on the main thread; every click on it goes through TrayClick.
  if (!g_anzeige) {
    g_anzeige = new CQZNotAnzeige();
    g_anzeige->SetOnKlick([] { TrayClick(); });
  }
  return g_anzeige;
}

// The debug switch: reads "Debug" and "DebugFile", starts or ends the debug
// file and shows the service's icon and window in debug mode.
bool ServiceDebug() {
  const RQZNotifEinstellungen e = QZNotif_EinstellungenLesen();
  g_debug = e.debug;
  const RQZNotifRueckrufe r = Rueckrufe();
  // Fires only when a hook is set and the stored state differs, and on the calling task, not the
  // main thread.
  if (r.debug_datei && g_debug_datei != e.debug_file) {
    g_debug_datei = e.debug_file;
    r.debug_datei(e.debug_file);
  }
  const bool debug = e.debug;
  // Waits for the main thread, so the icon and window match the setting before the loop goes on.
  QZTask_SyncToMain(QStringLiteral("_QZNotification_ServiceDebug"), [debug, r] {
    if (g_service_tray) g_service_tray->setVisible(debug);
    if (r.fenster) r.fenster(debug);
  });
  return debug;
}

// Main thread, at the start of the poll loop.
void ServiceTask_Ablauf() {
  const RQZNotifEinstellungen e = QZNotif_EinstellungenLesen();
  g_debug = e.debug;
  if (e.debug || e.popup_scan) QZNotPopUp_Show(kDienstName, QStringLiteral("Dienst wird gestartet..."));
  // Created once per process, hidden unless debug; a left click ends the session.
  if (!g_service_tray && QSystemTrayIcon::isSystemTrayAvailable()) {
    g_service_tray = new QSystemTrayIcon(QZNotif_Symbol(QString()));
    g_service_tray->setToolTip(kDienstName + QStringLiteral("\r\n") +
                               QStringLiteral("Hintergrunddienst um neue Benachrichtigungen zu empfangen") +
                               QStringLiteral("\r\n") + QStringLiteral("Linksklick auf Symbol für manuelles Beenden."));
    QObject::connect(g_service_tray, &QSystemTrayIcon::activated, [](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::Trigger) QZMain_BeendeSession(QString(), QString(), false);
    });
    g_service_tray->setVisible(e.debug);
    if (e.debug) g_service_tray->showMessage(kDienstName, kDienstName + " gestartet", QSystemTrayIcon::Information, 100);
  }
  // Without a stored id the autostart entry goes, so the service is not started again
  // automatically.
  if (e.online_id.isEmpty()) AutostartEntfernen();
}

// The stored online id, or empty when the service must end.
QString OnlineIdLesen() {
  if (Beendet() || WartungAnstehend()) return {};
  return QZNotif_OnlineIdGespeichert();
}

}  // namespace

void _QZNotification_ServiceTask_TCPVerarb(const QString& name, const QString& wert) {
  Log(QStringLiteral("_QZNotification_ServiceTask_TCPVerarb"), "QZTCP-Daten(" + name + "):" + wert);
  const RQZNotifAntwort a = QZNotif_AntwortLesen(name, wert);
  switch (a.aktion) {
    // Shown only if the pop-up lock is free, like a push from the client.
    case TQZNotifAktion::neu:
      NotificationZeigen();
      break;
    case TQZNotifAktion::zuruecksetzen:
      // The count is cleared before the withdrawal, so a later show starts without a stale badge.
      SetAnzahl(QString());
      QZTask_SyncToMain(QStringLiteral("QZNotification_Reset_Platform"), [] { QZNotification_Reset_Platform(); });
      break;
    case TQZNotifAktion::fehler:
      // The server no longer serves this user: switched off for good, and
      // said where an administrator finds it.
      QZDebug_Immer(kKat, QStringLiteral("_QZNotification_ServiceTask_TCPVerarb"),
                    QStringLiteral("Server meldet FEHLER für die Online-ID: Benachrichtigungsdienst wird "
                                   "abgeschaltet (Autostart entfernt)"));
      // Same path as switching off by command: empty settings are written and the autostart entry
      // removed.
      QZNotification_SetService(QString(), QString());
      break;
    case TQZNotifAktion::keine_aenderung:
      // Queued, not synced: this handler runs off the main thread and does not wait for the close.
      QZTask_QueueToMain(QStringLiteral("QZNotPopUp_Close"), [] { QZNotPopUp_Close(); });
      break;
    case TQZNotifAktion::anzahl: {
      SetAnzahl(a.anzahl);
      const QString anzahl = a.anzahl;
      // A notification already shown gets the new count.
      QZTask_QueueToMain(QStringLiteral("QZNotification|Anzahl"), [anzahl] {
        // Only when a notification is still up, as a tray icon or as a desktop notification with
        // an id; nothing new is shown otherwise.
        if (g_anzeige && (g_anzeige->TrayIcon() || (g_anzeige->DBus() && g_anzeige->DBus()->Id())))
          QZNotification_Push_Platform(anzahl);
      });
      break;
    }
    case TQZNotifAktion::keine:
      break;
  }
}

// ------------------------------------------------------------------ settings

void QZNotification_SetRueckrufe(RQZNotifRueckrufe rueckrufe) {
  std::lock_guard g(g_lock);
  g_rueckrufe = std::move(rueckrufe);
}

void QZNotification_SetZeiten(const RQZNotifZeiten& zeiten) {
  std::lock_guard g(g_lock);
  g_zeiten = zeiten;
}

void QZNotification_SetProgramm(const QString& pfad) {
  std::lock_guard g(g_lock);
  g_programm = pfad;
}

CQZNotAnzeige* QZNotification_Anzeige() { return g_anzeige; }
void QZNotification_Klick() { TrayClick(); }
int QZNotification_Schlafzeit() { return g_schlafzeit; }
int QZNotification_Anfragen() { return g_anfragen; }

// ------------------------------------------------------------------ commands

QString QZNotification_Push(const QString& anzahl) {
  QZJumpMark jm(QStringLiteral("QZNotification_Push"));
  // The badge gets the raw text; only the notification depends on the number.
  QZMain_SetNotificationBadge(anzahl);
  bool ok = false;
  // Trimmed before parsing: " 5 " shows 5; "0", "", "abc" withdraw; "-3" shows a notification
  // without a count.
  const qlonglong n = anzahl.trimmed().toLongLong(&ok);
  if (ok && n != 0) {
    SetAnzahl(n > 0 ? QString::number(n) : QString());
    NotificationZeigen();
  } else {
    SetAnzahl(QString());
    QZTask_SyncToMain(QStringLiteral("QZNotification_Reset_Platform"), [] { QZNotification_Reset_Platform(); });
  }
  return QStringLiteral("OK");
}

QString QZNotification_SetService(const QString& online_id, const QString& intervall) {
  QZJumpMark jm(QStringLiteral("QZNotification_SetService"));
  bool ok = false;
  // A nonzero number of the wrong length is refused before anything is written; "0" or text falls
  // through to switching off.
  const qlonglong n = online_id.toLongLong(&ok);
  if (ok && n != 0) {
    // The service could never use such an id: refuse it instead of storing it.
    if (online_id.size() != kNotifOnlineIdLaenge)
      return "!FEHLER!\x03Online-ID ungültig (" + QString::number(kNotifOnlineIdLaenge) + " Zeichen erwartet, " +
             QString::number(online_id.size()) + " erhalten)";
    // Stored in the form QZNotif_OnlineIdVerschluesseln returns; the poll loop turns it back with
    // QZNotif_OnlineIdEntschluesseln.
    if (!QZNotif_ServiceSchreiben(QZNotif_OnlineIdVerschluesseln(online_id), intervall))
      return QStringLiteral("!FEHLER!\x03Einstellungen des Benachrichtigungsdienstes nicht schreibbar");
    // false: the entry is written even when none exists yet.
    AutostartPruefen(false);
    return QStringLiteral("OK");
  }
  // The write's result is not checked; switching off always answers "OK".
  QZNotif_ServiceSchreiben(QString(), QString());
  AutostartEntfernen();
  return QStringLiteral("OK");
}

// ------------------------------------------------------------------ display

void QZNotification_Push_Platform(const QString& anzahl) {
  QZJumpMark jm(QStringLiteral("QZNotification_Push_Platform"));
  const QString titel = QString::fromUtf8(kNotifTitel);
  const QString text = QString::fromUtf8(kNotifText);
  Anzeige()->Zeigen(titel, text, anzahl);
  // The client always shows the pop-up; the service only when QZNotif_PopUps() is true.
  if (!IsPushService || QZNotif_PopUps()) QZNotPopUp_Show(titel, text, anzahl);
}

void QZNotification_Reset_Platform() {
  QZJumpMark jm(QStringLiteral("QZNotification_Reset_Platform"));
  QZNotPopUp_Close();
  // Freeing the pop-up lock lets the service show notifications again.
  CheckFileLock(g_popup_lock, QString::fromLatin1(kNotifPopUpLock), kQZLock_Freigeben, {}, false);
  // A failing withdrawal must not stop the reset or the shutdown that calls it.
  try {
    if (g_anzeige) g_anzeige->Zuruecknehmen();
  } catch (...) {
  }
}

// ------------------------------------------------------------------ lifecycle

void QZNotification_Init() {
  QZNotPopUp_SetKlick([] { TrayClick(); });
  QZTask_NeuerTask(g_init_task, QStringLiteral("QZNotification_Init_Platform|Linux"), [] {
    // Waits for the start sequence in 100 ms slices and gives up when the program or task ends.
    while (StartLaeuft) {
      if (!Schlafen(100)) return;
    }
    if (QZMain_Beenden()) return;
    if (!IsPushService) {
      QZTask_SyncToMain(QStringLiteral("QZNotification_Init_Platform|Vordergrund"), [] {
        // Created on the main thread so its socket is served there; the hook is fetched on every
        // order, so a later QZNotification_SetRueckrufe takes effect.
        g_vordergrund = new CQZNotVordergrund([] {
          if (auto v = Rueckrufe().vordergrund) v();
        });
        if (!g_vordergrund->Lauschen())
          QZDebug_Log(kKat, QStringLiteral("QZNotification_Init_Platform"),
                      "Kein Empfang für den Benachrichtigungsdienst: " + CQZNotVordergrund::Name(), true);
      });
      // true: the client only repairs an existing entry, it never creates one.
      AutostartPruefen(true);
      return;
    }
    // Held exclusively for the service's life: a second service finds it
    // taken at once, even when two start at the same moment.
    if (!CheckFileLock(g_service_lock, QString::fromLatin1(kNotifServiceLock), kQZLock_Exklusiv, {}, false)) {
      QZDebug_Immer(kKat, QStringLiteral("QZNotification_Init_Platform"), QStringLiteral("Notification-Service läuft bereits"));
      // The second service ends its own session.
      QZMain_BeendeSession(QStringLiteral("Service"), QStringLiteral("Notification-Service läuft bereits"), false);
      return;
    }
    // Runs on the init task's thread until the loop ends.
    _QZNotification_DoServiceTask();
  });
}

void QZNotification_Ende() {
  QZJumpMark jm(QStringLiteral("QZNotification_Ende"));
  // The service's loop gets 6 s to notice the end, the client 1 s.
  QZTask_WarteAufEnde(g_init_task, IsPushService ? 6000 : 1000);
  QZNotification_Reset_Platform();
  // delete on a null QPointer's data is a no-op, so either mode can run this.
  delete g_anzeige.data();
  delete g_vordergrund.data();
  if (IsPushService) {
    g_service_lock.Freigeben();
    delete g_service_tray.data();
  }
  // A pop-up clicked after shutdown then calls no hook.
  QZNotPopUp_SetKlick({});
}

void _QZNotification_DoServiceTask() {
  if (const IQZTask t = TQZTask::CurrentTask()) t->SetOrigin(QStringLiteral("_QZNotification_DoServiceTask"));
  // Waits for the tray icon and autostart check on the main thread before the loop starts.
  QZTask_SyncToMain(QStringLiteral("_QZNotification_ServiceTask_Ablauf"), [] { ServiceTask_Ablauf(); });
  ServiceDebug();
  LogLoop(QStringLiteral("Service-Task wurde initialisiert"));
  g_schlafzeit = -1;
  int zyklus = 0;
  // Copied once: QZNotification_SetZeiten later does not change this loop.
  const RQZNotifZeiten zeiten = Zeiten();
  try {
    for (;;) {
      if (OnlineIdLesen().isEmpty()) break;
      // Wraps to 2 after 9999, so 1 marks only the very first cycle in the log.
      if (++zyklus > 9999) zyklus = 2;
      const QString p = kDienstName + "(" + QString::number(zyklus);
      LogLoop(p + "): Schlafe für " + QString::number(g_schlafzeit) + " Sekunden");

      bool ende = false;
      // g_schlafzeit is read on every step, so switching to besetzt_s inside lengthens the current
      // wait; 60 s with 5000 ms steps is 12 steps.
      for (qint64 gewartet_ms = 0; gewartet_ms < qint64(g_schlafzeit) * 1000;) {
        if (OnlineIdLesen().isEmpty()) {
          ende = true;
          break;
        }
        // Take-and-release probe on every step; a busy lock withdraws our own notification and
        // keeps quiet for besetzt_s.
        if (!CheckFileLock(g_popup_lock, QString::fromLatin1(kNotifPopUpLock), kQZLock_Exklusiv, {}, false)) {
          // Somebody else shows notifications: ours go, and we look again later.
          QZTask_SyncToMain(QStringLiteral("QZNotification_Reset_Platform"), [] { QZNotification_Reset_Platform(); });
          g_schlafzeit = zeiten.besetzt_s;
        }
        CheckFileLock(g_popup_lock, QString::fromLatin1(kNotifPopUpLock), kQZLock_Freigeben, {}, false);
        if (!Schlafen(zeiten.schritt_ms)) {
          ende = true;
          break;
        }
        gewartet_ms += zeiten.schritt_ms;
        ServiceDebug();
        // E.g. 60 s after 15000 ms waited leaves 45 seconds.
        const qint64 rest = qint64(g_schlafzeit) - gewartet_ms / 1000;
        QZMain_SetStatus(p + "): Schlafe für " + QString::number(g_schlafzeit) + " Sekunden");
        QZMain_SetZusatz("Warte noch " + QString::number(rest) + " Sekunden");
        LogLoop(p + "): Schlafe für " + QString::number(g_schlafzeit) + " Sekunden - Warte noch " +
                QString::number(rest) + " Sekunden");
      }
      if (ende) break;

      // Decoded every cycle, so a newly stored id is used on the next request.
      const QString id = QZNotif_OnlineIdEntschluesseln(OnlineIdLesen());
      if (id.size() != kNotifOnlineIdLaenge) {
        QZDebug_Immer(kKat, QStringLiteral("_QZNotification_DoServiceTask"),
                      "Gespeicherte Online-ID unbrauchbar (Länge " + QString::number(id.size()) +
                          ") - Benachrichtigungsdienst wird beendet");
        break;
      }
      // Busy right before the request: no request, wait besetzt_s instead.
      if (!CheckFileLock(g_popup_lock, QString::fromLatin1(kNotifPopUpLock), kQZLock_Exklusiv, {}, false)) {
        g_schlafzeit = zeiten.besetzt_s;
        continue;
      }
      CheckFileLock(g_popup_lock, QString::fromLatin1(kNotifPopUpLock), kQZLock_Freigeben, {}, false);

      LogLoop(p + "): Starte Request");
      const RQZNotifEinstellungen e = QZNotif_EinstellungenLesen();
      if (e.debug || e.popup_scan)
        QZTask_QueueToMain(QStringLiteral("_QZNotification_DoServiceTask|Scan"), [] {
          QZNotPopUp_Show(kDienstName, QStringLiteral("Prüfe nach Benachrichtigungen..."));
        });
      QString ergebnis;
      {
        // The client lives only in this block; the payload is the device id followed by the online
        // id.
        const CDeviceInfo* info = CDeviceInfo::Aktuell();
        CTCP_qztcp_Client client;
        client.Zeiten = zeiten.anfrage;
        client.StatusAusgabe = e.debug;
        client.SetRueckmeld_Verarbeitung(_QZNotification_ServiceTask_TCPVerarb);
        ++g_anfragen;
        ergebnis = client.MeldeDaten(QStringLiteral("QZNotifRequest"), (info ? info->DeviceID() : QString()) + id, false);
      }
      // A failed request (no answer, a cut line) is only logged: the next
      // interval tries again.
      LogLoop(p + "): RequestResult: " + ergebnis);
      // The next interval comes from the settings read now, so a changed interval applies from the
      // next cycle.
      g_schlafzeit = QZNotif_EinstellungenLesen().poll_intervall_s;
    }
  } catch (...) {
    QZLogException(QStringLiteral("EXCEPTION"), QStringLiteral("_QZNotification_DoServiceTask"),
                   QZException_Aktuell(), false);
  }
  LogLoop(QStringLiteral("Service-Task wird beendet"));
  // Without its loop the service ends its session, unless the program already ends.
  if (!QZMain_Beenden()) QZMain_BeendeSession(QString(), QString(), false);
}
