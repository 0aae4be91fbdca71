#pragma once
// The logon start of the push service: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/vindra-push.desktop, default ~/.config) that
// runs the program with "-StartAsPushService".
#include <QString>
#include <QStringList>

// Path of the entry.
QString QZAutostart_Datei();

// The Exec line the entry must hold for `programm` (quoted as desktop
// entries require when the path has blanks or special characters).
QString QZAutostart_ExecZeile(const QString& programm);

// The entry exists.
bool QZAutostart_Vorhanden();
// Its Exec line ("" when missing or without one).
QString QZAutostart_Exec();

// Writes the entry (atomically, creating the folder); false with the reason
// in `fehler` when it could not be written.
bool QZAutostart_Schreiben(const QString& programm, QString* fehler = nullptr);
// Removes the entry; true when it is gone (also when there was none).
bool QZAutostart_Entfernen();

// The Exec line split into program and arguments (the desktop entry's
// quoting undone). Empty for a line that cannot be read.
QStringList QZAutostart_ExecAufteilen(const QString& exec);
