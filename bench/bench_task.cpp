// What handing work to the main thread costs, with the main thread in a real
// event loop:
//   BM_SyncToMain        QZTask_SyncToMain round trip from a worker thread
//   BM_QueueToMain       QZTask_QueueToMain, from the post until the action runs
// and Qt's own cross-thread calls measured the same way as baselines:
//   BM_BlockingQueued    QMetaObject::invokeMethod, Qt::BlockingQueuedConnection
//   BM_Queued            QMetaObject::invokeMethod, Qt::QueuedConnection
#include "bench_event_loop.h"
#include "runtime/main_handover.h"
#include "runtime/task.h"

#include <QCoreApplication>

#include <chrono>
#include <semaphore>

namespace {

using Clock = std::chrono::steady_clock;

QObject* mainThreadObject() { return QCoreApplication::instance(); }

void BM_SyncToMain(benchmark::State& state) {
  const QString origin = QStringLiteral("Bench.SyncToMain");
  int64_t ran = 0;
  for (auto _ : state) QZTask_SyncToMain(origin, [&] { ++ran; });
  if (ran != state.iterations()) state.SkipWithError("action did not run every time");
}

void BM_BlockingQueued(benchmark::State& state) {
  int64_t ran = 0;
  for (auto _ : state)
    QMetaObject::invokeMethod(mainThreadObject(), [&] { ++ran; }, Qt::BlockingQueuedConnection);
  if (ran != state.iterations()) state.SkipWithError("action did not run every time");
}

// Time from the post to the start of the action on the main thread; the worker
// waits for it before the next post, outside the measured interval.
template <class Post>
void measureQueued(benchmark::State& state, Post post) {
  std::binary_semaphore ran(0);
  Clock::time_point run_at;
  for (auto _ : state) {
    const Clock::time_point posted_at = Clock::now();
    post([&] {
      run_at = Clock::now();
      ran.release();
    });
    ran.acquire();
    state.SetIterationTime(std::chrono::duration<double>(run_at - posted_at).count());
  }
}

void BM_QueueToMain(benchmark::State& state) {
  const QString origin = QStringLiteral("Bench.QueueToMain");
  measureQueued(state, [&](QZTaskProc action) { QZTask_QueueToMain(origin, std::move(action)); });
}

void BM_Queued(benchmark::State& state) {
  measureQueued(state, [](std::function<void()> action) {
    QMetaObject::invokeMethod(mainThreadObject(), std::move(action), Qt::QueuedConnection);
  });
}

// Medians of 10 repetitions; a short minimum time per repetition keeps the
// whole run near half a minute.
void configure(benchmark::internal::Benchmark* b) {
  b->MinTime(0.2)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_SyncToMain)->Apply(configure);
BENCHMARK(BM_BlockingQueued)->Apply(configure);
BENCHMARK(BM_QueueToMain)->Apply(configure)->UseManualTime();
BENCHMARK(BM_Queued)->Apply(configure)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  QCoreApplication app(argc, argv);

  BaselineRatioReporter reporter;
  reporter.AddRatio("BM_SyncToMain", "BM_BlockingQueued");
  reporter.AddRatio("BM_QueueToMain", "BM_Queued");
  RunBenchmarksBesideEventLoop(app, reporter);

  QZMainHandOver::Shutdown();
  benchmark::Shutdown();
  return 0;
}
