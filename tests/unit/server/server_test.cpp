// The server over real TLS / TCP on loopback, driven by scenarios, against a
// client made with plain OpenSSL.
#include "peer/scenario.h"
#include "peer/wire.h"
#include "server_test_support.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>

namespace {

using namespace vsrv;
using namespace vsrv_test;

// LoadOrCreate writes a key and certificate on the first call and loads the same pair on the
// second, so both calls give the same 64-character fingerprint. The key file must have mode 0600.
TEST(ServerIdentity, MadeOnceKeptPrivateAndCheckedWhenLoaded) {
  // The process id in the directory name keeps parallel test runs apart.
  const auto dir = std::filesystem::temp_directory_path() / ("vsrv_id_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::string error;
  const auto erst = CTlsIdentity::LoadOrCreate((dir / "state").string(), &error);
  ASSERT_TRUE(erst) << error;
  const auto wieder = CTlsIdentity::LoadOrCreate((dir / "state").string(), &error);
  ASSERT_TRUE(wieder) << error;
  EXPECT_EQ(erst->Fingerprint(), wieder->Fingerprint());
  EXPECT_EQ(erst->Fingerprint().size(), 64u);
  struct stat st{};
  ASSERT_EQ(stat((dir / "state" / "server.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A key that does not belong to the certificate is refused.
  const CTlsIdentity andere = CTlsIdentity::Generate();
  EXPECT_NE(andere.Fingerprint(), erst->Fingerprint());
  EXPECT_FALSE(CTlsIdentity::FromPem(erst->CertPem(), andere.KeyPem(), &error));
  EXPECT_NE(error, "");
  // Files that do not exist must fail to load.
  EXPECT_FALSE(CTlsIdentity::LoadFiles((dir / "none.crt").string(), (dir / "none.key").string(), &error));
  std::filesystem::remove_all(dir);
}

// The client reports the fingerprint of the certificate it received, which must equal both the
// server's and the shared test identity's. A client connecting with TLS 1.1 must fail the
// handshake.
TEST_F(ServerFixture, TlsShowsThePinnedCertificateAndRefusesOldVersions) {
  CTestClient neu;
  ASSERT_TRUE(neu.Connect(server_->SessionPort(0)));
  EXPECT_EQ(neu.PeerFingerprint(), server_->Fingerprint());
  EXPECT_EQ(neu.PeerFingerprint(), TestIdentity().Fingerprint());
  EXPECT_TRUE(neu.Version() == "TLSv1.3" || neu.Version() == "TLSv1.2") << neu.Version();

  CTestClient alt;
  EXPECT_FALSE(alt.Connect(server_->SessionPort(3), true, TLS1_1_VERSION));

  // Every listener is its own port.
  std::set<uint16_t> ports(server_->SessionPorts().begin(), server_->SessionPorts().end());
  ports.insert(server_->NotifPorts().begin(), server_->NotifPorts().end());
  EXPECT_EQ(ports.size(), 2u * kPortCount);
  EXPECT_EQ(ports.count(0), 0u);
}

// Each choice and the CL_CONN answer it gives: Stay names the entry port itself, StayEmpty gives
// an empty host and port 0, Node gives session listener 5, and Address passes host and port
// through.
TEST_F(ServerFixture, ClusterSelectionAnswers) {
  const uint16_t entry = server_->SessionPort(1);
  const std::string e = std::to_string(entry);
  struct Fall {
    CClusterChoice wahl;
    std::string antwort;
  } faelle[] = {
      {CClusterChoice::Stay(), "CL_CONN\x02localhost\x02" + e + "\x02"},
      {CClusterChoice::StayEmpty(), std::string("CL_CONN\x02\x02" "0\x02")},
      {CClusterChoice::Node(5),
       "CL_CONN\x02localhost\x02" + std::to_string(server_->SessionPort(5)) + "\x02"},
      {CClusterChoice::Address("10.9.8.7", 4711), "CL_CONN\x02" "10.9.8.7\x02" "4711\x02"},
  };
  for (const Fall& f : faelle) {
    CServerScenario s;
    // Session(1) makes the accept step take only a connection on session listener 1, which is the
    // one the client dials.
    s.AcceptConnection(CPortFilter::Session(1)).ClusterSelect(f.wahl).ExpectClosed();
    s.Start(*server_);
    CTestClient c;
    ASSERT_TRUE(c.Connect(entry));
    ASSERT_TRUE(c.Send(ClusterSelect(entry)));
    // No message end: the client reads the answer until the line is quiet.
    EXPECT_EQ(c.ReadChunk(), f.antwort);
    c.Close();
    ASSERT_TRUE(s.Wait(10000));
    EXPECT_TRUE(s.Result().passed) << s.Result().error;
  }
}

// The scenario records every byte received on each connection. gesendet adds the \x01 that Send
// appends, so the two strings must match exactly.
TEST_F(ServerFixture, SessionExchangeIsRecordedByteForByte) {
  CServerScenario s;
  s.AcceptConnection()
      .ClusterSelect()
      .Expect("^INIT\x02vindra_app\x02$")
      .Call("SET_SETTINGS", "QZ_SESSION_ID\x03S1\x03", "^OK$")
      .Call("GET_SETTINGS", CompressedArgs("LOCAL_TIME\x03"), "^2\\d{7}_")
      .EndExchange()
      .Expect("^RELEASE$")
      .ExpectClosed();
  s.Start(*server_);

  CTestClient c;
  ASSERT_TRUE(c.Connect(server_->SessionPort(0)));
  std::string gesendet;
  auto send = [&](const std::string& m) {
    gesendet += m + '\x01';
    ASSERT_TRUE(c.Send(m));
  };
  send(ClusterSelect(server_->SessionPort(0)));
  // Only the arrival of the redirect is checked here.
  ASSERT_TRUE(c.ReadChunk());
  send("INIT\x02vindra_app\x02");
  EXPECT_EQ(c.Read(), "FUNK\x02SET_SETTINGS\x02QZ_SESSION_ID\x03S1\x03\x02");
  send("FUNK\x02SET_SETTINGS\x02OK\x02");
  const auto call = c.Read();
  ASSERT_TRUE(call);
  const auto felder = SplitList(*call);
  ASSERT_EQ(felder.size(), 3u);
  EXPECT_EQ(ExpandArgs(felder[2]), "LOCAL_TIME\x03");
  // The reply must match the scenario's ^2\d{7}_, that is a 2, then seven digits, then an
  // underscore.
  send("FUNK\x02GET_SETTINGS\x02" "20250131_1405_09250_1\x02");
  EXPECT_EQ(c.Read(), "Ign\x02");
  send("RELEASE");
  c.Close();

  ASSERT_TRUE(s.Wait(10000));
  ASSERT_TRUE(s.Result().passed) << s.Result().error << "\n" << s.Trace();
  const auto conns = s.Connections();
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(conns[0].received, gesendet);
  EXPECT_EQ(conns[0].where.index, 0);
  EXPECT_FALSE(conns[0].open);
  const auto msgs = s.ReceivedMessages(0);
  // Five messages are recorded: the cluster select, INIT, two answers, and RELEASE, which comes
  // last.
  ASSERT_EQ(msgs.size(), 5u);
  EXPECT_EQ(msgs[1], "INIT\x02vindra_app\x02");
  EXPECT_EQ(msgs[4], "RELEASE");
}

// Expect is step 1. The error shows the message that actually came, with control bytes printed as
// \xHH, and the Send after the failure never runs.
TEST_F(ServerFixture, AFailedExpectationNamesTheStepAndWhatCame) {
  CServerScenario s;
  s.AcceptConnection().Expect("^INIT\x02").Send("never");
  s.Start(*server_);
  CTestClient c;
  ASSERT_TRUE(c.Connect(server_->SessionPort(2)));
  ASSERT_TRUE(c.Send("OC\x02" "W_b\x02"));
  ASSERT_TRUE(s.Wait(10000));
  const CScenarioResult r = s.Result();
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(r.step, 1);
  EXPECT_NE(r.error.find("unexpected: OC\\x02W_b\\x02"), std::string::npos) << r.error;
  // The scenario closed the line and sent nothing after the failure.
  EXPECT_EQ(c.ReadToEnd(), "");

  // Waiting too long fails as well.
  CServerScenario leer;
  // Timeout(50) limits how long steps wait. No client ever comes to a notification port, so the
  // accept step fails with that message.
  leer.Timeout(50).AcceptConnection(CPortFilter::AnyNotif());
  leer.Start(*server_);
  ASSERT_TRUE(leer.Wait(10000));
  EXPECT_EQ(leer.Result().error, "step 1 (accept notification): no connection arrived in time");
}

// AutoAnswer stays active for the later steps. While Expect waits for OC, matching keep-alives are
// answered with Ign and are not taken as the expected message.
TEST_F(ServerFixture, AutoAnswersTakeKeepAlivesWhileWaiting) {
  CServerScenario s;
  s.AcceptConnection(CPortFilter::Session(4))
      .AutoAnswer("^\\*\x02\\d+\x02$", "Ign\x02")
      .Expect("^OC\x02")
      .EndExchange();
  s.Start(*server_);
  CTestClient c;
  ASSERT_TRUE(c.Connect(server_->SessionPort(4)));
  ASSERT_TRUE(c.Send("*\x02" "30\x02"));
  EXPECT_EQ(c.Read(), "Ign\x02");
  ASSERT_TRUE(c.Send("*\x02" "60\x02"));
  EXPECT_EQ(c.Read(), "Ign\x02");
  ASSERT_TRUE(c.Send("OC\x02x\x02"));
  EXPECT_EQ(c.Read(), "Ign\x02");
  ASSERT_TRUE(s.Wait(10000));
  EXPECT_TRUE(s.Result().passed) << s.Result().error;
}

// Both requests travel inside one *SEND* frame. Each ExpectFrame step takes one inner frame, and
// each SendFrame step comes back as a frame of its own, the first encrypted and the second not.
TEST_F(ServerFixture, NotificationPortSpeaksFramesOverPlainTcp) {
  CServerScenario s;
  s.AcceptConnection(CPortFilter::AnyNotif())
      .ClusterSelect()
      .ExpectFrame("^QZNotifRequest$", "^DEV1ONLINE7$")
      .ExpectFrame("^Second$")
      .SendFrame("QZNotif", "NEW_NOTIF")
      .SendFrame("QZNotif", "NO_CHANGE", false)
      .CloseConnection();
  s.Start(*server_);

  const uint16_t port = server_->NotifPort(0);
  CTestClient c;
  ASSERT_TRUE(c.Connect(port, false));
  ASSERT_TRUE(c.Send(ClusterSelect(port)));
  EXPECT_EQ(c.ReadChunk(), "CL_CONN\x02localhost\x02" + std::to_string(port) + "\x02");
  // A batch wrapped into one "*SEND*" frame, as the client sends a long one.
  const CFrameCodec codec;
  const std::string innen = codec.Build("QZNotifRequest", "DEV1ONLINE7", true, false).frame +
                            codec.Build("Second", std::string(2000, 'z'), true, false).frame;
  ASSERT_TRUE(c.SendRaw(codec.Build("*SEND*", innen, false, true).frame));
  std::string antwort = c.ReadToEnd();
  // The scenario's CloseConnection step ends this plain TCP line as Geschlossen.
  EXPECT_EQ(c.LastEnd(), Ende::Geschlossen);

  std::vector<std::pair<std::string, bool>> frames;
  // Parse reads one frame from the front of the buffer and reports how many bytes it used. A
  // length of 0 means the rest could not be parsed, so the assert stops the loop there.
  while (!antwort.empty()) {
    const CFrameParse p = codec.Parse(antwort);
    ASSERT_GT(p.length, 0u) << p.error;
    frames.emplace_back(p.frame.command + ":" + p.frame.data, p.encrypted);
    antwort.erase(0, p.length);
  }
  EXPECT_EQ(frames, (std::vector<std::pair<std::string, bool>>{{"QZNotif:NEW_NOTIF", true},
                                                                {"QZNotif:NO_CHANGE", false}}));
  ASSERT_TRUE(s.Wait(10000));
  EXPECT_TRUE(s.Result().passed) << s.Result().error << "\n" << s.Trace();
}

}  // namespace
