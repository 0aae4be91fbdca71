// The system's Bluetooth LE stack through QtBluetooth (BlueZ over D-Bus).
//
// Qt's objects live on a thread of their own with an event loop; a call
// hands its work to that thread and waits for the result with its limit, so
// callers need no event loop. Without an adapter nothing is created beyond
// the first look at the adapter list.
#include "platform/ble/ble_backend.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QHash>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Gives the braced upper-case form, which is both the key in dienste_ and the UUID text handed
// out.
QString UuidText(const QBluetoothUuid& u) { return u.toString(QUuid::WithBraces).toUpper(); }

// The device key is its address, or its device UUID where the platform gives no address.
QString GeraetId(const QBluetoothDeviceInfo& info) {
  return info.address().isNull() ? UuidText(info.deviceUuid()) : info.address().toString();
}

// A result that the Qt thread delivers and a caller waits for.
template <typename T>
struct Ergebnis {
  std::mutex m;
  std::condition_variable cv;
  // fertig makes the result one-shot: the first Setzen wins and later calls, such as an error
  // after a value, are dropped.
  bool fertig = false;
  T wert{};
  void Setzen(T w) {
    std::lock_guard g(m);
    if (fertig) return;
    wert = std::move(w);
    fertig = true;
    cv.notify_all();
  }
  // True once a value is set, false after ms without one; the predicate also covers a value set
  // before the wait began.
  bool Warten(int ms) {
    std::unique_lock g(m);
    return cv.wait_for(g, std::chrono::milliseconds(ms), [this] { return fertig; });
  }
};

class CQZQtBle final : public IQZBleBackend {
 public:
  // ctx_ lives on thread_, and the Qt objects below use it as parent or context, so their signals
  // run on that thread.
  CQZQtBle() {
    thread_.setObjectName(QStringLiteral("vindra-ble"));
    ctx_ = new QObject;
    ctx_->moveToThread(&thread_);
    thread_.start();
  }
  // Deletes the Qt objects on their own thread before stopping it; once ctx_ is null, Auf runs
  // nothing more.
  ~CQZQtBle() override {
    Auf([this] {
      delete agent_;
      delete ctrl_;
      agent_ = nullptr;
      ctrl_ = nullptr;
      qDeleteAll(dienste_);
      dienste_.clear();
      delete ctx_;
      ctx_ = nullptr;
    });
    thread_.quit();
    thread_.wait();
  }

  bool Eingeschaltet() override {
    bool an = false;
    Auf([&] {
      // Looks at the adapter list first, so no QBluetoothLocalDevice is made without an adapter.
      if (QBluetoothLocalDevice::allDevices().isEmpty()) return;
      QBluetoothLocalDevice lokal;
      an = lokal.isValid() && lokal.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
    });
    return an;
  }

  QString AdapterName() override {
    QString name;
    Auf([&] {
      if (!QBluetoothLocalDevice::allDevices().isEmpty()) name = QBluetoothLocalDevice().name();
    });
    return name;
  }

