// The bridge's GATT commands: BT_SERVICES_GET, BT_CHARACTERISTICS_GET,
// BT_CHAR_READ, BT_CHAR_WRITE, BT_CHAR_GET_NOTIFY, BT_SEND_CMD. Each runs
// between the connect and the disconnect of TCPFunctions.
#include "services/bt_ctrl.h"

#include "base/texts.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The pause after a write that the devices expect before the next step.
constexpr int kNachSchreibenMs = 200;
// A notification wait of more than an hour is taken as an hour.
constexpr int kMaxNotifySekunden = 3600;

QString Zm() { return QString(QChar(kZeilenMarke)); }

// Each entry is the uppercase braced UUID, the separator, the name and the end mark; an entry
// without a name shows "Unknown: " plus its UUID.
QString Eintrag(const QString& uuid_roh, const QString& name) {
  const QString uuid = CBT_Ctrl::UuidText(QUuid::fromString(uuid_roh));
  return uuid + QChar(kListenTrenner) + (name.isEmpty() ? "Unknown: " + uuid : name) + QChar(kListenEnde);
}

void Log(const QString& text) { QZDebug_Log(QStringLiteral("BT"), QStringLiteral("CBT_Ctrl"), text); }

}  // namespace

// uuids(n) builds a pruefen that requires the first n items to be braced UUIDs. TCPFunctions has
// already checked the item count, so d[i] is in range. BT_CHAR_WRITE and BT_CHAR_GET_NOTIFY check
// only their two UUIDs; the third item is a value or a timeout. All six commands are registered as
// GATT commands, so each runs between connect and disconnect.
void QZBt_GattBefehle() {
  using R = CBT_Ctrl::RBefehl;
  auto uuids = [](int n) {
    return [n](const QStringList& d) {
      for (int i = 0; i < n; ++i) CBT_Ctrl::UuidArgument(d[i]);
    };
  };
  CBT_Ctrl::Registriere(QStringLiteral("BT_SERVICES_GET"),
                        R{[](CBT_Ctrl& c, auto&, auto&) { return c.ServiceListe(); }, 0, true,
                          QStringLiteral("Collect Services ...")});
  CBT_Ctrl::Registriere(QStringLiteral("BT_CHARACTERISTICS_GET"),
                        R{[](CBT_Ctrl& c, auto&, const QStringList& d) { return c.CharacteristicListe(d[0]); }, 1,
                          true, QStringLiteral("Collect Characteristics ..."), uuids(1)});
  CBT_Ctrl::Registriere(QStringLiteral("BT_CHAR_READ"),
                        R{[](CBT_Ctrl& c, auto&, const QStringList& d) { return c.Read(d[0], d[1]); }, 2, true,
                          QStringLiteral("Read Characteristic ..."), uuids(2)});
  CBT_Ctrl::Registriere(QStringLiteral("BT_CHAR_WRITE"),
                        R{[](CBT_Ctrl& c, auto&, const QStringList& d) { return c.Write(d[0], d[1], d[2]); }, 3,
                          true, QStringLiteral("Write Characteristic ..."), uuids(2)});
  CBT_Ctrl::Registriere(QStringLiteral("BT_CHAR_GET_NOTIFY"),
                        R{[](CBT_Ctrl& c, auto&, const QStringList& d) { return c.Notify(d[0], d[1], d[2]); }, 3,
                          true, QStringLiteral("Wait for Notify ..."), uuids(2)});
  // BT_SEND_CMD takes any text and has no pruefen; its service comes from QZServiceGUID, set by
  // Init or BT_SET_UUID.
  CBT_Ctrl::Registriere(QStringLiteral("BT_SEND_CMD"),
                        R{[](CBT_Ctrl& c, auto&, const QStringList& d) { return c.SendCmd(d[0]); }, 1, true,
                          QStringLiteral("Write Characteristic ...")});
}

// Lists the services from the discovery that TCPFunctions ran just before.
QString CBT_Ctrl::ServiceListe() {
  std::lock_guard g(lock_);
  if (FBLEDevice.id.isEmpty()) return QStringLiteral("<ERROR>Kein Gerät gewählt");
  QString antwort;
  for (const RQZBleDienst& d : FBLEServices) antwort += Eintrag(d.uuid, d.name);
  return antwort.isEmpty() ? QStringLiteral("<NO_SERVICES>Keine Services gefunden") : antwort;
}

