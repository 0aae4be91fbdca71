// Dialog boxes and the main menu drawer, in client time:
//   BM_Uebergabe_Leer   baseline: one empty waiting hand-over to the main thread
//   BM_Box_Zeigen       a MELDUNG through the dispatcher until its box is shown
//                       and painted
//   BM_Box_Antwort      the answer key pressed until the asking task has the
//                       answer (what then leaves the client)
//   BM_Schublade        the drawer's slide-in: per frame, the main thread's
//                       work (animation step, paint, hand-over to the window
//                       system; the first frame with the opening itself) and
//                       the interval between the drawer's paints
// Box figures end with p50/p95 lines; the drawer with p50/p95/max lines.
// Run offscreen for the boxes; under Xvfb (QT_QPA_PLATFORM=xcb) for frames.
#include "bench_event_loop.h"
#include "comm/dispatcher.h"
#include "diag/sprache.h"
#include "objects/main_menue.h"
#include "objects/qz_box.h"
#include "objects/qz_box_befehle.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "toolkit/ui_context.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Uhr = std::chrono::steady_clock;

std::unique_ptr<QWidget> g_form;
std::vector<double> g_zeigen_ms, g_antwort_ms, g_frames_ms, g_frame_arbeit_ms, g_frame_cpu_ms;

double Ms(Uhr::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The main thread's work per frame while the drawer moves: every event
// handled, summed up to the end of each window update, in wall time and in
// the thread's CPU time (on a loaded machine the wall time also holds the
// waits for a core). The benchmark's own hand-overs (meta calls) do not
// count.
struct RFrameArbeit {
  bool an = false;
  int tiefe = 0;
  Uhr::duration arbeit{};
  double cpu_ms = 0;
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
RFrameArbeit g_frame;

class ZeitApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* o, QEvent* e) override {
    if (!g_frame.an || g_frame.tiefe > 0 || e->type() == QEvent::MetaCall) {
      ++g_frame.tiefe;
      const bool r = QApplication::notify(o, e);
      --g_frame.tiefe;
      return r;
    }
    const Uhr::time_point t0 = Uhr::now();
    const double c0 = ThreadCpuMs();
    ++g_frame.tiefe;
    const bool r = QApplication::notify(o, e);
    --g_frame.tiefe;
    g_frame.arbeit += Uhr::now() - t0;
    g_frame.cpu_ms += ThreadCpuMs() - c0;
    if (e->type() == QEvent::UpdateRequest && o == g_form.get()) {
      g_frame_arbeit_ms.push_back(Ms(g_frame.arbeit));
      g_frame_cpu_ms.push_back(g_frame.cpu_ms);
      g_frame.arbeit = {};
      g_frame.cpu_ms = 0;
    }
    return r;
  }
};

void Perzentile(const char* name, std::vector<double> v) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  auto p = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))]; };
  std::printf("%s: n=%zu p50=%.2f ms p95=%.2f ms max=%.2f ms\n", name, v.size(), p(0.5), p(0.95), v.back());
}

// One question through the dispatcher on a task of its own; returns when the
// box is up and painted (t_zeigen) and when the key's answer arrived (t_antwort).
void EineFrage(benchmark::State* state) {
  std::atomic<bool> fertig{false};
  QString antwort;
  const QString f(QChar(0x02)), i(QChar(0x03));
  const QString nachricht = "FUNK" + f + "MELDUNG" + f + "Frage" + i + "Weiter?" + i + "YESNO" + i + "1" + i + "?" + i + f;
  const Uhr::time_point t0 = Uhr::now();
  std::thread frager([&] {
    antwort = CQZDispatcher::Instance().tcp_process(nachricht).Funktion_Antwort;
    fertig = true;
  });
  bool da = false;
  while (!da) {
    QZTask_SyncToMain(QStringLiteral("Bench.Box"), [&] {
      if (CQZBox* b = _QZBox_GetActive()) {
        b->repaint();
        da = true;
      }
    });
    if (!da) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  const Uhr::time_point t1 = Uhr::now();
  QZTask_SyncToMain(QStringLiteral("Bench.Taste"), [] {
    QWidget* ziel = QApplication::focusWidget() ? QApplication::focusWidget() : g_form.get();
    QKeyEvent druck(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
    QApplication::sendEvent(ziel, &druck);
    QKeyEvent los(QEvent::KeyRelease, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
    QApplication::sendEvent(ziel, &los);
  });
  while (!fertig) std::this_thread::sleep_for(std::chrono::microseconds(20));
  const Uhr::time_point t2 = Uhr::now();
  frager.join();
  if (antwort != QLatin1String("YES") && state) state->SkipWithError("wrong answer");
  g_zeigen_ms.push_back(Ms(t1 - t0));
  g_antwort_ms.push_back(Ms(t2 - t1));
  // The box goes on the main thread after the answer.
  bool weg = false;
  while (!weg) QZTask_SyncToMain(QStringLiteral("Bench.Weg"), [&] { weg = _QZBox_GetActive() == nullptr; });
}

void BM_Uebergabe_Leer(benchmark::State& state) {
  for (auto _ : state) QZTask_SyncToMain(QStringLiteral("Bench.Leer"), [] {});
}

void BM_Box_Zeigen(benchmark::State& state) {
  for (auto _ : state) {
    EineFrage(&state);
    state.SetIterationTime(g_zeigen_ms.back() / 1000.0);
  }
}

void BM_Box_Antwort(benchmark::State& state) {
  for (auto _ : state) {
    EineFrage(&state);
    state.SetIterationTime(g_antwort_ms.back() / 1000.0);
  }
}

// Paint times of the drawer while it slides in.
class FrameZaehler : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() == QEvent::Paint) marken.push_back(Uhr::now());
    return false;
  }
  std::vector<Uhr::time_point> marken;
};

