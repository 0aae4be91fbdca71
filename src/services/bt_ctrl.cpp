/*
 * Implements the bridge's dispatch, shared state and connection handling. TCPFunctions looks a
 * command up in a static table that the two command files fill once, on the first construction. It
 * checks the command's item count and arguments, then either runs the handler directly or wraps it
 * in connect, service discovery and a guaranteed disconnect. Back-end callbacks for advertisements
 * and link changes update the device list and flags under lock_ and notify geaendert_, which
 * Warten and the command waits sleep on. Signal strengths are averaged in linear units and
 * reported in decibels.
 */
#include "services/bt_ctrl.h"

#include "base/error.h"
#include "base/numbers.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"

#include <QSysInfo>

#include <chrono>
#include <cmath>
#include <map>

// The command files' registrations.
void QZBt_GeraeteBefehle();
void QZBt_GattBefehle();

namespace {

// Linear and Dezibel scale by 10 times this value, that is by 22.
constexpr double kPfadverlust = 2.2;
constexpr int kConnectWarteMs = 2000;     // 100 times 20 ms
constexpr int kDiensteWarteMs = 10000;

std::mutex& TabellenLock() {
  static std::mutex m;
  return m;
}
// Shared by all instances and guarded by TabellenLock; function-local statics are built on first
// use, whatever the file order.
std::map<QString, CBT_Ctrl::RBefehl>& Tabelle() {
  static std::map<QString, CBT_Ctrl::RBefehl> t;
  return t;
}

// call_once registers each command once even when several bridges are constructed, even
// concurrently.
void TabelleFuellen() {
  static std::once_flag einmal;
  std::call_once(einmal, [] {
    QZBt_GeraeteBefehle();
    QZBt_GattBefehle();
  });
}

// Disconnects and clears the status at the end of a GATT command, also when
// it raised.
struct GattEnde {
  std::function<void()> ende;
  // Runs on every exit from the GATT path, including early returns and exceptions thrown by a
  // handler.
  ~GattEnde() { ende(); }
};

}  // namespace

const QUuid CBT_Ctrl::kBefehlDienst = QUuid::fromString(QStringLiteral("{5A5A0001-0815-4711-5A5A-5A20185A2018}"));
const QUuid CBT_Ctrl::kBefehlSchreiben = QUuid::fromString(QStringLiteral("{5A5A5A02-0815-4711-5A5A-5A20185A2018}"));
const QUuid CBT_Ctrl::kBefehlNotify = QUuid::fromString(QStringLiteral("{5A5A5A05-0815-4711-5A5A-5A20185A2018}"));

// Example: -66 dB gives 10^(-66/22) = 0.001, and Dezibel(0.001) gives 22 * -3 = -66 again.
double CBT_Ctrl::Linear(double db) { return std::pow(10.0, db / (10.0 * kPfadverlust)); }
double CBT_Ctrl::Dezibel(double linear) { return 10.0 * kPfadverlust * std::log10(linear); }

void CBT_Ctrl::Registriere(const QString& cmd, RBefehl befehl) {
  std::lock_guard g(TabellenLock());
  Tabelle()[cmd] = std::move(befehl);
}

CBT_Ctrl::CBT_Ctrl(std::unique_ptr<IQZBleBackend> backend) : backend_(std::move(backend)) {
  TabelleFuellen();
  if (!backend_) backend_ = QZBle_SystemBackend();
}

// backend_ is declared first, so without the explicit reset it would be destroyed last, after
// lock_ and geaendert_.
CBT_Ctrl::~CBT_Ctrl() {
  // The stack goes first: its callbacks reach into this object.
  backend_.reset();
}

QString CBT_Ctrl::UuidText(const QUuid& uuid) { return uuid.toString(QUuid::WithBraces).toUpper(); }

// Rejects text QUuid can't parse, a null UUID, and any form without braces, such as a bare
// 36-character UUID.
QUuid CBT_Ctrl::UuidArgument(const QString& text) {
  const QUuid u = QUuid::fromString(text);
  if (u.isNull() || !text.startsWith(u'{') || !text.endsWith(u'}'))
    throw EQZFehler("'" + text + "' ist keine gültige GUID");
  return u;
}

QString CBT_Ctrl::GewaehltId() {
  std::lock_guard g(lock_);
  return FBLEDevice.id;
}