// UuidArgument may throw before the lock is taken. A matched service is also remembered in
// FBLEService.
QString CBT_Ctrl::CharacteristicListe(const QString& dienst) {
  const QUuid u = UuidArgument(dienst);
  std::lock_guard g(lock_);
  if (FBLEDevice.id.isEmpty()) return QStringLiteral("<ERROR>Kein Gerät gewählt");
  for (const RQZBleDienst& d : FBLEServices) {
    if (QUuid::fromString(d.uuid) != u) continue;
    FBLEService = u;
    QString antwort;
    for (const RQZBleMerkmal& m : d.merkmale) antwort += Eintrag(m.uuid, m.name);
    return antwort.isEmpty() ? QStringLiteral("<NO_CHARACTERISTICS>Keine Characteristics gefunden") : antwort;
  }
  return QStringLiteral("<NO_SERVICE>Keinen Service gewählt");
}

// Resolves the characteristic to the stack's own UUID texts, then blocks in the back end for up to
// kGattWarteMs. FReadComplete ends true only on success. An empty value is answered as a read
// error, and any other value is decoded as UTF-8.
QString CBT_Ctrl::Read(const QString& dienst, const QString& merkmal) {
  const QUuid ud = UuidArgument(dienst), um = UuidArgument(merkmal);
  const QString id = GewaehltId();
  if (id.isEmpty()) return QStringLiteral("<ERROR>Service not found");
  QString ds, ms;
  if (!FindeMerkmal(ud, um, ds, ms)) return "<ERROR>Characteristic " + merkmal + " not found";
  {
    std::lock_guard g(lock_);
    FReadComplete = false;
  }
  // Waits for the value itself, not for a fixed time.
  QByteArray wert;
  const EQZBleErgebnis r = backend_->Lesen(id, ds, ms, wert, kGattWarteMs);
  if (r != EQZBleErgebnis::OK) Log("Lesen von " + ms + " fehlgeschlagen (" + QString::number(int(r)) + ")");
  {
    std::lock_guard g(lock_);
    FReadComplete = r == EQZBleErgebnis::OK;
  }
  if (r != EQZBleErgebnis::OK || wert.isEmpty()) return QStringLiteral("<ERROR>Could not read Value");
  return QString::fromUtf8(wert);
}

// Shared by Write and SendCmd. It writes the text as UTF-8 and logs a failure, then pauses 200 ms
// unless the program is ending. The pause happens after a failed write too.
QString CBT_Ctrl::Schreiben(const QUuid& dienst, const QUuid& merkmal, const QString& wert) {
  const QString id = GewaehltId();
  if (id.isEmpty()) return QStringLiteral("<ERROR>Device not found");
  QString ds, ms;
  if (!FindeMerkmal(dienst, merkmal, ds, ms)) return QStringLiteral("<ERROR>Characteristic not found");
  const EQZBleErgebnis r = backend_->Schreiben(id, ds, ms, wert.toUtf8(), kGattWarteMs);
  if (r != EQZBleErgebnis::OK) Log("Schreiben von " + ms + " fehlgeschlagen (" + QString::number(int(r)) + ")");
  if (!QZMain_Beenden()) std::this_thread::sleep_for(std::chrono::milliseconds(kNachSchreibenMs));
  return r == EQZBleErgebnis::OK ? QStringLiteral("OK") : QStringLiteral("<ERROR>Write failed");
}

QString CBT_Ctrl::Write(const QString& dienst, const QString& merkmal, const QString& wert) {
  return Schreiben(UuidArgument(dienst), UuidArgument(merkmal), wert);
}

