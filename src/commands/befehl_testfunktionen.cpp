/*
 * Test functions the server can trigger against the client. They read the connection log, raise a
 * deliberate error report, force a disconnect to exercise reconnect, and run a three-second wait
 * with status steps. Waits are cut into short steps that check whether the program is ending. That
 * way a test delays shutdown by at most one step.
 */
#include "commands/befehl_testfunktionen.h"

#include "commands/lokale_hilfen.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"

#include <chrono>
#include <thread>

using namespace qzbefehl;

namespace {

const QString kRoutine = QStringLiteral("CTCP_vindra_Client.Befehl_Testfunktionen");

// Waits, in steps, unless the program ends; false when it does.
bool Warten(int ms) {
  // Steps of 100 ms, the last one shorter: 250 ms sleeps 100, 100 and 50.
  for (int w = 0; w < ms; w += 100) {
    if (QZMain_Beenden()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(qMin(100, ms - w)));
  }
  // Checked again after the last sleep, so an end during it still returns false.
  return !QZMain_Beenden();
}

}  // namespace

QString Befehl_Testfunktionen(const RQZLokaleZiele& ziele, IQZSendeVorgang*, const QStringList& test_data) {
  QZJumpMark mark(kRoutine);
  const QString& name = Arg(test_data, 0);
  // Built up front; ABSTURZ returns it too, not only unknown names.
  const QString antwort = FehlerItem() + "Testfunktion " + InApostrophen(name) + " unbekannt.";
  if (name == QLatin1String("GetConnProt")) {
    const QString prot = ziele.ConnProtokoll ? ziele.ConnProtokoll() : QString();
    return prot.isEmpty() ? QStringLiteral("<EMPTY>") : prot;
  }
  if (name == QLatin1String("ABSTURZ")) {
    QZFehlerbehandlung(kRoutine, QStringLiteral("Test-Absturz"),
                       QStringLiteral("Dies ist ein gewünschter manueller Test-Absturz auf dem Client."));
    return antwort;
  }
  if (name == QLatin1String("RECONNECT")) {
    // A missing callback and one answering false are treated alike.
    if (!ziele.ReconnectAktiv || !ziele.ReconnectAktiv()) return QStringLiteral("Reconnect wurde nicht aktiviert!");
    QZMain_SetStatus(QStringLiteral("Reconnectversuch in 3 Sekunden... Reconnect sollte direkt erkannt werden"));
    // Disconnects only if the wait was not cut short; the answer is ERFOLG either way.
    if (Warten(3000) && ziele.Disconnect) ziele.Disconnect();
    return QStringLiteral("ERFOLG");
  }
  if (name == QLatin1String("SENDRCVPINGPONG")) {
    // 300 steps of 10 ms make the three seconds; the loop stops early when the program ends, yet
    // the same answer is returned.
    for (int i = 1; i <= 300 && !QZMain_Beenden(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      QZMain_SetStatus("Funktionsdaten werden gleich zurückgemeldet... " + QString::number(i) + " /300");
    }
    return QStringLiteral("DatenFürFunktion nach 3 Sekunden:)");
  }
  return antwort;
}