// g must hold lock_, and fertig is evaluated under it. Returns true at once if fertig already
// holds, and false once the deadline passes; when the program is ending, the current fertig()
// decides.
bool CBT_Ctrl::Warten(std::unique_lock<std::mutex>& g, int ms, const std::function<bool()>& fertig) {
  const auto bis = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!fertig()) {
    const auto jetzt = std::chrono::steady_clock::now();
    if (jetzt >= bis) return false;
    // The program's end is checked at least every 100 ms.
    geaendert_.wait_until(g, std::min(bis, jetzt + std::chrono::milliseconds(100)));
    if (QZMain_Beenden()) return fertig();
  }
  return true;
}

QString CBT_Ctrl::TCPFunctions(const QString& cmd, const QStringList& cmd_data) {
  QZJumpMark mark(QStringLiteral("CBT_Ctrl.TCPFunctions"));
  QString antwort;
  // BT_INIT has no table entry. Its answer is held until the init and Bluetooth checks pass, so a
  // switched-off adapter answers BLUETOOTH_DEAKTIVIERT even right after Init.
  if (cmd == QLatin1String("BT_INIT")) antwort = Init();
  {
    std::lock_guard g(lock_);
    if (!bt_init_done) return QStringLiteral("<NO_INIT>Rufen Sie erst die Funktion BT_INIT auf.");
  }
  if (!backend_->Eingeschaltet())
    return QStringLiteral("<BLUETOOTH_DEAKTIVIERT>Schalten sie Bluetooth in den Einstellungen an.");
  if (!antwort.isEmpty()) return antwort;

  RBefehl befehl;
  bool bekannt = false;
  {
    // The entry is copied out so the handler runs without holding the table lock.
    std::lock_guard g(TabellenLock());
    const auto it = Tabelle().find(cmd);
    if (it != Tabelle().end()) {
      befehl = it->second;
      bekannt = true;
    }
  }
  const QString falsch = "<WRONG_FUNCTION_PAR>Falsche Parameter für " + cmd;
  // The count check comes first, so pruefen and the handler may index up to items-1. An EQZFehler
  // from pruefen leaves before anything connects.
  if (bekannt && cmd_data.size() < befehl.items) return falsch;
  if (bekannt && befehl.pruefen) befehl.pruefen(cmd_data);
  if (bekannt && !befehl.gatt) return befehl.ausfuehren(*this, cmd, cmd_data);

  // A GATT command (or an unknown one): connect, services, the command,
  // disconnect.
  GattEnde ende{[this] {
    DisconnectGewaehlt();
    QZMain_SetStatus(QStringLiteral("*"));
  }};
  QZMain_SetStatus(QStringLiteral("Connect ..."));
  if (!Connect()) return QStringLiteral("<ERROR>Connect failed");
  QZMain_SetStatus(QStringLiteral("Discover Services ..."));
  if (!DiscoverServices()) return QStringLiteral("<ERROR>Kein Zugriff auf Services ...");
  // An unknown command gets here only after a successful connect and discovery, then answers
  // UNKNOWN_CMD; a handler's empty answer is reported the same way.
  if (bekannt) {
    QZMain_SetStatus(befehl.status);
    antwort = befehl.ausfuehren(*this, cmd, cmd_data);
  }
  if (antwort.isEmpty()) antwort = "<UNKNOWN_CMD>" + cmd;
  return antwort;
}

// If the adapter name is empty, the host name is used. When Bluetooth is off, the name is
// "<FEHLER>". A back-end exception becomes an "<Exception>" answer and leaves bt_init_done
// unchanged.
QString CBT_Ctrl::Init() {
  try {
    backend_->SetVerbindungsRueckruf([this](const QString& id, bool verbunden) { Verbindung(id, verbunden); });
    QString name = backend_->Eingeschaltet() ? backend_->AdapterName() : QStringLiteral("<FEHLER>");
    if (name.isEmpty()) name = QSysInfo::machineHostName();
    std::lock_guard g(lock_);
    QZServiceGUID = kBefehlDienst;
    FBLEDevices.clear();
    FBLEServices.clear();
    Devicename = name;
    bt_init_done = true;
    return name;
  } catch (const std::exception& e) {
    return "<Exception>" + QString::fromLocal8Bit(e.what());
  }
}

