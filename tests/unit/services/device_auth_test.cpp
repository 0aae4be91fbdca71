// Device authentication: the desktop has none and says so; a back end that
// has one answers the challenge's digest.
#include "services/device_auth.h"

#include "base/error.h"
#include "runtime/main_callbacks.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <future>
#include <mutex>

namespace {

class DevAuth : public ::testing::Test {
 protected:
  void SetUp() override {
    QZDevAuth_SetMeldung([this](const QString& titel, const QString& text) {
      std::lock_guard g(lock);
      boxen << titel + u'|' + text;
    });
  }
  void TearDown() override {
    QZDevAuth_SetMeldung(nullptr);
    QZDevAuth_SetBackend({});
  }
  // As the dispatcher runs it: off the main thread.
  static QString Befehl(const QStringList& items) {
    return std::async(std::launch::async, [&] { return QZDevAuth_Befehl("FINGERAUTH", items); }).get();
  }

  std::mutex lock;
  QStringList boxen;
};

TEST_F(DevAuth, TheDesktopReportsItNotAvailableAndFallsBackToThePassword) {
  EXPECT_EQ(Befehl({"FunctionCheck"}), "<Error:nv_fuer_os>");
  EXPECT_TRUE(boxen.isEmpty());
  EXPECT_EQ(Befehl({"DoAuth", "Anmeldung", "abc"}), "USE_PASSWORD");
  EXPECT_EQ(boxen, QStringList{"<Error:no_success#devauth>|<Error:nv_fuer_os>"});
  EXPECT_EQ(QZMain_GetStatus().zusatz, "*");  // the additional line is cleared again
  EXPECT_EQ(Befehl({"X"}), "Funktion 'X' nicht definiert!");
  EXPECT_EQ(Befehl({"doauth"}), "Funktion 'doauth' nicht definiert!");
  EXPECT_THROW(Befehl({}), EQZFehler);
  EXPECT_THROW(Befehl({"DoAuth"}), EQZFehler);
  // On the main thread it would block the boxes it needs.
  EXPECT_THROW(QZDevAuth_Befehl("FINGERAUTH", {"DoAuth", "r", "c"}), EQZFehler);
}

TEST_F(DevAuth, ABackEndThatConfirmsAnswersTheChallengesDigest) {
  QString angezeigt;
  QString ergebnis = "OK";
  QZDevAuth_SetBackend({[] { return QStringLiteral("OK"); }, [&](const QString& grund) {
                          angezeigt = grund;
                          return ergebnis;
                        }});
  EXPECT_EQ(Befehl({"FunctionCheck"}), "OK");
  const QString a = Befehl({"DoAuth", "Freigabe", "challenge-1"});
  const QString b = Befehl({"DoAuth", "Freigabe", "challenge-2"});
  EXPECT_EQ(angezeigt, "Freigabe");
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{64}$").match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, b);
  EXPECT_EQ(a, QZDevAuth_Digest("challenge-1"));
  EXPECT_TRUE(boxen.isEmpty());

  // The person cancelled: no box; any other failure: a box.
  ergebnis = "CANCELED";
  EXPECT_EQ(Befehl({"DoAuth", "r", "c"}), "USE_PASSWORD");
  EXPECT_TRUE(boxen.isEmpty());
  ergebnis = "<Error:abgelehnt>";
  EXPECT_EQ(Befehl({"DoAuth", "r", "c"}), "USE_PASSWORD");
  EXPECT_EQ(boxen, QStringList{"<Error:no_success#devauth>|<Error:abgelehnt>"});
}

}  // namespace
