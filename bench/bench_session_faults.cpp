// Fault injection: exchanges of the session client with the reference
// server in which the server cuts the connection at a random byte of what it
// sends (a function call or the end of the exchange), once per exchange. The
// server allows reconnects, so every cut must end in a reconnect and a
// message repeated with "REPEAT". Counted: lost messages (an event or answer
// that never arrived, or an operation that failed), duplicates that arrive
// without "REPEAT", and operations that hung (no end within 60 s).
// Usage: bench_session_faults [exchanges=200] [seed=1]
#include "session_setup.h"

#include <QElapsedTimer>

#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace {

const std::string F = "\x02";
const std::string I = "\x03";

// Counts how often one exchange's message arrived, split by whether it carried at least one REPEAT
// prefix; main counts more than one plain arrival as a duplicate.
struct Zaehler {
  int plain = 0;
  int repeat = 0;
};

// Serves every connection of the session, reconnects included, and keeps state shared across them
// under lock_: the current secure id, which exchanges were already cut, and the counts per
// exchange.
class FaultServer {
 public:
  explicit FaultServer(unsigned seed) : rng_(seed) {}

  void operator()(std::shared_ptr<vsrv::CPeerConnection> c) {
    vsrv::CChannel ch(std::move(c));
    std::string m;
    if (!Lesen(ch, m)) return;
    if (m.rfind("CL_SEL", 0) == 0) {
      const auto f = vsrv::SplitList(m);
      if (f.size() < 4 || !ch.SendRaw(vsrv::ClusterAnswer(f[2], std::stol(f[3]))) || !Lesen(ch, m)) return;
    }
    // A reconnect is accepted only with the secure id last handed out, and each accepted one hands
    // out the next (sec-1, sec-2 and so on), so an older id is refused from then on.
    if (m.rfind("TALMORAPP_RECONNECT", 0) == 0) {
      if (!ch.Send(vsrv::ReconnectSecureIdRequest()) || !Lesen(ch, m)) return;
      std::string neu;
      {
        std::lock_guard g(lock_);
        if (m != sec_) {
          ++falsche_ids_;
          ch.Send(vsrv::FunkCall("RELEASE", "Fehler" + I + "falsche ID" + I + "1" + I));
          return;
        }
        ++reconnects_;
        sec_ = neu = "sec-" + std::to_string(reconnects_);
      }
      if (!ch.Send(vsrv::ReconnectOk(neu)) || !Lesen(ch, m)) return;
    } else if (m == "INIT" + F + "vindra_app" + F) {
      std::string sec;
      {
        std::lock_guard g(lock_);
        sec = sec_;
      }
      if (!ch.Send(vsrv::FunkCall("SET_SETTINGS", "TCP_RECONNECT" + I + "AKTIV" + I + I + sec + I)) ||
          !Lesen(ch, m) || !ch.Send(vsrv::EndExchange()) || !Lesen(ch, m))
        return;
    }
    for (;;) {
      int repeats = 0;
      std::string kern = m;
      // Strips any number of REPEAT prefixes, 7 bytes each, counting them.
      while (kern.rfind("REPEAT" + F, 0) == 0) {
        kern.erase(0, 7);
        ++repeats;
      }
      if (kern.rfind("OC" + F + "ev", 0) == 0) {
        // The id starts after the 5 bytes of OC, separator and ev; for OC\x02ev17\x02, stoi reads
        // 17 and stops at the separator.
        const int id = std::stoi(kern.substr(5));
        bool schneiden;
        std::size_t stelle;
        // Both carry their message end \x01 themselves, so the cut position can fall before any of
        // their bytes, the last one included.
        const std::string call = vsrv::FunkCall("SET_SETTINGS", "FI" + I + std::to_string(id) + I) + "\x01";
        const std::string ende = vsrv::EndExchange() + "\x01";
        {
          std::lock_guard g(lock_);
          Zaehler& z = oc_[id];
          (repeats ? z.repeat : z.plain)++;
          // Answers read later on any connection are booked to this exchange, including those
          // repeated after a reconnect.
          aktuell_ = id;
          // Only an exchange's first arrival is cut; its repetition goes through whole.
          schneiden = !geschnitten_.count(id);
          geschnitten_.insert(id);
          // Drawn on every arrival, cut or not. With a call of 30 bytes and an end of 10, values 0
          // to 29 cut inside the call (0 sends nothing of it), and 30 to 39 send the whole call,
          // take its answer, then send 0 to 9 bytes of the end, never all of it.
          stelle = std::uniform_int_distribution<std::size_t>(0, call.size() + ende.size() - 1)(rng_);
          if (schneiden) ++cuts_;
        }
        if (schneiden && stelle < call.size()) {
          ch.SendRaw(call.substr(0, stelle));
          ch.Connection().Drop();
          return;
        }
        if (!ch.SendRaw(call) || !Lesen(ch, m)) return;
        if (!Antwort(m)) return;
        if (schneiden) {
          ch.SendRaw(ende.substr(0, stelle - call.size()));
          ch.Connection().Drop();
          return;
        }
        if (!ch.SendRaw(ende)) return;
      } else if (kern.rfind("FUNK" + F + "SET_SETTINGS" + F, 0) == 0) {
        // An answer repeated after a cut in the end of its exchange.
        if (!Antwort(m) || !ch.Send(vsrv::EndExchange())) return;
      } else if (m == "RELEASE") {
        return;
      } else {
        // Anything else is recorded for printing, and the loop reads on.
        std::lock_guard g(lock_);
        unerwartet_ += vsrv::Printable(m, 100) + "\n";
      }
      if (!Lesen(ch, m)) return;
    }
  }

