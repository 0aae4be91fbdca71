// Resident memory of the real client program (offscreen) against the
// reference server's demo application, hosted in this process on free
// loopback ports, read from /proc/<pid>/status:
//   start screen   the client's first connection is held before the cluster
//                  answer, so the client sits at its start screen
//   demo window    the demo's start window shown (session opened)
//   10,000 objects a session whose start window is one
//                  FENSTER_OBJEKTE_ERSTELLEN batch of 10,000 objects (texts,
//                  buttons, switches, pictures, a new row every ten)
// Each figure is read once the value has settled (no change above 1 % for a
// second) after the state was reached; VmHWM is the peak until then.
// Usage: bench_client_rss [demo|viele]   (default both)
#include "peer/demo_app.h"
#include "peer/demo_screens.h"
#include "peer/server.h"
#include "peer/wire.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

namespace {

constexpr int kObjekte = 10000;

// Definitions in the mix of the object benchmark.
std::vector<std::vector<std::string>> VieleObjekte(const std::string& w, int anzahl) {
  std::vector<std::vector<std::string>> defs;
  defs.reserve(static_cast<std::size_t>(anzahl));
  for (int i = 0; i < anzahl; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 10) {
      case 0:
        defs.push_back({w, "GRUPPE"});
        break;
      case 1: case 3: case 5:
        defs.push_back({w, "TEXT", "t" + n, "Zeile " + n + ": ein Text, der umbrechen darf", "", "000 000 000",
                        "TRANSP", "0", ""});
        break;
      case 2: case 4: case 6: case 8:
        defs.push_back({w, "BUTTON", "b" + n, i % 4 == 0 ? "IP_32_OK" : "", "Knopf " + n, "TAB", "", "", "", "0"});
        break;
      case 7:
        defs.push_back({w, "SWITCH", "s" + n, "Schalter " + n, "", "", "", "0", "J"});
        break;
      default:
        defs.push_back({w, "BILD", "p" + n, "IP_32_OK", ""});
        break;
    }
  }
  return defs;
}

// The demo application whose first connection waits at a gate, and which
// reports when a session's first window is shown. With `viele` the start
// window is the 10,000-object window.
class CRssApp : public vsrv::CDemoApp {
 public:
  CRssApp(const vsrv::CServer& server, bool viele, vsrv::CDemoOptions optionen)
      : vsrv::CDemoApp(server, std::move(optionen)), viele_(viele) {}

  void Serve(std::shared_ptr<vsrv::CPeerConnection> c) {
    {
      std::unique_lock g(m_);
      ++verbindungen_;
      cv_.notify_all();
      cv_.wait(g, [&] { return offen_; });
    }
    vsrv::CDemoApp::Serve(std::move(c));
  }
  void Oeffnen() {
    std::lock_guard g(m_);
    offen_ = true;
    cv_.notify_all();
  }
  int Verbindungen() {
    std::lock_guard g(m_);
    return verbindungen_;
  }
  bool Angezeigt() const { return angezeigt_.load(); }
  std::string Fehler() {
    std::lock_guard g(m_);
    return fehler_;
  }

 protected:
  bool OpenSession(vsrv::CExchange& x, vsrv::CDemoSession& s) override {
    bool ok;
    if (!viele_) {
      ok = vsrv::CDemoApp::OpenSession(x, s);
    } else {
      const std::string w = "GROSS";
      ok = x.Call("SET_SETTINGS", {"QZ_SESSION_ID", s.id}).ok && x.Call("SET_SETTINGS", {"LOGIN", s.user}).ok &&
           x.Call("SET_SETTINGS", {"TCP_RECONNECT", "AKTIV", "", s.secure_id}).ok &&
           x.Call("FENSTER_ERSTELLEN", {w, "Viele Objekte", "NOCLOSE"}).ok &&
           vsrv::CreateObjects(x, VieleObjekte(w, kObjekte)) &&
           x.Call("FENSTER_ANZEIGEN", std::vector<std::string>{w}).ok;
    }
    if (ok) {
      angezeigt_ = true;
    } else {
      std::lock_guard g(m_);
      fehler_ = "the session's first window failed";
    }
    return ok;
  }

 private:
  bool viele_;
  std::mutex m_;
  std::condition_variable cv_;
  int verbindungen_ = 0;
  bool offen_ = false;
  std::string fehler_;
  std::atomic<bool> angezeigt_{false};
};

struct RSpeicher {
  long rss_kb = -1;
  long hwm_kb = -1;
};