void BM_Schublade(benchmark::State& state) {
  CQZMainMenue* menue = nullptr;
  // An event filter must live on the thread of the object it watches.
  std::unique_ptr<FrameZaehler> zaehler_haelter;
  QZTask_SyncToMain(QStringLiteral("Bench.Menue"), [&] {
    zaehler_haelter = std::make_unique<FrameZaehler>();
    menue = new CQZMainMenue(g_form.get(), QStringLiteral("vindra"));
    QZMainMenue_SetActive(menue);
    QZMainMenue_SetButtons(true, true, true);
    menue->Schublade()->installEventFilter(zaehler_haelter.get());
  });
  FrameZaehler& zaehler = *zaehler_haelter;
  for (auto _ : state) {
    QZTask_SyncToMain(QStringLiteral("Bench.Auf"), [&] {
      zaehler.marken.clear();
      const Uhr::time_point t0 = Uhr::now();
      const double c0 = ThreadCpuMs();
      menue->ShowMenue();
      g_frame.arbeit = Uhr::now() - t0;
      g_frame.cpu_ms = ThreadCpuMs() - c0;
      g_frame.an = true;
    });
    bool laeuft = true;
    while (laeuft) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      QZTask_SyncToMain(QStringLiteral("Bench.Lauf"), [&] {
        laeuft = menue->Animation()->state() == QAbstractAnimation::Running;
      });
    }
    QZTask_SyncToMain(QStringLiteral("Bench.Zu"), [&] {
      g_frame.an = false;
      for (size_t i = 1; i < zaehler.marken.size(); ++i) g_frames_ms.push_back(Ms(zaehler.marken[i] - zaehler.marken[i - 1]));
      menue->HideMenue();
    });
  }
  QZTask_SyncToMain(QStringLiteral("Bench.MenueWeg"), [&] {
    QZMainMenue_SetActive(nullptr);
    delete menue;
    zaehler_haelter.reset();
  });
}

BENCHMARK(BM_Uebergabe_Leer)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Box_Zeigen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_Box_Antwort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_Schublade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ZeitApp app(argc, argv);
  QZMain_Callbacks::SetBeenden([] { return false; });
  QZSprache_Laden(QStringLiteral("de"));
  g_form = std::make_unique<QWidget>();
  g_form->resize(1024, 768);
  // A window's worth of controls behind the drawer, as a server window has.
  auto* raster = new QGridLayout(g_form.get());
  for (int z = 0; z < 24; ++z)
    for (int s = 0; s < 4; ++s) {
      raster->addWidget(new QLabel(QStringLiteral("Feld %1.%2").arg(z).arg(s)), z, 3 * s);
      raster->addWidget(new QLineEdit(QStringLiteral("Wert %1").arg(z * 4 + s)), z, 3 * s + 1);
      raster->addWidget(new QPushButton(QStringLiteral("...")), z, 3 * s + 2);
    }
  g_form->show();
  g_form->activateWindow();
  EU_SetHauptfenster(g_form.get());
  QZBox_Registrieren();

  BaselineRatioReporter reporter;
  reporter.AddRatio("BM_Box_Zeigen", "BM_Uebergabe_Leer");
  reporter.AddRatio("BM_Box_Antwort", "BM_Uebergabe_Leer");
  RunBenchmarksBesideEventLoop(app, reporter);
  benchmark::Shutdown();
  Perzentile("box command -> box painted", g_zeigen_ms);
  Perzentile("answer key -> answer in the asking task", g_antwort_ms);
  Perzentile("drawer frame work", g_frame_arbeit_ms);
  Perzentile("drawer frame work (CPU)", g_frame_cpu_ms);
  Perzentile("drawer frame interval", g_frames_ms);

  QZBox_Abmelden();
  EU_SetHauptfenster(nullptr);
  g_form.reset();
  QZMain_Callbacks::SetBeenden({});
  return 0;
}
