/*
 * Handles the server's DEBUG command by steering the debug controller that the local targets
 * provide. START resets the options, sets the listed ones and starts logging to the given file.
 * LOESCHEN works on the configured debug folder. ENDE stops logging and returns the path that was
 * active. An unknown action goes through the error handling and is answered as an error item.
 */
#include "commands/befehl_debug.h"

#include "base/error.h"
#include "base/text_utils.h"
#include "commands/lokale_hilfen.h"
#include "diag/debug.h"
#include "diag/debug_ctrl.h"
#include "services/file_paths.h"
#include "services/file_system.h"

using namespace qzbefehl;

namespace {

const QString kRoutine = QStringLiteral("CTCP_vindra_Client.Befehl_Debug");

// Throws when the targets have no Debug callback or it yields null; no branch catches it, so the
// exception leaves Befehl_Debug.
CQZDebug& Debug(const RQZLokaleZiele& ziele) {
  CQZDebug* d = ziele.Debug ? ziele.Debug() : nullptr;
  if (!d) throw EQZFehler(QStringLiteral("Kein Debug-Controller vorhanden"));
  return *d;
}

}  // namespace

QString Befehl_Debug(const RQZLokaleZiele& ziele, IQZSendeVorgang*, const QStringList& debug_data) {
  QZJumpMark mark(kRoutine);
  const QString& name = Arg(debug_data, 0);
  if (name == QLatin1String("START")) {
    const QString& datei = Arg(debug_data, 1);
    const QString& optionen = Arg(debug_data, 2);
    CQZDebug& d = Debug(ziele);
    // Options from an earlier run are cleared first, so only the categories in this list end up
    // set; empty list entries are skipped.
    d.OptionsReset();
    for (const QString& opt : ListeAufteilen(optionen))
      if (!opt.isEmpty()) d.Option_Set(opt, true);
    d.Debug_Start(datei);
    return QStringLiteral("OK");
  }
  if (name == QLatin1String("LOESCHEN")) {
    const QString ordner = QZDateiPfade().debug;
    // With no debug folder configured nothing is touched, yet the answer is still OK.
    if (!ordner.isEmpty()) Ordner_Loeschen(ordner, false, true, 0);
    return QStringLiteral("OK");
  }
  if (name == QLatin1String("ENDE")) {
    CQZDebug& d = Debug(ziele);
    // The path is read before Debug_Ende, so the answer names the log that was just closed; an
    // empty path means logging was not running.
    const QString datei = d.AktuelleDebugDatei();
    if (datei.isEmpty()) return QStringLiteral("FEHLER:Debug-Modus ist nicht aktiv.");
    d.Debug_Ende();
    return datei;
  }
  const QString text = "Debug-Aktion " + InApostrophen(name) + " unbekannt.";
  QZFehlerbehandlung(kRoutine, QString(), text);
  return FehlerItem() + text;
}