  bool SucheStarten(int ms, std::function<void(const RQZBleWerbung&)> gefunden, std::function<void()> ende) override {
    bool ok = false;
    Auf([&] {
      // A new discovery replaces the previous agent.
      delete agent_;
      agent_ = new QBluetoothDeviceDiscoveryAgent(ctx_);
      agent_->setLowEnergyDiscoveryTimeout(ms);
      auto melden = [this, gefunden](const QBluetoothDeviceInfo& info) {
        const QString id = GeraetId(info);
        // Every advertisement is recorded in infos_, which Verbinden needs before it can connect.
        infos_.insert(id, info);
        RQZBleWerbung w;
        w.id = id;
        w.name = info.name();
        w.rssi = info.rssi();
        const QMultiHash<quint16, QByteArray> daten = info.manufacturerData();
        if (!daten.isEmpty()) {
          w.hat_herstellerdaten = true;
          // One entry of the manufacturer data is passed on; with several, which one follows the
          // hash order.
          w.herstellerdaten = daten.begin().value();
        }
        // Qt 6.4 reports neither the Tx Power Level nor the raw advertisement.
        if (gefunden) gefunden(w);
      };
      QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, ctx_, melden);
      // Updated advertisements are reported like new ones, so gefunden may see a device many
      // times.
      QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, ctx_,
                       [melden](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { melden(info); });
      // The shared flag lets finished, canceled and errorOccurred together call ende only once: an
      // error followed by finished gives one call.
      auto fertig = std::make_shared<bool>(false);
      auto beenden = [ende, fertig] {
        if (*fertig) return;
        *fertig = true;
        if (ende) ende();
      };
      QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::finished, ctx_, beenden);
      QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::canceled, ctx_, beenden);
      QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, ctx_, beenden);
      agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
      ok = agent_->error() == QBluetoothDeviceDiscoveryAgent::NoError;
      // Marking the failed start as finished keeps any later signal from it from calling ende.
      if (!ok) *fertig = true;
    });
    return ok;
  }

  void SucheStoppen() override {
    Auf([this] {
      // Stopping an active agent ends through its canceled signal and the same guard.
      if (agent_ && agent_->isActive()) agent_->stop();
    });
  }

  void SetVerbindungsRueckruf(std::function<void(const QString&, bool)> rueckruf) override {
    // Guarded because Melden reads the callback on the Qt thread while any thread may set it.
    std::lock_guard g(rueckruf_lock_);
    verbindung_ = std::move(rueckruf);
  }

  bool Verbinden(const QString& id) override {
    bool ok = false;
    Auf([&] {
      // Only a device seen in discovery can be connected.
      if (!infos_.contains(id)) return;
      // Services of the former device are dropped and its controller replaced, so one device at a
      // time has a controller.
      qDeleteAll(dienste_);
      dienste_.clear();
      delete ctrl_;
      ctrl_ = QLowEnergyController::createCentral(infos_.value(id), ctx_);
      ctrl_id_ = id;
      QObject::connect(ctrl_, &QLowEnergyController::connected, ctx_, [this, id] { Melden(id, true); });
      QObject::connect(ctrl_, &QLowEnergyController::disconnected, ctx_, [this, id] { Melden(id, false); });
      // A controller error is reported as a disconnect.
      QObject::connect(ctrl_, &QLowEnergyController::errorOccurred, ctx_, [this, id] { Melden(id, false); });
      ctrl_->connectToDevice();
      // True only means the request started; success arrives through the connected signal.
      ok = ctrl_->error() == QLowEnergyController::NoError;
    });
    return ok;
  }

  void Trennen(const QString& id) override {
    Auf([&] {
      if (ctrl_ && ctrl_id_ == id) ctrl_->disconnectFromDevice();
    });
  }

  bool IstVerbunden(const QString& id) override {
    bool ja = false;
    Auf([&] {
      // Connected means a controller for this id in any state other than unconnected, connecting
      // or closing.
      ja = ctrl_ && ctrl_id_ == id && ctrl_->state() != QLowEnergyController::UnconnectedState &&
           ctrl_->state() != QLowEnergyController::ConnectingState &&
           ctrl_->state() != QLowEnergyController::ClosingState;
    });
    return ja;
  }

  // Runs service discovery and then the detail discovery of each service. The list is delivered
  // when every service has finished or failed; std::nullopt on timeout or when id is not the
  // current device.
  std::optional<QList<RQZBleDienst>> Dienste(const QString& id, int ms) override {
    // Shared so the lambdas on the Qt thread can still set it after the caller has timed out and
    // returned.
    auto e = std::make_shared<Ergebnis<std::optional<QList<RQZBleDienst>>>>();
    Auf([&] {
      if (!ctrl_ || ctrl_id_ != id) return e->Setzen(std::nullopt);
      // QPointer lets details notice a controller deleted in the meantime, for example by a new
      // Verbinden.
      QPointer<QLowEnergyController> c = ctrl_;
      auto details = [this, c, e] {
        if (!c) return e->Setzen(std::nullopt);
        qDeleteAll(dienste_);
        dienste_.clear();
        const QList<QBluetoothUuid> uuids = c->services();
        // offen counts the services still discovering; whichever brings it to zero delivers the
        // list.
        auto offen = std::make_shared<int>(int(uuids.size()));
        if (uuids.isEmpty()) return e->Setzen(QList<RQZBleDienst>{});
        for (const QBluetoothUuid& u : uuids) {
          QLowEnergyService* s = c->createServiceObject(u, ctx_);
          if (!s) {
            // A service object that cannot be made counts as finished at once.
            if (--*offen == 0) e->Setzen(Liste());
            continue;
          }
          dienste_.insert(UuidText(u), s);
          QObject::connect(s, &QLowEnergyService::stateChanged, ctx_, [this, s, offen, e](QLowEnergyService::ServiceState st) {
            if (st != QLowEnergyService::RemoteServiceDiscovered) return;
            (void)s;
            if (--*offen == 0) e->Setzen(Liste());
          });
          QObject::connect(s, &QLowEnergyService::errorOccurred, ctx_, [offen, e, this] {
            if (--*offen == 0) e->Setzen(Liste());
          });
          s->discoverDetails();
        }
      };
      // Single-shot, so this details lambda runs for one discoveryFinished only.
      QObject::connect(ctrl_, &QLowEnergyController::discoveryFinished, ctx_, details, Qt::SingleShotConnection);
      ctrl_->discoverServices();
    });
    if (!e->Warten(ms)) return std::nullopt;
    return e->wert;
  }

  EQZBleErgebnis Lesen(const QString& id, const QString& dienst, const QString& merkmal, QByteArray& wert,
                       int ms) override {
    auto e = std::make_shared<Ergebnis<std::pair<EQZBleErgebnis, QByteArray>>>();
    Auf([&] {
      QLowEnergyService* s = Dienst(id, dienst);
      // An unknown id, service or characteristic gives NichtGefunden at once.
      const QLowEnergyCharacteristic c = s ? s->characteristic(QBluetoothUuid(QUuid::fromString(merkmal))) : QLowEnergyCharacteristic();
      if (!c.isValid()) return e->Setzen({EQZBleErgebnis::NichtGefunden, {}});
      // A service error or a dropped link ends the wait with Fehler or Getrennt.
      Verbinde(s, e, c.uuid());
      QObject::connect(s, &QLowEnergyService::characteristicRead, ctx_,
                       [e, u = c.uuid()](const QLowEnergyCharacteristic& k, const QByteArray& v) {
                         // Matched by UUID because every read on the service comes through this
                         // signal.
                         if (k.uuid() == u) e->Setzen({EQZBleErgebnis::OK, v});
                       });
      s->readCharacteristic(c);
    });
    if (!e->Warten(ms)) return EQZBleErgebnis::Zeitueberschritten;
    wert = e->wert.second;
    return e->wert.first;
  }

  EQZBleErgebnis Schreiben(const QString& id, const QString& dienst, const QString& merkmal, const QByteArray& wert,
                           int ms) override {
    auto e = std::make_shared<Ergebnis<std::pair<EQZBleErgebnis, QByteArray>>>();
    Auf([&] {
      QLowEnergyService* s = Dienst(id, dienst);
      const QLowEnergyCharacteristic c = s ? s->characteristic(QBluetoothUuid(QUuid::fromString(merkmal))) : QLowEnergyCharacteristic();
      if (!c.isValid()) return e->Setzen({EQZBleErgebnis::NichtGefunden, {}});
      // With the Write property the value is written with response and the call waits for
      // characteristicWritten; otherwise it is written without response and counts as OK at once.
      const bool mit_antwort = c.properties() & QLowEnergyCharacteristic::Write;
      Verbinde(s, e, c.uuid());
      QObject::connect(s, &QLowEnergyService::characteristicWritten, ctx_,
                       [e, u = c.uuid()](const QLowEnergyCharacteristic& k, const QByteArray&) {
                         if (k.uuid() == u) e->Setzen({EQZBleErgebnis::OK, {}});
                       });
      s->writeCharacteristic(c, wert,
                             mit_antwort ? QLowEnergyService::WriteWithResponse : QLowEnergyService::WriteWithoutResponse);
      if (!mit_antwort) e->Setzen({EQZBleErgebnis::OK, {}});
    });
    if (!e->Warten(ms)) return EQZBleErgebnis::Zeitueberschritten;
    return e->wert.first;
  }

  EQZBleErgebnis NotifyAn(const QString& id, const QString& dienst, const QString& merkmal,
                          std::function<void(const QByteArray&)> wert) override {
    // Stays NichtGefunden when the service or characteristic is missing; a characteristic without
    // a client configuration descriptor gives Fehler.
    EQZBleErgebnis r = EQZBleErgebnis::NichtGefunden;
    Auf([&] {
      QLowEnergyService* s = Dienst(id, dienst);
      const QLowEnergyCharacteristic c = s ? s->characteristic(QBluetoothUuid(QUuid::fromString(merkmal))) : QLowEnergyCharacteristic();
      if (!c.isValid()) return;
      const QLowEnergyDescriptor d =
          c.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
      if (!d.isValid()) {
        r = EQZBleErgebnis::Fehler;
        return;
      }
      // One notification at a time: deleting the context object drops the previous callback's
      // connection along with it.
      delete notify_verbindung_;
      notify_verbindung_ = new QObject(ctx_);
      QObject::connect(s, &QLowEnergyService::characteristicChanged, notify_verbindung_,
                       [wert, u = c.uuid()](const QLowEnergyCharacteristic& k, const QByteArray& v) {
                         if (k.uuid() == u && wert) wert(v);
                       });
      s->writeDescriptor(d, QLowEnergyCharacteristic::CCCDEnableNotification);
      // OK means the descriptor write was issued; its confirmation is not waited for.
      r = EQZBleErgebnis::OK;
    });
    return r;
  }

  void NotifyAus(const QString& id, const QString& dienst, const QString& merkmal) override {
    Auf([&] {
      // No value reaches the caller after this returns.
      delete notify_verbindung_;
      notify_verbindung_ = nullptr;
      QLowEnergyService* s = Dienst(id, dienst);
      const QLowEnergyCharacteristic c = s ? s->characteristic(QBluetoothUuid(QUuid::fromString(merkmal))) : QLowEnergyCharacteristic();
      const QLowEnergyDescriptor d =
          c.isValid() ? c.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration)
                      : QLowEnergyDescriptor();
      // The descriptor is written only when the service and characteristic still exist.
      if (d.isValid()) s->writeDescriptor(d, QLowEnergyCharacteristic::CCCDDisable);
    });
  }

 private:
  // Runs `f` on the Qt thread and waits for it.
  template <typename F>
  void Auf(F&& f) {
    // Once the destructor has cleared ctx_, calls do nothing and leave their outputs at their
    // defaults.
    if (!ctx_) return;
    // On the Qt thread itself f runs directly, since a blocking queued call to its own thread
    // would deadlock.
    if (QThread::currentThread() == &thread_) {
      f();
      return;
    }
    // Blocks the caller until f has run, which is why the lambdas may capture the caller's locals
    // by reference.
    QMetaObject::invokeMethod(ctx_, std::forward<F>(f), Qt::BlockingQueuedConnection);
  }

  // Copies the callback under the lock and calls it outside, so the callback may call
  // SetVerbindungsRueckruf without deadlocking.
  void Melden(const QString& id, bool verbunden) {
    std::function<void(const QString&, bool)> cb;
    {
      std::lock_guard g(rueckruf_lock_);
      cb = verbindung_;
    }
    if (cb) cb(id, verbunden);
  }

  // Finds a discovered service only for the current id; the service text is normalised to the
  // braced upper-case key, so a lower-case UUID still matches.
  QLowEnergyService* Dienst(const QString& id, const QString& dienst) {
    if (!ctrl_ || ctrl_id_ != id) return nullptr;
    return dienste_.value(UuidText(QBluetoothUuid(QUuid::fromString(dienst))));
  }

  // A failure of the service or a dropped link ends a waiting operation.
  template <typename E>
  void Verbinde(QLowEnergyService* s, const std::shared_ptr<E>& e, const QBluetoothUuid&) {
    // Either outcome settles the waiting result unless a value came first.
    QObject::connect(s, &QLowEnergyService::errorOccurred, ctx_,
                     [e] { e->Setzen({EQZBleErgebnis::Fehler, {}}); });
    QObject::connect(ctrl_, &QLowEnergyController::disconnected, ctx_,
                     [e] { e->Setzen({EQZBleErgebnis::Getrennt, {}}); });
  }

  // Lists the services of dienste_ in hash order, each with its characteristics.
  QList<RQZBleDienst> Liste() const {
    QList<RQZBleDienst> out;
    for (auto it = dienste_.cbegin(); it != dienste_.cend(); ++it) {
      QLowEnergyService* s = it.value();
      RQZBleDienst d;
      d.uuid = it.key();
      d.name = s->serviceName();
      for (const QLowEnergyCharacteristic& c : s->characteristics()) d.merkmale.append({UuidText(c.uuid()), c.name()});
      out.append(d);
    }
    return out;
  }

  QThread thread_;
  QObject* ctx_ = nullptr;
  QBluetoothDeviceDiscoveryAgent* agent_ = nullptr;
  // Every device seen in discovery, by id.
  QHash<QString, QBluetoothDeviceInfo> infos_;
  // The single controller and the id of the device it serves.
  QLowEnergyController* ctrl_ = nullptr;
  QString ctrl_id_;
  // Service objects of the current device, keyed by braced upper-case UUID; cleared on a new
  // connection or service discovery.
  QHash<QString, QLowEnergyService*> dienste_;
  // Context of the current notification connection; deleting it ends delivery.
  QObject* notify_verbindung_ = nullptr;
  std::mutex rueckruf_lock_;
  std::function<void(const QString&, bool)> verbindung_;
};

}  // namespace

std::unique_ptr<IQZBleBackend> QZBle_SystemBackend() { return std::make_unique<CQZQtBle>(); }
