/*
 * Runs one position request. QZLoc_GetCurrentLocation runs on a worker thread and claims the
 * single-request flag. It builds a CQZLocationSensor on the main thread from the configured
 * factory or the system source, then calls LocationShot. LocationShot switches the source on
 * through SetActive, a blocking hand-over to the main thread, and polls the shared RQZLocErgebnis
 * about once a second. The wait ends on a fix, a cancel, the program's end, a denied or failed
 * state after the grace time, or the time limit; the source may be restarted every neustart_s
 * seconds along the way. The source's callbacks write coordinates and state into RQZLocErgebnis
 * under its lock; the cancel action writes through a weak pointer.
 */
#include "services/location.h"

#include "base/error.h"
#include "base/numbers.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"

#include <QElapsedTimer>

#include <cxxabi.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <typeinfo>

namespace {

// Answer for a refused request, and the starting value of a shot's result.
const QString kUnbekannt = QStringLiteral("!*F*!UNKNOWN");
// Written into Koordinaten by the cancel action. Being non-empty, it ends the wait loop, and it is
// kept against later fixes.
const QString kCancel = QStringLiteral("!*F*!USER_CANCEL");
const QString kSensorKlasse = QStringLiteral("CQZLocationSensor");

// Guards g_fabrik and g_zeiten. A request copies both at its start, so later setter calls do not
// change a request that is already running.
std::mutex g_einstellung_lock;
PQZPositionsFabrik g_fabrik;
RQZLocZeiten g_zeiten;

// One request at a time. The flag is set and cleared as a whole, so neither
// a second request nor a late position can meet a half-made or freed lock.
std::atomic<bool> g_laeuft{false};

void Schlafen(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Demangled dynamic type name, or the raw typeid name when demangling fails. __cxa_demangle
// allocates with malloc; free accepts the null it may return.
QString Klassenname(const std::exception& e) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  const QString text = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
  std::free(name);
  return text;
}

// Project errors give their Meldung; other exceptions give what() read as UTF-8.
QString FehlerText(const std::exception& e) {
  if (const auto* f = dynamic_cast<const EQZFehler*>(&e)) return f->Meldung();
  return QString::fromUtf8(e.what());
}

void Log(const QString& quelle, const QString& text) { QZDebug_Log(QString(), quelle, text); }

// Program clock in seconds, milliseconds resolution.
double Sekunden(const QElapsedTimer& uhr) { return double(uhr.elapsed()) / 1000.0; }

// The cancel action holds the result, not the sensor: the status line may
// still call it after the request has freed its sensor.
void Abbrechen(const std::weak_ptr<RQZLocErgebnis>& ziel) {
  // Does nothing once the request's result has been freed.
  if (auto e = ziel.lock()) {
    std::unique_lock g(e->lock);
    e->Koordinaten = kCancel;
  }
}

}  // namespace

// An empty function makes requests fall back to QZPosition_SystemQuelle (see the choice in
// QZLoc_GetCurrentLocation).
void QZLoc_SetFabrik(PQZPositionsFabrik fabrik) {
  std::lock_guard g(g_einstellung_lock);
  g_fabrik = std::move(fabrik);
}

void QZLoc_SetZeiten(const RQZLocZeiten& zeiten) {
  std::lock_guard g(g_einstellung_lock);
  g_zeiten = zeiten;
}

RQZLocZeiten QZLoc_Zeiten() {
  std::lock_guard g(g_einstellung_lock);
  return g_zeiten;
}

// ------------------------------------------------------------------ sensor

CQZLocationSensor::CQZLocationSensor(std::unique_ptr<IQZPositionsQuelle> quelle) : quelle_(std::move(quelle)) {
  // Computed once; StateText answers NO_SENSOR from this flag for the sensor's whole life.
  hat_sensor_ = quelle_ && quelle_->HatSensor();
  if (!quelle_) return;
  // The source calls back on the main thread, where it is also freed.
  quelle_->BeiPosition = [this](double breite, double laenge) { LocationShotRcvChange(breite, laenge); };
  quelle_->BeiZustand = [this] { StateChanged(); };
  // Initial state word, so StateText has a value before the first StateChanged.
  std::unique_lock g(ergebnis_->lock);
  ergebnis_->zustand = quelle_->Zustand();
  Log(kSensorKlasse + QStringLiteral(".SensorChoosing"), quelle_->Beschreibung());
}

// Callbacks are cleared first, so switching off cannot call back into a sensor that is being
// destroyed.
CQZLocationSensor::~CQZLocationSensor() {
  if (!quelle_) return;
  quelle_->BeiPosition = nullptr;
  quelle_->BeiZustand = nullptr;
  try {
    quelle_->Aktivieren(false);
  } catch (...) {
    // The source goes anyway; its failure was answered already.
  }
}

