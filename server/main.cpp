// vindra-server: the reference server on loopback, as the demo application
// or running a scripted scenario. See README.md.
#include "peer/demo_app.h"
#include "peer/scenario.h"
#include "peer/soak_app.h"
#include "peer/scenario_text.h"
#include "peer/server.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace {

// Printed unchanged on standard output for --help or -h, and main then returns 0 without reading
// any later argument.
constexpr char kUsage[] = R"(Usage: vindra-server [MODE] [OPTIONS]

The reference server of the vindra client: cluster entry points and nodes
with TLS session ports and plain notification ports, all on 127.0.0.1.

Modes:
  --demo                  the demo application (the default)
  --soak                  the demo application under endurance load: each
                          press of the start window's change button also
                          builds and deletes a window of 200 objects, writes
                          settings, moves a file down and up, and every 50th
                          press cuts the line (see scripts/soak)
  --scenario FILE         run the scripted scenario in FILE once; the exit
                          status is 0 when it passed, 1 when it failed
  --print-fingerprint     print the certificate's SHA-256 fingerprint (the
                          client's "CertPins" form) and exit

Options:
  --cert FILE --key FILE  PEM certificate and private key to use
  --state-dir DIR         where the certificate made on first run is kept
                          (default $XDG_STATE_HOME/vindra-server, or
                          ~/.local/state/vindra-server)
  --ports LIST            the 7 session ports, ";"-separated: 3 entry points,
                          then 4 nodes; 0 takes a free port
                          (default 20120;20128;20129;20121;20122;20123;20124)
  --notif-ports LIST      the 7 notification ports in the same way, or "" for
                          none (default 20110;20118;20119;20111;20112;20113;20114)
  --cluster-host HOST     host named when a client is sent to a node
                          (default: the host the client itself used)
  --frame-password-file FILE
                          frame password (first line of FILE); the default
                          is the demo installation's
  --session-timeout S     demo: seconds without input before a session ends
                          (default 600)
  --notif-answer TEXT     demo: answer to notification requests: NEW_NOTIF,
                          RESET, FEHLER or NO_CHANGE (default)
  --notif-count N         demo: with NEW_NOTIF, also tell the number waiting
                          (a "QZNotifAnzahl" frame before the "QZNotif" one)
  --log                   protocol trace on standard error
  --help                  this text

Once listening it prints on standard output, in the form of the client's
installation values:
  CertPins=<fingerprint>
  SessionPorts=<7 ports>
  NotifPorts=<7 ports>
)";

// Held for each whole line, so LogLine calls that overlap, including those made as the server's
// and the demo's log callbacks, cannot interleave their text on standard error.
std::mutex g_log_lock;
void LogLine(const std::string& text) {
  std::lock_guard<std::mutex> g(g_log_lock);
  std::cerr << "vindra-server: " << text << std::endl;
}

// Every argument or input-file error leaves main through here with status 2. Certificate, start
// and scenario failures return 1, and success returns 0.
int Usage(const std::string& why) {
  std::cerr << "vindra-server: " << why << "\n(--help shows the options)" << std::endl;
  return 2;
}

