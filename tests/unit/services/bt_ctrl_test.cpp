// The Bluetooth LE bridge against a scripted stack, and the real stack of a
// machine without Bluetooth.
#include "ble_fake.h"

#include "base/error.h"
#include "base/numbers.h"
#include "base/texts.h"
#include "runtime/main_callbacks.h"
#include "services/bt_ctrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Braced upper-case UUIDs as the fake reports them. kLeer exists but reads empty, and kFehlt is on
// no device.
const QString kSvc = QStringLiteral("{0000180D-0000-1000-8000-00805F9B34FB}");
const QString kPuls = QStringLiteral("{00002A37-0000-1000-8000-00805F9B34FB}");
const QString kLeer = QStringLiteral("{00002A38-0000-1000-8000-00805F9B34FB}");
const QString kFehlt = QStringLiteral("{00002A39-0000-1000-8000-00805F9B34FB}");
// BT_SEND_CMD writes kCmdW and listens on kCmdN, as the protocol checks at the end of the first
// test show.
const QString kCmdSvc = QStringLiteral("{5A5A0001-0815-4711-5A5A-5A20185A2018}");
const QString kCmdW = QStringLiteral("{5A5A5A02-0815-4711-5A5A-5A20185A2018}");
const QString kCmdN = QStringLiteral("{5A5A5A05-0815-4711-5A5A-5A20185A2018}");
const QString kA = QStringLiteral("AA:AA:AA:AA:AA:01");
const QString kB = QStringLiteral("BB:BB:BB:BB:BB:02");
// Exact answers before BT_INIT and with Bluetooth switched off.
const QString kNoInit = QStringLiteral("<NO_INIT>Rufen Sie erst die Funktion BT_INIT auf.");
const QString kAus = QStringLiteral("<BLUETOOTH_DEAKTIVIERT>Schalten sie Bluetooth in den Einstellungen an.");
const QChar kT(kListenTrenner), kE(kListenEnde);

// Maker data is flagged present only when given; tx power stays empty unless passed.
RQZBleWerbung Werbung(const QString& id, int rssi, const QString& name = {}, const char* hersteller = nullptr,
                      std::optional<int> tx = {}) {
  RQZBleWerbung w;
  w.id = id;
  w.rssi = rssi;
  w.name = name;
  if (hersteller) {
    w.hat_herstellerdaten = true;
    w.herstellerdaten = hersteller;
  }
  w.tx_power = tx;
  return w;
}

// Mean of the linear values back in dB, as the discovery averages them.
double Mittel(std::initializer_list<double> db) {
  // Averages in the linear domain: -60, -60 and -70 give about 0.001874, 0.001874 and 0.000658.
  // Their mean of 0.0014687 converts back to about -62.33 dB, against an arithmetic mean of
  // -63.33.
  double s = 0;
  for (double d : db) s += std::pow(10.0, d / 22.0);
  return 22.0 * std::log10(s / double(db.size()));
}

// Rounds to two decimals before formatting, e.g. -62.3287 becomes -62.33.
QString Db(double v) { return Zahl_Schreiben(std::round(v * 100.0) / 100.0); }

class BtCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The abort callback reads endet_, which stays false here, so waits run until their own end.
    QZMain_Callbacks::SetBeenden([this] { return endet_.load(); });
    auto fake = std::make_unique<CFakeBle>();
    ble_ = fake.get();
    // A reports -60, 0, -60 and -70, and B reports 127 and -80. The expected answers average only
    // -60, -60 and -70 for A and show -80 for B, so readings of 0 and 127 must be dropped. A's
    // name, maker data and tx power come from its first advertisement.
    ble_->werbungen = {Werbung(kA, -60, "Sensor", "ACME-7", -20), Werbung(kA, 0), Werbung(kB, 127),
                       Werbung(kB, -80),  // no name, no maker data
                       Werbung(kA, -60), Werbung(kA, -70)};
    CFakeBle::Geraet a;
    a.dienste = QList<RQZBleDienst>{
        {kSvc, "Heart Rate", {{kPuls, "Heart Rate Measurement"}, {kLeer, ""}}},
        {kCmdSvc, "", {{kCmdW, ""}, {kCmdN, ""}}},
    };
    // kPuls reads "72 bpm" and kLeer reads empty; after a write, A answers "PONG".
    a.werte = {{kPuls, "72 bpm"}, {kLeer, ""}};
    a.antwort_auf_schreiben = QByteArray("PONG");
    ble_->geraete.insert(kA, a);
    // B connects but offers no services.
    ble_->geraete.insert(kB, CFakeBle::Geraet{});
    // The bridge owns the fake; ble_ stays a raw observer until bt_ is reset in TearDown.
    bt_ = std::make_unique<CBT_Ctrl>(std::move(fake));
  }
  void TearDown() override {
    bt_.reset();
    QZMain_Callbacks::Clear();
  }

  QString Bt(const QString& cmd, const QStringList& data = {}) { return bt_->TCPFunctions(cmd, data); }

  // Initialised, discovered, device A selected.
  void Gewaehlt() {
    ASSERT_EQ(Bt("BT_INIT"), "hci-test");
    // The empty filter matches every device; an answer starting with '<' is an error.
    ASSERT_FALSE(Bt("BT_DISCOVER", {""}).startsWith('<'));
    ASSERT_EQ(Bt("BT_SET_DEVICE", {kA}), "OK");
  }

  // Counts log lines with the prefix, e.g. "Verbinden " against "Trennen " to prove that every
  // connect was matched by a disconnect.
  int Zaehle(const QString& anfang) {
    int n = 0;
    for (const QString& z : ble_->Protokoll()) n += z.startsWith(anfang);
    return n;
  }

  CFakeBle* ble_ = nullptr;
  std::unique_ptr<CBT_Ctrl> bt_;
  std::atomic<bool> endet_{false};
};

