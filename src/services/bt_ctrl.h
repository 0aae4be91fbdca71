#pragma once
// The Bluetooth LE bridge: lets the server find devices near the client,
// pick one, estimate its distance, list its GATT services and
// characteristics, read and write them, wait for a notification, and
// exchange a command with the maker's own devices.
//
// Every server command beginning with "BT_" arrives at TCPFunctions (the
// shell registers it with the dispatcher). Answers that are no plain data
// begin with a tag in angle brackets ("<ERROR>Connect failed"). Each command
// is a handler in a table (bt_geraete.cpp: adapter, discovery and device
// choice; bt_gatt.cpp: the GATT commands, which connect on demand and
// disconnect at their end).
//
// The stack is behind IQZBleBackend; its callbacks only record what they get
// under the bridge's one lock (device list, selection, flags), and the
// commands wait on that lock's condition, so a value or a dropped link ends
// a wait at once. Every wait has a limit and ends when the program ends.
#include "platform/ble/ble_backend.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

struct RRssi {
  double rssiSum = 0;
  qint32 rssiCount = 0;
  double rssiMean = 0;
  double rssiDB = 0;
};

struct RBLEDevice {
  QString id;  // empty: none
  QString name;
  RRssi rssi;
  QString manufacturer;
  std::optional<int> tx_power;
};

class CBT_Ctrl {
 public:
  // Null back end: the system's stack.
  explicit CBT_Ctrl(std::unique_ptr<IQZBleBackend> backend = nullptr);
  virtual ~CBT_Ctrl();
  CBT_Ctrl(const CBT_Ctrl&) = delete;
  CBT_Ctrl& operator=(const CBT_Ctrl&) = delete;

  // The answer to the command `cmd` with the argument items. Raises EQZFehler
  // only for a malformed UUID argument of the GATT commands.
  QString TCPFunctions(const QString& cmd, const QStringList& cmd_data);

  // The fixed service and characteristics of the maker's own devices.
  static const QUuid kBefehlDienst;
  static const QUuid kBefehlSchreiben;
  static const QUuid kBefehlNotify;

  // Signal conversion with the path-loss exponent 2.2.
  static double Linear(double db);
  static double Dezibel(double linear);

  // How long a GATT read or write waits for its completion.
  static constexpr int kGattWarteMs = 5000;

  using Befehl = std::function<QString(CBT_Ctrl&, const QString& cmd, const QStringList& data)>;
  struct RBefehl {
    Befehl ausfuehren;
    int items = 0;      // items needed; fewer answer the parameter error
    bool gatt = false;  // connects first and disconnects at the end
    QString status;     // status line while a GATT command runs
    // Checks the items before anything happens (raises for a bad UUID).
    std::function<void(const QStringList& data)> pruefen;
  };
  // The command table; each command file adds its commands once.
  static void Registriere(const QString& cmd, RBefehl befehl);

  // For the command files (bt_geraete.cpp, bt_gatt.cpp).
  QString Init();
  QString Delete();
  QString DeviceName();
  QString SetUuid(const QString& text);
  QString Discover(const QString& filter);
  QString SetDevice(const QString& id);
  QString Disconnect();
  QString Rssi();
  QString ServiceListe();
  QString CharacteristicListe(const QString& dienst);
  QString Read(const QString& dienst, const QString& merkmal);
  QString Write(const QString& dienst, const QString& merkmal, const QString& wert);
  QString Notify(const QString& dienst, const QString& merkmal, const QString& timeout);
  QString SendCmd(const QString& text);

  // A UUID argument of the GATT commands: "{...}"; anything else raises.
  static QUuid UuidArgument(const QString& text);
  static QString UuidText(const QUuid& uuid);

 private:
  bool Connect();
  bool DiscoverServices();
  void DisconnectGewaehlt();
  bool FindeMerkmal(const QUuid& dienst, const QUuid& merkmal, QString& dienst_text, QString& merkmal_text);
  // Waits on the lock's condition up to `ms` for `fertig`; false at the
  // limit or when the program ends.
  bool Warten(std::unique_lock<std::mutex>& g, int ms, const std::function<bool()>& fertig);
  void Gefunden(const RQZBleWerbung& w);
  void Verbindung(const QString& id, bool verbunden);
  QString NotifyWarten(const QString& dienst_text, const QString& merkmal_text, int sekunden, bool armed);
  QString Schreiben(const QUuid& dienst, const QUuid& merkmal, const QString& wert);
  EQZBleErgebnis NotifyEinschalten(const QString& dienst_text, const QString& merkmal_text);
  QString GewaehltId();

  std::unique_ptr<IQZBleBackend> backend_;

  // One lock for the device list, the selection and the flags; the
  // back end's callbacks take it too.
  std::mutex lock_;
  std::condition_variable geaendert_;
  QString Devicename;
  QList<RBLEDevice> FBLEDevices;
  bool isDiscovering = false;
  bool DiscoveryCanceled = false;
  RBLEDevice FBLEDevice;
  qint32 FTxPowerValue = 0;
  QList<RQZBleDienst> FBLEServices;
  QUuid FBLEService;
  QString FManufacturerFilter;
  bool FReadComplete = false;
  QByteArray wert_;
  bool FBLEConnected = false;
  bool getrennt_ = false;  // the selected device's link dropped during a command
  bool bt_init_done = false;
  QUuid QZServiceGUID;
};
