// Fault injection as a client sees it, and the server's own robustness
// against clients that send garbage.
#include "peer/demo_app.h"
#include "peer/scenario.h"
#include "server_test_support.h"

namespace {

using namespace vsrv;
using namespace vsrv_test;

// Each test builds a CServerScenario, starts it on the fixture's server and then acts as the
// client.
class FaultTest : public ServerFixture {
 protected:
  // Starts `s` and connects a TLS client to entry 0.
  void Run(CServerScenario& s, CTestClient& c) {
    // The scenario is started before the client connects, so its accept step is already waiting
    // when the connection arrives.
    s.Start(*server_);
    ASSERT_TRUE(c.Connect(server_->SessionPort(0)));
  }
};

// SendSplit writes one TLS record per byte. SendTogether puts two messages into one record.
// SendStalled writes a message in two parts, split after byte 4, with a pause between them.
TEST_F(FaultTest, SplitTogetherStalledArriveAsTheyWereWritten) {
  CServerScenario s;
  s.AcceptConnection()
      .SendSplit("FUNK\x02X\x02")
      .SendTogether("*", "Ign\x02")
      .SendStalled("TCP_PAKET\x02" "99\x02", 4, 20)
      .ExpectClosed();
  CTestClient c;
  Run(s, c);

  // One TLS record per byte: every read gets exactly one.
  std::string split;
  // Eight bytes are expected: FUNK\x02X\x02 (7 bytes) plus the \x01 the scenario appends.
  while (split.size() < 8) {
    const auto chunk = c.ReadChunk();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->size(), 1u);
    split += *chunk;
  }
  EXPECT_EQ(split, "FUNK\x02X\x02\x01");
  // Both messages in one record.
  EXPECT_EQ(c.ReadChunk(), "*\x01Ign\x02\x01");
  // A message in two parts.
  EXPECT_EQ(c.ReadChunk(), "TCP_");
  EXPECT_EQ(c.ReadChunk(), "PAKET\x02" "99\x02\x01");
  c.Close();
  // The last step, ExpectClosed, completes only after the client's Close, so Wait comes after it.
  ASSERT_TRUE(s.Wait(10000));
  EXPECT_TRUE(s.Result().passed) << s.Result().error;
}

TEST_F(FaultTest, CutGarbageAndTheThreeWaysALineEnds) {
  // Each case gives the scenario steps, the bytes the client must read and how the line must end.
  // zuerst is sent first when a step waits for client input.
  struct Fall {
    std::function<void(CServerScenario&)> schritte;
    std::string daten;
    Ende ende;
    std::string zuerst = {};  // sent by the client before it reads
  };
  std::string garbage;
  {
    // The same seed gives the same bytes.
    CServerScenario s;
    // Seed 7 is recorded here so that the second case can expect the same 300 bytes again.
    s.AcceptConnection().SendGarbage(300, 7).CloseConnection();
    CTestClient c;
    Run(s, c);
    garbage = c.ReadToEnd();
    ASSERT_EQ(garbage.size(), 300u);
    ASSERT_TRUE(s.Wait(10000));
  }
  Fall faelle[] = {
      {[](CServerScenario& s) { s.SendCut("FUNK\x02MELDUNG\x02", 6); }, "FUNK\x02M", Ende::Abbruch},
      {[](CServerScenario& s) { s.SendGarbage(300, 7).DropConnection(); }, garbage, Ende::Abbruch},
      {[](CServerScenario& s) { s.Expect("^go$").DropConnection(true); }, "", Ende::Abbruch, "go"},
      {[](CServerScenario& s) { s.Send("Ign\x02").CloseConnection(); }, "Ign\x02\x01", Ende::CloseNotify},
  };
  // SendCut sends only the first 6 bytes of the message. DropConnection ends the line as Abbruch,
  // while CloseConnection ends it with a close_notify after the data.
  for (Fall& f : faelle) {
    CServerScenario s;
    s.AcceptConnection();
    f.schritte(s);
    CTestClient c;
    Run(s, c);
    if (!f.zuerst.empty()) {
      ASSERT_TRUE(c.Send(f.zuerst));
    }
    EXPECT_EQ(c.ReadToEnd(), f.daten);
    EXPECT_EQ(c.LastEnd(), f.ende);
    ASSERT_TRUE(s.Wait(10000));
    EXPECT_TRUE(s.Result().passed) << s.Result().error;
  }
}

TEST_F(FaultTest, AStallHoldsTheLineUntilCancelled) {
  CServerScenario s;
  // Stall(-1) holds the line with no limit until Cancel is called, so the later Send never
  // happens.
  s.AcceptConnection().Send("*").Stall(-1).Send("never");
  CTestClient c;
  Run(s, c);
  EXPECT_EQ(c.Read(), "*");
  // A read limited to 100 times out while the line is still open, so LastEnd stays Offen.
  EXPECT_FALSE(c.Read(100));
  EXPECT_EQ(c.LastEnd(), Ende::Offen);
  s.Cancel();
  EXPECT_TRUE(s.Wait(10000));
  // Steps are counted from 0, so the stall after Accept and Send is step 2.
  EXPECT_EQ(s.Result().error, "step 2 (stall -1): cancelled");
  EXPECT_EQ(c.ReadToEnd(), "");
}

// Feeds six kinds of bad input to both a TLS session port and a plain notification port. Each
// connection must end, and a well-behaved client must still be served afterwards.
TEST_F(FaultTest, GarbageFromClientsEndsOnlyThatConnection) {
  CDemoApp app(*server_, CDemoOptions{});
  server_->SetHandler([&app](std::shared_ptr<CPeerConnection> c) { app.Serve(std::move(c)); });
  std::string g(4096, '\0');
  unsigned x = 12345;
  // A fixed linear congruential formula fills the 4096 bytes the same way on every run.
  for (char& b : g) b = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
  const std::string kinds[] = {g, "#QZV00000002" + g, "#QZV00003002AB" + std::string(16, 'x'),
                               "CL_SEL\x01", "OC\x02x\x02\x01", std::string(3, '\x01')};
  for (bool tls : {true, false}) {
    for (const std::string& bytes : kinds) {
      CTestClient bad;
      ASSERT_TRUE(bad.Connect(tls ? server_->SessionPort(0) : server_->NotifPort(0), tls));
      // An extra \x01 is appended after each kind, so the last message ends on the wire.
      bad.SendRaw(bytes + '\x01');
      bad.ReadToEnd();
      // Any end except Offen passes: it shows that the server ended this line.
      EXPECT_NE(bad.LastEnd(), Ende::Offen) << tls << " " << bytes.size();
    }
  }
  // A well-behaved client is still served.
  CTestClient good;
  ASSERT_TRUE(good.Connect(server_->SessionPort(3)));
  ASSERT_TRUE(good.Send(ClusterSelect(server_->SessionPort(3))));
  EXPECT_EQ(good.ReadChunk(),
            "CL_CONN\x02localhost\x02" + std::to_string(server_->SessionPort(3)) + "\x02");
}

}  // namespace
