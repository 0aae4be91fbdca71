// Task framework against the real main-thread event loop: delays and
// restarts, the end flag, waiting for a task, hand-overs to the main thread.
#include "runtime_test_util.h"

#include <QElapsedTimer>

#include <mutex>
#include <stdexcept>
#include <vector>

using namespace vindra_test;

namespace {

class TaskTest : public RuntimeFixture {};

// Waits for a task without running hand-overs and without asking it to end.
bool WaitDone(const IQZTask& t, int limit_ms = 20000) { return t->Warten(limit_ms); }

// ------------------------------------------------------------ delay, restart

TEST_F(TaskTest, DelayRestartedEvery100msRunsActionOnceAfterLastRestart) {
  // A restarter that is starved for longer than the delay legitimately lets
  // the action run early; such an attempt proves nothing and is repeated.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each attempt restarts a 250 ms delay ten times, 100 ms apart, so the action may run only
    // once, at least 250 ms after the last restart: with that restart near 1000 ms, no earlier
    // than about 1250 ms.
    QElapsedTimer clock;
    clock.start();
    std::atomic<int> runs{0};
    std::atomic<qint64> ran_at{-1};
    std::atomic<bool> on_pool{false};
    IQZTask t;
    QZTask_NeuerTask(
        t, "TaskTest.Debounce",
        [&] {
          on_pool = !OnMainThread();
          ran_at = clock.elapsed();
          ++runs;
        },
        {}, false, 250);
    ASSERT_TRUE(t);

    qint64 last_restart = 0, prev = 0, max_gap = 0;
    for (int i = 0; i < 10; ++i) {
      SleepMs(100);
      last_restart = clock.elapsed();  // taken before the restart, so a lower bound
      max_gap = std::max(max_gap, last_restart - prev);
      prev = last_restart;
      // Each restart comes before the 250 ms delay has run out, so it pushes the action back
      // again.
      ASSERT_TRUE(QZTask_WarteErneut(t));
    }
    ASSERT_TRUE(WaitDone(t));
    // A gap of 240 ms or more leaves under 10 ms before the delay could have run out, so an early
    // run proves nothing and the attempt is repeated.
    if (max_gap >= 240) continue;

    EXPECT_EQ(runs.load(), 1);
    EXPECT_GE(ran_at.load(), last_restart + 250);
    EXPECT_TRUE(on_pool.load());
    EXPECT_FALSE(QZTask_IstAktiv(t));
    EXPECT_FALSE(QZTask_WarteErneut(t)) << "a finished task cannot be restarted";
    return;
  }
  GTEST_SKIP() << "the restarting thread was starved in every attempt";
}

TEST_F(TaskTest, RestartDuringActionRunsItAgainAfterFullDelay) {
  std::atomic<int> runs{0};
  std::atomic<bool> first_started{false}, restarted{false};
  std::atomic<qint64> second_at{-1};
  QElapsedTimer clock;
  clock.start();
  IQZTask t;
  QZTask_NeuerTask(
      t, "TaskTest.RestartDuringAction",
      [&] {
        if (++runs == 1) {
          // The first run holds until the restart has happened, so the restart falls in the middle
          // of the action.
          first_started = true;
          while (!restarted) SleepMs(1);
        } else {
          second_at = clock.elapsed();
        }
      },
      {}, false, 100);
  while (!first_started) SleepMs(1);
  // Taken before the restart, so it is a lower bound for the second run, which must come a full
  // 100 ms after the restart, not after the first run ends.
  const qint64 restart_at = clock.elapsed();
  ASSERT_TRUE(QZTask_WarteErneut(t));
  restarted = true;
  ASSERT_TRUE(WaitDone(t));
  EXPECT_EQ(runs.load(), 2);
  EXPECT_GE(second_at.load(), restart_at + 100);
}