// Text is "latitude|longitude", built outside the lock and stored under it.
void CQZLocationSensor::LocationShotRcvChange(double breite, double laenge) {
  const QString text = Zahl_Schreiben(breite) + u'|' + Zahl_Schreiben(laenge);
  std::unique_lock g(ergebnis_->lock);
  // A cancel stays; each later fix overwrites the one before.
  if (ergebnis_->Koordinaten != kCancel) ergebnis_->Koordinaten = text;
}

void CQZLocationSensor::LocationShotCancel() { Abbrechen(ergebnis_); }

// Runs on the main thread. The state is stored under the lock for the waiting thread's StateText
// and logged after the lock is released.
void CQZLocationSensor::StateChanged() {
  const QString zustand = quelle_->Zustand();
  {
    std::unique_lock g(ergebnis_->lock);
    ergebnis_->zustand = zustand;
  }
  Log(kSensorKlasse + QStringLiteral(".StateChanged"), quelle_->Beschreibung() + QStringLiteral(" - ") + zustand);
}

// Any state word outside the known list is reported as the unknown text, so LocationShot compares
// only known words or that text.
QString CQZLocationSensor::StateText() const {
  if (!hat_sensor_) return QStringLiteral("NO_SENSOR");
  std::shared_lock g(ergebnis_->lock);
  static const QStringList bekannt = {"Added", "Removed", "Initializing", "Ready", "NoData", "AccessDenied", "Error"};
  return bekannt.contains(ergebnis_->zustand) ? ergebnis_->zustand : QStringLiteral("!!Unkown!");
}

// Blocks until the main thread ran the lambda, which is what keeps the by-reference capture of
// status valid.
QString CQZLocationSensor::SetActive(bool an) {
  // Stays when the hand-over does not run (the program is ending).
  QString status = QStringLiteral("!*F*!ERROR-EXCEPTION");
  QZTask_SyncToMain(
      kSensorKlasse + QStringLiteral(".SetActive|") + (an ? QStringLiteral("True") : QStringLiteral("False")),
      [&] {
        try {
          status = QStringLiteral("OK");
          // Without a source, switching off is OK and switching on is NO_SENSOR.
          if (!quelle_) {
            if (an) status = QStringLiteral("!*F*!NO_SENSOR");
            return;
          }
          quelle_->Aktivieren(an);
          // Sensor and permission are checked only when switching on, after Aktivieren has run.
          if (!an) return;
          if (!quelle_->HatSensor())
            status = QStringLiteral("!*F*!NO_SENSOR");
          else if (!quelle_->Berechtigt())
            status = QStringLiteral("!*F*!NO_AUTH");
        } catch (const std::exception& e) {
          // Example: "!*F*!ERROR-" + class name + "-" + message.
          status = QStringLiteral("!*F*!ERROR-") + Klassenname(e) + u'-' + FehlerText(e);
        } catch (...) {
          status = QStringLiteral("!*F*!ERROR-EXCEPTION");
        }
      },
      {}, true);
  return status;
}