// Every command with its exact answer, in one session of the bridge.
TEST_F(BtCtrlTest, EveryCommandAnswersExactly) {
  // a_db is about -62.33, so A shows "RSSI: -62.33"; B has no name and is listed as an unknown
  // device with -80.
  const double a_db = Mittel({-60, -60, -70});
  const QString a_roh = kA + kT + "Sensor  RSSI: " + Db(a_db) + kE;
  const QString b_roh = kB + kT + "Unknown device: " + kB + "  RSSI: -80" + kE;
  const QString falsch = QStringLiteral("<WRONG_FUNCTION_PAR>Falsche Parameter für ");
  struct Fall {
    QString cmd;
    QStringList data;
    QString antwort;
  };
  // The rows run in order on one bridge, so each depends on the state the earlier ones left. UUIDs
  // must be braced, and device identifiers match case-sensitively while service UUIDs do not. With
  // tx -20 and a_db ≈ -62.33, BT_RSSI gives 10^(-37.67/22) ≈ 0.0194. A notify wait of "0" times
  // out at once. Unnamed entries show as "Unknown: <uuid>".
  const Fall faelle[] = {
      {"BT_DISCOVER", {""}, kNoInit},
      {"BT_GET_DEVICE_NAME", {}, kNoInit},
      {"BT_INIT", {}, "hci-test"},
      {"BT_GET_DEVICE_NAME", {}, "hci-test"},
      {"BT_SET_UUID", {}, falsch + "BT_SET_UUID"},
      {"BT_SET_UUID", {"abc"}, "<INVALID_UUID>"},
      {"BT_SET_UUID", {"5A5A0001-0815-4711-5A5A-5A20185A2018"}, "<INVALID_UUID>"},
      {"BT_SET_UUID", {kCmdSvc}, "OK"},
      {"BT_DISCOVER", {}, falsch + "BT_DISCOVER"},
      {"BT_RSSI", {}, "<ERROR>Kein Gerät gewählt"},
      {"BT_SERVICES_GET", {}, "<ERROR>Connect failed"},
      {"BT_DISCOVER", {""}, a_roh + b_roh},
      {"BT_DISCOVER", {"acme"}, kA + kT + "Sensor ACME-7 RSSI: " + Db(a_db) + kE},
      {"BT_DISCOVER", {"nix"}, "<NO_DEVICES>Keine Geräte gefunden"},
      {"BT_DISCOVER", {""}, a_roh + b_roh},
      {"BT_SET_DEVICE", {}, falsch + "BT_SET_DEVICE"},
      {"BT_SET_DEVICE", {"aa:aa:aa:aa:aa:01"}, "<ERROR>Kein Gerät mit passendem Identifier gefunden ..."},
      {"BT_SET_DEVICE", {kA}, "OK"},
      {"BT_RSSI", {}, Zahl_Schreiben(std::pow(10.0, (-20 - 80 - a_db) / 22.0))},
      {"BT_SERVICES_GET", {}, kSvc + kT + "Heart Rate" + kE + kCmdSvc + kT + "Unknown: " + kCmdSvc + kE},
      {"BT_CHARACTERISTICS_GET", {}, falsch + "BT_CHARACTERISTICS_GET"},
      {"BT_CHARACTERISTICS_GET", {kSvc.toLower()},
       kPuls + kT + "Heart Rate Measurement" + kE + kLeer + kT + "Unknown: " + kLeer + kE},
      {"BT_CHARACTERISTICS_GET", {"{0000180F-0000-1000-8000-00805F9B34FB}"}, "<NO_SERVICE>Keinen Service gewählt"},
      {"BT_CHAR_READ", {kSvc}, falsch + "BT_CHAR_READ"},
      {"BT_CHAR_READ", {kSvc, kPuls}, "72 bpm"},
      {"BT_CHAR_READ", {kSvc, kLeer}, "<ERROR>Could not read Value"},
      {"BT_CHAR_READ", {kSvc, kFehlt}, "<ERROR>Characteristic " + kFehlt + " not found"},
      {"BT_CHAR_READ", {kCmdSvc, kPuls}, "<ERROR>Characteristic " + kPuls + " not found"},
      {"BT_CHAR_WRITE", {kSvc, kPuls}, falsch + "BT_CHAR_WRITE"},
      {"BT_CHAR_WRITE", {kSvc, kFehlt, "x"}, "<ERROR>Characteristic not found"},
      {"BT_CHAR_WRITE", {kSvc, kPuls, "hallo ä"}, "OK"},
      {"BT_CHAR_GET_NOTIFY", {kSvc, kPuls}, falsch + "BT_CHAR_GET_NOTIFY"},
      {"BT_CHAR_GET_NOTIFY", {kSvc, kFehlt, "1"}, "<ERROR>Characteristic " + kFehlt + " not found"},
      {"BT_CHAR_GET_NOTIFY", {kSvc, kPuls, "0"}, "<TIMEOUT>Es wurde kein neuer Wert gefunden"},
      {"BT_SEND_CMD", {}, falsch + "BT_SEND_CMD"},
      // The device answers at once; notifications were on before the write.
      {"BT_SEND_CMD", {"PING"}, "PONG"},
      {"BT_GIBTS_NICHT", {}, "<UNKNOWN_CMD>BT_GIBTS_NICHT"},
      {"BT_DISCONNECT", {}, "OK"},
      {"BT_DELETE", {}, "OK"},
      {"BT_GET_DEVICE_NAME", {}, kNoInit},
  };
  for (const Fall& f : faelle) {
    // Labels any failure with the command and its arguments joined by '|'.
    SCOPED_TRACE((f.cmd + " " + f.data.join('|')).toStdString());
    EXPECT_EQ(Bt(f.cmd, f.data), f.antwort);
  }
  // Every GATT command that connected disconnected again; the status is clear.
  EXPECT_EQ(Zaehle("Verbinden "), Zaehle("Trennen "));
  EXPECT_TRUE(QZMain_GetStatus().text.isEmpty());
  // The written text, including the non-ASCII ä, reaches the device unchanged.
  EXPECT_TRUE(ble_->Protokoll().contains("Schreiben " + kPuls + " hallo ä"));
  // SEND_CMD: notify on, write, notify off, in that order.
  const QStringList p = ble_->Protokoll();
  // lastIndexOf picks the entries of the last BT_SEND_CMD row.
  const qsizetype an = p.lastIndexOf("NotifyAn " + kCmdN);
  EXPECT_LT(an, p.lastIndexOf("Schreiben " + kCmdW + " PING"));
  EXPECT_LT(p.lastIndexOf("Schreiben " + kCmdW + " PING"), p.lastIndexOf("NotifyAus " + kCmdN));
}

