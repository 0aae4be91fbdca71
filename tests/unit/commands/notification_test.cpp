// "NOTIFICATION" through the dispatcher: without a registered service PUSH
// and SET_SERVICE fail (never "OK"); with one, its answer goes back as it is.
#include "commands/befehl_notification.h"
#include "commands/lokale_befehle.h"

#include "comm/tcp_nachricht.h"
#include "runtime/main_callbacks.h"

#include <gtest/gtest.h>

namespace {

const QChar F(kTcpFeld);
const QChar I(kTcpItem);

QString Aufruf(CQZDispatcher& d, const QString& args) {
  return d.tcp_process("FUNK" + QString(F) + "NOTIFICATION" + F + args + F).Funktion_Antwort;
}

struct Notification : ::testing::Test {
  void SetUp() override {
    QZMain_Callbacks::SetBeenden([] { return false; });
    d.SetEndeWartezeit(0);
    befehle.Registrieren();
  }
  void TearDown() override {
    Befehl_Notification_SetHandler({});
    QZMain_Callbacks::Clear();
  }
  CQZDispatcher d;
  CQZLokaleBefehle befehle{RQZLokaleZiele{}, &d};
};

TEST_F(Notification, WithoutServiceBothActionsFail) {
  const QString fehler = QStringLiteral("!FEHLER!\x03" "Benachrichtigungsdienst ist nicht verfügbar.");
  EXPECT_EQ(Aufruf(d, "PUSH" + QString(I) + "3" + I), fehler);
  EXPECT_EQ(Aufruf(d, "SET_SERVICE" + QString(I) + "u1" + I + "60" + I), fehler);
  // A service that only registered one half leaves the other failing.
  Befehl_Notification_SetHandler({[](const QString&) { return QStringLiteral("OK"); }, {}});
  EXPECT_EQ(Aufruf(d, "PUSH" + QString(I) + "3" + I), QStringLiteral("OK"));
  EXPECT_EQ(Aufruf(d, "SET_SERVICE" + QString(I) + "u1" + I + "60" + I), fehler);
}

TEST_F(Notification, ServiceGetsItsArgumentsAndAnswers) {
  QStringList gerufen;
  Befehl_Notification_SetHandler(
      {[&](const QString& n) {
         gerufen << "push:" + n;
         return QStringLiteral("OK");
       },
       [&](const QString& id, const QString& s) {
         gerufen << "service:" + id + "/" + s;
         return QStringLiteral("!FEHLER!\x03kaputt");
       }});
  EXPECT_EQ(Aufruf(d, "PUSH" + QString(I) + "7" + I), QStringLiteral("OK"));
  EXPECT_EQ(Aufruf(d, "SET_SERVICE" + QString(I) + "u1" + I + "300" + I), QStringLiteral("!FEHLER!\x03kaputt"));
  EXPECT_EQ(gerufen, (QStringList{"push:7", "service:u1/300"}));
  // Unknown actions keep the plain text; missing items fail as a whole.
  EXPECT_EQ(Aufruf(d, "push" + QString(I) + "7" + I), QStringLiteral("Funktion 'push' unbekannt."));
  EXPECT_EQ(Aufruf(d, "SET_SERVICE" + QString(I) + "u1" + I), QStringLiteral("!FEHLER!"));
  EXPECT_EQ(gerufen.size(), 2);
}

}  // namespace