TEST_F(TaskTest, EndFlagBeforeDelayPassedCompletesWithoutActionOrError) {
  // The slot answers false, so the program is not ending and any report would be counted.
  InstallBeenden();
  int reports = 0;
  QZDiag_SetSessionEnd([&](const QString&, const QString&, bool) { ++reports; });
  std::atomic<int> runs{0}, errors{0};
  IQZTask t;
  QZTask_NeuerTask(t, "TaskTest.EndBeforeDelay", [&] { ++runs; }, [&] { ++errors; }, false, 300);
  // Ending before the 300 ms delay has passed finishes the task as Completed, with neither action
  // nor on_error and no report.
  QZTask_SetzeEnde(t);
  ASSERT_TRUE(WaitDone(t));
  EXPECT_EQ(runs.load(), 0);
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(t->GetStatus(), TQZTask::Status::Completed);
  EXPECT_EQ(t->GetOrigin(), "TaskTest.EndBeforeDelay");
}

TEST_F(TaskTest, CurrentTaskIsTheRunningTaskAndEmptyOnMainThread) {
  // The main thread is not a task.
  EXPECT_FALSE(TQZTask::CurrentTask());
  IQZTask seen;
  IQZTask t;
  QZTask_NeuerTask(t, "TaskTest.Current", [&] { seen = TQZTask::CurrentTask(); });
  // keep holds its own reference for the wait and the comparison below.
  const IQZTask keep = t;
  ASSERT_TRUE(WaitDone(keep));
  // Inside the action, CurrentTask returns the same task object its creator holds.
  EXPECT_EQ(seen, keep);
  seen.reset();
  // Nor has a thread that is no task.
  std::atomic<bool> empty_outside{false};
  // A plain std::thread is no task either.
  std::thread([&] { empty_outside = !TQZTask::CurrentTask(); }).join();
  EXPECT_TRUE(empty_outside.load());
}

// ------------------------------------------------------------ QZTask_WarteAufEnde

TEST_F(TaskTest, WarteAufEndeMinusOneSetsEndFlagAndClearsReferenceAtOnce) {
  std::atomic<bool> started{false}, release{false};
  IQZTask t;
  QZTask_NeuerTask(t, "TaskTest.Minus1", [&] {
    started = true;
    while (!release) SleepMs(5);  // ignores its end flag on purpose
  });
  while (!started) SleepMs(1);
  const IQZTask keep = t;
  // -1 sets the end flag, empties the reference and returns at once; the task ignores the flag and
  // stays active until released.
  QZTask_WarteAufEnde(t, -1);
  EXPECT_FALSE(t);
  EXPECT_TRUE(keep->GetEndFlag());
  EXPECT_TRUE(QZTask_IstAktiv(keep)) << "-1 must not wait for the task";
  release = true;
  EXPECT_TRUE(WaitDone(keep));
}

TEST_F(TaskTest, WarteAufEndeWithLimitKeepsReferenceOfTaskThatDoesNotEnd) {
  std::atomic<bool> started{false}, release{false};
  IQZTask t;
  QZTask_NeuerTask(t, "TaskTest.Limit", [&] {
    started = true;
    while (!release) SleepMs(5);
  });
  while (!started) SleepMs(1);
  const IQZTask keep = t;
  QElapsedTimer clock;
  clock.start();
  // With 100 the call waits at least that long; since the task does not end, the reference stays
  // and the end flag is set.
  QZTask_WarteAufEnde(t, 100);
  EXPECT_GE(clock.elapsed(), 100);
  EXPECT_EQ(t, keep) << "a timed-out wait keeps the reference";
  EXPECT_TRUE(t->GetEndFlag());
  EXPECT_TRUE(QZTask_IstAktiv(t));

  release = true;
  // 0 waits without a limit, and once the task has ended the reference is emptied.
  QZTask_WarteAufEnde(t, 0);
  EXPECT_FALSE(t);
  EXPECT_TRUE(keep->IstFertig());
}

TEST_F(TaskTest, WarteAufEndeZeroWaitsUntilTaskHasEnded) {
  std::atomic<bool> started{false}, saw_end_flag{false};
  IQZTask t;
  QZTask_NeuerTask(t, "TaskTest.Zero", [&] {
    started = true;
    while (!TQZTask::CurrentTask()->GetEndFlag()) SleepMs(10);
    SleepMs(50);  // some work after being asked to end
    saw_end_flag = true;
  });
  while (!started) SleepMs(1);
  const IQZTask keep = t;
  // 0 sets the end flag and waits until the action has returned, including the work it does after
  // seeing the flag.
  QZTask_WarteAufEnde(t, 0);
  EXPECT_FALSE(t);
  EXPECT_TRUE(saw_end_flag.load());
  EXPECT_TRUE(keep->IstFertig());

  IQZTask leer;
  QZTask_WarteAufEnde(leer, 0);  // an empty reference is nothing to wait for
  EXPECT_FALSE(leer);
}

