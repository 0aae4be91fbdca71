// The demo application and the exchange helper as a client meets them.
#include "peer/demo_app.h"
#include "peer/transforms.h"
#include "peer/wire.h"
#include "server_test_support.h"

namespace {

using namespace vsrv;
using namespace vsrv_test;

// Tests call StartDemo before connecting any client, so that every accepted connection is passed
// to app_ through the handler installed there.
class DemoTest : public ServerFixture {
 protected:
  // The app is created before the handler is installed, so no connection reaches the lambda while
  // app_ is still empty. The lambda captures this and reads app_ again on each connection.
  void StartDemo(CDemoOptions options = {}) {
    app_ = std::make_unique<CDemoApp>(*server_, options);
    server_->SetHandler([this](std::shared_ptr<CPeerConnection> c) { app_->Serve(std::move(c)); });
  }
  // The handler lambda dereferences app_, so the server is stopped before app_ is reset. Reversing
  // the two steps would let a late connection reach a destroyed app.
  void TearDown() override {
    server_->Stop();
    app_.reset();
  }
  // Answers every call of one exchange with "OK"; returns the calls.
  static std::vector<std::string> AnswerUntilEnd(CTestClient& c) {
    std::vector<std::string> calls;
    for (;;) {
      const auto m = c.Read();
      // A read that yields nothing ends the loop and returns the calls collected so far.
      if (!m) return calls;
      // The message is parsed before the prefix check, but only parsed.name is used, and only for
      // calls.
      const CClientMessage parsed = ParseClientMessage(*m);
      // Any message that does not start with FUNK\x02 ends the exchange. It is recorded with an
      // END: prefix so that it stays distinct from the calls, e.g. Ign\x02 becomes END:Ign\x02.
      if (m->rfind("FUNK\x02", 0) != 0) {
        calls.push_back("END:" + *m);
        return calls;
      }
      calls.push_back(*m);
      // The reply repeats the call's name, so a call named X gets FUNK\x02X\x02OK\x02.
      EXPECT_TRUE(c.Send("FUNK\x02" + parsed.name + "\x02OK\x02"));
    }
  }
  // Takes item k from a call's third field. A call with fewer than three fields, or too few items,
  // gives an empty string instead of throwing, so such a call simply matches nothing.
  static std::string Item(const std::string& call, std::size_t k) {
    const auto fields = SplitList(call);
    const auto items = fields.size() > 2 ? SplitList(fields[2]) : std::vector<std::string>{};
    return k < items.size() ? items[k] : std::string();
  }
  // Owned by the fixture. It is read by the handler lambda and reset only after the server has
  // stopped.
  std::unique_ptr<CDemoApp> app_;
};

// Follows one session from the entry port's redirect, through the first exchange and a reconnect
// on another port, to the client's release.
TEST_F(DemoTest, SessionFromEntryToNodeThroughReconnectToRelease) {
  StartDemo();
  // The entry point sends the client on to a node, echoing its host.
  CTestClient entry;
  ASSERT_TRUE(entry.Connect(server_->SessionPort(0)));
  // On an entry port, ClusterSelect is answered with three fields: CL_CONN, the host the client
  // sent, and a node port.
  ASSERT_TRUE(entry.Send(ClusterSelect(server_->SessionPort(0), "vindra.test")));
  const auto redirect = entry.ReadChunk();
  ASSERT_TRUE(redirect);
  const auto ziel = SplitList(*redirect);
  ASSERT_EQ(ziel.size(), 3u);
  EXPECT_EQ(ziel[0], "CL_CONN");
  EXPECT_EQ(ziel[1], "vindra.test");
  // The node port must be one of the listeners after the first kEntryCount entries of
  // SessionPorts().
  const uint16_t node = static_cast<uint16_t>(std::stoi(ziel[2]));
  const auto& ports = server_->SessionPorts();
  EXPECT_NE(std::find(ports.begin() + kEntryCount, ports.end(), node), ports.end());
  entry.Close();

  CTestClient c;
  ASSERT_TRUE(c.Connect(node));
  ASSERT_TRUE(c.Send("INIT\x02vindra_app\x02"));
  const auto calls = AnswerUntilEnd(c);
  // At least five entries are expected. The last entry is the closing message, and it must be Ign.
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls.back(), "END:Ign\x02");
  std::string sid, secid;
  // sid is item 1 of the QZ_SESSION_ID call. secid is item 3 of the TCP_RECONNECT call, whose item
  // 1 must be AKTIV. Both are needed for the reconnect below.
  for (const auto& call : calls) {
    if (Item(call, 0) == "QZ_SESSION_ID") sid = Item(call, 1);
    if (Item(call, 0) == "TCP_RECONNECT") {
      EXPECT_EQ(Item(call, 1), "AKTIV");
      secid = Item(call, 3);
    }
  }
  ASSERT_FALSE(sid.empty());
  ASSERT_FALSE(secid.empty());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "FUNK\x02" "FENSTER_ANZEIGEN\x02START\x03\x02"),
            calls.end());

  // Keep-alive, a layout report, a user action: each exchange ends.
  ASSERT_TRUE(c.Send("*\x02" "30\x02"));
  EXPECT_EQ(c.Read(), "Ign\x02");
  // A RESIZE_ report does not end the exchange at once. The app first asks for GET_SETTINGS
  // RESIZE_INFOS and answers Ign only after the client's reply.
  ASSERT_TRUE(c.Send("*\x02RESIZE_1\x02"));
  EXPECT_EQ(c.Read(), "FUNK\x02GET_SETTINGS\x02RESIZE_INFOS\x03\x02");
  ASSERT_TRUE(c.Send("FUNK\x02GET_SETTINGS\x02" "ClientSize=800x600\x8A\x02"));
  EXPECT_EQ(c.Read(), "Ign\x02");
  // A user action (OC) is answered with Ign directly.
  ASSERT_TRUE(c.Send("OC\x02START_info\x03" "CLICK\x03\x02"));
  EXPECT_EQ(c.Read(), "Ign\x02");

  // The line breaks; the client comes back on another node.
  c.Close();
  CTestClient r;
  // Session port 6 differs from the node used before, so resuming here shows that the session
  // lives in the app and not in the connection.
  ASSERT_TRUE(r.Connect(server_->SessionPort(6)));
  ASSERT_TRUE(r.Send("TALMORAPP_RECONNECT\x8A" + sid + "\x8A" "0.1.0\x8A"));
  EXPECT_EQ(r.Read(), "RECONNECT\x02GET_SECURE_ID\x02");
  // The server asks for the secure id before resuming, and the one taken from TCP_RECONNECT is
  // sent.
  ASSERT_TRUE(r.Send(secid));
  const auto ok = r.Read();
  ASSERT_TRUE(ok);
  // 13 is the length of RECONNECT\x02OK\x02 (9 + 1 + 2 + 1). The rest of the reply is a new
  // 32-character secure id, which must differ from the old one.
  ASSERT_EQ(ok->substr(0, 13), "RECONNECT\x02OK\x02");
  const std::string neu = ok->substr(13);
  EXPECT_EQ(neu.size(), 32u);
  EXPECT_NE(neu, secid);
  // A message resent after the break carries a REPEAT\x02 prefix and is answered like the original
  // OC.
  ASSERT_TRUE(r.Send("REPEAT\x02OC\x02START_info\x03" "CLICK\x03\x02"));
  EXPECT_EQ(r.Read(), "Ign\x02");
  // There is still one session, because the reconnect resumed the existing one rather than opening
  // another.
  EXPECT_EQ(app_->SessionCount(), 1u);

  // The old secure id no longer opens the session.
  CTestClient alt;
  // The successful reconnect replaced the secure id, so presenting the old one gets a RELEASE
  // call. After that the server ends the line and nothing more can be read.
  ASSERT_TRUE(alt.Connect(server_->SessionPort(5)));
  ASSERT_TRUE(alt.Send("TALMORAPP_RECONNECT\x8A" + sid + "\x8A" "0.1.0\x8A"));
  EXPECT_EQ(alt.Read(), "RECONNECT\x02GET_SECURE_ID\x02");
  ASSERT_TRUE(alt.Send(secid));
  const auto release = alt.Read();
  ASSERT_TRUE(release);
  EXPECT_EQ(release->rfind("FUNK\x02RELEASE\x02", 0), 0u) << Printable(*release);
  EXPECT_FALSE(alt.Read());

  // RELEASE from the client ends the line with a TLS close_notify and removes the session, which
  // brings the count to zero.
  ASSERT_TRUE(r.Send("RELEASE"));
  EXPECT_EQ(r.ReadToEnd(), "");
  EXPECT_EQ(r.LastEnd(), Ende::CloseNotify);
  EXPECT_EQ(app_->SessionCount(), 0u);
}

