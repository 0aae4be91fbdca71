#pragma once
// "DEBUG": the server starts, clears and ends the debug log.
#include "commands/lokale_ziele.h"

// Item 0 "START" (item 1 file name, item 2 the list of categories, ended by
// its own separator): "OK". "LOESCHEN": every file below the Debug folder
// deleted, "OK". "ENDE": the path of the log that was active, or
// "FEHLER:Debug-Modus ist nicht aktiv.". Others: an error report and
// "!FEHLER!\x03Debug-Aktion '<name>' unbekannt.".
QString Befehl_Debug(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& debug_data);
