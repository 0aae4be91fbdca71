/*
 * Answers the LOCATION command. GET_LOCATION returns the location service's current fix. Any other
 * action is reported through the error handling and answered with an error item. Registration
 * wraps the handler in a lambda on the given dispatcher, or on the process-wide one, under the
 * name LOCATION.
 */
#include "commands/befehl_location.h"

#include "comm/tcp_nachricht.h"
#include "diag/debug.h"
#include "services/location.h"

namespace {
const QString kRoutine = QStringLiteral("CTCP_vindra_Client.Befehl_Location");
const QString kName = QStringLiteral("LOCATION");

CQZDispatcher& Ziel(CQZDispatcher* d) { return d ? *d : CQZDispatcher::Instance(); }
}  // namespace

QString Befehl_Location(IQZSendeVorgang*, const QStringList& loc_data) {
  QZJumpMark mark(kRoutine);
  const QString aktion = loc_data.value(0);
  // The service's answer is returned as it is, with no check here.
  if (aktion == QLatin1String("GET_LOCATION")) return QZLoc_GetCurrentLocation();
  const QString text = QStringLiteral("Location-Funktion '") + aktion + QStringLiteral("' unbekannt.");
  QZFehlerbehandlung(kRoutine, QString(), text);
  // The error item is built by hand from kAntwortFehler and a 0x03 separator, then the same text
  // that was reported.
  return QLatin1String(kAntwortFehler) + QChar(0x03) + text;
}

void Befehl_Location_Registrieren(CQZDispatcher* dispatcher) {
  Ziel(dispatcher).Registriere(kName, [](const QStringList& args, IQZSendeVorgang* v) {
    return Befehl_Location(v, args);
  });
}

void Befehl_Location_Entfernen(CQZDispatcher* dispatcher) { Ziel(dispatcher).Entferne(kName); }
