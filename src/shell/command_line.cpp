/*
 * Classifies the argument list into a start kind, strips Qt's own options and builds the help and
 * version texts. VindraMain strips Qt's options first and then classifies the rest, so only
 * options that Qt does not know end up as Fehler.
 */
#include "shell/command_line.h"

#include "diag/debug.h"

#ifndef VINDRA_VERSION
// The version is "0" when the build does not define one.
#define VINDRA_VERSION "0"
#endif

RQZKommandozeile QZKommandozeile_Lesen(const QStringList& args) {
  RQZKommandozeile k;
  for (const QString& a : args) {
    // The whole list is scanned first, so ["-x", "--version"] still gives Version.
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) return {TQZStartArt::Hilfe, {}};
    if (a == QLatin1String("--version")) return {TQZStartArt::Version, {}};
  }
  if (args.isEmpty()) return k;
  // The service flag is accepted only on its own; ["-StartAsPushService", "-x"] gives Fehler with
  // unbekannt "-x".
  if (args.size() == 1 && args.first() == QLatin1String("-StartAsPushService")) {
    k.art = TQZStartArt::PushService;
    return k;
  }
  // The updater's order, given by the program that starts it; the file
  // controller decides by the program's name whether it applies.
  if (args.size() == 1) {
    QString a = args.first();
    // One leading quote is tolerated: "\"UPDATE:..." is accepted and stays Interaktiv.
    if (a.startsWith(u'"')) a = a.mid(1);
    if (a.startsWith(QLatin1String("UPDATE:")) || a.startsWith(QLatin1String("AUTOUPDATE:"))) return k;
  }
  k.art = TQZStartArt::Fehler;
  for (const QString& a : args) {
    if (a != QLatin1String("-StartAsPushService")) {
      k.unbekannt = a;
      break;
    }
  }
  // Reached only when every argument is the service flag, for example when it is given twice.
  if (k.unbekannt.isEmpty()) k.unbekannt = args.last();  // the service flag twice
  return k;
}

QStringList QZKommandozeile_OhneQtOptionen(const QStringList& args) {
  static const QStringList mitWert = {
      "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
      "-qwindowtitle", "-session", "-display", "-geometry", "-title", "-name", "-style", "-stylesheet",
      "-visual", "-ncols", "-cmap", "-fn", "-font", "-bg", "-background", "-fg", "-foreground",
      "-btn", "-button", "-im", "-inputstyle", "-qwindowgeometry"};
  static const QStringList ohneWert = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync", "-testability"};
  QStringList rest;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args.at(i);
    // Qt also takes "--name" and "-name=value".
    const QString name = (a.startsWith(QLatin1String("--")) ? a.mid(1) : a).section(u'=', 0, 0);
    if (ohneWert.contains(name) || a.startsWith(QLatin1String("-qmljsdebugger="))) continue;
    if (mitWert.contains(name)) {
      // Without "=" the value is the next argument, so ["-platform", "xcb", "-x"] leaves ["-x"];
      // with "=" only the option itself is dropped.
      if (!a.contains(u'=')) ++i;
      continue;
    }
    rest << a;
  }
  return rest;
}

QString QZKommandozeile_Hilfe(const QString& programm) {
  return QStringLiteral(
             "Usage: %1 [-StartAsPushService | --help | --version]\n"
             "\n"
             "Without arguments: the terminal; it connects to the server named in the\n"
             "installation settings and shows what the server sends.\n"
             "\n"
             "  -StartAsPushService  run as the push-notification service (tray icon, no window)\n"
             "  -h, --help           print this help and exit\n"
             "  --version            print the version and exit\n"
             "\n"
             "Qt's own options (-platform, -display, ...) are accepted as well.\n")
      .arg(programm);
}

QString QZKommandozeile_Version() {
  return QStringLiteral("vindra %1 (client version %2)\n")
      .arg(QStringLiteral(VINDRA_VERSION), RQZAbsturzInfo().ClientVersion);
}