// With session_timeout_s at 60, a keep-alive carrying 60 still gets Ign but one carrying 61 gets
// RELEASE. So only a value above the limit ends the session.
TEST_F(DemoTest, IdleSessionsAndUnknownSessionsAreReleased) {
  CDemoOptions o;
  o.session_timeout_s = 60;
  StartDemo(o);
  CTestClient c;
  ASSERT_TRUE(c.Connect(server_->SessionPort(3)));
  ASSERT_TRUE(c.Send("INIT\x02vindra_app\x02"));
  AnswerUntilEnd(c);
  ASSERT_TRUE(c.Send("*\x02" "60\x02"));
  EXPECT_EQ(c.Read(), "Ign\x02");
  ASSERT_TRUE(c.Send("*\x02" "61\x02"));
  const auto release = c.Read();
  ASSERT_TRUE(release);
  // Field 1 of the reply is the call's name.
  EXPECT_EQ(SplitList(*release)[1], "RELEASE");
  c.Close();

  CTestClient fremd;
  ASSERT_TRUE(fremd.Connect(server_->SessionPort(3)));
  // A reconnect that names an unknown session id is released at once, without asking for the
  // secure id, and the connection then ends.
  ASSERT_TRUE(fremd.Send("TALMORAPP_RECONNECT\x8Anobody\x8A" "0.1.0\x8A"));
  const auto weg = fremd.Read();
  ASSERT_TRUE(weg);
  EXPECT_EQ(weg->rfind("FUNK\x02RELEASE\x02", 0), 0u);
  EXPECT_FALSE(fremd.Read());
}

