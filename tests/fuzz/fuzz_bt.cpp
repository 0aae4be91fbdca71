// The Bluetooth LE bridge with arbitrary command names and items against the
// scripted stack: every answer is a tag form or data, nothing crashes, and a
// malformed UUID is the only thing that raises (EQZFehler). The program is
// "ending", so no wait of the bridge takes time.
#include "ble_fake.h"

#include "base/error.h"
#include "runtime/main_callbacks.h"
#include "services/bt_ctrl.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Umgebung {
  Umgebung() {
    static int argc = 1;
    static char name[] = "fuzz_bt";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
    QZMain_Callbacks::SetBeenden([] { return true; });
    auto fake = std::make_unique<CFakeBle>();
    RQZBleWerbung w;
    w.id = "AA";
    w.rssi = -60;
    w.name = "Sensor";
    w.hat_herstellerdaten = true;
    w.herstellerdaten = "ACME";
    w.tx_power = -20;
    fake->werbungen = {w};
    CFakeBle::Geraet g;
    g.dienste = QList<RQZBleDienst>{{"{5A5A0001-0815-4711-5A5A-5A20185A2018}", "",
                                     {{"{5A5A5A02-0815-4711-5A5A-5A20185A2018}", ""},
                                      {"{5A5A5A05-0815-4711-5A5A-5A20185A2018}", "Notify"}}}};
    g.werte.insert("{5A5A5A05-0815-4711-5A5A-5A20185A2018}", "wert");
    g.antwort_auf_schreiben = QByteArray("PONG");
    fake->geraete.insert("AA", g);
    bt = std::make_unique<CBT_Ctrl>(std::move(fake));
  }
  std::unique_ptr<QCoreApplication> app;
  std::unique_ptr<CBT_Ctrl> bt;
};

Umgebung& U() {
  static Umgebung* u = new Umgebung;
  return *u;
}

}  // namespace

// Input: command name and items separated by 0x03 (the item separator of
// the session's messages); "BT_" is put in front of the name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Umgebung& u = U();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  QStringList teile = text.split(QChar(0x03));
  const QString cmd = "BT_" + teile.takeFirst();
  try {
    const QString antwort = u.bt->TCPFunctions(cmd, teile);
    if (antwort.isEmpty()) std::abort();
  } catch (const EQZFehler&) {
  }
  return 0;
}
