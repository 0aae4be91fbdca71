// Resident memory and CPU of the real program as the idle push service: the
// reference server's notification ports are hosted in this process, the
// program runs with -StartAsPushService in a home of its own and polls at the
// given interval. Every few seconds it prints VmRSS, RssAnon, RssFile and
// RssShmem from /proc/<pid>/status and the CPU time used; at the end the CPU
// share over the run and the resident pages by mapping (smaps: private =
// pages no other process maps, pss = shared pages divided among their users).
// Usage: bench_service_rss [seconds (180)] [poll interval s (10)] [answer (NO_CHANGE)]
// An answer "NEW_NOTIF" makes the service show its notification at every
// poll: the figure once the pop-up's fonts and pictures are in.
// The platform is QT_QPA_PLATFORM of the caller, offscreen when unset;
// BENCH_PROGRAMM names another build of the program to compare.
#include "notify/notif_einstellungen.h"
#include "peer/demo_app.h"
#include "peer/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct RStatus {
  long rss = -1, anon = 0, datei = 0, shmem = 0;  // KiB
};

long Kib(const QByteArray& zeile) { return zeile.mid(zeile.indexOf(':') + 1).trimmed().split(' ').value(0).toLong(); }

RStatus Status(qint64 pid) {
  RStatus s;
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return s;
  for (const QByteArray& z : f.readAll().split('\n')) {
    if (z.startsWith("VmRSS:")) s.rss = Kib(z);
    if (z.startsWith("RssAnon:")) s.anon = Kib(z);
    if (z.startsWith("RssFile:")) s.datei = Kib(z);
    if (z.startsWith("RssShmem:")) s.shmem = Kib(z);
  }
  return s;
}

