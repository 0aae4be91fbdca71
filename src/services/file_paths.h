#pragma once
// The program-wide paths of the file module and the resolution of path ids.
//
// Folders carry a trailing "/". They are written by the file controller at
// start-up (home choice, work folders) and by its folder id; every thread may
// read them.
#include "services/path_guard.h"

#include <QString>

struct RQZDateiPfade {
  QString programm_datei;            // full path of the running program
  QString programm_ordner;           // its folder
  QString programm_ordner_pruefung;  // "OK" or the error of the folder check (creation, write test)
  QString home;                      // the home directory (while it is chosen: "/")
  QString home_ablauf;               // the log of the home choice
  QString error, daten, bin, resources, debug, tmp, downloads;  // the work folders
  QString fid;                       // folder id + "/", or empty
};

RQZDateiPfade QZDateiPfade();
// For the file controller (and tests that build a home by hand).
void QZDateiPfade_Setzen(const RQZDateiPfade& pfade);
void QZDateiPfade_SetzeFID(const QString& fid);

// True when the text begins with "http://", "https://", "mailto:", "tel:",
// "geo:" or "market://" (letter case ignored).
bool IstLink(const QString& text);

// Resolves a path: a leading "[APP]" is dropped, a link comes back unchanged,
// "\" becomes "/", the path ids "*Home*", "*Bin*", "*Daten*", "*Resources*",
// "*Debug*", "*Temp*", "*Error*", "*Download*" (exact letter case) become
// their folders ("*Temp*" and "*Download*" with the folder id), and repeated
// "/" are merged. The result is checked for the access kind (path_guard.h).
// Raises EQZFehler "<Error:angabe_ungueltig#pfadkennung><Info:pfadkennung#...>"
// for an unknown id, "<Error:angabe_ungueltig#pfad_nicht_absolut><Info:pfad#...>"
// for a relative path, and the guard's refusals.
QString HoleUndBereinigePfad(const QString& pfad, QZPfadZugriff zugriff = QZPfadZugriff::Home);