// Runs once with an encrypted request and once with a plain one. The reply must use the same
// encryption as the request and carry notif_answer as its data.
TEST_F(DemoTest, NotificationRequestsAreAnsweredInKind) {
  CDemoOptions o;
  o.notif_answer = "NEW_NOTIF";
  StartDemo(o);
  const CFrameCodec codec;
  for (bool encrypt : {true, false}) {
    CTestClient c;
    // Notification ports speak plain TCP, so TLS is switched off for this client.
    ASSERT_TRUE(c.Connect(server_->NotifPort(2), false));
    ASSERT_TRUE(c.Send(ClusterSelect(server_->NotifPort(2))));
    const auto redirect = c.ReadChunk();
    ASSERT_TRUE(redirect);
    const uint16_t node = static_cast<uint16_t>(std::stoi(SplitList(*redirect).at(2)));
    // The redirect must point at a node, i.e. at an index in NotifPorts() of at least kEntryCount.
    EXPECT_GE(std::find(server_->NotifPorts().begin(), server_->NotifPorts().end(), node) -
                  server_->NotifPorts().begin(),
              kEntryCount);
    c.Close();

    CTestClient n;
    ASSERT_TRUE(n.Connect(node, false));
    ASSERT_TRUE(n.SendRaw(codec.Build("QZNotifRequest", "DEV1" "ONLINE", encrypt, false).frame));
    // ReadToEnd collects everything until the server ends the line, and Parse decodes the first
    // frame from it.
    const CFrameParse p = codec.Parse(n.ReadToEnd());
    EXPECT_EQ(p.frame.command, "QZNotif");
    EXPECT_EQ(p.frame.data, "NEW_NOTIF");
    EXPECT_EQ(p.encrypted, encrypt);
  }
}