QString CQZLocationSensor::LocationShot() {
  const QString quelle = kSensorKlasse + QStringLiteral(".LocationShot");
  const RQZLocZeiten zeiten = QZLoc_Zeiten();
  // A limit of zero or below means 30 seconds.
  const int limit = zeiten.zeitlimit_s > 0 ? zeiten.zeitlimit_s : 30;
  QString result = kUnbekannt;
  {
    std::unique_lock g(ergebnis_->lock);
    // Clears any earlier fix, so only a fix or cancel that arrives during this shot ends the loop.
    ergebnis_->Koordinaten.clear();
  }
  const QString an = SetActive(true);
  // A failed first switch-on is itself the answer and returns without SetActive(false).
  if (an != QLatin1String("OK")) return an;

  QElapsedTimer uhr;
  uhr.start();
  // Time of the last restart. With neustart_s 10, the first restart comes once llround(now)
  // exceeds 10, at about 10.5 s.
  double restart_at = 0;
  // Counts source starts; used only in the log line.
  int index = 1;
  qint64 elapsed = 0;
  for (;;) {
    {
      std::shared_lock g(ergebnis_->lock);
      result = ergebnis_->Koordinaten;
    }
    // Any non-empty text ends the wait, whether a fix or the cancel text.
    if (!result.isEmpty()) break;
    if (QZMain_Beenden()) {
      result = kCancel;
      break;
    }
    const double jetzt = Sekunden(uhr);
    // Rounded to whole seconds: 9.5 s already counts as 10 for the grace time and the limit.
    elapsed = std::llround(jetzt);
    const QString zustand = StateText();
    const bool verweigert = zustand == QLatin1String("AccessDenied");
    const bool fehler = zustand == QLatin1String("Error");
    // Before the grace time, a denied or failed state is waited out. With a grace of 10,
    // AccessDenied at 3 s keeps the loop waiting.
    if (elapsed >= zeiten.schonfrist_s && (verweigert || fehler)) {
      result = verweigert ? QStringLiteral("!*F*!NO_AUTH") : QStringLiteral("!*F*!ERROR-SENSOR");
      break;
    }
    // At the limit, the last state picks the answer: denied, sensor error, or else timeout.
    if (elapsed >= limit) {
      result = verweigert ? QStringLiteral("!*F*!NO_AUTH")
                          : fehler ? QStringLiteral("!*F*!ERROR-SENSOR") : QStringLiteral("!*F*!TIMEOUT");
      break;
    }
    // Restart means off, a 100 ms pause, then on again below; a neustart_s of 0 disables restarts.
    if (zeiten.neustart_s != 0 && std::llround(jetzt - restart_at) > zeiten.neustart_s) {
      SetActive(false);
      Schlafen(100);
      restart_at = Sekunden(uhr);
      ++index;
    }
    // Switched on in every round, not only after a restart; a failure here ends the shot with that
    // answer.
    const QString wieder = SetActive(true);
    if (wieder != QLatin1String("OK")) {
      result = wieder;
      break;
    }
    // Seconds left, shown in the log and in the cancel text: a limit of 30 with 12 elapsed gives
    // 18.
    const qint64 rest = limit - elapsed;
    Log(quelle, QStringLiteral("Loc_Wait -Idx:%1 -T:%2 -State:").arg(index).arg(rest) + StateText());
    // The action holds only a weak pointer, so a click after the request has ended finds nothing
    // to write.
    std::weak_ptr<RQZLocErgebnis> ziel = ergebnis_;
    QZMain_SetStatus(QZSprache_Text(QStringLiteral("LOC_WAIT")),
                     QZSprache_Text(QStringLiteral("CANCEL")) + QStringLiteral(" (%1)").arg(rest),
                     [ziel] { Abbrechen(ziel); });
    // One second, in steps, so an answer or the program's end is seen soon.
    for (int i = 0; i < 10; ++i) {
      // Checks every 100 ms. Breaking here only shortens the pause; the outer loop then reads the
      // result.
      Schlafen(100);
      std::shared_lock g(ergebnis_->lock);
      if (!ergebnis_->Koordinaten.isEmpty()) break;
    }
  }
  // Switched off on every exit from the loop, including cancel and program end.
  SetActive(false);
  Log(quelle, result + QStringLiteral(" (nach %1 Sekunden)").arg(std::llround(Sekunden(uhr))));
  return result;
}

// ------------------------------------------------------------------ request

QString QZLoc_GetCurrentLocation() {
  // The main thread must stay free to run the hand-overs this request blocks on, so a call from it
  // is refused.
  if (IstMainThread()) {
    Log(QStringLiteral("QZLoc_GetCurrentLocation"), QStringLiteral("nicht im Hauptthread"));
    return kUnbekannt;
  }
  bool frei = false;
  // The flag goes from false to true here, or the call returns UNKNOWN at once.
  if (!g_laeuft.compare_exchange_strong(frei, true)) return kUnbekannt;
  // Clears the flag on every return below, including the early failures.
  struct Freigabe {
    ~Freigabe() { g_laeuft.store(false); }
  } freigabe;

  PQZPositionsFabrik fabrik;
  {
    std::lock_guard g(g_einstellung_lock);
    // Copied under the lock, so a factory set later does not affect this request.
    fabrik = g_fabrik;
  }
  std::unique_ptr<CQZLocationSensor> sensor;
  QZTask_SyncToMain(QStringLiteral("QZLoc_GetCurrentLocation|CreateLocSense"), [&] {
    // Source and sensor are both made on the main thread. A null source leaves sensor empty, which
    // is answered as ERROR-CREATE_SENSOR.
    std::unique_ptr<IQZPositionsQuelle> quelle = fabrik ? fabrik() : QZPosition_SystemQuelle();
    if (!quelle) return;
    sensor = std::make_unique<CQZLocationSensor>(std::move(quelle));
  });
  if (!sensor) return QStringLiteral("!*F*!ERROR-CREATE_SENSOR");

  std::weak_ptr<RQZLocErgebnis> ziel = sensor->Ergebnis();
  QZMain_SetStatus(QZSprache_Text(QStringLiteral("LOC_START")), QZSprache_Text(QStringLiteral("CANCEL")),
                   [ziel] { Abbrechen(ziel); });
  // Blocks here for the whole wait.
  const QString antwort = sensor->LocationShot();
  // Clears the status line and its cancel action once the shot is over.
  QZMain_SetStatus(QStringLiteral("*"), QString(), {});

  QZTask_SyncToMain(QStringLiteral("QZLoc_GetCurrentLocation|FreeLocSense"), [&] { sensor.reset(); });
  // Not freed when the main thread no longer serves hand-overs (the program
  // is ending): a source belongs to the main thread and is left to the exit.
  if (sensor) (void)sensor.release();
  return antwort;
}
