#pragma once
// The service's settings: INI file "vindra_notif", section "Service", in the
// home directory only. A missing key is written with its default on the
// first read; a value that cannot be read counts as its default, so a
// damaged file never stops the service.
#include <QString>

inline constexpr char kNotifIni[] = "vindra_notif";
inline constexpr char kNotifSektion[] = "Service";
inline constexpr int kNotifIntervallStandard = 86400;

struct RQZNotifEinstellungen {
  QString online_id;      // stored form (encrypted, Base64); empty: service off
  int poll_intervall_s = kNotifIntervallStandard;
  bool popup_scan = false;  // "PopUp_Scan" = "J": a pop-up at every check
  bool popups = true;       // "PopUps" = "J": pop-ups, else tray only
  bool debug = false;       // "Debug" = "J"
  bool debug_file = false;  // "DebugFile" = "J"
};

RQZNotifEinstellungen QZNotif_EinstellungenLesen();
QString QZNotif_OnlineIdGespeichert();
// "PopUps" alone, for the way from an answer to the pop-up.
bool QZNotif_PopUps();

// Writes the stored online id and the poll interval text (both empty: off).
bool QZNotif_ServiceSchreiben(const QString& online_id_gespeichert, const QString& intervall);

// "PollIntervall" as seconds: a whole number above 0, else the default (a
// zero or negative interval would ask the server without pause).
int QZNotif_Intervall(const QString& text);

// The stored form of an online id: AES under the installation's
// "OnlineIdKey", then Base64.
QString QZNotif_OnlineIdVerschluesseln(const QString& klar);
// The plain id, or empty when the stored text cannot be decoded.
QString QZNotif_OnlineIdEntschluesseln(const QString& gespeichert);

// The length of a usable online id.
inline constexpr int kNotifOnlineIdLaenge = 7;
