// The session client, its send operations and the ping timer against the
// reference server over real TLS on loopback.
#include "session_fixture.h"

#include "base/texts.h"
#include "diag/sprache.h"

#include <QBuffer>

#include <random>

namespace {

using vsrv::CClusterChoice;
using vsrv::CServerScenario;
using Typ = CTCP_vindra_Send_Typ;

// Anchored at both ends, so the client's INIT must carry exactly one field, vindra_app, and
// nothing after it.
std::string Init() { return "^INIT" + F + "vindra_app" + F + "$"; }
// Returns the end-of-exchange message as raw text, so it can go inside SendTogether or SendSplit,
// where the builder's own EndExchange step cannot be used.
std::string Ign() { return vsrv::EndExchange(); }
// Left unanchored on purpose: tests wrap it in ^…$ for Expect and compare it literally against
// ReceivedMessages.
std::string Oc(const std::string& daten) { return "OC" + F + daten + F; }

// Session start with the settings a server sends, optionally with reconnect permission.
void SessionStart(CServerScenario& s, const std::string& sec_id = "") {
  // Every scenario built here opens the same way: accept, keep the cluster, then wait for INIT.
  s.AcceptConnection().ClusterSelect(CClusterChoice::Stay()).Expect(Init());
  // The reconnect test expects S1 inside its TALMORAPP_RECONNECT request, so it relies on this
  // session id.
  s.Call("SET_SETTINGS", "QZ_SESSION_ID" + I + "S1" + I, "^OK$");
  // Reconnect permission is granted only when a secure id is passed, with the field before the id
  // left empty. Without it, Reset sends no RELEASE and a lost connection ends the session.
  if (!sec_id.empty()) s.Call("SET_SETTINGS", "TCP_RECONNECT" + I + "AKTIV" + I + I + sec_id + I, "^OK$");
  // Ending the exchange here is what lets u.Starten() return; each test appends its own steps
  // after this.
  s.EndExchange();
}

// Each test first scripts the server in s, then starts it with s.Start(u.Server()), and only then
// drives the client through u.
class Session : public ::testing::Test {
 protected:
  SessionUmgebung u;
  CServerScenario s;

