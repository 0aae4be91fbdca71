/*
 * Plays a scripted peer against the server's connections for tests. Builder methods append Steps;
 * Start copies them to a runner thread; Wait, Result, Trace and Connections read the outcome. The
 * server's handler and the runner meet in State: accepted connections queue in pending until an
 * Accept step takes one, and State's fields are guarded by its one mutex and condition variable.
 * The runner stops at the first failing step, records which step and why, then closes all
 * connections and queues no new ones. Build the script before Start; Cancel, also run by the
 * destructor, ends a running script and joins the thread.
 */
#include "peer/scenario.h"

#include "peer/channel.h"
#include "peer/server.h"
#include "peer/wire.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

namespace vsrv {

// One scripted action, where op decides which fields are read. a and b carry message, command or
// data; n a byte count or connection number; ms a delay, timeout or garbage seed; flag encrypt or
// reset; flag2 compress.
struct CServerScenario::Step {
  enum class Op {
    Timeout, Accept, Use, Expect, ExpectFrame, ExpectClosed, Auto, Send, SendRaw, SendFrame,
    Delay, Drop, Close, SendSplit, SendTogether, SendGarbage, SendCut, SendStalled, Stall, Cluster,
  };
  Op op = Op::Delay;
  std::string text;  // description
  std::string a, b;
  std::size_t n = 0;
  int ms = 0;
  bool flag = false;
  bool flag2 = false;
  // re matches a message or a frame command and re2 the frame data. They are held by shared_ptr so
  // copies of a step share one compiled regex.
  std::shared_ptr<const std::regex> re, re2;
  Predicate pred;
  Responder reply;
  CPortFilter filter;
  CClusterChoice cluster;
};

namespace {

// A taken connection with its own channel; UseConnection's numbers are positions in State::conns.
struct Conn {
  std::shared_ptr<CPeerConnection> c;
  std::unique_ptr<CChannel> ch;
  std::deque<CFrame> frames;  // inner frames of a "*SEND*" frame not yet expected
};

std::shared_ptr<const std::regex> Compile(const std::string& pattern) {
  return std::make_shared<const std::regex>(pattern, std::regex::ECMAScript);
}

// Only the first kRegexWindow bytes are searched, so a match further into a long message is not
// seen.
bool Search(const std::regex& re, const std::string& text) {
  const std::size_t n = std::min(text.size(), CServerScenario::kRegexWindow);
  return std::regex_search(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), re);
}

const char* KindName(PortKind k) { return k == PortKind::Session ? "session" : "notification"; }

}  // namespace

// Shared through shared_ptr by the scenario object, the server's handler and the runner thread, so
// it stays alive as long as any of them holds it.
struct CServerScenario::State {
  std::mutex lock;
  std::condition_variable cv;
  std::deque<std::shared_ptr<CPeerConnection>> pending;
  std::vector<std::shared_ptr<Conn>> conns;
  bool started = false;
  bool cancelled = false;
  // Set when the run ends or is cancelled; the handler then stops queueing connections.
  bool inbox_closed = false;
  CScenarioResult result;
  std::vector<std::string> trace;
  std::thread runner;

  std::vector<uint16_t> session_ports, notif_ports;
  std::string cluster_host;
  std::string password;

  // Takes the lock itself, so it must not be called while lock is held; code that holds the lock
  // pushes to trace directly.
  void Trace(std::string line) {
    std::lock_guard<std::mutex> g(lock);
    trace.push_back(std::move(line));
  }
  // Sleeps unless cancelled; false when cancelled.
  bool Sleep(int ms) {
    std::unique_lock<std::mutex> g(lock);
    // A negative time waits only for cancellation and therefore always returns false.
    if (ms < 0) {
      cv.wait(g, [&] { return cancelled; });
      return false;
    }
    // wait_for with a predicate returns true when cancelled, hence the negation.
    return !cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return cancelled; });
  }
  void Run(const std::vector<Step>& steps);
};