// Reads the whole file in binary mode, so "\r\n" endings arrive unchanged for the callers to
// handle. It returns false only when the file cannot be opened.
bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  enum class Mode { Demo, Soak, Scenario, Fingerprint } mode = Mode::Demo;
  std::string scenario_file, cert, key, state_dir, password_file;
  bool log = false;
  vsrv::CServerConfig config;
  vsrv::CDemoOptions demo;

  // Options are read in order and later ones override earlier ones. With "--scenario f --demo",
  // mode ends as Demo and f is never read, because the scenario is parsed only when mode is
  // Scenario.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as this option's value and moves i past it, so the loop does not see
    // the value as an option. It returns false when the option is the last argument.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--demo") {
      mode = Mode::Demo;
    } else if (a == "--soak") {
      mode = Mode::Soak;
    } else if (a == "--scenario") {
      if (!value(scenario_file)) return Usage("--scenario needs a file");
      mode = Mode::Scenario;
    } else if (a == "--print-fingerprint") {
      mode = Mode::Fingerprint;
    } else if (a == "--cert") {
      if (!value(cert)) return Usage("--cert needs a file");
    } else if (a == "--key") {
      if (!value(key)) return Usage("--key needs a file");
    } else if (a == "--state-dir") {
      if (!value(state_dir)) return Usage("--state-dir needs a folder");
    } else if (a == "--ports" || a == "--notif-ports") {
      if (!value(v)) return Usage(a + " needs a list");
      auto ports = vsrv::ParsePortList(v);
      // An empty list is refused only for --ports, so --notif-ports "" gives an empty notification
      // list, which the usage text describes as none.
      if (!ports || (a == "--ports" && ports->empty()))
        return Usage(a + ": 7 port numbers separated by \";\" expected");
      (a == "--ports" ? config.session_ports : config.notif_ports) = *ports;
    } else if (a == "--cluster-host") {
      if (!value(config.cluster_host)) return Usage("--cluster-host needs a host");
    } else if (a == "--frame-password-file") {
      if (!value(password_file)) return Usage("--frame-password-file needs a file");
    } else if (a == "--session-timeout") {
      // atoi yields 0 for text without leading digits, so "abc" and "0" are both refused. "30s"
      // passes as 30, because atoi stops at the first non-digit.
      if (!value(v) || std::atoi(v.c_str()) <= 0) return Usage("--session-timeout needs seconds");
      demo.session_timeout_s = std::atoi(v.c_str());
    } else if (a == "--notif-answer") {
      if (!value(demo.notif_answer)) return Usage("--notif-answer needs a text");
    } else if (a == "--notif-count") {
      // Only digits are accepted and the text is kept as given. "007" is passed on as "007", while
      // "-1" and "" are refused.
      if (!value(v) || v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
        return Usage("--notif-count needs a number");
      demo.notif_count = v;
    } else if (a == "--log") {
      log = true;
    } else {
      return Usage("unknown argument " + a);
    }
  }
  // Both must be given or neither; with only one, the identity could not be loaded from files.
  if (cert.empty() != key.empty()) return Usage("--cert and --key go together");

  if (!password_file.empty()) {
    std::string text;
    if (!ReadText(password_file, text)) return Usage("cannot read " + password_file);
    // Keeps the text up to the first '\r' or '\n': "abc\r\nxyz" gives "abc". With no line break,
    // npos keeps the whole text.
    config.frame_password = text.substr(0, text.find_first_of("\r\n"));
  }

  std::string error;
  std::optional<vsrv::CTlsIdentity> identity;
  // Explicit files take precedence, so --state-dir has no effect when --cert and --key are given.
  if (!cert.empty()) {
    identity = vsrv::CTlsIdentity::LoadFiles(cert, key, &error);
  } else {
    identity = vsrv::CTlsIdentity::LoadOrCreate(
        state_dir.empty() ? vsrv::CTlsIdentity::DefaultStateDir() : state_dir, &error);
  }
  if (!identity) {
    LogLine("certificate: " + error);
    return 1;
  }
  // Leaves after the identity is loaded or created and before any server is built, so no port is
  // opened.
  if (mode == Mode::Fingerprint) {
    std::cout << identity->Fingerprint() << std::endl;
    return 0;
  }

  vsrv::CServerScenario scenario;
  // Parsed before the server starts, so a bad scenario file ends with status 2 without ever
  // listening.
  if (mode == Mode::Scenario) {
    std::string text;
    if (!ReadText(scenario_file, text)) return Usage("cannot read " + scenario_file);
    if (!vsrv::ParseScenarioText(text, scenario, &error)) return Usage(scenario_file + ": " + error);
  }

  // Signals are taken by this thread only.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // Threads created after this inherit the blocked mask, so SIGINT and SIGTERM stay pending until
  // sigwait or sigtimedwait below collects them. This is why it runs before the server is built.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  if (log) config.log = LogLine;
  vsrv::CServer server(config, *identity);
  if (!server.Start(&error)) {
    LogLine(error);
    return 1;
  }
  // Printed after Start, so a port given as 0 shows the port actually bound. std::endl flushes, so
  // a script reading the output sees the three lines at once.
  std::cout << "CertPins=" << server.Fingerprint() << "\n"
            << "SessionPorts=" << vsrv::PortListText(server.SessionPorts()) << "\n"
            << "NotifPorts=" << vsrv::PortListText(server.NotifPorts()) << std::endl;

  if (mode == Mode::Demo || mode == Mode::Soak) {
    if (log) demo.log = LogLine;
    // Holds either application through the CDemoApp base. The handler captures app by reference,
    // and owner lives until main returns, after server.Stop() has been called.
    std::unique_ptr<vsrv::CDemoApp> owner;
    if (mode == Mode::Soak)
      owner = std::make_unique<vsrv::CSoakApp>(server, demo);
    else
      owner = std::make_unique<vsrv::CDemoApp>(server, demo);
    vsrv::CDemoApp& app = *owner;
    server.SetHandler([&app](std::shared_ptr<vsrv::CPeerConnection> c) { app.Serve(std::move(c)); });
    LogLine("demo application listening on " + config.bind_address);
    int sig = 0;
    // Blocks until SIGINT or SIGTERM arrives; either one stops the server with status 0.
    sigwait(&stop, &sig);
    server.Stop();
    return 0;
  }

  scenario.Start(server);
  // A zero timeout makes sigtimedwait a poll: it returns the signal number if one is pending, or
  // -1 at once. Between polls, scenario.Wait(200) waits up to 200 ms.
  const timespec poll_time{0, 0};
  while (!scenario.Wait(200)) {
    // On a signal the scenario is cancelled and the loop left. The exit status still comes from
    // scenario.Result() below.
    if (sigtimedwait(&stop, nullptr, &poll_time) > 0) {
      scenario.Cancel();
      break;
    }
  }
  server.Stop();
  if (log) std::cerr << scenario.Trace();
  const vsrv::CScenarioResult r = scenario.Result();
  // Status 0 when the scenario passed and 1 otherwise, as the usage text states for --scenario.
  if (r.passed) {
    LogLine("scenario passed");
    return 0;
  }
  LogLine("scenario failed: " + r.error);
  return 1;
}
