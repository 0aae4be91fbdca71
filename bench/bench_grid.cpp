// Cost of the table grid, offscreen, with text controls in its cells:
//   BM_Grid_1000 / _10000   build, lay out and paint a table of N cells
//                           (1 fixed row and column, 10 columns)
//   BM_Grid_Scrollen_10000  one frame of scrolling the body of the 10,000-cell
//                           table: the header and left column follow in the
//                           same frame; counters give p50 and p95 in ms
//   BM_Grid_Splitter_N      one live re-layout after a header splitter step
//                           (back and forth); _Zug_N: the column keeps growing
// The report ends with the ratio 10,000 / 1,000 (linear: about 10).
#include "bench_event_loop.h"
#include "toolkit/cont_table_grid.h"
#include "toolkit/ctrl_text.h"
#include "toolkit/fonts.h"
#include "toolkit/styles.h"

#include <QApplication>
#include <QElapsedTimer>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<QWidget> Tabelle(int zellen, CQZGrid** grid) {
  auto fenster = std::make_unique<QWidget>();
  fenster->resize(1000, 700);
  auto* t = new CQZGrid(fenster.get());
  const int spalten = 10;
  t->QZ_SetDimension(zellen / spalten, spalten, 1, 1);
  t->QZ_SetColumnsWidth(QStringLiteral("10;"));
  t->SetGridBreite(1400);
  t->SetGridHoehe(680);
  t->SetResizeable(true);
  t->SetResizeLiveUpdate(true);
  for (int i = 0; i < zellen; ++i) {
    auto* x = new CQZText;
    x->QZ_Text()->SetText(QStringLiteral("Zelle %1").arg(i));
    t->QZ_AddChild(x);
  }
  fenster->show();
  t->QZ_Resize(1000, -1);
  QZCtrl_Flush();
  fenster->repaint();
  QCoreApplication::processEvents();
  *grid = t;
  return fenster;
}

void Bauen(benchmark::State& state, int zellen) {
  for (auto _ : state) {
    CQZGrid* t = nullptr;
    auto f = Tabelle(zellen, &t);
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
  state.counters["Zellen"] = zellen;
}
void BM_Grid_1000(benchmark::State& state) { Bauen(state, 1000); }
void BM_Grid_10000(benchmark::State& state) { Bauen(state, 10000); }

// CPU time of this thread: steadier than wall time on a loaded machine.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Perzentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

void BM_Grid_Scrollen_10000(benchmark::State& state) {
  CQZGrid* t = nullptr;
  auto f = Tabelle(10000, &t);
  std::vector<double> ms, cpu;
  double y = 0, x = 0;
  bool synchron = true;
  for (auto _ : state) {
    QElapsedTimer uhr;
    uhr.start();
    const double t0 = ThreadCpuMs();
    y = y > 20000 ? 0 : y + 37;
    x = x > 300 ? 0 : x + 3;
    t->GridInhalt()->ScrollToPoint(static_cast<float>(x), static_cast<float>(y));
    f->repaint();
    ms.push_back(uhr.nsecsElapsed() / 1e6);
    cpu.push_back(ThreadCpuMs() - t0);
    synchron = synchron && t->GridLeft()->ScrollPosition().y() == t->GridInhalt()->ScrollPosition().y() &&
               t->GridTop()->ScrollPosition().x() == t->GridInhalt()->ScrollPosition().x();
  }
  if (!synchron) state.SkipWithError("header or left column not in step");
  state.counters["p50_ms"] = Perzentil(ms, 0.5);
  state.counters["p95_ms"] = Perzentil(ms, 0.95);
  state.counters["cpu_p50_ms"] = Perzentil(cpu, 0.5);
  state.counters["cpu_p95_ms"] = Perzentil(cpu, 0.95);
}

// hin_und_her: the step alternates (+12, -12 points); otherwise the column
// keeps growing, so every step brings widths not laid out before.
void Splitter(benchmark::State& state, int zellen, bool hin_und_her) {
  CQZGrid* t = nullptr;
  auto f = Tabelle(zellen, &t);
  CQZContentGrid* kopf = t->GridTop()->Grid();
  std::vector<double> ms;
  double layout_cpu = 0, malen_cpu = 0;
  bool weiter = true;
  for (auto _ : state) {
    QElapsedTimer uhr;
    uhr.start();
    const double t0 = ThreadCpuMs();
    // One drag step of 12 points on the first header column (what a splitter
    // move does); live update lays the table out at once.
    kopf->ResizeColumnByAbsolut(1, weiter ? 12.0f : -12.0f);
    const double t1 = ThreadCpuMs();
    f->repaint();
    malen_cpu += ThreadCpuMs() - t1;
    layout_cpu += t1 - t0;
    ms.push_back(uhr.nsecsElapsed() / 1e6);
    if (hin_und_her) weiter = !weiter;
  }
  CQZContentGrid* body = t->GridInhalt()->Grid();
  if (std::abs(body->SpaltenBreitePx(1) - kopf->SpaltenBreitePx(1)) > 0.5 ||
      t->GridInhalt()->Grid()->QZ_Base().State.testFlag(TQZBaseState::tqzbs_needResize))
    state.SkipWithError("body column not laid out with the header");
  state.counters["p50_ms"] = Perzentil(ms, 0.5);
  state.counters["p95_ms"] = Perzentil(ms, 0.95);
  state.counters["layout_cpu_ms"] = layout_cpu / static_cast<double>(state.iterations());
  state.counters["paint_cpu_ms"] = malen_cpu / static_cast<double>(state.iterations());
}
void BM_Grid_Splitter_1000(benchmark::State& state) { Splitter(state, 1000, true); }
void BM_Grid_Splitter_10000(benchmark::State& state) { Splitter(state, 10000, true); }
void BM_Grid_Splitter_Zug_1000(benchmark::State& state) { Splitter(state, 1000, false); }
void BM_Grid_Splitter_Zug_10000(benchmark::State& state) { Splitter(state, 10000, false); }

BENCHMARK(BM_Grid_1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Grid_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Grid_Scrollen_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_Grid_Splitter_1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Grid_Splitter_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Grid_Splitter_Zug_1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Grid_Splitter_Zug_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  EU_Schriften_Registrieren();
  QZStyle_Laden(QStringLiteral("STANDARD"));
  BaselineRatioReporter reporter;
  reporter.AddRatio("BM_Grid_10000", "BM_Grid_1000");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