// User plus system time in seconds.
double Cpu(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray s = f.readAll();
  const QList<QByteArray> teile = s.mid(s.lastIndexOf(')') + 2).split(' ');
  // Fields 14 and 15 of stat; the list starts at field 3.
  return (teile.value(11).toLongLong() + teile.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct RMapping {
  long rss = 0, anon = 0, privat = 0, pss = 0;
};

// Resident KiB by mapping name, largest first.
void Smaps(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return;
  std::map<std::string, RMapping> nach_name;
  std::string name;
  for (const QByteArray& z : f.readAll().split('\n')) {
    if (z.isEmpty()) continue;
    const int doppelpunkt = z.indexOf(':');
    const bool kopf = doppelpunkt < 0 || z.indexOf(' ') < doppelpunkt;
    if (kopf) {
      const QList<QByteArray> t = z.simplified().split(' ');
      name = t.size() >= 6 ? t.mid(5).join(' ').toStdString() : std::string("[anon]");
      continue;
    }
    RMapping& m = nach_name[name];
    if (z.startsWith("Rss:")) m.rss += Kib(z);
    if (z.startsWith("Anonymous:")) m.anon += Kib(z);
    if (z.startsWith("Private_Clean:") || z.startsWith("Private_Dirty:")) m.privat += Kib(z);
    if (z.startsWith("Pss:")) m.pss += Kib(z);
  }
  std::vector<std::pair<std::string, RMapping>> liste(nach_name.begin(), nach_name.end());
  std::sort(liste.begin(), liste.end(), [](auto& a, auto& b) { return a.second.rss > b.second.rss; });
  RMapping summe;
  std::printf("%8s %8s %8s %8s  mapping (KiB)\n", "rss", "anon", "private", "pss");
  for (const auto& [n, m] : liste) {
    summe.rss += m.rss;
    summe.anon += m.anon;
    summe.privat += m.privat;
    summe.pss += m.pss;
    if (m.rss >= 100) std::printf("%8ld %8ld %8ld %8ld  %s\n", m.rss, m.anon, m.privat, m.pss, n.c_str());
  }
  std::printf("%8ld %8ld %8ld %8ld  all %zu mappings\n", summe.rss, summe.anon, summe.privat, summe.pss,
              liste.size());
  QStringList plugins;
  for (const auto& [n, m] : liste)
    if (n.find("/plugins/") != std::string::npos) plugins << QString::fromStdString(n).section(u'/', -2);
  std::printf("Qt plugins: %s; threads: %lld\n", qPrintable(plugins.join(QStringLiteral(", "))),
              static_cast<long long>(QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int sekunden = argc > 1 ? std::max(5, atoi(argv[1])) : 180;
  const int intervall = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
  const std::string antwort = argc > 3 ? argv[3] : "NO_CHANGE";

  vsrv::CServerConfig config;
  config.session_ports.clear();
  config.notif_ports.assign(vsrv::kPortCount, 0);
  vsrv::CServer server(config, vsrv::CTlsIdentity::Generate());
  std::string fehler;
  if (!server.Start(&fehler)) {
    std::fprintf(stderr, "server: %s\n", fehler.c_str());
    return 1;
  }
  std::atomic<int> anfragen{0};
  vsrv::CDemoOptions o;
  o.notif_answer = antwort;
  if (antwort == "NEW_NOTIF") o.notif_count = "3";
  o.log = [&](const std::string& t) {
    if (t.rfind("notification request answered", 0) == 0) ++anfragen;
  };
  vsrv::CDemoApp demo(server, o);
  server.SetHandler([&demo](std::shared_ptr<vsrv::CPeerConnection> c) { demo.Serve(std::move(c)); });

  QTemporaryDir tmp;
  const QString home = tmp.filePath("data/vindra");
  QDir().mkpath(home);
  QDir().mkpath(tmp.filePath("home"));
  auto schreiben = [](const QString& pfad, const QString& text) {
    QFile f(pfad);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
  };
  if (!schreiben(home + "/vindra.ini", "[Installation]\nHost=localhost\nNotifPorts=" +
                                           QString::fromStdString(vsrv::PortListText(server.NotifPorts())) + "\n") ||
      !schreiben(home + "/vindra_notif.ini", "[Service]\nOnlineID=" + QZNotif_OnlineIdVerschluesseln("1234567") +
                                                 "\nPollIntervall=" + QString::number(intervall) + "\n"))
    return 1;

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", tmp.filePath("home"));
  env.insert("XDG_DATA_HOME", tmp.filePath("data"));
  env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
  env.insert("XDG_STATE_HOME", tmp.filePath("state"));
  env.insert("XDG_CACHE_HOME", tmp.filePath("cache"));
  QProcess dienst;
  dienst.setProcessEnvironment(env);
  dienst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  dienst.setStandardOutputFile(QProcess::nullDevice());
  const QString programm = qEnvironmentVariableIsSet("BENCH_PROGRAMM") ? qEnvironmentVariable("BENCH_PROGRAMM")
                                                                       : QStringLiteral(VINDRA_CLIENT_EXE);
  dienst.start(programm, {QStringLiteral("-StartAsPushService")});
  if (!dienst.waitForStarted(10000)) {
    std::fprintf(stderr, "the service did not start\n");
    return 1;
  }
  const qint64 pid = dienst.processId();
  std::printf("platform %s, poll every %d s, %d s, answer %s\n", qPrintable(env.value("QT_QPA_PLATFORM")), intervall,
              sekunden, antwort.c_str());

  // The first request marks the start: everything loaded once is in.
  QElapsedTimer t;
  t.start();
  while (anfragen == 0 && t.elapsed() < 30000 && dienst.state() == QProcess::Running) QThread::msleep(20);
  if (anfragen == 0) {
    std::fprintf(stderr, "no request from the service\n");
    dienst.kill();
    dienst.waitForFinished(5000);
    return 1;
  }
  const double cpu0 = Cpu(pid);
  t.restart();
  RStatus s;
  long max_rss = 0;
  for (int i = 0; t.elapsed() < qint64(sekunden) * 1000 && dienst.state() == QProcess::Running; ++i) {
    s = Status(pid);
    max_rss = std::max(max_rss, s.rss);
    if (i % 30 == 0)
      std::printf("%4llds  VmRSS %6ld  RssAnon %6ld  RssFile %6ld  RssShmem %5ld KiB  cpu %.2f s  requests %d\n",
                  static_cast<long long>(t.elapsed() / 1000), s.rss, s.anon, s.datei, s.shmem, Cpu(pid), anfragen.load());
    QThread::msleep(1000);
  }
  const double cpu = Cpu(pid) - cpu0;
  const double dauer = t.elapsed() / 1000.0;
  s = Status(pid);
  std::printf("end: VmRSS %.1f MiB (max %.1f), RssAnon %.1f MiB, RssFile %.1f MiB, RssShmem %.1f MiB; "
              "CPU %.2f s in %.0f s = %.3f %% of one core; %d requests\n",
              s.rss / 1024.0, max_rss / 1024.0, s.anon / 1024.0, s.datei / 1024.0, s.shmem / 1024.0, cpu, dauer,
              100.0 * cpu / dauer, anfragen.load());
  Smaps(pid);
  dienst.terminate();
  if (!dienst.waitForFinished(8000)) dienst.kill();
  dienst.waitForFinished(2000);
  server.Stop();
  return 0;
}
