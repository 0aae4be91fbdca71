// Endurance: the real client under Xvfb against vindra-server --soak. A
// person presses the start window's change button again and again; each
// press makes the server build and delete a window of 200 objects, some
// write settings or move a file down and up, and every fiftieth press finds
// the line cut, so the client reconnects and sends that press again.
//
// Every press must arrive exactly once, every file must come back intact and
// the client must still run at the end. Resident memory, threads and open
// files are sampled along the way.
//
//   VINDRA_SOAK_SECONDS  how long to press (default 20 s, enough for one
//                        cut); scripts/soak sets it from its minutes.
//   VINDRA_SOAK_OUT      folder for soak.csv and summary.txt (default: none)
//
// Runs of ten minutes or more also hold the memory goal: at most 5 MiB of
// growth after the first five minutes.
#include "demo_run.h"
#include "xvfb_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kWarteJeKlickMs = 20000;

struct RProbe {
  double sekunden = 0;
  long rss_kib = 0;
  int threads = 0;
  int dateien = 0;
  long klicks = 0;
};

RProbe Messen(qint64 pid) {
  RProbe p;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& zeile : status.readAll().split('\n')) {
      if (zeile.startsWith("VmRSS:")) p.rss_kib = zeile.mid(6).trimmed().split(' ').value(0).toLong();
      if (zeile.startsWith("Threads:")) p.threads = zeile.mid(8).trimmed().toInt();
    }
  }
  p.dateien = static_cast<int>(
      QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
  return p;
}

// Counts the soak's log lines as they come.
class CSoakZaehler {
 public:
  explicit CSoakZaehler(CDemoRun& run) : run_(run) {}
  void Lesen() {
    // QProcess reads its pipes in the event loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    run_.Poll();
    const QString log = run_.ServerLog();
    const qsizetype ende = log.lastIndexOf('\n') + 1;
    if (ende <= pos_) return;
    const QStringView neu = QStringView(log).mid(pos_, ende - pos_);
    klicks += neu.count(u"soak click ");
    fertig += neu.count(u"soak done ");
    schnitte += neu.count(u"soak cut");
    fehler += neu.count(u"soak transfer mismatch") + neu.count(u"soak settings answer");
    pos_ = ende;
  }
  long klicks = 0;
  long fertig = 0;
  long schnitte = 0;
  long fehler = 0;

 private:
  CDemoRun& run_;
  qsizetype pos_ = 0;
};

}  // namespace