// ------------------------------------------------------------ QZTask_SyncToMain

TEST_F(TaskTest, SyncToMainOnMainThreadRunsAtOnceWithoutSyncBusy) {
  bool ran = false, busy_inside = true;
  // On the main thread the action runs inline and SyncBusy stays false, since nothing is handed
  // over.
  QZTask_SyncToMain("TaskTest.SyncOnMain", [&] {
    ran = OnMainThread();
    busy_inside = QZTask_SyncBusy();
    // Nested on the main thread: runs at once as well, no deadlock.
    QZTask_SyncToMain("TaskTest.SyncOnMain|Nested", [&] { ran = ran && OnMainThread(); });
  });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(busy_inside);
  EXPECT_EQ(QZMainHandOver::Pending(), 0);
}

// How the main thread waits while a task hands over: by spinning an event loop, or inside
// QZTask_WarteAufEnde.
enum class MainWait { EventLoop, WarteAufEnde };

class SyncFromTaskTest : public RuntimeFixture, public ::testing::WithParamInterface<MainWait> {};

TEST_P(SyncFromTaskTest, RunsOnMainThreadAndCallerWaitsForIt) {
  std::atomic<bool> ran_on_main{false}, busy_inside{false}, done_before_return{false};
  std::atomic<int> loop_level{-1};
  std::atomic<bool> action_done{false}, started{false};
  IQZTask t;
  QZTask_NeuerTask(t, "TaskTest.SyncFromTask", [&] {
    started = true;
    // The task blocks in QZTask_SyncToMain until the action has run on the main thread; the 30 ms
    // sleep makes an early return show up as done_before_return false.
    QZTask_SyncToMain("TaskTest.SyncFromTask|Action", [&] {
      ran_on_main = OnMainThread();
      // SyncBusy is true while a task's hand-over runs.
      busy_inside = QZTask_SyncBusy();
      loop_level = QThread::currentThread()->loopLevel();
      SleepMs(30);  // the caller must still be waiting after this
      action_done = true;
    });
    done_before_return = action_done.load();
  });
  const IQZTask keep = t;
  if (GetParam() == MainWait::EventLoop) {
    ASSERT_TRUE(SpinUntil([&] { return keep->IstFertig(); }));
    // SpinUntil's QEventLoop serves the hand-over, one loop level deep.
    EXPECT_EQ(loop_level.load(), 1);
  } else {
    // An end flag set before the delay is over would skip the action.
    while (!started) SleepMs(1);
    QZTask_WarteAufEnde(t, 0);
    EXPECT_FALSE(t);
    EXPECT_EQ(loop_level.load(), 0) << "must have been served by the wait, not by an event loop";
  }
  EXPECT_TRUE(ran_on_main.load());
  EXPECT_TRUE(busy_inside.load());
  EXPECT_TRUE(done_before_return.load()) << "QZTask_SyncToMain returned before its action ran";
  // SyncBusy is released once the hand-over is done.
  EXPECT_FALSE(QZTask_SyncBusy());
}

INSTANTIATE_TEST_SUITE_P(MainThread, SyncFromTaskTest,
                         ::testing::Values(MainWait::EventLoop, MainWait::WarteAufEnde),
                         [](const auto& info) {
                           return info.param == MainWait::EventLoop ? "EventLoop" : "WarteAufEnde";
                         });

