// Start-up of the real client against a bare Qt window, both started the
// same way (same platform: offscreen by default, an X server when run under
// xvfb-run with QT_QPA_PLATFORM=xcb), median of 5 runs each:
//   bare window    process start -> its first paint (a QWidget and nothing else)
//   client         process start -> the server's first window shown (the
//                  demo application has had FENSTER_ANZEIGEN answered)
// The demo server runs in this process on free loopback ports. The first
// client run starts in a fresh home (a first start on a new machine writes
// its settings' defaults); the measured runs start again in that home, as a
// person starts the program every day.
// Usage: bench_start [runs=5]   (BENCH_START_CLIENT=wrapper to profile the client)
#include "peer/demo_app.h"
#include "peer/server.h"
#include "peer/wire.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

// The child of the baseline: says "painted" once and ends.
class CBareWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    if (gemeldet_) return;
    gemeldet_ = true;
    std::fputs("painted\n", stdout);
    std::fflush(stdout);
    QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
  }

 private:
  bool gemeldet_ = false;
};

int BareWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  CBareWindow w;
  w.resize(800, 600);
  w.show();
  return app.exec();
}

class CStartApp : public vsrv::CDemoApp {
 public:
  using vsrv::CDemoApp::CDemoApp;
  std::atomic<bool> angezeigt{false};

 protected:
  bool OpenSession(vsrv::CExchange& x, vsrv::CDemoSession& s) override {
    const bool ok = vsrv::CDemoApp::OpenSession(x, s);
    if (ok) angezeigt = true;
    return ok;
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds from start to the bare window's first paint; < 0 on failure.
double BareLauf() {
  QProcess p;
  QElapsedTimer t;
  t.start();
  p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-window")});
  if (!p.waitForStarted(10000)) return -1;
  while (!p.canReadLine()) {
    if (!p.waitForReadyRead(30000)) return -1;
  }
  const double s = t.nsecsElapsed() / 1e9;
  p.waitForFinished(10000);
  return s;
}

// Seconds from start to the server's first window shown; < 0 on failure.
double ClientLauf(vsrv::CServer& server, CStartApp& demo, const QTemporaryDir& tmp) {
  demo.angezeigt = false;
  const QString home = tmp.filePath("xdg/vindra");
  if (!QFileInfo::exists(home + "/vindra.ini")) {
    QDir().mkpath(home);
    QFile ini(home + "/vindra.ini");
    if (!ini.open(QIODevice::WriteOnly)) return -1;
    ini.write(("[Installation]\nCertPins=" + server.Fingerprint() +
               "\nSessionPorts=" + vsrv::PortListText(server.SessionPorts()) + "\nNotifPorts=\n")
                  .c_str());
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* d : {"xdg", "state", "config", "cache", "home", "runtime"}) QDir().mkpath(tmp.filePath(d));
  QFile::setPermissions(tmp.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert("XDG_DATA_HOME", tmp.filePath("xdg"));
  env.insert("XDG_STATE_HOME", tmp.filePath("state"));
  env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
  env.insert("XDG_CACHE_HOME", tmp.filePath("cache"));
  env.insert("XDG_RUNTIME_DIR", tmp.filePath("runtime"));
  env.insert("HOME", tmp.filePath("home"));
  QProcess client;
  client.setProcessEnvironment(env);
  client.setStandardOutputFile(QProcess::nullDevice());
  client.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer t;
  t.start();
  // BENCH_START_CLIENT: another program in its place (a profiler's wrapper).
  const QString programm = qEnvironmentVariableIsSet("BENCH_START_CLIENT")
                               ? qEnvironmentVariable("BENCH_START_CLIENT")
                               : QStringLiteral(VINDRA_CLIENT_EXE);
  client.start(programm, QStringList{});
  double s = -1;
  if (client.waitForStarted(10000)) {
    while (!demo.angezeigt && client.state() != QProcess::NotRunning && t.elapsed() < 60000) QThread::usleep(500);
    if (demo.angezeigt) s = t.nsecsElapsed() / 1e9;
  }
  client.terminate();
  if (!client.waitForFinished(5000)) client.kill();
  client.waitForFinished(2000);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--bare-window") return BareWindow(argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  vsrv::CServerConfig config;
  config.session_ports.assign(vsrv::kPortCount, 0);
  config.notif_ports.clear();
  vsrv::CServer server(config, vsrv::CTlsIdentity::Generate());
  std::string fehler;
  if (!server.Start(&fehler)) {
    std::fprintf(stderr, "server: %s\n", fehler.c_str());
    return 1;
  }
  CStartApp demo(server, vsrv::CDemoOptions{});
  server.SetHandler([&demo](std::shared_ptr<vsrv::CPeerConnection> c) { demo.Serve(std::move(c)); });

  QTemporaryDir tmp;
  const double erster = ClientLauf(server, demo, tmp);
  if (erster < 0) {
    std::fprintf(stderr, "the first start failed\n");
    return 1;
  }
  std::vector<double> bare, client;
  for (int i = 0; i < runs; ++i) {
    const double b = BareLauf();
    const double c = ClientLauf(server, demo, tmp);
    if (b < 0 || c < 0) {
      std::fprintf(stderr, "run %d failed (bare %.3f s, client %.3f s)\n", i + 1, b, c);
      return 1;
    }
    bare.push_back(b);
    client.push_back(c);
  }
  server.Stop();
  const double mb = Median(bare), mc = Median(client);
  std::printf("platform %s, median of %d runs\n", qgetenv("QT_QPA_PLATFORM").constData(), runs);
  std::printf("bare Qt window: start -> first paint           %7.1f ms\n", mb * 1000);
  std::printf("client:         start -> first server window   %7.1f ms\n", mc * 1000);
  std::printf("client, first start in a new home (one run)    %7.1f ms\n", erster * 1000);
  std::printf("ratio client / bare window                     %7.2f (goal <= 2)\n", mc / mb);
  return 0;
}
