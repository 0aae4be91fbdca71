/*
 * Maps a command and its value from an answer frame to an action; anything unrecognised leaves
 * `keine`.
 */
#include "notify/notif_antwort.h"

RQZNotifAntwort QZNotif_AntwortLesen(const QString& befehl, const QString& daten) {
  RQZNotifAntwort a;
  if (befehl == QLatin1String("QZNotif")) {
    if (daten == QLatin1String("NEW_NOTIF")) a.aktion = TQZNotifAktion::neu;
    else if (daten == QLatin1String("RESET")) a.aktion = TQZNotifAktion::zuruecksetzen;
    else if (daten == QLatin1String("FEHLER")) a.aktion = TQZNotifAktion::fehler;
    else if (daten == QLatin1String("NO_CHANGE")) a.aktion = TQZNotifAktion::keine_aenderung;
    return a;
  }
  if (befehl != QLatin1String("QZNotifAnzahl")) return a;
  const QString z = daten.trimmed();
  // At most eight digits keep toInt within int. "007" gives 7, and "0" gives the count action with
  // an empty count.
  if (z.isEmpty() || z.size() > 8) return a;
  for (QChar c : z)
    if (c < u'0' || c > u'9') return a;
  const int n = z.toInt();
  if (n > 99999) return a;
  a.aktion = TQZNotifAktion::anzahl;
  a.anzahl = n == 0 ? QString() : QString::number(n);
  return a;
}
