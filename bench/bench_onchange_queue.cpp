// Cost of the OnChange queue, offscreen, with a sender that answers at once:
//   BM_Uebergabe_Leer   baseline: one empty waiting hand-over to the main thread
//   BM_OC_Annahme       accepting one click on the main thread (numbering the
//                       event and starting its task), reached by a hand-over
//   BM_OC_Einzeln       one click in an idle queue until its request is sent
//                       and finished
//   BM_OC_Fuenf         five quick clicks until all five are sent, in order
// The report ends with the ratios Annahme / Uebergabe and Fuenf / Einzeln;
// the latter shows the turn-taking (a waiting event re-checks every 100 ms).
#include "bench_event_loop.h"
#include "diag/sprache.h"
#include "objects/onchange_queue.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

std::unique_ptr<QWidget> g_fenster;
QPushButton* g_button = nullptr;
std::unique_ptr<CQZOCQueue> g_queue;
std::atomic<int> g_gesendet{0};

void WarteLeer() {
  while (g_queue->OCE_Count() != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void Klicks(int anzahl) {
  QZTask_SyncToMain(QStringLiteral("Bench.Klick"), [anzahl] {
    for (int i = 0; i < anzahl; ++i)
      g_queue->Ctrl_SendOnChangeEvent(g_button, QStringLiteral("W1_b\x02"));
  });
}

void BM_Uebergabe_Leer(benchmark::State& state) {
  for (auto _ : state) QZTask_SyncToMain(QStringLiteral("Bench.Leer"), [] {});
}

void BM_OC_Annahme(benchmark::State& state) {
  for (auto _ : state) {
    Klicks(1);
    state.PauseTiming();
    WarteLeer();
    state.ResumeTiming();
  }
}

void Durchlauf(benchmark::State& state, int anzahl) {
  for (auto _ : state) {
    const int vorher = g_gesendet.load();
    Klicks(anzahl);
    WarteLeer();
    if (g_gesendet.load() - vorher != anzahl) state.SkipWithError("not every event was sent");
  }
}

void BM_OC_Einzeln(benchmark::State& state) { Durchlauf(state, 1); }
void BM_OC_Fuenf(benchmark::State& state) { Durchlauf(state, 5); }

BENCHMARK(BM_Uebergabe_Leer)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_OC_Annahme)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_OC_Einzeln)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_OC_Fuenf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QZMain_Callbacks::SetBeenden([] { return false; });
  QZSprache_Laden(QStringLiteral("de"));

  g_fenster = std::make_unique<QWidget>();
  g_fenster->setObjectName(QStringLiteral("W1"));
  g_button = new QPushButton(g_fenster.get());
  g_button->setObjectName(QStringLiteral("W1_b"));
  RQZOCQueue_Hooks h;
  h.aktives_fenster = [] { return static_cast<QObject*>(g_fenster.get()); };
  h.maus_gedrueckt = [] { return false; };
  h.sender = [](const QString&) {
    ++g_gesendet;
    return true;
  };
  g_queue = std::make_unique<CQZOCQueue>(h);

  BaselineRatioReporter reporter;
  reporter.AddRatio("BM_OC_Annahme", "BM_Uebergabe_Leer");
  reporter.AddRatio("BM_OC_Fuenf", "BM_OC_Einzeln");
  RunBenchmarksBesideEventLoop(app, reporter);
  benchmark::Shutdown();

  g_queue->OC_Beenden(5000);
  g_queue.reset();
  g_fenster.reset();
  QZMain_Callbacks::SetBeenden({});
  return 0;
}
