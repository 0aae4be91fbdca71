#pragma once
// Helpers shared by the file operations (not for other callers).
#include "services/path_guard.h"

#include <QString>

namespace qzdatei {

// Pauses unless the program is ending; false when it is (the caller stops).
bool Pausieren(int ms);

// Resolves a file or folder path for an operation: a link is no path.
QString Pfad(const QString& pfad, QZPfadZugriff zugriff);

// Existence without following a link in the last component: a link counts as
// a file; FileExists is true for anything but a folder.
bool DateiExistiert(const QString& pfad);
// A folder (following links; the guard has checked where they lead).
bool OrdnerExistiert(const QString& pfad);

// The system's text for an error number.
QString SystemText(int fehler);

// Deletes one file (or link): up to 4 tries 100 ms apart. Raises EQZFehler
// when it is still there. `trace` collects the attempts when given.
void EinzelDateiLoeschen(const QString& pfad, QString* trace = nullptr);
// Removes one empty folder the same way.
void EinzelOrdnerEntfernen(const QString& pfad);

// The folder part of a file path, with trailing "/".
QString OrdnerVon(const QString& datei);

}  // namespace qzdatei
