#pragma once
// "NOTIFICATION": the server tells the push-notification service how many
// notifications wait (PUSH) and switches it on or off for the user
// (SET_SERVICE). The service registers its handler when it exists; until
// then both actions answer a failure.
#include "commands/lokale_ziele.h"

#include <QString>
#include <QStringList>

#include <functional>

struct RQZNotificationHandler {
  // Each returns the answer text ("OK" or an error form).
  std::function<QString(const QString& anzahl)> push;
  std::function<QString(const QString& online_id, const QString& intervall)> set_service;
};

// Process-wide; an empty handler (or empty member) takes the registration back.
void Befehl_Notification_SetHandler(RQZNotificationHandler handler);

// Item 0 the action ("PUSH": item 1 the number waiting; "SET_SERVICE":
// item 1 online id, item 2 poll interval in seconds). Any other action answers
// "Funktion '<name>' unbekannt."; a missing service answers
// "!FEHLER!\x03Benachrichtigungsdienst ist nicht verfügbar.".
QString Befehl_Notification(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang,
                            const QStringList& not_data);
