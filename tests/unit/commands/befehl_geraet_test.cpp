// LOCATION and FINGERAUTH through a dispatcher of their own, as the server's
// calls reach them: handlers run on a worker thread while the main thread
// serves the position source.
#include "commands/befehl_fingerauth.h"
#include "commands/befehl_location.h"

#include "comm/tcp_nachricht.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "services/location.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <future>

namespace {

const QString F{QChar(kTcpFeld)};
const QString I{QChar(kTcpItem)};

QString Funk(const QString& name, const QString& args) { return "FUNK" + F + name + F + args + F; }

class GeraetBefehle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    QZDiag_SetErrorDir(tmp.path());
    QZMain_Callbacks::SetBeenden([] { return false; });
    QZDiag_SetSessionEnd([this](const QString&, const QString& text, bool) { berichte << text; });
    QZDiag_SetTestUmgebung([] { return QStringLiteral("TEST"); });  // technical texts in reports
    Befehl_Location_Registrieren(&d);
    Befehl_FingerAuth_Registrieren(&d);
  }
  void TearDown() override {
    QZDiag_SetSessionEnd({});
    QZDiag_SetTestUmgebung({});
    QZMain_Callbacks::Clear();
    QZLoc_SetFabrik({});
    QZDiag_SetErrorDir(QString());
  }
  // The answer of one call, handled off the main thread.
  QString Antwort(const QString& name, const QString& args) {
    auto f = std::async(std::launch::async, [&] { return d.tcp_process(Funk(name, args)).Funktion_Antwort; });
    EXPECT_TRUE(WaitUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return f.get();
  }

  QTemporaryDir tmp;
  CQZDispatcher d;
  QStringList berichte;
};

TEST_F(GeraetBefehle, AnswersOnTheWire) {
  QZLoc_SetFabrik([] { return QZPosition_NmeaQuelle(QStringLiteral(VINDRA_TESTDATA "/fix.nmea")); });
  EXPECT_EQ(Antwort("LOCATION", "GET_LOCATION" + I), "48.1173|11.5166666666667");
  EXPECT_TRUE(berichte.isEmpty());

  EXPECT_EQ(Antwort("LOCATION", "get_location" + I),
            QString(kAntwortFehler) + I + "Location-Funktion 'get_location' unbekannt.");
  ASSERT_EQ(berichte.size(), 1);
  EXPECT_TRUE(berichte[0].contains("Location-Funktion 'get_location' unbekannt."));

  // FINGERAUTH is an extension: it answers even though its text is no "OK".
  EXPECT_EQ(Antwort("FINGERAUTH", "FunctionCheck" + I), "<Error:nv_fuer_os>");
  EXPECT_EQ(Antwort("FINGERAUTH", "DoAuth" + I + "Anmeldung" + I + "c" + I), "USE_PASSWORD");
  EXPECT_EQ(Antwort("FINGERAUTH", "Neu" + I), "Funktion 'Neu' nicht definiert!");

  Befehl_Location_Entfernen(&d);
  Befehl_FingerAuth_Entfernen(&d);
  EXPECT_FALSE(d.Registriert("LOCATION"));
  EXPECT_FALSE(d.Registriert("FINGERAUTH"));
}

}  // namespace
