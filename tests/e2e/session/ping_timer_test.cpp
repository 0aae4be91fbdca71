// The ping timer's pings and layout reports as the server receives them. The
// timer task is stopped; each tick is CheckPingPoll with the idle seconds the
// test wants, and the report spacing reads a clock the test sets.
#include "session_fixture.h"

#include "base/texts.h"

namespace {

using vsrv::CClusterChoice;
using vsrv::CServerScenario;
using Typ = CTCP_vindra_Send_Typ;

std::string Ping(const std::string& nutzlast) { return "^\\*" + F + nutzlast + F + "$"; }

class PingTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    s.AcceptConnection().ClusterSelect(CClusterChoice::Stay()).Expect("^INIT" + F + "vindra_app" + F + "$");
    s.EndExchange();
  }
  void TearDown() override {
    RQZDispatchRueckrufe rr = CQZDispatcher::Instance().Rueckrufe();
    rr.DialogOffen = nullptr;
    CQZDispatcher::Instance().SetRueckrufe(rr);
  }

  // Starts the session and stops the timer task: only the test ticks.
  void Starten() {
    s.Start(u.Server());
    ASSERT_TRUE(u.Starten());
    u.Client().PingTimer().Stop();
  }
  void Ticks(std::initializer_list<int> sekunden) {
    const std::vector<int> liste(sekunden);
    ASSERT_TRUE(u.ImTask([&] {
      for (int t : liste) u.Client().PingTimer().CheckPingPoll(t);
    }));
  }
  void Fertig() {
    u.beenden_ = true;
    u.Client().Reset();
    ASSERT_TRUE(s.Wait(20000)) << s.Trace();
    EXPECT_TRUE(s.Result().passed) << s.Result().error << "\n" << s.Trace();
  }

  SessionUmgebung u;
  CServerScenario s;
};

TEST_F(PingTimer, IdlePingsServerIntervalTimeoutTypingAndBusyConnection) {
  for (const char* n : {"30", "60", "90",         // every 30 idle seconds
                        "30", "45", "60", "90",   // and at the multiples of the server's 45
                        "7", "8",                 // after the time-out, every tick
                        "3",                      // on request, not while the user types
                        "180"})                   // not while another operation talks
    s.Expect(Ping(n)).EndExchange();
  s.ExpectClosed();
  Starten();
  CTCP_vindra_PingTimer& p = u.Client().PingTimer();
  std::vector<int> sekunden;
  for (int t = 0; t <= 100; ++t) sekunden.push_back(t);
  auto ticks = [&] {
    ASSERT_TRUE(u.ImTask([&] {
      for (int t : sekunden) p.CheckPingPoll(t);
    }));
  };
  ticks();
  p.SetServerTimeout(45);
  ticks();
  p.SetServerTimeout(0);

  p.SetTimeout(-5);
  Ticks({7, 8});
  p.SetTimeout(600);

  std::atomic<bool> tippt{true};
  p.SetRueckrufe({nullptr, [&] { return tippt.load(); }, nullptr});
  p.SendPingNow();
  Ticks({120});  // lost, not delayed
  tippt = false;
  p.SendPingNow();
  Ticks({3});

  CTCP_vindra_SendeVorgang belegt(u.Client(), QStringLiteral("belegt"), Typ::tstOCDaten);
  ASSERT_TRUE(u.Client().SetActiveVorgang(&belegt, true));
  Ticks({150});  // skipped
  ASSERT_TRUE(u.Client().SetActiveVorgang(&belegt, false));
  Ticks({180});
  p.SetRueckrufe({});
  Fertig();
}

