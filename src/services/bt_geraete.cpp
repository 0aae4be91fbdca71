// The bridge's adapter and device commands: BT_DELETE, BT_GET_DEVICE_NAME,
// BT_SET_UUID, BT_DISCOVER, BT_SET_DEVICE, BT_DISCONNECT, BT_RSSI.
#include "services/bt_ctrl.h"

#include "base/numbers.h"
#include "base/texts.h"
#include "runtime/main_callbacks.h"

#include <chrono>
#include <cmath>

namespace {

// Scan duration handed to SucheStarten; the back end's end callback clears isDiscovering.
constexpr int kSucheMs = 5000;

QString Zm() { return QString(QChar(kZeilenMarke)); }

// Exactly one device gets the singular text; 0 gives "0 Geräte gefunden".
QString SucheStatus(qsizetype n) {
  return "Suche läuft ..." + Zm() +
         (n == 1 ? QStringLiteral("1 Gerät gefunden") : QString::number(n) + " Geräte gefunden");
}

}  // namespace

// None of these commands is a GATT command, so each runs without connecting; commands with one
// item get only the item-count check.
void QZBt_GeraeteBefehle() {
  using R = CBT_Ctrl::RBefehl;
  CBT_Ctrl::Registriere(QStringLiteral("BT_DELETE"), R{[](CBT_Ctrl& c, auto&, auto&) { return c.Delete(); }});
  CBT_Ctrl::Registriere(QStringLiteral("BT_GET_DEVICE_NAME"),
                        R{[](CBT_Ctrl& c, auto&, auto&) { return c.DeviceName(); }});
  CBT_Ctrl::Registriere(QStringLiteral("BT_SET_UUID"),
                        R{[](CBT_Ctrl& c, auto&, const QStringList& d) { return c.SetUuid(d[0]); }, 1});
  CBT_Ctrl::Registriere(QStringLiteral("BT_DISCOVER"),
                        R{[](CBT_Ctrl& c, auto&, const QStringList& d) { return c.Discover(d[0]); }, 1});
  CBT_Ctrl::Registriere(QStringLiteral("BT_SET_DEVICE"),
                        R{[](CBT_Ctrl& c, auto&, const QStringList& d) { return c.SetDevice(d[0]); }, 1});
  CBT_Ctrl::Registriere(QStringLiteral("BT_DISCONNECT"), R{[](CBT_Ctrl& c, auto&, auto&) { return c.Disconnect(); }});
  CBT_Ctrl::Registriere(QStringLiteral("BT_RSSI"), R{[](CBT_Ctrl& c, auto&, auto&) { return c.Rssi(); }});
}

// Stops the scan and the link and unhooks the link callback before the state is cleared.
// Afterwards every command answers NO_INIT until BT_INIT.
QString CBT_Ctrl::Delete() {
  backend_->SucheStoppen();
  DisconnectGewaehlt();
  backend_->SetVerbindungsRueckruf(nullptr);
  std::lock_guard g(lock_);
  isDiscovering = false;
  FBLEDevice = RBLEDevice();
  FBLEService = QUuid();
  FBLEServices.clear();
  FBLEDevices.clear();
  bt_init_done = false;
  return QStringLiteral("OK");
}

QString CBT_Ctrl::DeviceName() {
  std::lock_guard g(lock_);
  return Devicename.isEmpty() ? QStringLiteral("<LEER>") : Devicename;
}

// Uses the same format rule as UuidArgument, but answers INVALID_UUID instead of raising.
QString CBT_Ctrl::SetUuid(const QString& text) {
  const QUuid u = QUuid::fromString(text);
  if (u.isNull() || !text.startsWith(u'{') || !text.endsWith(u'}')) return QStringLiteral("<INVALID_UUID>");
  std::lock_guard g(lock_);
  QZServiceGUID = u;
  return QStringLiteral("OK");
}

