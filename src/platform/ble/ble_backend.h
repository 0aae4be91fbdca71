#pragma once
// The Bluetooth LE stack as the bridge uses it: one adapter, discovery with
// advertisement data, and GATT access to one device at a time.
//
// Every call may come from any thread and returns within its own time limit;
// none needs an event loop of the caller. Callbacks come on the back end's
// own thread and must only record what they get.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One advertisement of a device.
struct RQZBleWerbung {
  QString id;    // the device's identifier (address, or the platform's device UUID)
  QString name;  // empty: the device gives none
  int rssi = 0;  // dBm; 0 or 127: no value
  // Manufacturer-specific data (type 255) after its 2-byte company id.
  bool hat_herstellerdaten = false;
  QByteArray herstellerdaten;
  // Tx Power Level (type 10) of the advertisement, or the stack's Tx power
  // of the scanned advertisement; none when the stack does not tell.
  std::optional<int> tx_power;
};

struct RQZBleMerkmal {
  QString uuid;  // "{XXXXXXXX-...}" in upper case
  QString name;  // the stack's name for a known UUID; empty when unknown
};

struct RQZBleDienst {
  QString uuid;
  QString name;
  QList<RQZBleMerkmal> merkmale;
};

enum class EQZBleErgebnis {
  OK,
  NichtGefunden,   // service or characteristic not on the device (any more)
  Fehler,          // the stack refused or failed the operation
  Getrennt,        // the link dropped meanwhile
  Zeitueberschritten,
};

class IQZBleBackend {
 public:
  virtual ~IQZBleBackend() = default;

  // An adapter exists and is switched on; its name.
  virtual bool Eingeschaltet() = 0;
  virtual QString AdapterName() = 0;

  // Starts a discovery that ends by itself after `ms`. Each advertisement
  // goes to `gefunden`, the end (also after SucheStoppen) once to `ende`.
  // False: not started (neither callback comes).
  virtual bool SucheStarten(int ms, std::function<void(const RQZBleWerbung&)> gefunden,
                            std::function<void()> ende) = 0;
  virtual void SucheStoppen() = 0;

  // Connection changes of devices: true connected, false disconnected.
  virtual void SetVerbindungsRueckruf(std::function<void(const QString& id, bool verbunden)> rueckruf) = 0;
  // Asks the device to connect; false when refused at once. Success comes
  // through the connection callback.
  virtual bool Verbinden(const QString& id) = 0;
  virtual void Trennen(const QString& id) = 0;
  virtual bool IstVerbunden(const QString& id) = 0;

  // The services of a connected device, included services flattened after
  // the service that includes them; none when the discovery failed.
  virtual std::optional<QList<RQZBleDienst>> Dienste(const QString& id, int ms) = 0;

  // Reads a characteristic; waits for the value up to `ms`.
  virtual EQZBleErgebnis Lesen(const QString& id, const QString& dienst, const QString& merkmal,
                               QByteArray& wert, int ms) = 0;
  // Writes a characteristic; waits for the confirmation up to `ms`.
  virtual EQZBleErgebnis Schreiben(const QString& id, const QString& dienst, const QString& merkmal,
                                   const QByteArray& wert, int ms) = 0;
  // Switches notifications on; every new value goes to `wert`.
  virtual EQZBleErgebnis NotifyAn(const QString& id, const QString& dienst, const QString& merkmal,
                                  std::function<void(const QByteArray&)> wert) = 0;
  virtual void NotifyAus(const QString& id, const QString& dienst, const QString& merkmal) = 0;
};

// The system's stack (QtBluetooth over BlueZ). Without an adapter it is
// there all the same and says so at once: Eingeschaltet() is false.
std::unique_ptr<IQZBleBackend> QZBle_SystemBackend();