TEST_F(TaskTest, TaskToldToEndWhileWaitingForSyncBusyGivesUp) {
  // A holds the one waiting hand-over; the main thread does not serve it yet.
  std::atomic<bool> a_ran{false}, b_ran{false}, b_returned{false};
  IQZTask a, b;
  QZTask_NeuerTask(a, "TaskTest.Holder", [&] {
    QZTask_SyncToMain("TaskTest.Holder|Action", [&] { a_ran = true; });
  });
  // Waits up to about 10 s until A's hand-over is both in progress and queued.
  for (int i = 0; i < 2000 && !(QZTask_SyncBusy() && QZMainHandOver::Pending() == 1); ++i) SleepMs(5);
  EXPECT_TRUE(QZTask_SyncBusy());

  // B asks for the same single hand-over slot and has to wait behind A.
  QZTask_NeuerTask(b, "TaskTest.Waiter", [&] {
    QZTask_SyncToMain("TaskTest.Waiter|Action", [&] { b_ran = true; });
    b_returned = true;
  });
  SleepMs(50);  // let B queue up behind A
  EXPECT_FALSE(b->IstFertig()) << "B must wait for its turn";
  // Setting B's end flag makes it give up its turn; QZTask_SyncToMain returns without queueing or
  // running B's action.
  QZTask_SetzeEnde(b);
  EXPECT_TRUE(WaitDone(b)) << "B did not give up";
  EXPECT_TRUE(b_returned.load());
  EXPECT_EQ(QZMainHandOver::Pending(), 1) << "B must not have handed anything over";

  // Waiting for A serves A's queued hand-over on the main thread.
  QZTask_WarteAufEnde(a, 0);
  EXPECT_TRUE(a_ran.load());
  // Drains whatever is left, so a late B action would show in b_ran.
  SpinUntil([] { return QZMainHandOver::Pending() == 0; }, 2000);
  EXPECT_FALSE(b_ran.load());
}

// ------------------------------------------------------------ QZTask_QueueToMain

TEST_F(TaskTest, QueueToMainFromTaskRunsLaterOnMainThreadInOrder) {
  constexpr int kItems = 50;
  std::vector<int> order;  // main thread only
  int off_main = 0;
  IQZTask t;
  QZTask_NeuerTask(t, "TaskTest.Queue", [&] {
    for (int i = 0; i < kItems; ++i)
      QZTask_QueueToMain("TaskTest.Queue|Item", [&order, &off_main, i] {
        if (!OnMainThread()) ++off_main;
        order.push_back(i);
      });
  });
  // Warten runs no hand-overs: the task finishes with everything still queued.
  ASSERT_TRUE(WaitDone(t));
  // The task has finished while all 50 items still wait in the queue.
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(QZMainHandOver::Pending(), kItems);

  // The event loop runs them on the main thread in the order queued, 0 to 49.
  ASSERT_TRUE(SpinUntil([&] { return order.size() == kItems; }));
  std::vector<int> expected(kItems);
  for (int i = 0; i < kItems; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(off_main, 0);

  bool at_once = false;
  QZTask_QueueToMain("TaskTest.QueueOnMain", [&] { at_once = true; });
  EXPECT_TRUE(at_once) << "on the main thread the action runs at once";
}

// ------------------------------------------------------------ exceptions

enum class Entry { Task, SyncFromTask, SyncOnMain, QueueFromTask, QueueOnMain };
// Abort throws EQZAbort, Error a std::runtime_error.
enum class Throw { Error, Abort };

// ignore_error is passed on with the action, ending is what the Beenden slot answers, and reported
// says whether a report must follow on_error.
struct FailCase {
  const char* name;
  Throw kind;
  bool ignore_error;
  bool ending;
  bool reported;
};

// Only an error that is neither ignored, nor thrown while the program is ending, nor an abort is
// reported.
const FailCase kFailCases[] = {
    {"Shown", Throw::Error, false, false, true},
    {"Ignored", Throw::Error, true, false, false},
    {"ProgramEnding", Throw::Error, false, true, false},
    {"SilentAbort", Throw::Abort, false, false, false},
};

// prefix is the mark the report title puts before the origin for each way of running the action.
struct EntryCase {
  const char* name;
  Entry entry;
  const char* prefix;
};

const EntryCase kEntries[] = {
    {"Task", Entry::Task, "*T*"},
    {"SyncFromTask", Entry::SyncFromTask, "*ST*"},
    {"SyncOnMain", Entry::SyncOnMain, "*S*"},
    {"QueueFromTask", Entry::QueueFromTask, "*QT*"},
    {"QueueOnMain", Entry::QueueOnMain, "*Q*"},
};

class ActionFailureTest : public RuntimeFixture,
                          public ::testing::WithParamInterface<std::tuple<EntryCase, FailCase>> {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    // Lets the fixture's ending flag decide whether the program counts as ending.
    InstallBeenden();
    // With a test environment the report keeps its technical title, which
    // names the origin with its prefix.
    QZMain_SetTestUmgebung("TESTSYSTEM");
    // The callbacks and the checks in the test body share events and the report fields under this
    // lock.
    QZDiag_SetSessionEnd([this](const QString& titel, const QString& text, bool) {
      std::lock_guard g(lock);
      events.push_back("report");
      report_titel = titel;
      report_text = text;
    });
  }
  void TearDown() override {
    // Resets the answer and the test environment before the base teardown checks and clears the
    // slots.
    ending = false;
    QZMain_SetTestUmgebung(QString());
    RuntimeFixture::TearDown();
  }

  std::mutex lock;
  std::vector<std::string> events;
  QString report_titel, report_text;
};