void CServerScenario::State::Run(const std::vector<Step>& steps) {
  // A negative timeout means no limit: deadline_of then gives -1 and left passes -1 on to the
  // reads.
  int timeout = kDefaultTimeoutMs;
  std::vector<std::pair<std::shared_ptr<const std::regex>, std::string>> autos;
  std::shared_ptr<Conn> cur;
  const CFrameCodec codec(password);
  std::string error;
  std::size_t i = 0;

  // Each read step fixes its deadline once, so auto answers given while waiting use up the same
  // time.
  auto deadline_of = [&] { return timeout < 0 ? -1LL : NowMs() + timeout; };
  // Remaining time, clamped at 0: a deadline 50 ms away gives 50, and a past deadline gives 0.
  auto left = [](long long deadline) {
    return deadline < 0 ? -1 : static_cast<int>(std::max(0LL, deadline - NowMs()));
  };
  auto write = [&](std::string_view bytes) {
    if (cur->c->WriteAll(bytes)) return true;
    error = "the write failed (the client has gone)";
    return false;
  };
  // The next message or unit of the current connection; auto answers are
  // given and skipped. `accept` decides whether it is the one expected.
  auto next = [&](std::string& unit, bool& is_frame, long long deadline) {
    for (;;) {
      // Session ports carry messages; notification ports carry units, which may be frames, as
      // reported through is_frame.
      const ReadStatus s = cur->c->Where().kind == PortKind::Session
                               ? cur->ch->ReadMessage(unit, left(deadline))
                               : cur->ch->ReadUnit(unit, is_frame, left(deadline));
      if (s != ReadStatus::Ok) {
        error = ReadStatusText(s);
        return s;
      }
      Trace("   <- " + Printable(unit, 200));
      bool answered = false;
      // Auto rules are tried in the order they were added. The first match answers and the loop
      // reads again, so an auto-answered unit never reaches a step.
      for (const auto& [re, reply] : autos) {
        if (Search(*re, unit)) {
          Trace("   -> (auto) " + Printable(reply, 200));
          if (!cur->ch->Send(reply)) return ReadStatus::Closed;
          answered = true;
          break;
        }
      }
      if (!answered) return ReadStatus::Ok;
    }
  };

  bool ok = true;
  // i outlives the loop, so the index of the failing step is still known after it.
  for (; i < steps.size(); ++i) {
    const Step& st = steps[i];
    {
      // Cancellation is checked under the lock before each step, and the step's trace line is
      // written under the same lock.
      std::lock_guard<std::mutex> g(lock);
      if (cancelled) {
        error = "cancelled";
        ok = false;
        break;
      }
      trace.push_back("[" + std::to_string(i) + "] " + st.text);
    }
    // These ops work without a current connection; every other op fails while no connection has
    // been taken.
    const bool needs_conn = st.op != Step::Op::Timeout && st.op != Step::Op::Accept &&
                            st.op != Step::Op::Use && st.op != Step::Op::Auto &&
                            st.op != Step::Op::Delay && st.op != Step::Op::Stall;
    if (needs_conn && !cur) {
      error = "no connection taken yet";
      ok = false;
      break;
    }
    std::string unit;
    bool is_frame = false;
    switch (st.op) {
      case Step::Op::Timeout:
        timeout = st.ms;
        break;
      case Step::Op::Accept: {
        std::unique_lock<std::mutex> g(lock);
        auto match = [&] {
          for (auto it = pending.begin(); it != pending.end(); ++it) {
            const CPortRef& w = (*it)->Where();
            // The kind must match. An index below 0 accepts any port of that kind, otherwise the
            // index must be equal. The oldest matching connection wins.
            if (w.kind == st.filter.kind && (st.filter.index < 0 || st.filter.index == w.index))
              return it;
          }
          return pending.end();
        };
        auto ready = [&] { return cancelled || match() != pending.end(); };
        // With no timeout, the wait lasts until a match or cancellation.
        if (timeout < 0) {
          cv.wait(g, ready);
        } else if (!cv.wait_for(g, std::chrono::milliseconds(timeout), ready)) {
          error = "no connection arrived in time";
          ok = false;
          break;
        }
        if (cancelled) {
          error = "cancelled";
          ok = false;
          break;
        }
        // The taken connection becomes number conns.size() - 1 and the current one, with its own
        // channel.
        auto it = match();
        auto conn = std::make_shared<Conn>();
        conn->c = *it;
        conn->ch = std::make_unique<CChannel>(conn->c);
        pending.erase(it);
        conns.push_back(conn);
        cur = conn;
        const CPortRef& w = cur->c->Where();
        // Written directly because Trace would lock the mutex already held here.
        trace.push_back("   connection " + std::to_string(conns.size() - 1) + " on " +
                        KindName(w.kind) + " port " + std::to_string(w.port) + " (index " +
                        std::to_string(w.index) + ")");
        break;
      }
      case Step::Op::Use: {
        std::lock_guard<std::mutex> g(lock);
        // Numbers out of range fail the step, including the one UseConnection makes from a
        // negative number.
        if (st.n >= conns.size()) {
          error = "there is no connection " + std::to_string(st.n);
          ok = false;
        } else {
          cur = conns[st.n];
        }
        break;
      }
      case Step::Op::Expect: {
        if (next(unit, is_frame, deadline_of()) != ReadStatus::Ok) {
          ok = false;
          break;
        }
        // Either the regex or the predicate is set, depending on which builder made the step.
        const bool hit = st.re ? Search(*st.re, unit) : st.pred(unit);
        if (!hit) {
          error = "unexpected: " + Printable(unit, 300);
          ok = false;
        } else if (st.reply) {
          // The responder sees the matched unit, and its answer goes out through the channel.
          const std::string answer = st.reply(unit);
          Trace("   -> " + Printable(answer, 200));
          ok = cur->ch->Send(answer);
          if (!ok) error = "the write failed (the client has gone)";
        }
        break;
      }
      case Step::Op::ExpectFrame: {
        // Inner frames queued by an earlier step are used first; only an empty queue reads a new
        // unit.
        if (cur->frames.empty()) {
          if (next(unit, is_frame, deadline_of()) != ReadStatus::Ok) {
            ok = false;
            break;
          }
          if (!is_frame) {
            error = "a message instead of a frame: " + Printable(unit, 300);
            ok = false;
            break;
          }
          const CFrameParse p = codec.Parse(unit);
          std::vector<CFrame> frames;
          // A parse failure reports the codec's error; an unwrap failure leaves its own message in
          // error.
          if (p.length == 0 || !UnwrapFrames(codec, p.frame, frames, &error)) {
            if (p.length == 0) error = p.error;
            ok = false;
            break;
          }
          cur->frames.insert(cur->frames.end(), frames.begin(), frames.end());
        }
        const CFrame f = cur->frames.front();
        cur->frames.pop_front();
        Trace("   frame " + Printable(f.command, 100) + ": " + Printable(f.data, 200));
        // The command regex must match; the data regex applies only when given.
        if (!Search(*st.re, f.command) || (st.re2 && !Search(*st.re2, f.data))) {
          error = "unexpected frame " + Printable(f.command, 100) + ": " + Printable(f.data, 300);
          ok = false;
        }
        break;
      }
      case Step::Op::ExpectClosed: {
        const ReadStatus s = next(unit, is_frame, deadline_of());
        // Only Closed passes. Data fails, and so does a timeout, with the status text that next
        // set.
        if (s == ReadStatus::Ok) {
          error = "data instead of the close: " + Printable(unit, 300);
          ok = false;
        } else if (s != ReadStatus::Closed) {
          ok = false;
        }
        break;
      }
      case Step::Op::Auto:
        // Rules stay for the rest of the run and apply on every connection.
        autos.emplace_back(st.re, st.a);
        break;
      case Step::Op::Send:
        ok = write(st.a + kEnde);
        break;
      case Step::Op::SendRaw:
        ok = write(st.a);
        break;
      case Step::Op::SendFrame: {
        // Built with the server's frame password. A build error fails the step without writing
        // anything.
        const CFrameBuild b = codec.Build(st.a, st.b, st.flag, st.flag2);
        if (b.frame.empty()) {
          error = b.error;
          ok = false;
        } else {
          ok = write(b.frame);
        }
        break;
      }
      case Step::Op::Delay:
      case Step::Op::Stall:
        if (!Sleep(st.ms)) {
          error = "cancelled";
          ok = false;
        }
        break;
      case Step::Op::Drop:
        cur->c->Drop(st.flag);
        break;
      case Step::Op::Close:
        cur->c->Close();
        break;
      case Step::Op::SendSplit: {
        const std::string bytes = st.a + kEnde;
        // One write per byte, stopping at the first failed write.
        for (std::size_t k = 0; k < bytes.size() && ok; ++k) ok = write(bytes.substr(k, 1));
        break;
      }
      case Step::Op::SendTogether:
        ok = write(st.a + kEnde + st.b + kEnde);
        break;
      case Step::Op::SendGarbage: {
        // The seed fixes the generator, so the same seed writes the same bytes on every run.
        std::mt19937 gen(static_cast<unsigned>(st.ms));
        std::string bytes(st.n, '\0');
        for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
        ok = write(bytes);
        break;
      }
      case Step::Op::SendCut: {
        const std::string bytes = st.a + kEnde;
        // Writes at most n bytes of the message (substr clamps), then drops the connection without
        // sending the rest.
        ok = write(bytes.substr(0, st.n));
        cur->c->Drop();
        break;
      }
      case Step::Op::SendStalled: {
        const std::string bytes = st.a + kEnde;
        ok = write(bytes.substr(0, st.n));
        if (ok && !Sleep(st.ms)) {
          error = "cancelled";
          ok = false;
        }
        // The rest goes out only if there is one: with n at or past the message's length, nothing
        // more is written.
        if (ok && st.n < bytes.size()) ok = write(bytes.substr(st.n));
        break;
      }
      case Step::Op::Cluster: {
        if (next(unit, is_frame, deadline_of()) != ReadStatus::Ok) {
          ok = false;
          break;
        }
        const CClientMessage m = ParseClientMessage(unit);
        // Fields 2 and 3 of the selection are needed by the answers below.
        if (m.kind != ClientKind::ClusterSelect || m.fields.size() < 4) {
          error = "no cluster selection: " + Printable(unit, 300);
          ok = false;
          break;
        }
        const CClusterChoice& c = st.cluster;
        std::string answer;
        switch (c.kind) {
          case CClusterChoice::Kind::Stay:
            answer = "CL_CONN\x02" + m.fields[2] + "\x02" + m.fields[3] + "\x02";
            break;
          case CClusterChoice::Kind::StayEmpty:
            answer = ClusterAnswer("", 0);
            break;
          case CClusterChoice::Kind::Node: {
            // Node n answers with the nth port of the current connection's kind. The host is the
            // configured cluster host, or the client's field 2 if none is configured.
            const auto& ports =
                cur->c->Where().kind == PortKind::Session ? session_ports : notif_ports;
            if (c.node < 0 || static_cast<std::size_t>(c.node) >= ports.size()) {
              error = "no such node: " + std::to_string(c.node);
              ok = false;
              // This break leaves only the inner switch; ok being false keeps the answer from
              // being written.
              break;
            }
            answer = ClusterAnswer(cluster_host.empty() ? m.fields[2] : cluster_host,
                                   ports[static_cast<std::size_t>(c.node)]);
            break;
          }
          case CClusterChoice::Kind::Address:
            answer = ClusterAnswer(c.host, c.port);
            break;
        }
        if (ok) {
          Trace("   -> " + Printable(answer, 200));
          ok = write(answer);
        }
        break;
      }
    }
    if (!ok) break;
  }

  std::lock_guard<std::mutex> g(lock);
  if (!ok) {
    // result.step is the failing step's index, and error is prefixed with that step's number and
    // description.
    result.step = static_cast<int>(i);
    if (i < steps.size()) error = "step " + std::to_string(i) + " (" + steps[i].text + "): " + error;
    result.error = error;
    trace.push_back("   FAILED: " + error);
  }
  result.passed = ok;
  result.finished = true;
  // From here on the handler queues no new connections, and every taken or still pending
  // connection is closed.
  inbox_closed = true;
  for (auto& c : conns) c->c->Close();
  for (auto& c : pending) c->Close();
  pending.clear();
  // Wakes Wait, which waits for finished.
  cv.notify_all();
}

