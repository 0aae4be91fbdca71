#pragma once
// A scripted peer for tests: a list of steps run in order on its own thread
// against the connections the server accepts ("expect a message matching X,
// then send Y", drop the line here, wait there), with every byte received
// recorded per connection.
//
//   CServerScenario s;
//   s.AcceptConnection().ClusterSelect(CClusterChoice::Stay())
//    .Expect("^INIT\x02vindra_app\x02$")
//    .Call("SET_SETTINGS", "QZ_SESSION_ID\x03S1\x03", "^OK$")
//    .EndExchange()
//    .Expect("^RELEASE$").ExpectClosed();
//   s.Start(server);
//   ASSERT_TRUE(s.Wait(20000));
//   EXPECT_TRUE(s.Result().passed) << s.Result().error;
//
// Messages are given and matched without their end byte 0x01; Send adds it.
// Regexes are ECMAScript over bytes, searched (anchor with ^ and $), and see
// at most the first kRegexWindow bytes of a message: check longer messages
// with a predicate. When the last step is done the scenario closes its
// connections; end with ExpectClosed() to let the client close first.
#include "peer/connection.h"
#include "peer/frame.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace vsrv {

class CServer;

// Which new connection AcceptConnection takes.
struct CPortFilter {
  PortKind kind = PortKind::Session;
  int index = -1;  // -1: any port of the kind
  static CPortFilter AnySession() { return {PortKind::Session, -1}; }
  static CPortFilter Session(int index) { return {PortKind::Session, index}; }
  static CPortFilter AnyNotif() { return {PortKind::Notif, -1}; }
  static CPortFilter Notif(int index) { return {PortKind::Notif, index}; }
};

// How a cluster selection ("CL_SEL") is answered ("CL_CONN").
struct CClusterChoice {
  enum class Kind { Stay, StayEmpty, Node, Address };
  Kind kind = Kind::Stay;
  int node = 3;
  std::string host;
  long port = 0;
  // The host and port the client named: it keeps the connection.
  static CClusterChoice Stay() { return {Kind::Stay, 3, {}, 0}; }
  // Empty address and port 0: keeps it too (11 bytes, shorter than the
  // client's first read of the answer).
  static CClusterChoice StayEmpty() { return {Kind::StayEmpty, 3, {}, 0}; }
  // A node (3-6) of the same kind of port: the host the configuration names,
  // else the client's own host, with that node's port.
  static CClusterChoice Node(int index) { return {Kind::Node, index, {}, 0}; }
  // Any address, e.g. one the client does not know.
  static CClusterChoice Address(std::string host, long port) {
    return {Kind::Address, 3, std::move(host), port};
  }
};

struct CScenarioResult {
  bool finished = false;
  bool passed = false;
  int step = -1;          // the step that failed
  std::string error;      // why, with what arrived
};

struct CConnectionRecord {
  CPortRef where;
  std::string received;  // every byte, in order
  std::string sent;
  bool open = false;
};

class CServerScenario {
 public:
  using Predicate = std::function<bool(const std::string& message)>;
  using Responder = std::function<std::string(const std::string& message)>;
  static constexpr std::size_t kRegexWindow = 8192;
  static constexpr int kDefaultTimeoutMs = 20000;

  CServerScenario();
  ~CServerScenario();
  CServerScenario(const CServerScenario&) = delete;
  CServerScenario& operator=(const CServerScenario&) = delete;

  // --- steps (added before Start) -----------------------------------------
  // Limit of every wait that follows; < 0 waits without limit.
  CServerScenario& Timeout(int ms);
  // Waits for the next connection of that kind; it becomes the current one
  // (connection numbers count from 0 in the order they are taken).
  CServerScenario& AcceptConnection(CPortFilter filter = CPortFilter::AnySession());
  CServerScenario& UseConnection(int number);

  // The next message (session) or unit (notification port: a message or a
  // raw frame) must match.
  CServerScenario& Expect(const std::string& regex);
  CServerScenario& Expect(Predicate predicate, std::string description);
  // Matches, then sends what `responder` makes of the message.
  CServerScenario& ExpectAndReply(const std::string& regex, Responder responder);
  // The next frame (inner frames of a "*SEND*" frame one by one); an empty
  // data regex accepts any data.
  CServerScenario& ExpectFrame(const std::string& command_regex, const std::string& data_regex = "");
  // The client closes the connection (data arriving meanwhile fails the
  // step unless an auto answer takes it).
  CServerScenario& ExpectClosed();
  // From here on, a message that matches `regex` while an expectation waits
  // is answered with `reply` and skipped (e.g. the client's keep-alive).
  CServerScenario& AutoAnswer(const std::string& regex, std::string reply);

  CServerScenario& Send(std::string message);       // adds the end byte
  CServerScenario& SendRaw(std::string bytes);      // exactly these bytes
  CServerScenario& SendFrame(std::string command, std::string data, bool encrypt = true,
                             bool compress = false);
  CServerScenario& Delay(int ms);
  CServerScenario& DropConnection(bool reset = false);  // as a lost line
  CServerScenario& CloseConnection();                    // orderly

  // Faults.
  CServerScenario& SendSplit(std::string message);                 // one write per byte
  CServerScenario& SendTogether(std::string first, std::string second);  // one write
  CServerScenario& SendGarbage(std::size_t bytes, unsigned seed = 1);
  CServerScenario& SendCut(std::string message, std::size_t bytes);      // then drops
  CServerScenario& SendStalled(std::string message, std::size_t bytes, int ms);
  // Neither reads nor writes for `ms` (< 0: until the scenario is cancelled).
  CServerScenario& Stall(int ms);

  // Composed.
  CServerScenario& ClusterSelect(CClusterChoice choice = CClusterChoice::Stay());
  // "FUNK" call; the client's answer must name it and match `answer_regex`.
  CServerScenario& Call(const std::string& name, const std::string& args,
                        const std::string& answer_regex = "");
  CServerScenario& EndExchange(bool star = false);

  // --- running -------------------------------------------------------------
  // The server (started) hands every new connection to this scenario from
  // now on. A scenario runs once.
  void Start(CServer& server);
  // True once it has ended, passed or failed.
  bool Wait(int limit_ms);
  void Cancel();
  CScenarioResult Result() const;

  std::size_t StepCount() const;
  std::string Describe(std::size_t step) const;
  std::vector<CConnectionRecord> Connections() const;
  // The messages received on connection `number`, split at the end byte.
  std::vector<std::string> ReceivedMessages(int number) const;
  // One line per step done, with what arrived and what was sent.
  std::string Trace() const;

 private:
  struct Step;
  struct State;
  CServerScenario& Add(Step step);
  std::vector<Step> steps_;
  std::shared_ptr<State> state_;
};

}  // namespace vsrv