TEST_F(BtCtrlTest, MalformedUuidArgumentsFailTheCommandBeforeAnyConnect) {
  Gewaehlt();
  // Each UUID argument is malformed (no braces, a short form, empty braces, a missing brace). The
  // bridge throws EQZFehler instead of answering, and never connects.
  const std::pair<QString, QStringList> faelle[] = {
      {"BT_CHARACTERISTICS_GET", {"abc"}},
      {"BT_CHAR_READ", {kSvc, "2A37"}},
      {"BT_CHAR_WRITE", {"{}", kPuls, "x"}},
      {"BT_CHAR_GET_NOTIFY", {kSvc, kPuls.mid(1), "1"}},
  };
  for (const auto& [cmd, data] : faelle) {
    SCOPED_TRACE(cmd.toStdString());
    EXPECT_THROW(Bt(cmd, data), EQZFehler);
  }
  EXPECT_EQ(Zaehle("Verbinden "), 0);
}

TEST_F(BtCtrlTest, ANotificationArrivingWhileTheServerWaitsIsTheAnswer) {
  Gewaehlt();
  // Waits until the bridge has switched notifications on, then delivers one value. The 60 s limit
  // is only an upper bound, and the answer returns as soon as the value arrives.
  std::thread geraet([this] {
    while (!ble_->NotifyAktiv()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ble_->Notifizieren("Tür offen");
  });
  EXPECT_EQ(Bt("BT_CHAR_GET_NOTIFY", {kSvc, kPuls, "60"}), "Tür offen");
  geraet.join();
  // Notifications are off again once the answer is in.
  EXPECT_FALSE(ble_->NotifyAktiv());
  EXPECT_EQ(Zaehle("Verbinden "), Zaehle("Trennen "));
}

// A link that drops, a device that refuses or never answers, a value that
// vanishes: error answers, never a hang.
TEST_F(BtCtrlTest, DroppedLinksAndVanishingValuesAnswerErrors) {
  Gewaehlt();
  std::thread geraet([this] {
    while (!ble_->NotifyAktiv()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The link drops while the bridge waits for a notification.
    ble_->LinkWeg(kA);
  });
  EXPECT_EQ(Bt("BT_CHAR_GET_NOTIFY", {kSvc, kPuls, "60"}), "<ERROR>Verbindung zum Gerät getrennt");
  geraet.join();

  // A missing value and a timed-out read give the same answer.
  ble_->geraete[kA].lese_fehler.insert(kPuls, EQZBleErgebnis::NichtGefunden);
  EXPECT_EQ(Bt("BT_CHAR_READ", {kSvc, kPuls}), "<ERROR>Could not read Value");
  ble_->geraete[kA].lese_fehler.insert(kPuls, EQZBleErgebnis::Zeitueberschritten);
  EXPECT_EQ(Bt("BT_CHAR_READ", {kSvc, kPuls}), "<ERROR>Could not read Value");

  // Disconnecting during the write fails both commands, and BT_SEND_CMD still turns notifications
  // off.
  ble_->geraete[kA].trennt_beim_schreiben = true;
  EXPECT_EQ(Bt("BT_CHAR_WRITE", {kSvc, kPuls, "x"}), "<ERROR>Write failed");
  EXPECT_EQ(Bt("BT_SEND_CMD", {"PING"}), "<ERROR>Write failed");
  EXPECT_FALSE(ble_->NotifyAktiv());

  // With no service list the answer differs from a failed connect.
  ble_->geraete[kA].dienste.reset();
  EXPECT_EQ(Bt("BT_SERVICES_GET"), "<ERROR>Kein Zugriff auf Services ...");
  // A refusing device and one that never connects both answer "Connect failed".
  ble_->geraete[kA].verweigert = true;
  EXPECT_EQ(Bt("BT_SERVICES_GET"), "<ERROR>Connect failed");
  ble_->geraete[kA].verweigert = false;
  ble_->geraete[kA].verbindet = false;
  EXPECT_EQ(Bt("BT_SERVICES_GET"), "<ERROR>Connect failed");
  EXPECT_TRUE(QZMain_GetStatus().text.isEmpty());
}

TEST_F(BtCtrlTest, StoppingTheDiscoveryAnswersWhatWasFoundSoFar) {
  ASSERT_EQ(Bt("BT_INIT"), "hci-test");
  // The discovery never ends by itself. The thread waits for the running-search status and then
  // triggers the status action, which stops it.
  ble_->suche_endet = false;
  std::thread person([] {
    while (!QZMain_GetStatus().text.startsWith("Suche läuft ...")) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    QZMain_StatusAction();
  });
  const QString antwort = Bt("BT_DISCOVER", {"acme"});
  person.join();
  // The answer starts with the cancel marker, then lists the devices found so far that match the
  // filter.
  EXPECT_TRUE(antwort.startsWith("<CANCELED>Suche angehalten." + QString(kE) + kA + kT + "Sensor ACME-7 RSSI: "))
      << antwort.toStdString();
}

TEST_F(BtCtrlTest, WithoutAnAdapterEveryCommandSaysSoAtOnce) {
  // With the adapter off, commands before BT_INIT still say NO_INIT. After that every command,
  // BT_INIT included, reports Bluetooth disabled, and the empty log shows the fake was never used.
  ble_->an = false;
  EXPECT_EQ(Bt("BT_DISCOVER", {""}), kNoInit);
  for (const char* cmd : {"BT_INIT", "BT_GET_DEVICE_NAME", "BT_DISCOVER", "BT_SERVICES_GET", "BT_SEND_CMD"})
    EXPECT_EQ(Bt(cmd, {"x"}), kAus) << cmd;
  EXPECT_TRUE(ble_->Protokoll().isEmpty());
}

// This machine has no Bluetooth adapter: the system's stack must say so
// without blocking.
TEST(BtCtrlSystem, TheSystemStackWithoutAdapterAnswersNotAvailable) {
  // Uses the system stack, not the fake; the callback never asks to quit, so only the missing
  // adapter ends each command.
  QZMain_Callbacks::SetBeenden([] { return false; });
  {
    CBT_Ctrl bt;
    EXPECT_EQ(bt.TCPFunctions("BT_RSSI", {}), kNoInit);
    EXPECT_EQ(bt.TCPFunctions("BT_INIT", {}), kAus);
    EXPECT_EQ(bt.TCPFunctions("BT_DISCOVER", {""}), kAus);
    EXPECT_EQ(bt.TCPFunctions("BT_CHAR_READ", {kSvc, kPuls}), kAus);
  }
  QZMain_Callbacks::Clear();
}

}  // namespace
