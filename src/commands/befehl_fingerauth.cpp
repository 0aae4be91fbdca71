/*
 * Registers the FINGERAUTH handler with a dispatcher, forwarding every argument list unchanged to
 * the device authentication service; a null dispatcher means the process-wide instance.
 */
#include "commands/befehl_fingerauth.h"

#include "services/device_auth.h"

namespace {
const QString kName = QStringLiteral("FINGERAUTH");
CQZDispatcher& Ziel(CQZDispatcher* d) { return d ? *d : CQZDispatcher::Instance(); }
}  // namespace

void Befehl_FingerAuth_Registrieren(CQZDispatcher* dispatcher) {
  Ziel(dispatcher).Registriere(kName, [](const QStringList& args, IQZSendeVorgang*) {
    return QZDevAuth_Befehl(kName, args);
  });
}

void Befehl_FingerAuth_Entfernen(CQZDispatcher* dispatcher) { Ziel(dispatcher).Entferne(kName); }