CServerScenario::CServerScenario() : state_(std::make_shared<State>()) {}

// Cancel joins the runner before the object goes away.
CServerScenario::~CServerScenario() { Cancel(); }

CServerScenario& CServerScenario::Add(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

// Applies to the steps after it; a negative value removes the limit for reads and Accept.
CServerScenario& CServerScenario::Timeout(int ms) {
  Step s;
  s.op = Step::Op::Timeout;
  s.ms = ms;
  s.text = "timeout " + std::to_string(ms);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::AcceptConnection(CPortFilter filter) {
  Step s;
  s.op = Step::Op::Accept;
  s.filter = filter;
  s.text = std::string("accept ") + KindName(filter.kind) +
           (filter.index < 0 ? "" : " " + std::to_string(filter.index));
  return Add(std::move(s));
}

CServerScenario& CServerScenario::UseConnection(int number) {
  Step s;
  s.op = Step::Op::Use;
  // A negative number becomes 1 << 30, which no conns index reaches, so the step fails.
  s.n = static_cast<std::size_t>(number < 0 ? 1 << 30 : number);
  s.text = "use " + std::to_string(number);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::Expect(const std::string& regex) {
  Step s;
  s.op = Step::Op::Expect;
  s.re = Compile(regex);
  s.text = "expect " + Printable(regex, 200);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::Expect(Predicate predicate, std::string description) {
  Step s;
  s.op = Step::Op::Expect;
  s.pred = std::move(predicate);
  s.text = "expect " + description;
  return Add(std::move(s));
}

CServerScenario& CServerScenario::ExpectAndReply(const std::string& regex, Responder responder) {
  Step s;
  s.op = Step::Op::Expect;
  s.re = Compile(regex);
  s.reply = std::move(responder);
  s.text = "expect " + Printable(regex, 200) + " and reply";
  return Add(std::move(s));
}

CServerScenario& CServerScenario::ExpectFrame(const std::string& command_regex,
                                              const std::string& data_regex) {
  Step s;
  s.op = Step::Op::ExpectFrame;
  s.re = Compile(command_regex);
  // An empty data regex puts no condition on the data.
  if (!data_regex.empty()) s.re2 = Compile(data_regex);
  s.text = "expect frame " + Printable(command_regex, 100) + " " + Printable(data_regex, 100);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::ExpectClosed() {
  Step s;
  s.op = Step::Op::ExpectClosed;
  s.text = "expect closed";
  return Add(std::move(s));
}

CServerScenario& CServerScenario::AutoAnswer(const std::string& regex, std::string reply) {
  Step s;
  s.op = Step::Op::Auto;
  s.re = Compile(regex);
  s.text = "auto " + Printable(regex, 100) + " => " + Printable(reply, 100);
  s.a = std::move(reply);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::Send(std::string message) {
  Step s;
  s.op = Step::Op::Send;
  s.text = "send " + Printable(message, 200);
  s.a = std::move(message);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::SendRaw(std::string bytes) {
  Step s;
  s.op = Step::Op::SendRaw;
  s.text = "sendraw " + Printable(bytes, 200);
  s.a = std::move(bytes);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::SendFrame(std::string command, std::string data, bool encrypt,
                                            bool compress) {
  Step s;
  s.op = Step::Op::SendFrame;
  s.text = "frame " + Printable(command, 100) + " " + Printable(data, 100) +
           (encrypt ? " encrypted" : "") + (compress ? " compressed" : "");
  s.a = std::move(command);
  s.b = std::move(data);
  s.flag = encrypt;
  s.flag2 = compress;
  return Add(std::move(s));
}

CServerScenario& CServerScenario::Delay(int ms) {
  Step s;
  s.op = Step::Op::Delay;
  // Negative delays become 0; Stall keeps -1 instead, to wait until cancelled.
  s.ms = std::max(0, ms);
  s.text = "delay " + std::to_string(s.ms);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::DropConnection(bool reset) {
  Step s;
  s.op = Step::Op::Drop;
  s.flag = reset;
  s.text = reset ? "drop reset" : "drop";
  return Add(std::move(s));
}

CServerScenario& CServerScenario::CloseConnection() {
  Step s;
  s.op = Step::Op::Close;
  s.text = "close";
  return Add(std::move(s));
}

CServerScenario& CServerScenario::SendSplit(std::string message) {
  Step s;
  s.op = Step::Op::SendSplit;
  s.text = "split " + Printable(message, 200);
  s.a = std::move(message);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::SendTogether(std::string first, std::string second) {
  Step s;
  s.op = Step::Op::SendTogether;
  s.text = "together " + Printable(first, 100) + " | " + Printable(second, 100);
  s.a = std::move(first);
  s.b = std::move(second);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::SendGarbage(std::size_t bytes, unsigned seed) {
  Step s;
  s.op = Step::Op::SendGarbage;
  s.n = bytes;
  // The seed travels in ms.
  s.ms = static_cast<int>(seed);
  s.text = "garbage " + std::to_string(bytes) + " " + std::to_string(seed);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::SendCut(std::string message, std::size_t bytes) {
  Step s;
  s.op = Step::Op::SendCut;
  s.n = bytes;
  s.text = "cut " + std::to_string(bytes) + " " + Printable(message, 200);
  s.a = std::move(message);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::SendStalled(std::string message, std::size_t bytes, int ms) {
  Step s;
  s.op = Step::Op::SendStalled;
  s.n = bytes;
  s.ms = std::max(0, ms);
  s.text = "stalled " + std::to_string(bytes) + " " + std::to_string(s.ms) + " " +
           Printable(message, 200);
  s.a = std::move(message);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::Stall(int ms) {
  Step s;
  s.op = Step::Op::Stall;
  // Any negative value becomes -1, which Sleep reads as waiting for cancellation only.
  s.ms = ms < 0 ? -1 : ms;
  s.text = "stall " + std::to_string(s.ms);
  return Add(std::move(s));
}

CServerScenario& CServerScenario::ClusterSelect(CClusterChoice choice) {
  Step s;
  s.op = Step::Op::Cluster;
  switch (choice.kind) {
    case CClusterChoice::Kind::Stay: s.text = "cluster stay"; break;
    case CClusterChoice::Kind::StayEmpty: s.text = "cluster empty"; break;
    case CClusterChoice::Kind::Node: s.text = "cluster node " + std::to_string(choice.node); break;
    case CClusterChoice::Kind::Address:
      s.text = "cluster address " + choice.host + " " + std::to_string(choice.port);
      break;
  }
  s.cluster = std::move(choice);
  return Add(std::move(s));
}

// Two steps: send the FunkCall, then expect a function answer with the same name and, if
// answer_regex is not empty, a value that matches it.
CServerScenario& CServerScenario::Call(const std::string& name, const std::string& args,
                                       const std::string& answer_regex) {
  Send(FunkCall(name, args));
  // Compiled once here and shared with the predicate, which is copied with the step.
  std::shared_ptr<const std::regex> re = answer_regex.empty() ? nullptr : Compile(answer_regex);
  return Expect(
      [name, re](const std::string& message) {
        const CClientMessage m = ParseClientMessage(message);
        return m.kind == ClientKind::FunkAnswer && m.name == name && (!re || Search(*re, m.value));
      },
      "answer to " + name + (answer_regex.empty() ? "" : " matching " + Printable(answer_regex, 100)));
}

// vsrv:: selects the free function rather than this member.
CServerScenario& CServerScenario::EndExchange(bool star) { return Send(vsrv::EndExchange(star)); }

void CServerScenario::Start(CServer& server) {
  std::shared_ptr<State> st = state_;
  {
    std::lock_guard<std::mutex> g(st->lock);
    // Only the first Start takes effect.
    if (st->started) return;
    st->started = true;
    // Ports, cluster host and frame password are copied for the Cluster and frame steps of the
    // run.
    st->session_ports = server.SessionPorts();
    st->notif_ports = server.NotifPorts();
    st->cluster_host = server.Config().cluster_host;
    st->password = server.Config().frame_password;
  }
  // The handler holds the State, not this object. Once the run has ended, it leaves a new
  // connection unqueued.
  server.SetHandler([st](std::shared_ptr<CPeerConnection> c) {
    c->SetRecording(true);  // the checks read what came and went
    std::lock_guard<std::mutex> g(st->lock);
    if (st->inbox_closed) return;
    st->pending.push_back(std::move(c));
    st->cv.notify_all();
  });
  // The runner gets a copy of the steps, so steps added after Start are not played.
  st->runner = std::thread([st, steps = steps_] { st->Run(steps); });
}

// True when the run finished within limit_ms; false means it is still running.
bool CServerScenario::Wait(int limit_ms) {
  std::unique_lock<std::mutex> g(state_->lock);
  return state_->cv.wait_for(g, std::chrono::milliseconds(limit_ms),
                             [&] { return state_->result.finished; });
}

void CServerScenario::Cancel() {
  {
    std::lock_guard<std::mutex> g(state_->lock);
    // A finished run keeps its result; only a running one is marked cancelled.
    if (!state_->result.finished) state_->cancelled = true;
    // Every connection is aborted and cv notified before the join, as the runner may be waiting in
    // Accept, Sleep or a read.
    for (auto& c : state_->conns) c->c->Abort();
    for (auto& c : state_->pending) c->Abort();
    state_->cv.notify_all();
  }
  if (state_->runner.joinable()) state_->runner.join();
  std::lock_guard<std::mutex> g(state_->lock);
  // Set again for a run that never started, so the handler queues nothing more.
  state_->inbox_closed = true;
  state_->pending.clear();
}

CScenarioResult CServerScenario::Result() const {
  std::lock_guard<std::mutex> g(state_->lock);
  return state_->result;
}

std::size_t CServerScenario::StepCount() const { return steps_.size(); }

std::string CServerScenario::Describe(std::size_t step) const {
  return step < steps_.size() ? steps_[step].text : std::string();
}

std::vector<CConnectionRecord> CServerScenario::Connections() const {
  std::lock_guard<std::mutex> g(state_->lock);
  std::vector<CConnectionRecord> out;
  for (const auto& c : state_->conns)
    out.push_back({c->c->Where(), c->c->Received(), c->c->Sent(), c->c->IsOpen()});
  return out;
}

std::vector<std::string> CServerScenario::ReceivedMessages(int number) const {
  std::vector<std::string> out;
  const auto conns = Connections();
  // Works on a snapshot; a number out of range gives an empty list.
  if (number < 0 || static_cast<std::size_t>(number) >= conns.size()) return out;
  CMessageSplitter split;
  // The recorded bytes are split into messages again, so the list holds the complete messages the
  // connection received.
  split.Feed(conns[static_cast<std::size_t>(number)].received);
  while (auto m = split.Next()) out.push_back(std::move(*m));
  return out;
}

std::string CServerScenario::Trace() const {
  std::lock_guard<std::mutex> g(state_->lock);
  std::string out;
  for (const auto& line : state_->trace) out += line + "\n";
  return out;
}

}  // namespace vsrv
