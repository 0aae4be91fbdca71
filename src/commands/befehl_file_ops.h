#pragma once
// "FILE_DELETE", "FILE_COPY" and "FILE_CHECK" on files of the home directory
// (copy and check also read files the person picked).
#include "commands/lokale_ziele.h"

// Item 0 the file; item 1 may hold "NV_OK;" (a missing file is fine).
// "OK" or "FEHLER:" + the error.
QString Befehl_File_Delete(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& file_data);
// Item 0 source, item 1 target, item 2 seconds to wait for a busy target
// (3 when missing or no whole number). The copy's answer as it is.
QString Befehl_File_Copy(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& file_data);
// Item 0 the file; item 1 flags "NV_OK;" and "PRUEFE_WRITE_PERM;". The
// check's answer as it is.
QString Befehl_Datei_Pruefen(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& file_data);
