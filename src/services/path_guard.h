#pragma once
// Keeps paths that come from outside (server commands, settings) inside the
// home directory. A path is judged by its canonical form: every symbolic
// link resolved, a dangling one and one in the last component included, so
// that neither an existing nor a future file can be reached through a link
// that points out of the home directory.
#include <QString>

enum class QZPfadZugriff {
  Home,   // inside the home directory only: every path that can come from outside
  Lesen,  // reading: inside the home directory, or a file the user picked in a
          // file dialog during this run
  Schreiben,  // writing one file: inside the home directory, or a file the user
              // chose in a save dialog during this run (its folder passes as a
              // folder, so the file can be prepared, but no other file in it)
  Frei,   // no restriction: trusted callers of our own (home choice, program folder, updater)
};

// Reading access for a caller's access kind (Home and Schreiben become Lesen,
// the others stay).
QZPfadZugriff QZPfad_Lesend(QZPfadZugriff zugriff);

// Canonical form of an absolute path: links resolved, "." and ".." removed,
// components that do not exist taken as written; no trailing "/" except for
// the root. Empty for a relative path or a link loop.
QString QZPfad_Kanonisch(const QString& pfad);

// `kanonisch` is `wurzel` or lies below it (both canonical).
bool QZPfad_Innerhalb(const QString& kanonisch, const QString& wurzel);

// One of the path's components is "..".
bool QZPfad_HatElternVerweis(const QString& pfad);

// Checks a resolved path for the access kind. Raises EQZFehler:
// "<Error:angabe_ungueltig#pfad_nicht_absolut><Info:pfad#...>" for a relative
// path or one with a NUL character (any access kind);
// "<Error:angabe_ungueltig#pfad><Info:pfad#...>" for a ".." component and
// "<Error:no_permission#pfad><Info:pfad#...>" for a path outside the home
// directory (also when no home directory is known); not for Frei.
void QZPfad_Pruefen(const QString& pfad, QZPfadZugriff zugriff, const QString& home);

// Files the user picked in a file dialog; readable with QZPfadZugriff::Lesen.
void QZPfad_ErlaubeGewaehlteDatei(const QString& pfad);
bool QZPfad_IstGewaehlteDatei(const QString& pfad);
// A file the user chose in a save dialog: writable with QZPfadZugriff::Schreiben
// and readable as a picked file.
void QZPfad_ErlaubeZielDatei(const QString& pfad);
// Both lists emptied.
void QZPfad_GewaehlteDateienLeeren();