TEST_F(PingTimer, LayoutReportsAreSpacedWaitForDialogsAndRepeatUntilFetched) {
  s.Expect(Ping("RESIZE_1"))
      .EndExchange()  // not fetched: the next report carries the next number
      .Expect(Ping("RESIZE_2"))
      .Call("GET_SETTINGS", "RESIZE_INFOS" + I, "^Obj_Pro_Zeile=3\\x8A$")
      .EndExchange()
      .Expect(Ping("RESIZE_3"))  // a new layout
      .EndExchange()
      .Expect(Ping("RESIZE_4"))
      .Call("GET_SETTINGS", "RESIZE_INFOS" + I)
      .EndExchange()
      .Expect(Ping("30"))
      .EndExchange()
      .ExpectClosed();
  Starten();
  CTCP_vindra_PingTimer& p = u.Client().PingTimer();
  std::atomic<double> jetzt{100};
  p.SetUhr([&] { return jetzt.load(); });
  std::atomic<int> pro_zeile{3};
  p.SetRueckrufe({nullptr, nullptr, [&] { return pro_zeile.load(); }});
  static std::atomic<bool> dialog{false};
  RQZDispatchRueckrufe rr = CQZDispatcher::Instance().Rueckrufe();
  rr.DialogOffen = [] { return dialog.load(); };
  CQZDispatcher::Instance().SetRueckrufe(rr);

  p.SendResize(true);
  // Due at 100 but the connection is busy: the ping is skipped and the
  // report waits 3 s before it goes out.
  CTCP_vindra_SendeVorgang belegt(u.Client(), QStringLiteral("belegt"), Typ::tstOCDaten);
  ASSERT_TRUE(u.Client().SetActiveVorgang(&belegt, true));
  Ticks({1});
  ASSERT_TRUE(u.Client().SetActiveVorgang(&belegt, false));
  jetzt = 101;
  Ticks({2});
  jetzt = 103.5;
  Ticks({3});  // RESIZE_1, not fetched
  dialog = true;
  jetzt = 110;
  Ticks({4});  // waits for the box
  dialog = false;
  Ticks({5});  // RESIZE_2, fetched
  Ticks({6});
  EXPECT_FALSE(p.ResizeOffen());
  p.SendResize(true);  // same layout: nothing to report
  Ticks({7});
  pro_zeile = 4;
  p.SendResize(true);
  Ticks({8});  // RESIZE_3; the exchange ends unfetched
  jetzt = 120;
  Ticks({30});  // the repeat RESIZE_4 takes the place of the idle ping
  Ticks({30});  // fetched: an idle ping again
  p.SetRueckrufe({});
  p.SetUhr(nullptr);
  Fertig();
}

// A server call may open a box or a file dialog and a person may sit in it
// past the ping interval. The slot is free while the call runs, but the
// server waits for the call's answer: a ping then would break its exchange
// (the session reconnects and the person's answer is lost). The ping waits;
// after the call the pings go on.
TEST_F(PingTimer, NoPingIntoAServerCallThatIsBeingCarriedOut) {
  s.Expect("^OC" + F + "frage" + F + "$")
      .Call("MELDUNG", "Frage" + I + "Weiter?" + I + "JN" + I + "1" + I, "^YES$")
      .EndExchange()
      .Expect(Ping("3"))  // asked for during the call, sent after it
      .EndExchange()
      .Expect(Ping("60"))
      .EndExchange()
      .ExpectClosed();
  Starten();
  CTCP_vindra_PingTimer& p = u.Client().PingTimer();
  // The box stands in for the person, who takes longer than the ping
  // interval; the window became active meanwhile.
  CQZDispatcher::Instance().Registriere(QStringLiteral("MELDUNG"), [&](const QStringList&, IQZSendeVorgang*) {
    p.SendPingNow();
    for (int t : {30, 31, 60}) p.CheckPingPoll(t);
    return QStringLiteral("YES");
  });
  EXPECT_TRUE(u.Senden(QStringLiteral("OC\x02" "frage\x02")));
  Ticks({3, 60});
  CQZDispatcher::Instance().Entferne(QStringLiteral("MELDUNG"));
  Fertig();
}

TEST_F(PingTimer, TimeLeftOnlyWhileTheTaskRuns) {
  s.ExpectClosed();
  s.Start(u.Server());
  ASSERT_TRUE(u.Starten());
  int rest = -1;
  ASSERT_TRUE(u.Client().GetTimeout(rest));
  EXPECT_GT(rest, 590);
  EXPECT_LE(rest, 600);
  u.Client().PingTimer().Stop();
  EXPECT_FALSE(u.Client().GetTimeout(rest));
  IsPushService = true;
  u.Client().PingTimer().Start();  // does nothing in push-service mode
  IsPushService = false;
  EXPECT_FALSE(u.Client().PingTimer().Laeuft());
  Fertig();
}

}  // namespace
