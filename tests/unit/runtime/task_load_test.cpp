// Many blocking tasks and a storm of waiting hand-overs at once, while the
// main thread waits: nothing may deadlock, starve or get lost, also on two
// cores.
#include "runtime_test_util.h"

#include "runtime/thread_pool.h"

#include <QElapsedTimer>

#include <cstdio>
#include <vector>

using namespace vindra_test;

namespace {

class TaskLoadTest : public RuntimeFixture {};

TEST_F(TaskLoadTest, BlockersAndSyncStormFinishWhileMainThreadWaits) {
  constexpr int kBlockers = 10;
  constexpr int kStormTasks = 8;
  constexpr int kCalls = 200;

  QElapsedTimer clock;
  clock.start();

  std::atomic<int> started{0}, running{0}, peak{0}, blockers_done{0};
  std::vector<IQZTask> children;
  for (int i = 0; i < kBlockers; ++i) {
    IQZTask t;
    QZTask_NeuerTask(t, "TaskLoadTest.Blocker", [&] {
      const int now = ++running;
      for (int p = peak.load(); now > p && !peak.compare_exchange_weak(p, now);) {
      }
      ++started;
      // Blocks 2 s in slices and, so that the overlap is not left to the
      // scheduler, until every blocker has started (never past 20 s).
      QElapsedTimer own;
      own.start();
      const IQZTask self = TQZTask::CurrentTask();
      while (!self->GetEndFlag() && own.elapsed() < 20000 &&
             (own.elapsed() < 2000 || started.load() < kBlockers))
        SleepMs(20);
      --running;
      ++blockers_done;
    });
    children.push_back(t);
  }

  int counter = 0;  // touched on the main thread only
  std::atomic<int> off_main{0}, second_in_flight{0}, not_run{0};
  for (int i = 0; i < kStormTasks; ++i) {
    IQZTask t;
    QZTask_NeuerTask(t, "TaskLoadTest.Storm", [&] {
      for (int c = 0; c < kCalls; ++c) {
        bool ran = false;
        QZTask_SyncToMain("TaskLoadTest.Storm|Count", [&] {
          if (!OnMainThread()) ++off_main;
          // One waiting hand-over at a time: nothing else may be queued.
          if (QZMainHandOver::Pending() != 0) ++second_in_flight;
          ++counter;
          ran = true;
        });
        if (!ran) ++not_run;
      }
    });
    children.push_back(t);
  }

  // QZTask_WarteAufEnde asks its task to end at once, which would cut the
  // blockers short and make the storm give up its turns. The main thread
  // therefore waits on a watcher that ends when all the others have; the
  // others run their full course.
  std::atomic<bool> watching{false};
  IQZTask watcher;
  QZTask_NeuerTask(watcher, "TaskLoadTest.Watcher", [children, &watching] {
    watching = true;
    QElapsedTimer limit;
    limit.start();
    for (const IQZTask& c : children)
      while (QZTask_IstAktiv(c) && limit.elapsed() < 60000) SleepMs(10);
  });
  while (!watching) SleepMs(1);  // an end flag set before its delay is over would skip it
  QZTask_WarteAufEnde(watcher, 0);
  for (IQZTask& c : children) {
    QZTask_WarteAufEnde(c, 0);
    EXPECT_FALSE(c);
  }
  const qint64 wall = clock.elapsed();
  std::printf("[   LOAD   ] %d blockers x 2 s + %d x %d hand-overs: %lld ms, %d workers\n", kBlockers,
              kStormTasks, kCalls, static_cast<long long>(wall), CQZThreadPool::Instance().WorkerCount());
  RecordProperty("wall_ms", static_cast<int>(wall));

  EXPECT_EQ(counter, kStormTasks * kCalls);
  EXPECT_EQ(not_run.load(), 0);
  EXPECT_EQ(off_main.load(), 0);
  EXPECT_EQ(second_in_flight.load(), 0);
  EXPECT_EQ(blockers_done.load(), kBlockers);
  EXPECT_EQ(peak.load(), kBlockers) << "the blockers did not all run at the same time";
  EXPECT_LT(wall, 12000) << "blockers in series take 20 s; the storm alone should take well under 1 s";
}

}  // namespace
