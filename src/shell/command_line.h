#pragma once
// The program's command line: what a person may pass and the help text.
#include <QString>
#include <QStringList>

enum class TQZStartArt {
  Interaktiv,   // no argument: the terminal
  PushService,  // "-StartAsPushService"
  Hilfe,        // --help / -h: print the help, exit 0
  Version,      // --version: print the version, exit 0
  Fehler,       // anything else: print the help to stderr, exit 2
};

struct RQZKommandozeile {
  TQZStartArt art = TQZStartArt::Interaktiv;
  QString unbekannt;  // the first argument not understood (Fehler)
};

// `args` without the program name. --help and --version win over anything
// else, so they work whatever else is on the line.
RQZKommandozeile QZKommandozeile_Lesen(const QStringList& args);

// The arguments without Qt's own options (and their values), so that an
// unknown option is found before a display is needed.
QStringList QZKommandozeile_OhneQtOptionen(const QStringList& args);

QString QZKommandozeile_Hilfe(const QString& programm);
QString QZKommandozeile_Version();