  // Read by main after the run under lock_, the same lock every write to them takes.
  std::mutex lock_;
  std::map<int, Zaehler> oc_, antwort_;
  std::set<int> geschnitten_;
  std::string sec_ = "sec-0";
  int reconnects_ = 0;
  int falsche_ids_ = 0;
  int cuts_ = 0;
  std::string unerwartet_;

 private:
  static bool Lesen(vsrv::CChannel& ch, std::string& m) {
    return ch.ReadMessage(m, 120000) == vsrv::ReadStatus::Ok;
  }
  // Books an answer to aktuell_ as plain or repeated; any other answer is recorded and ends the
  // connection.
  bool Antwort(const std::string& m) {
    int repeats = 0;
    std::string kern = m;
    while (kern.rfind("REPEAT" + F, 0) == 0) {
      kern.erase(0, 7);
      ++repeats;
    }
    std::lock_guard g(lock_);
    if (kern != "FUNK" + F + "SET_SETTINGS" + F + "OK" + F) {
      unerwartet_ += "answer: " + vsrv::Printable(m, 100) + "\n";
      return false;
    }
    Zaehler& z = antwort_[aktuell_];
    (repeats ? z.repeat : z.plain)++;
    return true;
  }
  std::mt19937 rng_;
  int aktuell_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 200;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;

  auto server = std::make_shared<FaultServer>(seed);
  CSessionBench b([server](std::shared_ptr<vsrv::CPeerConnection> c) { (*server)(std::move(c)); });
  if (!b.Starten()) {
    std::fprintf(stderr, "session start failed: %s\n", qPrintable(b.Enden()));
    return 1;
  }
  int fehlgeschlagen = 0, haengend = 0;
  QElapsedTimer t;
  t.start();
  // Stops early once the client counts a session end.
  for (int i = 0; i < n && b.session_enden == 0; ++i) {
    const int r = b.Senden("OC\x02" "ev" + QString::number(i) + "\x02", 60000);
    // A negative result means no end came within the 60 s limit.
    if (r < 0) {
      ++haengend;
      break;  // the slot stays taken: nothing after it could run
    }
    if (r == 0) ++fehlgeschlagen;
  }
  const double sekunden = t.nsecsElapsed() / 1e9;

  int verloren = 0, dup_oc = 0, dup_antwort = 0, repeats = 0;
  {
    std::lock_guard g(server->lock_);
    // Counts over all n ids, so exchanges never sent after an early stop count as lost; operator[]
    // adds empty entries for ids the server never saw.
    for (int i = 0; i < n; ++i) {
      const Zaehler oc = server->oc_[i];
      const Zaehler an = server->antwort_[i];
      if (oc.plain + oc.repeat == 0 || an.plain + an.repeat == 0) ++verloren;
      // Only plain arrivals count toward duplicates, since a copy marked REPEAT is what a cut
      // should produce.
      if (oc.plain > 1) ++dup_oc;
      if (an.plain > 1) ++dup_antwort;
      repeats += oc.repeat + an.repeat;
    }
  }
  std::printf("exchanges %d, cuts %d, reconnects %d, repeated messages %d, %.1f s\n", n, server->cuts_,
              server->reconnects_, repeats, sekunden);
  std::printf("lost messages %d (failed operations %d), duplicates without REPEAT %d (events %d, answers %d), "
              "hung operations %d, session ends %d, refused secure ids %d\n",
              verloren, fehlgeschlagen, dup_oc + dup_antwort, dup_oc, dup_antwort, haengend,
              b.session_enden.load(), server->falsche_ids_);
  if (!server->unerwartet_.empty()) std::printf("unexpected:\n%s", server->unerwartet_.c_str());
  if (b.session_enden) std::printf("session end: %s\n", qPrintable(b.Enden()));
  // Failed operations, refused ids and unexpected messages are printed but do not change the exit
  // code by themselves.
  return verloren == 0 && dup_oc + dup_antwort == 0 && haengend == 0 ? 0 : 1;
}
