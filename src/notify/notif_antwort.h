#pragma once
// What one answer frame of a notification request asks the service to do.
#include <QString>

enum class TQZNotifAktion {
  keine,           // another command or value: only logged
  neu,             // "NEW_NOTIF": show a notification
  zuruecksetzen,   // "RESET": withdraw it
  fehler,          // "FEHLER": the server refuses the user; the service switches off
  keine_aenderung, // "NO_CHANGE": close the pop-up
  anzahl,          // "QZNotifAnzahl": how many notifications wait (shown on the badge)
};

struct RQZNotifAntwort {
  TQZNotifAktion aktion = TQZNotifAktion::keine;
  QString anzahl;  // with `anzahl`: decimal digits, 1-5 of them, no leading zeros
};

// Command "QZNotif" with the values above; command "QZNotifAnzahl" with a
// count 0-99999 ("0" reads as no count). Anything else is `keine`.
RQZNotifAntwort QZNotif_AntwortLesen(const QString& befehl, const QString& daten);
