#pragma once
// "LOCATION": item 0 "GET_LOCATION" answers one position fix (coordinates
// or a "!*F*!" failure, never empty); any other action is answered
// "!FEHLER!\x03Location-Funktion 'x' unbekannt." and reported as an error.
#include "comm/dispatcher.h"

#include <QString>
#include <QStringList>

QString Befehl_Location(IQZSendeVorgang* vorgang, const QStringList& loc_data);

// Puts the handler into the dispatcher (null: the session's) / takes it out.
void Befehl_Location_Registrieren(CQZDispatcher* dispatcher = nullptr);
void Befehl_Location_Entfernen(CQZDispatcher* dispatcher = nullptr);
