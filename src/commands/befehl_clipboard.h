#pragma once
// "CLIPBOARD": the server reads and writes the desktop's clipboard text. On
// the wire the text is Base64 of its Windows-1252 bytes, so "€", "–" and the
// other characters of that code page survive both ways; a character outside
// it goes as "?" (and is logged).
#include "commands/lokale_ziele.h"

// Item 0 "READ": the text, "<leer>" without text, "!FEHLER!\x03" + the
// clipboard's error. "WRITE": item 1 the Base64 text (may be empty): "OK" or
// "!FEHLER!\x03" + the error. Others: "ClipBoard-Funktion '<name>' unbekannt.".
QString Befehl_ClipBoard(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& CB_Data);