void CBT_Ctrl::Gefunden(const RQZBleWerbung& w) {
  // Readings of 127 or 0 are dropped before the lock is taken and are never counted.
  if (w.rssi == 127 || w.rssi == 0) return;
  std::lock_guard g(lock_);
  if (!isDiscovering) return;  // late after the end
  for (RBLEDevice& d : FBLEDevices) {
    if (d.id != w.id) continue;
    // The average is taken in linear units. Readings of -44 and -66 dB give 0.01 and 0.001, a mean
    // of 0.0055, reported as about -49.7 dB.
    d.rssi.rssiSum += Linear(w.rssi);
    d.rssi.rssiCount += 1;
    d.rssi.rssiMean = d.rssi.rssiSum / d.rssi.rssiCount;
    d.rssi.rssiDB = Dezibel(d.rssi.rssiMean);
    if (d.name.isEmpty()) d.name = w.name;
    if (w.tx_power) d.tx_power = w.tx_power;
    geaendert_.notify_all();
    return;
  }
  RBLEDevice d;
  d.id = w.id;
  d.name = w.name;
  d.tx_power = w.tx_power;
  // A first reading keeps its own dB value exactly.
  d.rssi.rssiSum = d.rssi.rssiMean = Linear(w.rssi);
  d.rssi.rssiCount = 1;
  d.rssi.rssiDB = w.rssi;
  // A device is listed only if its manufacturer data, read as Latin-1, contains the filter
  // regardless of case. A rejected device is tested again on each later advertisement.
  if (!FManufacturerFilter.isEmpty()) {
    if (!w.hat_herstellerdaten) return;
    d.manufacturer = QString::fromLatin1(w.herstellerdaten);
    if (!d.manufacturer.contains(FManufacturerFilter, Qt::CaseInsensitive)) return;
  }
  FBLEDevices.append(d);
  geaendert_.notify_all();
}

void CBT_Ctrl::Verbindung(const QString& id, bool verbunden) {
  std::lock_guard g(lock_);
  // Only the selected device's links count. getrennt_ stays set until the next Connect clears it,
  // so a drop ends a notification wait.
  if (id != FBLEDevice.id) return;
  FBLEConnected = verbunden;
  if (!verbunden) getrennt_ = true;
  geaendert_.notify_all();
}

// The flag is cleared under the lock, and the disconnect happens outside it. The back end is also
// asked whether the link is up, in case the flag missed a connection. With no selection, nothing
// happens.
void CBT_Ctrl::DisconnectGewaehlt() {
  QString id;
  bool verbunden;
  {
    std::lock_guard g(lock_);
    id = FBLEDevice.id;
    verbunden = FBLEConnected;
    FBLEConnected = false;
  }
  if (id.isEmpty()) return;
  if (verbunden || backend_->IstVerbunden(id)) backend_->Trennen(id);
}

// Trusts FBLEConnected first, then the back end's own link state. Otherwise it starts a connect
// and waits up to 2 s for Verbindung to set the flag.
bool CBT_Ctrl::Connect() {
  const QString id = GewaehltId();
  if (id.isEmpty()) return false;
  {
    std::lock_guard g(lock_);
    if (FBLEConnected) return true;
    getrennt_ = false;
  }
  if (backend_->IstVerbunden(id)) {
    std::lock_guard g(lock_);
    FBLEConnected = true;
    return true;
  }
  if (!backend_->Verbinden(id)) return false;
  std::unique_lock g(lock_);
  return Warten(g, kConnectWarteMs, [this] { return FBLEConnected; });
}

// Blocks in the back end for up to 10 s. No result logs, fails and leaves the previous service
// list in place.
bool CBT_Ctrl::DiscoverServices() {
  const QString id = GewaehltId();
  auto dienste = backend_->Dienste(id, kDiensteWarteMs);
  if (!dienste) {
    QZDebug_Log(QStringLiteral("BT"), QStringLiteral("CBT_Ctrl.DiscoverServices"), "Keine Services von " + id);
    return false;
  }
  std::lock_guard g(lock_);
  FBLEServices = *dienste;
  return true;
}

// Matches by parsed QUuid, so case and brace differences in the stack's strings don't matter. It
// returns the stack's own texts for the back-end calls, and the first match wins.
bool CBT_Ctrl::FindeMerkmal(const QUuid& dienst, const QUuid& merkmal, QString& dienst_text, QString& merkmal_text) {
  std::lock_guard g(lock_);
  for (const RQZBleDienst& d : FBLEServices) {
    if (QUuid::fromString(d.uuid) != dienst) continue;
    for (const RQZBleMerkmal& m : d.merkmale) {
      if (QUuid::fromString(m.uuid) != merkmal) continue;
      dienst_text = d.uuid;
      merkmal_text = m.uuid;
      return true;
    }
  }
  return false;
}
