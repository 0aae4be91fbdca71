/*
 * Lets the server have the device confirm the user. QZDevAuth_Befehl dispatches "FunctionCheck" to
 * QZDevAuth_Verfuegbar, and "DoAuth" to QZDevAuth_Authentifiziere followed by QZDevAuth_Digest.
 * The replaceable back end and the message callback are module globals guarded by g_lock. Each use
 * copies them under the lock and calls the copy without it, so a long prompt never holds g_lock.
 */
#include "services/device_auth.h"

#include "base/bytes_hash.h"
#include "base/error.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "platform/sys/device_auth_platform.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"

#include <mutex>

namespace {

// Frame of the challenge; a server that checks the digest uses the same two.
constexpr char kVorText[] = "vindra:devauth:7Qm2#Lx9-Rt4!Kp8$Wn3vX";
constexpr char kNachText[] = "Zc5&Hy1_Bd6*Jf0+Ns2=Gu7~Ev3^Oa9%Tk4qM";
// Both frame texts are fixed at 37 characters at compile time.
static_assert(sizeof kVorText - 1 == 37 && sizeof kNachText - 1 == 37);

std::mutex g_lock;
RQZDevAuthBackend g_backend;
PQZDevAuthMeldung g_meldung;

// A copy is returned, so the back end's functions run outside g_lock.
RQZDevAuthBackend Backend() {
  std::lock_guard g(g_lock);
  return g_backend;
}

}  // namespace

void QZDevAuth_SetBackend(RQZDevAuthBackend backend) {
  std::lock_guard g(g_lock);
  g_backend = std::move(backend);
}

void QZDevAuth_SetMeldung(PQZDevAuthMeldung meldung) {
  std::lock_guard g(g_lock);
  g_meldung = std::move(meldung);
}

QString QZDevAuth_Verfuegbar() {
  const RQZDevAuthBackend b = Backend();
  // An empty function falls back to the platform's own check.
  return b.verfuegbar ? b.verfuegbar() : QZDevAuth_Verfuegbar_Platform();
}

QString QZDevAuth_Authentifiziere(const QString& grund) {
  QZJumpMark mark(QStringLiteral("QZDevAuth_Authentifiziere"));
  // The prompt may wait for the user, so it is refused on the main thread.
  if (IstMainThread())
    throw EQZFehler(QStringLiteral("QZDevAuth_Authentifiziere darf nicht im Hauptthread ausgeführt werden!"));
  QZMain_SetZusatz(QZSprache_Text(QStringLiteral("STARTING"), {QZSprache_Text(QStringLiteral("DEVAUTH"))}));
  QString status = QZDevAuth_Verfuegbar();
  if (status == QLatin1String("OK")) {
    const RQZDevAuthBackend b = Backend();
    status = b.authentifiziere ? b.authentifiziere(grund) : QZDevAuth_Authentifiziere_Platform(grund);
  }
  // Every failure, including "CANCELED", ends as "USE_PASSWORD"; only failures other than a cancel
  // are shown through the callback or logged.
  if (status != QLatin1String("OK")) {
    if (status != QLatin1String("CANCELED")) {
      PQZDevAuthMeldung meldung;
      {
        std::lock_guard g(g_lock);
        meldung = g_meldung;
      }
      const QString titel = QStringLiteral("<Error:no_success#devauth>");
      if (meldung)
        meldung(titel, status);
      else
        QZDebug_Log(QStringLiteral("DEVAUTH"), QStringLiteral("QZDevAuth_Authentifiziere"), titel + u' ' + status);
    }
    status = QStringLiteral("USE_PASSWORD");
  }
  QZMain_SetZusatz(QStringLiteral("*"));
  return status;
}

QString QZDevAuth_Digest(const QString& challenge) {
  return Text_Hex(Hash_Text(QStringLiteral("SHA256"),
                            QLatin1String(kVorText) + challenge + QLatin1String(kNachText)));
}

QString QZDevAuth_Befehl(const QString&, const QStringList& items) {
  // An index past the list raises EQZFehler with the index in the message.
  auto item = [&](int i) {
    if (i >= items.size()) throw EQZFehler(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(i));
    return items[i];
  };
  const QString funktion = item(0);
  QString antwort = QStringLiteral("Funktion '") + funktion + QStringLiteral("' nicht definiert!");
  if (funktion == QLatin1String("FunctionCheck")) {
    antwort = QZDevAuth_Verfuegbar();
  } else if (funktion == QLatin1String("DoAuth")) {
    antwort = QZDevAuth_Authentifiziere(item(1));
    // The digest is sent only after "OK"; otherwise "USE_PASSWORD" goes back unchanged.
    if (antwort == QLatin1String("OK")) antwort = QZDevAuth_Digest(item(2));
  }
  return antwort;
}