TEST(AppSoak, EveryPressArrivesOnceThroughCutsAndTheClientStaysFlat) {
  const int sekunden =
      qEnvironmentVariableIsSet("VINDRA_SOAK_SECONDS") ? qEnvironmentVariableIntValue("VINDRA_SOAK_SECONDS") : 20;
  const QString aus = qEnvironmentVariable("VINDRA_SOAK_OUT");
  const int abstand_s = std::clamp(sekunden / 10, 2, 10);

  CXvfbDisplay x;
  QString fehler;
  if (!x.Start(&fehler)) GTEST_SKIP() << fehler.toStdString();
  CDemoRun run;
  run.SetServerArgs({"--soak"});
  ASSERT_TRUE(run.StartServer(&fehler)) << fehler.toStdString();
  ASSERT_TRUE(run.StartClient(x.Display(), &fehler)) << fehler.toStdString();
  ASSERT_FALSE(run.WaitServerLog(QRegularExpression("session \\S+ opened"), 60000).isEmpty())
      << run.ServerLog().toStdString() << run.ClientOutput().toStdString();
  const QString fenster = x.ProgrammFenster();
  ASSERT_FALSE(fenster.isEmpty());
  const QStringList klick = {"mousemove", "--window", fenster, "225", QString::number(421 + kDemoNaviHoehe),
                             "click", "1"};

  // The first press may come before the window is laid out: repeat it until
  // one arrives, then count from there.
  CSoakZaehler z(run);
  for (int versuch = 0; versuch < 10 && z.klicks == 0; ++versuch) {
    ASSERT_TRUE(x.Xdotool(klick));
    QElapsedTimer t;
    t.start();
    while (z.klicks == 0 && t.elapsed() < 3000) {
      QThread::msleep(50);
      z.Lesen();
    }
  }
  ASSERT_EQ(z.klicks, 1) << run.ServerLog().right(4000).toStdString() << run.ClientOutput().right(3000).toStdString();

  std::vector<RProbe> proben;
  long gesendet = 1;
  long ueberfaellig = 0;
  QElapsedTimer uhr;
  uhr.start();
  qint64 naechste_probe = 0;
  while (uhr.elapsed() < sekunden * 1000LL && run.ClientRunning()) {
    if (uhr.elapsed() >= naechste_probe) {
      RProbe p = Messen(run.ClientPid());
      p.sekunden = uhr.elapsed() / 1000.0;
      p.klicks = z.klicks;
      proben.push_back(p);
      naechste_probe += abstand_s * 1000LL;
    }
    ASSERT_TRUE(x.Xdotool(klick));
    ++gesendet;
    // The next press only once this one has been handled (a cut press
    // arrives after the reconnect), so that no press falls into a reconnect.
    // While a line is restored the client shows its status box over the
    // window until the repeated press is answered; a press in that moment
    // goes to the box, as it would for a person. So the press waits for the
    // end of the exchange and the box's going.
    QElapsedTimer t;
    t.start();
    while ((z.klicks < gesendet || z.fertig < z.klicks) && t.elapsed() < kWarteJeKlickMs && run.ClientRunning()) {
      QThread::msleep(20);
      z.Lesen();
    }
    if (z.klicks < gesendet) ++ueberfaellig;
    QThread::msleep(300);
    z.Lesen();
  }
  // Late arrivals still count; then nothing more may come.
  QThread::msleep(2000);
  z.Lesen();
  const bool laeuft = run.ClientRunning();
  RProbe ende = Messen(run.ClientPid());
  ende.sekunden = uhr.elapsed() / 1000.0;
  ende.klicks = z.klicks;
  if (laeuft) proben.push_back(ende);

  // After the first five minutes (or the first sample of a short run).
  const double einlauf_s = sekunden >= 600 ? 300 : 0;
  const RProbe* basis = &proben.front();
  for (const RProbe& p : proben)
    if (p.sekunden <= einlauf_s) basis = &p;
  const long wachstum_kib = proben.back().rss_kib - basis->rss_kib;
  auto [tmin, tmax] = std::minmax_element(proben.begin(), proben.end(),
                                          [](const RProbe& a, const RProbe& b) { return a.threads < b.threads; });
  auto [fmin, fmax] = std::minmax_element(proben.begin(), proben.end(),
                                          [](const RProbe& a, const RProbe& b) { return a.dateien < b.dateien; });
  const QString zusammenfassung =
      QStringLiteral(
          "soak: %1 s, presses sent %2, handled %3, overdue %4, cuts %5, faults %6; resident %7 KiB at %8 s, "
          "%9 KiB at the end (growth %10 KiB); threads %11-%12; open files %13-%14")
          .arg(int(ende.sekunden))
          .arg(gesendet)
          .arg(z.klicks)
          .arg(ueberfaellig)
          .arg(z.schnitte)
          .arg(z.fehler)
          .arg(basis->rss_kib)
          .arg(int(basis->sekunden))
          .arg(proben.back().rss_kib)
          .arg(wachstum_kib)
          .arg(tmin->threads)
          .arg(tmax->threads)
          .arg(fmin->dateien)
          .arg(fmax->dateien);
  std::printf("%s\n", qPrintable(zusammenfassung));

  if (!aus.isEmpty()) {
    QDir().mkpath(aus);
    QFile csv(aus + "/soak.csv");
    if (csv.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      QTextStream o(&csv);
      o << "seconds,rss_kib,threads,open_files,presses\n";
      for (const RProbe& p : proben)
        o << p.sekunden << ',' << p.rss_kib << ',' << p.threads << ',' << p.dateien << ',' << p.klicks << '\n';
    }
    QFile s(aus + "/summary.txt");
    if (s.open(QIODevice::WriteOnly | QIODevice::Truncate)) s.write(zusammenfassung.toUtf8() + '\n');
  }

  EXPECT_TRUE(laeuft) << run.ClientOutput().right(4000).toStdString();
  EXPECT_EQ(z.klicks, gesendet) << "presses lost or doubled\n" << run.ServerLog().right(1500).toStdString();
  EXPECT_EQ(z.fehler, 0) << run.ServerLog().right(4000).toStdString();
  EXPECT_LE(fmax->dateien, fmin->dateien + 16) << "open files grow";
  if (sekunden >= 600) {
    EXPECT_LE(wachstum_kib, 5 * 1024) << "resident memory grows";
  }
}