// The previous value and flag are cleared before arming, so a value from an earlier command can't
// end the new wait. The callback keeps only the latest value and wakes the waiters.
EQZBleErgebnis CBT_Ctrl::NotifyEinschalten(const QString& dienst_text, const QString& merkmal_text) {
  const QString id = GewaehltId();
  {
    std::lock_guard g(lock_);
    FReadComplete = false;
    wert_.clear();
  }
  return backend_->NotifyAn(id, dienst_text, merkmal_text, [this](const QByteArray& wert) {
    std::lock_guard g(lock_);
    wert_ = wert;
    FReadComplete = true;
    geaendert_.notify_all();
  });
}

// armed means notifications are already on, as SendCmd arranges before writing. NotifyAus runs
// after the wait whatever its outcome.
QString CBT_Ctrl::NotifyWarten(const QString& dienst_text, const QString& merkmal_text, int sekunden, bool armed) {
  if (!armed && NotifyEinschalten(dienst_text, merkmal_text) != EQZBleErgebnis::OK)
    return QStringLiteral("<ERROR>Could not set notification");
  QZMain_SetStatus("Wait for Notification ..." + Zm() + "Timeout " + QString::number(sekunden) + " Sekunden");
  bool angekommen, getrennt;
  QByteArray wert;
  {
    std::unique_lock g(lock_);
    // The limit is (5s+1)*200 ms, that is the seconds plus 200 ms: 10 s gives 10200 ms, and 0 s
    // gives 200 ms. A value or a dropped link ends the wait early, and a value wins over a drop.
    Warten(g, (5 * sekunden + 1) * 200, [this] { return FReadComplete || getrennt_; });
    angekommen = FReadComplete;
    getrennt = getrennt_;
    wert = wert_;
  }
  backend_->NotifyAus(GewaehltId(), dienst_text, merkmal_text);
  if (angekommen)
    return wert.isEmpty() ? QStringLiteral("<ERROR>Could not read Value") : QString::fromUtf8(wert);
  if (getrennt) return QStringLiteral("<ERROR>Verbindung zum Gerät getrennt");
  return QStringLiteral("<TIMEOUT>Es wurde kein neuer Wert gefunden");
}

// An unparseable timeout becomes 10 s. The result is clamped to 0..3600, so "-5" waits 200 ms and
// "99999" waits one hour.
QString CBT_Ctrl::Notify(const QString& dienst, const QString& merkmal, const QString& timeout) {
  QZMain_SetStatus(QStringLiteral("Wait for Notification ..."));
  const QUuid ud = UuidArgument(dienst), um = UuidArgument(merkmal);
  if (GewaehltId().isEmpty()) return QStringLiteral("<ERROR>Device not found");
  QString ds, ms;
  if (!FindeMerkmal(ud, um, ds, ms)) return "<ERROR>Characteristic " + merkmal + " not found";
  bool ok = false;
  int sekunden = timeout.trimmed().toInt(&ok);
  if (!ok) sekunden = 10;
  sekunden = std::clamp(sekunden, 0, kMaxNotifySekunden);
  return NotifyWarten(ds, ms, sekunden, false);
}

// Uses QZServiceGUID with the fixed write and notify characteristics. Without the notify
// characteristic the write still goes out, then the command answers "not found". A failed write
// switches notifications off again. The answer wait is 20 s, which is 20200 ms.
QString CBT_Ctrl::SendCmd(const QString& text) {
  QUuid dienst;
  {
    std::lock_guard g(lock_);
    dienst = QZServiceGUID;
  }
  // Notifications are on before the command goes out, so a quick answer of
  // the device is not missed.
  QString ds, ns;
  const bool notify_da = FindeMerkmal(dienst, kBefehlNotify, ds, ns);
  if (notify_da && NotifyEinschalten(ds, ns) != EQZBleErgebnis::OK)
    return QStringLiteral("<ERROR>Could not set notification");
  const QString geschrieben = Schreiben(dienst, kBefehlSchreiben, text);
  if (geschrieben != QLatin1String("OK")) {
    if (notify_da) backend_->NotifyAus(GewaehltId(), ds, ns);
    return geschrieben;
  }
  if (!notify_da) return "<ERROR>Characteristic " + UuidText(kBefehlNotify) + " not found";
  QZMain_SetStatus(QStringLiteral("Wait for Notify ..."));
  return NotifyWarten(ds, ns, 20, true);
}
