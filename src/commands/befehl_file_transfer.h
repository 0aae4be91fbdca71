#pragma once
// "FILE_DOWNLOAD" and "FILE_UPLOAD": files from the server into the home
// directory (or a file the person chose to save), and files of the home
// directory (or picked by the person) to the server.
#include "commands/lokale_ziele.h"

// Item 0 the target; item 1 "FILESTREAM" (the file the send operation
// received just before) or the content in Base64. "OK", or a message box and
// "!FEHLER!\x03" + the error. The file is written whole or not at all and
// gets mode 0644 at most.
QString Befehl_File_Download(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& file_data);

// Item 0 the file: "FILESTREAM" (the operation sends the file's bytes after
// it), or "FEHLER:Datei konnte nicht hochgeladen werden!" + LF + the cause.
QString Befehl_File_Upload(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& file_data);