// Uses a bare handler on ServerFixture instead of the demo app, so the client can check the exact
// order of the messages CExchange writes.
TEST_F(ServerFixture, ExchangeHelperStreamsAndCalls) {
  // A handler of its own, with the exchange helper the demo uses.
  CExchange::Answer download, upload, meldung;
  // done and the three answers are shared with the handler thread. They are written under m, and
  // the test body reads them under m only after Stop.
  bool done = false;
  std::mutex m;
  server_->SetHandler([&](std::shared_ptr<CPeerConnection> conn) {
    CChannel ch(conn);
    std::string init;
    // If INIT does not arrive within 5000, the handler gives up on the connection without starting
    // the exchange.
    if (ch.ReadMessage(init, 5000) != ReadStatus::Ok) return;
    CExchange x(ch, 5000);
    x.Status("Bitte warten");
    x.AlivePing();
    // Six bytes including a zero byte, which the length constructor keeps, are sent in blocks of
    // 4. The client therefore sees one block of 4 bytes and one of 2.
    const auto d = x.Download("*Daten*/a.bin", std::string("\x00\x01\xFF" "abc", 6), 4);
    const auto u = x.Upload("*Daten*/b.txt");
    x.SendAnnounced(FunkCall("MELDUNG", CompressedArgs("T\x03Text\x03OK\x03" "0\x03")));
    // The lambda runs at once. ok is true only if the reply parses as a FunkAnswer, and both
    // fields keep their defaults if the read fails.
    const auto mel = [&] {
      // The announced call was sent already: read its answer.
      std::string a;
      CExchange::Answer out;
      if (ch.ReadMessage(a, 5000) == ReadStatus::Ok) {
        const CClientMessage msg = ParseClientMessage(a);
        out.ok = msg.kind == ClientKind::FunkAnswer;
        out.text = msg.value;
      }
      return out;
    }();
    // End sends the closing Ign, which the client reads after answering MELDUNG.
    x.End();
    std::lock_guard<std::mutex> g(m);
    download = d;
    upload = u;
    meldung = mel;
    done = true;
  });

  CTestClient c;
  ASSERT_TRUE(c.Connect(server_->SessionPort(0)));
  ASSERT_TRUE(c.Send("INIT\x02vindra_app\x02"));
  EXPECT_EQ(c.Read(), "FUNK\x02STATUS\x02" "Bitte warten\x03\x02");
  EXPECT_EQ(c.Read(), "*");
  // FILESEND_START gives the total size (6) and the block size (4). The blocks and FILESEND_ENDE
  // come before the FILE_DOWNLOAD call, which the client answers with OK.
  EXPECT_EQ(c.Read(), "FILESEND_START\x02" "6\x02" "4\x02");
  EXPECT_EQ(c.Read(), "FILESEND_DATEN\x02" + Base64Encode(std::string("\x00\x01\xFF" "a", 4)) + "\x02");
  EXPECT_EQ(c.Read(), "FILESEND_DATEN\x02" + Base64Encode("bc") + "\x02");
  EXPECT_EQ(c.Read(), "FILESEND_ENDE\x02");
  EXPECT_EQ(c.Read(), "FUNK\x02" "FILE_DOWNLOAD\x02*Daten*/a.bin\x03" "FILESTREAM\x03\x02");
  ASSERT_TRUE(c.Send("FUNK\x02" "FILE_DOWNLOAD\x02OK\x02"));
  EXPECT_EQ(c.Read(), "FUNK\x02" "FILE_UPLOAD\x02*Daten*/b.txt\x03\x02");
  // The upload as the client streams it: start, blocks, end and the answer
  // in one write.
  ASSERT_TRUE(c.SendRaw("FILESEND_START\x01" "FILESEND_DATEN:" + Base64Encode("hello ") + "\x01" +
                        "FILESEND_DATEN:" + Base64Encode("world") + "\x01" +
                        "FILESEND_ENDE\x01" "FUNK\x02" "FILE_UPLOAD\x02" "FILESTREAM\x02\x01"));
  const auto paket = c.Read();
  ASSERT_TRUE(paket);
  const auto call = c.Read();
  ASSERT_TRUE(call);
  // SendAnnounced first sends TCP_PAKET with the size of the call as read plus one, and then the
  // call itself.
  EXPECT_EQ(*paket, "TCP_PAKET\x02" + std::to_string(call->size() + 1) + "\x02");
  // The MELDUNG arguments travel compressed, and ExpandArgs restores the plain list.
  EXPECT_EQ(ExpandArgs(SplitList(*call).at(2)), "T\x03Text\x03OK\x03" "0\x03");
  ASSERT_TRUE(c.Send("FUNK\x02MELDUNG\x02" "1\x02"));
  EXPECT_EQ(c.Read(), "Ign\x02");
  c.Close();
  server_->Stop();

  std::lock_guard<std::mutex> g(m);
  ASSERT_TRUE(done);
  EXPECT_TRUE(download.ok);
  EXPECT_EQ(download.text, "OK");
  EXPECT_TRUE(upload.ok) << upload.error;
  EXPECT_TRUE(upload.uploaded);
  EXPECT_EQ(upload.text, "FILESTREAM");
  // The two uploaded blocks are decoded and joined in the order they were sent.
  EXPECT_EQ(upload.upload, "hello world");
  EXPECT_EQ(meldung.text, "1");
}

}  // namespace