TEST_P(ActionFailureTest, OnErrorRunsAndReportFollowsOnlyWhenShown) {
  const auto& [entry, fail] = GetParam();
  // Set before the action starts, so the failure sees the chosen answer.
  ending = fail.ending;
  const QString origin = "TaskTest.Fails";
  auto action = [kind = fail.kind] {
    if (kind == Throw::Abort) throw EQZAbort();
    throw std::runtime_error("Testfehler");
  };
  auto on_error = [this] {
    std::lock_guard g(lock);
    events.push_back("on_error");
  };
  std::atomic<bool> caller_went_on{false};

  IQZTask t;
  switch (entry.entry) {
    case Entry::Task:
      QZTask_NeuerTask(t, origin, action, on_error, fail.ignore_error);
      break;
    case Entry::SyncFromTask:
      // The caller task goes on after QZTask_SyncToMain returns, which shows the failure does not
      // reach it.
      QZTask_NeuerTask(t, "TaskTest.Caller", [&] {
        QZTask_SyncToMain(origin, action, on_error, fail.ignore_error);
        caller_went_on = true;
      });
      break;
    case Entry::QueueFromTask:
      QZTask_NeuerTask(t, "TaskTest.Caller", [&] {
        QZTask_QueueToMain(origin, action, on_error, fail.ignore_error);
        caller_went_on = true;
      });
      break;
    case Entry::SyncOnMain:
      QZTask_SyncToMain(origin, action, on_error, fail.ignore_error);
      caller_went_on = true;
      break;
    case Entry::QueueOnMain:
      QZTask_QueueToMain(origin, action, on_error, fail.ignore_error);
      caller_went_on = true;
      break;
  }
  // Done once on_error is recorded, the task, if any, has finished and no hand-over is left.
  ASSERT_TRUE(SpinUntil([&] {
    std::lock_guard g(lock);
    return !events.empty() && (!t || t->IstFertig()) && QZMainHandOver::Pending() == 0;
  }));
  SpinUntil([] { return false; }, 50);  // a late report would show up here

  std::lock_guard g(lock);
  const std::vector<std::string> expected =
      fail.reported ? std::vector<std::string>{"on_error", "report"} : std::vector<std::string>{"on_error"};
  EXPECT_EQ(events, expected);
  if (fail.reported) {
    EXPECT_TRUE(report_titel.contains("(@" + QString(entry.prefix) + origin + ")")) << report_titel.toStdString();
    EXPECT_TRUE(report_text.contains("Testfehler")) << report_text.toStdString();
    // The report names both the message and the exception type.
    EXPECT_TRUE(report_text.contains("runtime_error")) << report_text.toStdString();
  }
  // For every entry but Task the code after the call runs, so the failure stays inside the
  // hand-over.
  if (entry.entry != Entry::Task) {
    EXPECT_TRUE(caller_went_on.load());
  }
  EXPECT_FALSE(QZTask_SyncBusy());
}

// 5 entries times 4 failure kinds give 20 cases, named like "SyncOnMain_Ignored".
INSTANTIATE_TEST_SUITE_P(
    All, ActionFailureTest, ::testing::Combine(::testing::ValuesIn(kEntries), ::testing::ValuesIn(kFailCases)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
