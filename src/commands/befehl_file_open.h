#pragma once
// "FILE_OPEN": a file or link is opened with the desktop's program.
#include "commands/lokale_ziele.h"

// Item 0 the file (path ids allowed) or link. "OK"; while the program ends
// "!FEHLER!\x03Session wird beendet!"; otherwise a message box and
// "!FEHLER!\x03" + the error. Program parameters after U+009B are refused.
QString Befehl_File_Open(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& file_data);
