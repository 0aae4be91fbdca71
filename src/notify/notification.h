#pragma once
// Notifications while no session shows them: the interactive client shows
// what the server pushes (badge, tray icon, pop-up); the same program started
// with "-StartAsPushService" is the background service that asks the server
// at intervals whether notifications wait (one-shot requests on the
// notification port) and shows them the same way.
//
// Client and service coordinate through two lock files in the home
// directory: "NotService.lock" (held by the running service) and
// "NotPopUp.lock" (held by whoever shows a notification; the service keeps
// quiet while somebody else holds it).
#include "comm/tcp_qztcp_client.h"

#include <QString>

#include <functional>

class CQZNotAnzeige;

// Waits of the service; tests shorten them.
struct RQZNotifZeiten {
  int schritt_ms = 5000;   // one step of the sleep between two requests
  int besetzt_s = 60;      // sleep while another process shows notifications
  RQZTcp_Zeiten anfrage;   // the one-shot request
};

// What the service needs from the program above it.
struct RQZNotifRueckrufe {
  // Start (true) or end the service's debug file.
  std::function<void(bool an)> debug_datei;
  // The main window shown (service debug mode) or hidden.
  std::function<void(bool sichtbar)> fenster;
  // Interactive program: bring the main window to the front.
  std::function<void()> vordergrund;
};

// Start-up, both modes: starts the init task (after the start sequence: the
// autostart check of the interactive client, or the service's
// single-instance check and poll loop).
void QZNotification_Init();
// Shutdown: ends the init task, withdraws the notification, releases the
// locks and frees the icons.
void QZNotification_Ende();

// "NOTIFICATION" "PUSH": the menu badge shows `anzahl`; a whole number other
// than 0 shows a notification, anything else withdraws it. "OK".
QString QZNotification_Push(const QString& anzahl);
// "NOTIFICATION" "SET_SERVICE": a whole number other than 0 switches the
// service on (stored online id, interval, autostart entry, service started);
// 0, empty or not a number switches it off. An id that would switch it on
// but is not 7 characters long is refused with "!FEHLER!" 0x03 + reason and
// changes nothing. "OK" otherwise.
QString QZNotification_SetService(const QString& online_id, const QString& intervall);

// Main thread: shows a notification (tray or desktop notification, pop-up
// unless the service's settings say tray only) / withdraws it.
void QZNotification_Push_Platform(const QString& anzahl = QString());
void QZNotification_Reset_Platform();

void QZNotification_SetRueckrufe(RQZNotifRueckrufe rueckrufe);
void QZNotification_SetZeiten(const RQZNotifZeiten& zeiten);
// The program started for the service and by a click (default: this program).
void QZNotification_SetProgramm(const QString& pfad);

// The service's poll loop (runs on the init task; tests run it directly).
void _QZNotification_DoServiceTask();
// What the service does with one answer frame (the one-shot client's
// handler; not on the main thread).
void _QZNotification_ServiceTask_TCPVerarb(const QString& name, const QString& wert);

// A click on one of the notifications (tray, desktop notification, pop-up):
// withdraws it and brings up the client; in the service a client that
// already runs is brought to the front, else one is started.
void QZNotification_Klick();

// State for tests.
CQZNotAnzeige* QZNotification_Anzeige();
int QZNotification_Schlafzeit();
int QZNotification_Anfragen();  // requests sent by this process

// Lock files.
inline constexpr char kNotifServiceLock[] = "NotService.lock";
inline constexpr char kNotifPopUpLock[] = "NotPopUp.lock";
