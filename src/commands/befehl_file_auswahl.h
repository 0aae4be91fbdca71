#pragma once
// "FILE_CHOOSE": the person picks files to read or a file name to write in
// the desktop's file dialog.
#include "commands/lokale_ziele.h"

// Item 0 the kind ("READ" and anything else: files to read; "WRITE": a name
// to write; "DIRECTORY": a folder, not available), item 1 the title, item 2
// the extension list or suggested name. The file controller's answer, or
// "!ABBRUCH!" when that is empty.
QString Befehl_File_Auswahl(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& ausw_data);
