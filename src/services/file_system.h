#pragma once
// File and folder operations. None of them raises: each answers "OK" or an
// error text made of tags (error_tags.h). Paths may hold path ids
// (file_paths.h) and are checked by the path guard for the access kind; the
// default is the one for paths that come from outside. Paths updated in place
// take their resolved form.
#include "services/path_guard.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Folder check; with `anlegen` a missing folder is created (below the home
// directory level by level), with `schreibtest` a test file is written.
QString Ordner_Pruefen(QString& ordner, bool anlegen, bool schreibtest,
                       QZPfadZugriff zugriff = QZPfadZugriff::Home);

// File check; with `schreibtest` the file is opened for writing (or created
// and deleted again). Reads nothing and changes nothing, so picked files pass.
QString Datei_Pruefen(QString& datei, bool muss_existieren, bool schreibtest,
                      QZPfadZugriff zugriff = QZPfadZugriff::Lesen);

// Makes a file ready to be written: folder created, write test, an existing
// file deleted on request.
QString Datei_Vorbereiten(QString& datei, bool vorhandene_loeschen,
                          QZPfadZugriff zugriff = QZPfadZugriff::Home);

// Deletes a file, trying again every 100 ms for up to `warten_ms`. A missing
// file is "OK" unless `muss_existieren`. `trace` fills Datei_LoeschTrace().
QString Datei_Loeschen(const QString& datei, bool muss_existieren, int warten_ms, bool trace,
                       QZPfadZugriff zugriff = QZPfadZugriff::Home);
// The trace of the last traced Datei_Loeschen (lines ended by CR LF).
QString Datei_LoeschTrace();

// Copy (the source may also be a picked file) or move, overwriting the
// target, trying again every 100 ms for up to `warten_ms`. The same file
// under two spellings or through a link is refused and stays as it is.
QString Datei_Kopieren(const QString& quelle, const QString& ziel, int warten_ms,
                       QZPfadZugriff zugriff = QZPfadZugriff::Home);
QString Datei_Verschieben(const QString& quelle, const QString& ziel, int warten_ms,
                          QZPfadZugriff zugriff = QZPfadZugriff::Home);

// Writes the Base64 content (line breaks and blanks ignored) to the target.
// The new content replaces the old file in one step, so bad Base64 or a
// failed write leaves the old file as it was.
QString Datei_Speichern(const QString& ziel, const QString& base64,
                        QZPfadZugriff zugriff = QZPfadZugriff::Home);

// Deletes the files of a folder (those younger than `tage` whole days stay
// when `tage` is not 0), with `rekursiv` also its subfolders, with
// `ordner_loeschen` the folder itself. Links are deleted, never followed.
QString Ordner_Loeschen(const QString& ordner, bool ordner_loeschen, bool rekursiv, int tage,
                        QZPfadZugriff zugriff = QZPfadZugriff::Home);

// Lists a folder into `liste`, one entry per item:
//   name LF "F" LF size LF time LF   (files; size and time only with `details`)
//   name "/" LF "D" LF LF time LF    (subfolders, only with `rekursiv`,
//                                     followed by their entries prefixed with the name)
// Names are relative to the folder, sorted by name, with the separators of
// messages and lists in them (0x01..0x05, U+008A, U+009B, U+009C) replaced by
// "_"; links to folders and
// links that lead out of the home directory are left out. `status_zeit`:
// 0 no status, -1 status always, otherwise the Sekundenzaehler value when the
// listing began (status after 3 seconds).
QString Ordner_Inhalt(QStringList& liste, const QString& ordner, bool rekursiv, bool details,
                      double status_zeit, QZPfadZugriff zugriff = QZPfadZugriff::Home);

// Size of an existing file in bytes, -1 when it cannot be told.
qint64 Datei_Groesse(const QString& datei, QZPfadZugriff zugriff = QZPfadZugriff::Lesen);

// Writes the program's built-in resource `name` (Qt resource ":/" + name)
// to the target file; false when it is missing or cannot be written.
bool Resource_Speichern(const QString& name, const QString& ziel,
                        QZPfadZugriff zugriff = QZPfadZugriff::Home);