RSpeicher Lesen(qint64 pid) {
  RSpeicher r;
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return r;
  for (const QByteArray& zeile : f.readAll().split('\n')) {
    if (zeile.startsWith("VmRSS:")) r.rss_kb = zeile.mid(6).trimmed().split(' ').value(0).toLong();
    if (zeile.startsWith("VmHWM:")) r.hwm_kb = zeile.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return r;
}

// Reads until the value changes by no more than 1 % over a second (or 15 s).
RSpeicher Eingeschwungen(qint64 pid) {
  RSpeicher letzt = Lesen(pid);
  QElapsedTimer gesamt, ruhig;
  gesamt.start();
  ruhig.start();
  while (gesamt.elapsed() < 15000) {
    QThread::msleep(200);
    const RSpeicher r = Lesen(pid);
    if (r.rss_kb < 0) return r;
    if (std::abs(r.rss_kb - letzt.rss_kb) * 100 > letzt.rss_kb) ruhig.restart();
    letzt = r;
    if (ruhig.elapsed() >= 1000) break;
  }
  return letzt;
}

bool Warte(const std::function<bool()>& pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}

// One client run; false with a reason on standard error.
bool Lauf(bool viele, RSpeicher& start, RSpeicher& fenster, double& sekunden) {
  vsrv::CServerConfig config;
  config.session_ports.assign(vsrv::kPortCount, 0);
  config.notif_ports.clear();
  vsrv::CServer server(config, vsrv::CTlsIdentity::Generate());
  std::string fehler;
  if (!server.Start(&fehler)) {
    std::fprintf(stderr, "server: %s\n", fehler.c_str());
    return false;
  }
  vsrv::CDemoOptions optionen;
  if (qEnvironmentVariableIsSet("BENCH_RSS_LOG"))
    optionen.log = [](const std::string& t) { std::fprintf(stderr, "server: %s\n", t.c_str()); };
  CRssApp demo(server, viele, optionen);
  server.SetHandler([&demo](std::shared_ptr<vsrv::CPeerConnection> c) { demo.Serve(std::move(c)); });

  QTemporaryDir tmp;
  const QString home = tmp.filePath("xdg/vindra");
  QDir().mkpath(home);
  QFile ini(home + "/vindra.ini");
  if (!ini.open(QIODevice::WriteOnly)) return false;
  ini.write(("[Installation]\nCertPins=" + server.Fingerprint() +
             "\nSessionPorts=" + vsrv::PortListText(server.SessionPorts()) + "\nNotifPorts=\n")
                .c_str());
  ini.close();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", tmp.filePath("xdg"));
  env.insert("XDG_STATE_HOME", tmp.filePath("state"));
  env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
  env.insert("XDG_CACHE_HOME", tmp.filePath("cache"));
  env.insert("HOME", tmp.filePath("home"));
  QDir().mkpath(tmp.filePath("runtime"));
  QFile::setPermissions(tmp.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert("XDG_RUNTIME_DIR", tmp.filePath("runtime"));
  QDir().mkpath(tmp.filePath("home"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess client;
  client.setProcessEnvironment(env);
  client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  client.setStandardOutputFile(QProcess::nullDevice());
  client.start(QStringLiteral(VINDRA_CLIENT_EXE), QStringList{});
  if (!client.waitForStarted(10000)) {
    std::fprintf(stderr, "client did not start\n");
    return false;
  }
  const qint64 pid = client.processId();
  auto ende = [&] {
    demo.Oeffnen();
    client.terminate();
    if (!client.waitForFinished(5000)) client.kill();
    client.waitForFinished(2000);
    server.Stop();
  };

  // The start screen: the client waits for the cluster answer (10 s allowed).
  if (!Warte([&] { return demo.Verbindungen() > 0; }, 30000)) {
    std::fprintf(stderr, "the client did not connect\n");
    ende();
    return false;
  }
  QThread::msleep(1500);
  start = Lesen(pid);
  demo.Oeffnen();

  QElapsedTimer t;
  t.start();
  if (!Warte([&] { return demo.Angezeigt() || client.state() == QProcess::NotRunning; }, 600000) ||
      !demo.Angezeigt()) {
    std::fprintf(stderr, "the window was not shown: %s (client %s, exit %d)\n", demo.Fehler().c_str(),
                 client.state() == QProcess::NotRunning ? "ended" : "running", client.exitCode());
    ende();
    return false;
  }
  sekunden = t.elapsed() / 1000.0;
  fenster = Eingeschwungen(pid);
  ende();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  RSpeicher start_demo, demo, start_viele, viele;
  double s_demo = 0, s_viele = 0;
  const QString nur = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (nur != QLatin1String("viele") && !Lauf(false, start_demo, demo, s_demo)) return 1;
  if (nur != QLatin1String("demo") && !Lauf(true, start_viele, viele, s_viele)) return 1;
  auto mb = [](long kb) { return kb / 1024.0; };
  std::printf("resident memory of the client (vindra, offscreen), MiB\n");
  std::printf("%-28s %9s %9s %s\n", "state", "VmRSS", "VmHWM", "");
  std::printf("%-28s %9.1f %9.1f\n", "start screen (run 1)", mb(start_demo.rss_kb), mb(start_demo.hwm_kb));
  std::printf("%-28s %9.1f %9.1f  (cluster answer to window shown %.1f s)\n", "demo window", mb(demo.rss_kb),
              mb(demo.hwm_kb), s_demo);
  std::printf("%-28s %9.1f %9.1f\n", "start screen (run 2)", mb(start_viele.rss_kb), mb(start_viele.hwm_kb));
  std::printf("%-28s %9.1f %9.1f  (cluster answer to window shown %.1f s)\n", "10,000-object window",
              mb(viele.rss_kb), mb(viele.hwm_kb), s_viele);
  return 0;
}