// Drops the selection, scans for up to kSucheMs and checks every 100 ms, refreshing the status
// only when the count changes. The status line's stop action sets DiscoveryCanceled and ends the
// loop. Each device's mean signal is rounded to two decimals, e.g. -49.7046 becomes -49.7.
QString CBT_Ctrl::Discover(const QString& filter) {
  DisconnectGewaehlt();
  {
    std::lock_guard g(lock_);
    FBLEDevice = RBLEDevice();
    DiscoveryCanceled = false;
    FManufacturerFilter = filter;
  }
  auto status = [this](qsizetype n) {
    QZMain_SetStatus(SucheStatus(n), QStringLiteral("Suche stoppen"), [this] {
      {
        std::lock_guard g(lock_);
        DiscoveryCanceled = true;
        isDiscovering = false;
        geaendert_.notify_all();
      }
      backend_->SucheStoppen();
    });
  };
  status(0);
  if (backend_->Eingeschaltet()) {
    {
      std::lock_guard g(lock_);
      FBLEDevices.clear();
      isDiscovering = true;
    }
    const bool gestartet = backend_->SucheStarten(
        kSucheMs, [this](const RQZBleWerbung& w) { Gefunden(w); },
        [this] {
          std::lock_guard g(lock_);
          isDiscovering = false;
          geaendert_.notify_all();
        });
    // A scan that can't start skips the wait loop below.
    if (!gestartet) {
      std::lock_guard g(lock_);
      isDiscovering = false;
    }
  }
  qsizetype gezeigt = 0;
  {
    std::unique_lock g(lock_);
    while (isDiscovering && !QZMain_Beenden()) {
      geaendert_.wait_for(g, std::chrono::milliseconds(100));
      if (FBLEDevices.size() != gezeigt) {
        gezeigt = FBLEDevices.size();
        // The status is set without holding lock_, so Gefunden isn't blocked meanwhile.
        g.unlock();
        status(gezeigt);
        g.lock();
      }
    }
  }
  // Ended by the program's end: the stack stops too.
  backend_->SucheStoppen();
  QZMain_SetStatus(QStringLiteral("*"));

  std::lock_guard g(lock_);
  isDiscovering = false;
  QString antwort;
  for (const RBLEDevice& d : FBLEDevices) {
    const QString name = d.name.isEmpty() ? "Unknown device: " + d.id : d.name;
    antwort += d.id + QChar(kListenTrenner) + name + " " + d.manufacturer + " RSSI: " +
               Zahl_Schreiben(std::round(d.rssi.rssiDB * 100.0) / 100.0) + QChar(kListenEnde);
  }
  if (antwort.isEmpty()) antwort = QStringLiteral("<NO_DEVICES>Keine Geräte gefunden");
  // A canceled scan still lists the devices found so far after the CANCELED tag.
  if (DiscoveryCanceled) antwort = "<CANCELED>Suche angehalten." + QString(QChar(kListenEnde)) + antwort;
  return antwort;
}

// Only devices from the last discovery can be chosen. The old link is dropped first and the
// service list cleared, so the next GATT command discovers services again.
QString CBT_Ctrl::SetDevice(const QString& id) {
  DisconnectGewaehlt();
  std::lock_guard g(lock_);
  for (const RBLEDevice& d : FBLEDevices) {
    if (d.id != id) continue;
    FBLEDevice = d;
    FBLEConnected = false;
    FBLEServices.clear();
    return QStringLiteral("OK");
  }
  return QStringLiteral("<ERROR>Kein Gerät mit passendem Identifier gefunden ...");
}

QString CBT_Ctrl::Disconnect() {
  DisconnectGewaehlt();
  return QStringLiteral("OK");
}

// Copies tx power and the mean signal under the lock and computes outside it. Example: tx 20 and
// -82 dB give 10^((20-80+82)/22) = 10^1 = 10. Without a tx power, the answer is NO_TX_POWER.
QString CBT_Ctrl::Rssi() {
  std::unique_lock g(lock_);
  if (FBLEDevice.id.isEmpty()) return QStringLiteral("<ERROR>Kein Gerät gewählt");
  const std::optional<int> tx = FBLEDevice.tx_power;
  const double rssi_db = FBLEDevice.rssi.rssiDB;
  g.unlock();
  // The cancel action does nothing; the computation itself doesn't wait.
  QZMain_SetStatus(QStringLiteral("Ermittle Entfernung ..."), QStringLiteral("Abbruch"), [] {});
  QString antwort;
  if (!tx) {
    antwort = QStringLiteral("<NO_TX_POWER>TxPower konnte nicht ermittelt werden.");
  } else {
    g.lock();
    FTxPowerValue = *tx - 80;
    g.unlock();
    antwort = Zahl_Schreiben(std::pow(10.0, (*tx - 80 - rssi_db) / 22.0));
  }
  QZMain_SetStatus(QStringLiteral("*"));
  return antwort;
}