  // Waits for the script to run to its last step. On failure, Trace shows how far it got.
  // Reconnect tests pass a longer limit because their script includes delays and two fresh
  // connections.
  void Fertig(int limit_ms = 20000) {
    ASSERT_TRUE(s.Wait(limit_ms)) << s.Trace();
    EXPECT_TRUE(s.Result().passed) << s.Result().error << "\n" << s.Trace();
  }
  // Messages the server received on the given connection, counted by order of acceptance; 0 is the
  // first one.
  std::vector<std::string> Empfangen(int verbindung) { return s.ReceivedMessages(verbindung); }
};

TEST_F(Session, InitRunsTheServersCallsStartsThePingTimerAndResetReleases) {
  s.AcceptConnection()
      .ClusterSelect(CClusterChoice::Stay())
      .Expect(Init())
      .Call("SET_SETTINGS", "QZ_SESSION_ID" + I + "S42" + I, "^OK$")
      .Call("GET_SETTINGS", "SESSION_ID" + I, "^S42$")
      .Call("SET_SETTINGS", "TCP_RECONNECT" + I + "AKTIV" + I + "x" + I + "geheim1" + I, "^OK$")
      .Call("NICHT_DA", "", "^!FEHLER_NO_RESULT!$")
      .EndExchange()
      .Expect("^RELEASE$")
      .ExpectClosed();
  // The script must be in place before the client connects, or the first steps would have nothing
  // to answer them.
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  EXPECT_EQ(SessionID(), QStringLiteral("S42"));
  EXPECT_TRUE(u.Client().PingTimer().Laeuft());
  EXPECT_TRUE(u.Client().GetTryReconnect());
  EXPECT_EQ(u.Client().GetReconnectSecID(), QStringLiteral("geheim1"));
  // Once connected and not reconnecting, events of type tstOCDaten may be sent.
  EXPECT_TRUE(u.Client().GetTcpConnected(Typ::tstOCDaten));
  EXPECT_FALSE(u.Client().KommuniziertGerade());

  u.beenden_ = true;  // as the main form does before ResetSession
  u.Client().Reset();
  Fertig();
  // After Reset the ping timer has stopped and reconnect permission is gone, and not even a
  // RELEASE could be sent any more.
  EXPECT_FALSE(u.Client().PingTimer().Laeuft());
  EXPECT_FALSE(u.Client().GetTryReconnect());
  EXPECT_FALSE(u.Client().GetTcpConnected(Typ::tstRelease));
}

TEST_F(Session, ResetWithoutSecureIdSendsNoRelease) {
  SessionStart(s);
  s.ExpectClosed();
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  u.beenden_ = true;
  u.Client().Reset();
  Fertig();
  // Checks every message on the first connection, since RELEASE only goes out when a secure id was
  // granted.
  for (const std::string& m : Empfangen(0)) EXPECT_NE(m, "RELEASE");
}

TEST_F(Session, ConnectFailureEndsTheSessionWithTheDiagnosis) {
  // With the wait after a failed attempt set to 0, the client runs through every server in its
  // table without pausing.
  u.Server().Stop();  // nothing listens: every server of the table refuses
  u.Client().Client().Zeiten.wartezeit_nach_fehlversuch_ms = 0;
  u.Client().Start();
  const IQZTask t = u.Client().StartTask();
  // The limit is generous because each server in the table is tried before the session gives up.
  ASSERT_TRUE(WaitUntil([&] { return !QZTask_IstAktiv(t); }, 120000));
  ASSERT_EQ(u.Enden().size(), 1u);
  EXPECT_EQ(u.Enden()[0].titel, QZSprache_Text(QStringLiteral("COMM_ERR"), {QStringLiteral("Connect-1")}));
  EXPECT_TRUE(u.Enden()[0].text.contains(QStringLiteral("20110-20130")));
  // The ending offers a restart, and its text mentions 20110-20130.
  EXPECT_TRUE(u.Enden()[0].restart);
}

TEST_F(Session, MessagesSplitIntoBytesOrSharingOneWriteAreEachHandled) {
  SessionStart(s);
  // SendSplit sends one message in byte-sized pieces; SendTogether packs two messages into a
  // single write. The client must cut messages apart on their separators, not on reads.
  s.Expect("^" + Oc("a") + "$")
      .SendSplit(vsrv::FunkCall("SET_SETTINGS", "GETEILT" + I + "1" + I))
      .Expect("^FUNK" + F + "SET_SETTINGS" + F + "OK" + F + "$")
      .Call("SET_SETTINGS", "DANACH" + I, "^OK$")
      // A STATUS call is shown and answered by nothing; the call in the same
      // write follows.
      .SendTogether(vsrv::FunkCall("STATUS", "Bitte warten" + I),
                    vsrv::FunkCall("SET_SETTINGS", "ZUSAMMEN" + I + "2" + I))
      .Expect([](const std::string& m) { return m == "FUNK" + F + "SET_SETTINGS" + F + "OK" + F; },
              "answer to the shared write")
      .SendTogether("*", Ign())  // alive ping and end in one write
      .Expect("^" + Oc("b") + "$")
      .SendSplit(Ign())
      .ExpectClosed();
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  // Senden returns true when the server ends the exchange normally.
  EXPECT_TRUE(u.Senden(Q(Oc("a"))));
  EXPECT_TRUE(u.Senden(Q(Oc("b"))));
  u.beenden_ = true;
  u.Client().Reset();
  Fertig();
  // Settings arrive as "key|value"; a key given without a value appears alone, like DANACH.
  const QStringList st = u.Settings();
  EXPECT_TRUE(st.contains(QStringLiteral("GETEILT|1")));
  EXPECT_TRUE(st.contains(QStringLiteral("DANACH")));
  EXPECT_TRUE(st.contains(QStringLiteral("ZUSAMMEN|2")));
  EXPECT_TRUE(u.Status().contains(QStringLiteral("Bitte warten")));
  // The answer to the split call is the first thing after the event.
  const auto m = Empfangen(0);
  // The event is found first and the message right after it must be the answer, so the split call
  // was handled before anything else was sent.
  const auto it = std::find(m.begin(), m.end(), Oc("a"));
  ASSERT_NE(it, m.end());
  ASSERT_NE(it + 1, m.end());
  EXPECT_EQ(*(it + 1), "FUNK" + F + "SET_SETTINGS" + F + "OK" + F);
}

TEST_F(Session, LostConnectionWithPermissionReconnectsAndRepeatsTheMessage) {
  SessionStart(s, "sec-1");
  s.Expect("^" + Oc("e1") + "$")
      .DropConnection()
      .AcceptConnection()
      .Expect("^TALMORAPP_RECONNECT" + LM + "S1" + LM + "[^\\x8A]+" + LM + "$")
      .Send(vsrv::ReconnectStatus("Sitzung wird gesucht"))
      .Send(vsrv::ReconnectSecureIdRequest())
      .Expect("^sec-1$")
      .Delay(1500)
      .Send(vsrv::ReconnectOk("sec-2"))
      .Expect("^REPEAT" + F + Oc("e1") + "$")
      .Call("SET_SETTINGS", "NACH_RECONNECT" + I, "^OK$")
      .EndExchange()
      // A second loss during the answer: the answer is repeated, not the event.
      .Expect("^" + Oc("e2") + "$")
      .Send(vsrv::FunkCall("SET_SETTINGS", "ZWEITER" + I))
      .Expect("^FUNK" + F + "SET_SETTINGS" + F + "OK" + F + "$")
      .DropConnection()
      .AcceptConnection()
      .Expect("^TALMORAPP_RECONNECT")
      .Send(vsrv::ReconnectSecureIdRequest())
      .Expect("^sec-2$")
      .Send(vsrv::ReconnectOk("sec-3"))
      .Expect("^REPEAT" + F + "FUNK" + F + "SET_SETTINGS" + F + "OK" + F + "$")
      .EndExchange()
      .Expect("^RELEASE$")
      .ExpectClosed();
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  // r stays -1 until the asynchronous send finishes; 1 means it succeeded.
  std::atomic<int> r{-1};
  IQZTask t = u.SendenAsync(Q(Oc("e1")), r);
  // Reconnected but not yet confirmed: events and answers wait, the reconnect
  // request and RELEASE may go.
  ASSERT_TRUE(WaitUntil([&] {
    // Both conditions hold during the server's 1500 ms delay before ReconnectOk. That gap is the
    // window for the checks that follow.
    return u.Client().GetIsReconnecting() && u.Client().GetTcpConnected(Typ::tstReconnect);
  }));
  EXPECT_FALSE(u.Client().GetTcpConnected(Typ::tstOCDaten));
  EXPECT_FALSE(u.Client().GetTcpConnected(Typ::tstFunkAntwort));
  EXPECT_TRUE(u.Client().GetTcpConnected(Typ::tstRelease));
  ASSERT_TRUE(WaitUntil([&] { return !QZTask_IstAktiv(t); }, 30000));
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(u.Client().GetTcpConnected(Typ::tstOCDaten));
  // ReconnectOk carries the next secure id, and the client keeps it for the next loss.
  EXPECT_EQ(u.Client().GetReconnectSecID(), QStringLiteral("sec-2"));
  EXPECT_TRUE(u.Senden(Q(Oc("e2"))));
  // The second loss uses sec-2 and ends with sec-3, so the id is renewed on every reconnect.
  EXPECT_EQ(u.Client().GetReconnectSecID(), QStringLiteral("sec-3"));
  EXPECT_TRUE(u.Enden().empty());
  EXPECT_TRUE(u.Settings().contains(QStringLiteral("NACH_RECONNECT")));
  u.beenden_ = true;
  u.Client().Reset();
  Fertig(60000);
}

TEST_F(Session, AFailedReconnectAsksAndCancelEndsTheSession) {
  SessionStart(s, "sec-1");
  // The script ends after the drop and accepts no new connection, so every reconnect attempt
  // fails.
  s.Expect("^" + Oc("e1") + "$").DropConnection();
  // After the last step the server takes no session any more.
  std::mutex lock;
  QStringList fragen;
  // The callback can run off the test thread, hence the lock. Answering RETRY once and then CANCEL
  // yields exactly two questions.
  u.Client().SetFrage([&](const QString& titel, const QString&, const QString& buttons, int def,
                          const QString& bild) {
    std::lock_guard g(lock);
    fragen << titel + "|" + buttons + "|" + QString::number(def) + "|" + bild;
    return fragen.size() == 1 ? QStringLiteral("RETRY") : QStringLiteral("CANCEL");
  });
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  // Set after Starten so the retries during recovery do not wait between attempts.
  u.Client().Client().Zeiten.wartezeit_nach_fehlversuch_ms = 0;
  EXPECT_FALSE(u.Senden(Q(Oc("e1"))));
  Fertig();
  std::lock_guard g(lock);
  ASSERT_EQ(fragen.size(), 2);
  for (const QString& f : fragen) {
    // Each question offers RETRYCANCEL with default 1, and its title is either the disconnect text
    // or the recovering-session text.
    EXPECT_TRUE(f.contains(QStringLiteral("RETRYCANCEL|1|"))) << f.toStdString();
    EXPECT_TRUE(f.startsWith(QZSprache_Text(QStringLiteral("COMM_ERR"), {QStringLiteral("DISCONNECTED")})) ||
                f.startsWith(QZSprache_Text(
                    QStringLiteral("COMM_ERR"),
                    {QZSprache_Text(QStringLiteral("RECOVERING"), {QStringLiteral("SESSION")})})))
        << f.toStdString();
  }
  ASSERT_FALSE(u.Enden().empty());
  // Cancelling ends the session without a title or text of its own.
  EXPECT_TRUE(u.Enden()[0].titel.isEmpty());
  EXPECT_TRUE(u.Enden()[0].text.isEmpty());
  EXPECT_FALSE(u.Client().GetIsReconnecting());
}

TEST_F(Session, LostConnectionWithoutPermissionEndsTheSession) {
  SessionStart(s);
  s.Expect("^" + Oc("e1") + "$").DropConnection();
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  EXPECT_FALSE(u.Senden(Q(Oc("e1"))));
  Fertig();
  ASSERT_FALSE(u.Enden().empty());
  // A loss without permission gets the " (OnDisc)" suffix in its title and offers a restart.
  EXPECT_EQ(u.Enden()[0].titel, QZSprache_Text(QStringLiteral("DISCONNECTED")) + " (OnDisc)");
  EXPECT_EQ(u.Enden()[0].text, QZSprache_Text(QStringLiteral("LOGOUT_DISC")));
  EXPECT_TRUE(u.Enden()[0].restart);
  EXPECT_FALSE(u.Client().GetTcpConnected(Typ::tstConnect));
}

TEST_F(Session, PermissionWithdrawnByTheServerEndsTheSessionOnLoss) {
  SessionStart(s, "sec-1");
  // INAKTIV withdraws the permission granted at start, so the following drop is treated as a loss
  // without permission.
  s.Expect("^" + Oc("e1") + "$")
      .Call("SET_SETTINGS", "TCP_RECONNECT" + I + "INAKTIV" + I, "^OK$")
      .DropConnection();
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  EXPECT_FALSE(u.Senden(Q(Oc("e1"))));
  Fertig();
  ASSERT_FALSE(u.Enden().empty());
  EXPECT_EQ(u.Enden()[0].titel, QZSprache_Text(QStringLiteral("DISCONNECTED")) + " (OnDisc)");
}

TEST_F(Session, ACertificateThatNoLongerMatchesThePinsEndsTheSessionBeforeSending) {
  SessionStart(s);
  s.ExpectClosed();
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  // Another pin from now on (as if the connection had changed underneath).
  QFile ini(QZWorkDirs::ProgramDir() + "/vindra.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The new pin is 64 'a' characters, which the server's generated fingerprint is not expected to
  // match. Neu_Laden makes the client read it before the next send.
  ini.write("[Installation]\nCertPins=" + QByteArray(64, 'a') + "\n");
  ini.close();
  CQZInstallation::Instance().Neu_Laden();
  EXPECT_FALSE(u.Senden(Q(Oc("x"))));
  ASSERT_FALSE(u.Enden().empty());
  EXPECT_EQ(u.Enden()[0].titel, QStringLiteral("Verbindung zum Server getrennt(OnSend)"));
  EXPECT_TRUE(u.Enden()[0].text.endsWith(QStringLiteral("Serverzertifikat ungültig!")));
  u.Client().Reset();
  Fertig();
  // The check fails before writing, so the event never reaches the server.
  for (const std::string& m : Empfangen(0)) EXPECT_NE(m, Oc("x"));
}

TEST_F(Session, EmptyUploadSendsStartAndEndWithTheAnswer) {
  // The handler attaches an empty, open QBuffer as the upload stream and answers FILESTREAM. With
  // no data, START is followed directly by ENDE and then the FUNK answer.
  CQZDispatcher::Instance().Registriere(QStringLiteral("FILE_UPLOAD"), [](const QStringList&,
                                                                          IQZSendeVorgang* v) {
    auto* op = dynamic_cast<CTCP_vindra_SendeVorgang*>(v);
    auto b = std::make_unique<QBuffer>();
    b->open(QIODevice::ReadOnly);
    op->SetStreamData(CTCP_vindra_FileStream_Typ::tfstUpload, std::move(b), QString());
    return QStringLiteral("FILESTREAM");
  });
  SessionStart(s);
  s.Expect("^" + Oc("u") + "$")
      .Send(vsrv::FunkCall("FILE_UPLOAD", "leer.txt" + I))
      .Expect("^FILESEND_START$")
      .Expect("^FILESEND_ENDE$")
      .Expect("^FUNK" + F + "FILE_UPLOAD" + F + "FILESTREAM" + F + "$")
      .EndExchange()
      .ExpectClosed();
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  EXPECT_TRUE(u.Senden(Q(Oc("u"))));
  u.beenden_ = true;
  u.Client().Reset();
  Fertig();
}

TEST_F(Session, InvalidDownloadDataFailsTheOperation) {
  SessionStart(s);
  s.Expect("^" + Oc("d") + "$")
      .Send("FILESEND_START" + F + "10" + F + "10" + F)
      .Send("FILESEND_DATEN" + F + "kein base64!" + F);
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  QString meldung;
  // The failure text comes back through the last argument; the session ends too, as the next check
  // shows.
  EXPECT_FALSE(u.Senden(Q(Oc("d")), Typ::tstOCDaten, 60000, &meldung));
  EXPECT_EQ(meldung, QStringLiteral("Ungültige TCP-Daten beim Vorgang 'FILESEND..' erhalten!!!"));
  EXPECT_FALSE(u.Enden().empty());
  // The half-written temporary file is gone.
  EXPECT_TRUE(QDir(u.Temp()).entryList(QDir::Files).isEmpty());
  Fertig();
}

TEST_F(Session, CommIdsWrapAfter999999) {
  CTCP_vindra_Client& c = u.Client();
  int letzte = 0;
  // On a fresh client, kCommIdMax calls end at 999999; the next id wraps to 1, never 0.
  for (int i = 0; i < CTCP_vindra_Client::kCommIdMax; ++i) letzte = c.GetNewCommID();
  EXPECT_EQ(letzte, 999999);
  EXPECT_EQ(c.GetNewCommID(), 1);
  EXPECT_EQ(c.GetNewCommID(), 2);
}

}  // namespace
