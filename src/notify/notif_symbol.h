#pragma once
// The tray icon's picture: the program's logo with the count of waiting
// notifications painted on it as a badge.
#include <QIcon>
#include <QImage>
#include <QString>

// `anzahl` empty: the logo alone; longer than three characters: "99+".
QImage QZNotif_SymbolBild(const QString& anzahl, int groesse = 64);
QIcon QZNotif_Symbol(const QString& anzahl);
