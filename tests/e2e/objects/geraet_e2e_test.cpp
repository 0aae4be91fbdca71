// The machine's services as the server uses them: the main form in this
// process against a scripted reference server over TLS. The server asks for
// a position (fed from an NMEA log), device authentication and the device
// information; two starts report the same device id.
#include "form_e2e.h"

#include "peer/scenario.h"
#include "peer/wire.h"
#include "services/location.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string F = "\x02";
const std::string I = "\x03";

class GeraetE2E : public FormE2E {
 protected:
  void SetUp() override {
    FormE2E::SetUp();
    qputenv("VINDRA_E2E_PASSWORT", "geheim-4711");
    QFile nmea(xdg.filePath("fix.nmea"));
    ASSERT_TRUE(nmea.open(QIODevice::WriteOnly));
    nmea.write("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
               "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    nmea.close();
    QZLoc_SetFabrik([datei = nmea.fileName()] { return QZPosition_NmeaQuelle(datei); });
  }

  void TearDown() override {
    FormE2E::TearDown();
    QZLoc_SetFabrik({});
    qunsetenv("VINDRA_E2E_PASSWORT");
  }

  // One start of the program and its session; the server's messages.
  std::vector<std::string> Sitzung(const std::string& id) {
    vsrv::CServerScenario s;
    s.Timeout(60000).AcceptConnection()
        .ClusterSelect(vsrv::CClusterChoice::Stay())
        .Expect("^INIT" + F + "vindra_app" + F + "$")
        .Call("SET_SETTINGS", "QZ_SESSION_ID" + I + id + I, "^OK$")
        .Call("LOCATION", "GET_LOCATION" + I, "^48\\.1173\\|11\\.5166666666667$")
        .Call("FINGERAUTH", "FunctionCheck" + I, "^<Error:nv_fuer_os>$")
        .Call("GET_SETTINGS", "DEVICE_INFOS" + I)
        .EndExchange()
        .AutoAnswer("^\\*" + F, vsrv::EndExchange())
        .ExpectClosed();
    s.Start(*server);
    auto form = std::make_unique<TMain>(QStringList{});
    form->resize(800, 600);
    form->show();
    form->activateWindow();
    const bool fertig = WaitUntil(
        [&] {
          for (const std::string& m : s.ReceivedMessages(0))
            if (m.rfind("FUNK" + F + "GET_SETTINGS" + F, 0) == 0) return true;
          return false;
        },
        60000);
    form.reset();
    EXPECT_TRUE(fertig) << s.Trace();
    EXPECT_TRUE(s.Wait(30000));
    const vsrv::CScenarioResult r = s.Result();
    EXPECT_TRUE(r.passed) << "step " << r.step << ": " << r.error << "\n" << s.Trace();
    return s.ReceivedMessages(0);
  }

  static std::string Wert(const std::vector<std::string>& nachrichten, const std::string& name) {
    for (const std::string& m : nachrichten) {
      if (m.rfind("FUNK" + F + "GET_SETTINGS" + F, 0) != 0) continue;
      const std::string kopf = "\x04" + name + "=";
      const std::size_t p = m.find(kopf);
      if (p == std::string::npos) return {};
      const std::size_t a = p + kopf.size();
      return m.substr(a, m.find('\x04', a) - a);
    }
    return {};
  }
};

TEST_F(GeraetE2E, PositionAuthenticationAndDeviceInformationOnTheWire) {
  const std::vector<std::string> erste = Sitzung("G1");
  EXPECT_EQ(Wert(erste, "OS_Name"), "Linux");
  EXPECT_EQ(Wert(erste, "VINDRA_E2E_PASSWORT").size(), 0u);
  EXPECT_EQ(Wert(erste, "ENV_VINDRA_E2E_PASSWORT"), "***");
  const std::string devid = Wert(erste, "DEVID");
  EXPECT_EQ(devid.size(), 64u);
  // Nothing the server received carries the secret, the cluster selection
  // with its device information included.
  for (const std::string& m : erste) EXPECT_EQ(m.find("geheim-4711"), std::string::npos) << vsrv::Printable(m);

  const std::vector<std::string> zweite = Sitzung("G2");
  EXPECT_EQ(Wert(zweite, "DEVID"), devid);
}

}  // namespace
