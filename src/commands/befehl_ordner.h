#pragma once
// "ORDNER_PRUEFEN", "ORDNER_LOESCHEN", "ORDNER_INHALT" on folders of the home
// directory, and "PRUEF_RESOURCES".
#include "commands/lokale_ziele.h"

// Item 0 the folder; item 1 flags "AUTOANLAGE;" and "PRUEFE_WRITE_PERM;".
// The check's answer as it is.
QString Befehl_Ordner_Pruefen(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& data);
// Item 0 the folder; item 1 flags "REKURSIV;" and "ORDNER_BEHALTEN;". The
// answer as it is. The home directory and the work folders themselves stay
// (their content goes as asked).
QString Befehl_Ordner_Loeschen(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& data);
// Item 0 the folder; item 1 flags "REKURSIV;", "FILEINFO;", "STATUS;",
// "STATUS_IMMER;". Each entry: relative path (folders end with "\"), LF,
// "F"/"D", LF, size, LF, time, LF, then U+009B; "*EMPTY*" for none;
// "FEHLER:" + LF + the error.
QString Befehl_Ordner_Inhalt(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& data);
// The argument items are the resource paths; the file controller's answer.
QString Befehl_Pruef_Resources(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& data);

// One line of a folder listing as it goes on the wire: "/" between path parts
// becomes "\", and the separators of messages and lists inside a name
// (0x01..0x05, U+008A, U+009B, U+009C) become "_", so no name can break the
// answer.
QString QZOrdnerInhalt_Zeile(const QString& zeile);
