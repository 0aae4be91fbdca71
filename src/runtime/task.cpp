/*
 * Runs task bodies on the thread pool and hands work to the main thread. A body made by
 * QZTask_NeuerTask counts its delay in 10 ms steps, starting over whenever the wait-again flag is
 * set, runs the action, and takes another turn only if QZTask_WarteErneut arrived meanwhile.
 * Waiting hand-overs from tasks are serialized by the global SyncBusy flag, and their waiter is
 * released when the posted item is destroyed, whether it ran or was dropped. On the main thread,
 * QZTask_WarteAufEnde drains hand-overs while it waits, so a task blocked in QZTask_SyncToMain can
 * still finish.
 */
#include "runtime/task.h"

#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "runtime/main_handover.h"
#include "runtime/thread_pool.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <shared_mutex>
#include <thread>

namespace {

// Set by Execute only while a body runs; CurrentTask and the NeuerTask body read it.
thread_local TQZTask* t_current = nullptr;
// Set during static initialization; IstMainThread falls back to it while no QCoreApplication
// exists.
const std::thread::id kProcessMainThread = std::this_thread::get_id();

// SyncBusy: one waiting hand-over at a time in the whole program.
std::shared_mutex g_sync_lock;
bool g_sync_busy = false;
std::mutex g_sync_free_lock;
std::condition_variable g_sync_free;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The flag is written under g_sync_lock. The notify lets threads polling in QZTask_SyncToMain
// retry before their 10 ms timeout.
void clearSyncBusy() {
  {
    std::unique_lock g(g_sync_lock);
    g_sync_busy = false;
  }
  std::lock_guard g(g_sync_free_lock);
  g_sync_free.notify_all();
}

// Test-and-set under the exclusive lock, so when several threads race, only one of them gets true.
bool trySetSyncBusy() {
  std::unique_lock g(g_sync_lock);
  if (g_sync_busy) return false;
  g_sync_busy = true;
  return true;
}

// Runs an action with the framework's error handling: on_error first, then the
// report under the prefixed origin, shown unless ignored or the program ends.
void runGuarded(const QString& origin, const QZTaskProc& action, const QZTaskProc& on_error,
                bool ignore_error) {
  // EQZAbort is a silent abort: on_error runs and nothing is reported. Any other exception is
  // captured before on_error runs, so on_error cannot replace it, and exceptions from on_error
  // itself are swallowed.
  try {
    action();
  } catch (const EQZAbort&) {
    if (on_error) {
      try {
        on_error();
      } catch (...) {
      }
    }
  } catch (...) {
    const QZExceptionInfo info = QZException_Aktuell();
    const bool ignored = ignore_error || QZMain_Beenden();
    if (on_error) {
      try {
        on_error();
      } catch (...) {
      }
    }
    // The show flag is false when ignore_error is set or QZMain_Beenden reports that the program
    // ends.
    QZLogException(QString(), origin, info, !ignored);
  }
}

// Released when the hand-over item is destroyed, whether it ran or was
// dropped at shutdown, so the waiting thread never hangs. SyncBusy is cleared
// once per hand-over: by the wrapper right after the action, or here.
struct SyncWait {
  std::mutex lock;
  std::condition_variable cv;
  // Makes ReleaseBusy run once per hand-over, although the error path, the wrapper and
  // ~SyncRelease may all call it; a second clear could otherwise free a SyncBusy already taken by
  // the next hand-over.
  bool busy_cleared = false;
  // Set only by ~SyncRelease; the thread in QZTask_SyncToMain sleeps until it is true.
  bool done = false;

  void ReleaseBusy() {
    {
      std::lock_guard g(lock);
      if (busy_cleared) return;
      busy_cleared = true;
    }
    clearSyncBusy();
  }
};
struct SyncRelease {
  explicit SyncRelease(std::shared_ptr<SyncWait> w) : wait(std::move(w)) {}
  // A copy's destructor would release the waiter before the action ran.
  SyncRelease(const SyncRelease&) = delete;
  SyncRelease& operator=(const SyncRelease&) = delete;
  // Runs when the posted closure is destroyed, which happens after it ran, or unrun when Shutdown
  // or a shut-down Post drops it. SyncBusy is freed before the waiter wakes.
  ~SyncRelease() {
    wait->ReleaseBusy();
    std::lock_guard g(wait->lock);
    wait->done = true;
    wait->cv.notify_all();
  }
  std::shared_ptr<SyncWait> wait;
};

}  // namespace

// ---------------------------------------------------------------- TQZTask

TQZTask::TQZTask(int wartezeit, QZTaskProc body) : body_(std::move(body)), wait_time_(wartezeit) {}

// WaitingToRun is stored before submission, so it cannot overwrite the worker's Running. The pool
// lambda shares ownership, which keeps the task alive until Execute returns even if the caller
// drops its reference.
IQZTask TQZTask::Run(int wartezeit, QZTaskProc body) {
  IQZTask task(new TQZTask(wartezeit, std::move(body)));
  task->status_.store(Status::WaitingToRun);
  CQZThreadPool::Instance().Submit([task] { task->Execute(); });
  return task;
}

// An exception escaping the body is not reported here; it only makes the final status Exception.
void TQZTask::Execute() {
  t_current = this;
  status_.store(Status::Running);
  Status end = Status::Completed;
  try {
    body_();
  } catch (...) {
    end = Status::Exception;
  }
  body_ = nullptr;  // release what the action captured
  t_current = nullptr;
  {
    std::lock_guard g(lock_);
    status_.store(end);
  }
  done_.notify_all();
}

// shared_from_this works because Run creates every TQZTask inside a shared_ptr.
IQZTask TQZTask::CurrentTask() { return t_current ? t_current->shared_from_this() : IQZTask(); }

bool TQZTask::IstFertig() const {
  const Status s = status_.load();
  return s == Status::Completed || s == Status::Exception;
}
bool TQZTask::IstGeplant() const { return status_.load() == Status::WaitingToRun; }
bool TQZTask::EndeteMitFehler() const { return status_.load() == Status::Exception; }

QString TQZTask::GetOrigin() const {
  std::lock_guard g(lock_);
  return origin_;
}
void TQZTask::SetOrigin(const QString& origin) {
  std::lock_guard g(lock_);
  origin_ = origin;
}

// Refused once the body has closed, so a true result means the action will run again.
bool TQZTask::Erneut() {
  std::lock_guard g(lock_);
  if (geschlossen_) return false;
  warte_nochmal_.store(true);
  return true;
}

void TQZTask::Schliessen() {
  std::lock_guard g(lock_);
  geschlossen_ = true;
}

// Returns false, leaving the task open, when a restart arrived during the action; the body then
// starts a fresh delay.
bool TQZTask::SchliessenWennNichtErneut() {
  std::lock_guard g(lock_);
  if (warte_nochmal_.load()) return false;
  geschlossen_ = true;
  return true;
}

bool TQZTask::Warten(int ms) const {
  std::unique_lock l(lock_);
  auto fertig = [this] { return IstFertig(); };
  if (ms < 0) {
    done_.wait(l, fertig);
    return true;
  }
  return done_.wait_for(l, std::chrono::milliseconds(ms), fertig);
}

// ---------------------------------------------------------------- operations

bool IstMainThread() {
  // With an application object, the main thread is the one that object lives on.
  if (QCoreApplication* app = QCoreApplication::instance())
    return QThread::currentThread() == app->thread();
  return std::this_thread::get_id() == kProcessMainThread;
}

QString QZTask_Bezeichnung(const IQZTask& task) {
  // An empty reference gives address "0" and "-UnknownOrigin".
  const QString adresse = QString::number(reinterpret_cast<quintptr>(task.get()));
  return "Pt:" + adresse + "-" + (task ? task->GetOrigin() : QStringLiteral("-UnknownOrigin"));
}

void QZTask_NeuerTask(IQZTask& task, const QString& origin, QZTaskProc action, QZTaskProc on_error,
                      bool ignore_error, int wartezeit) {
  // The caller's old task is only released here, not ended; if still running, it goes on.
  task.reset();
  QZJumpMark mark("Create *TASK* (*T*" + origin + ")");
  auto body = [origin, action = std::move(action), on_error = std::move(on_error), ignore_error] {
    QZJumpMark body_mark("*T*" + origin);
    // Valid because the body runs inside Execute, which set t_current to this task.
    TQZTask& self = *t_current;
    self.SetOrigin(origin);
    runGuarded(
        "*T*" + origin,
        [&] {
          const QString name = QZTask_Bezeichnung(self.shared_from_this());
          for (;;) {
            int gewartet = 0;
            // Counts the delay in 10 ms steps. The wait-again flag starts true, so the first pass
            // clears it; each later restart sets the count back to zero. Example: delay 50 without
            // restarts runs the action after five steps; delay 0 runs it right after the first
            // pass.
            for (;;) {
              if (self.GetEndFlag()) {
                self.Schliessen();  // told to end: later restarts are refused
                return;
              }
              if (self.GetWarteNochmal()) {
                gewartet = 0;
                self.SetWarteNochmal(false);
                sleepMs(1);
                continue;
              }
              if (gewartet >= self.GetWartezeit()) break;
              sleepMs(10);
              gewartet += 10;
              QZDebug_Log(QStringLiteral("TASK"), QStringLiteral("QZTask_RUN"),
                          name + " >> Wartet noch - Wartezeit bislang " + QString::number(gewartet) +
                              " - soll: " + QString::number(self.GetWartezeit()));
            }
            // Only a restart set after this line makes SchliessenWennNichtErneut keep the body
            // open.
            self.SetWarteNochmal(false);
            QZDebug_Log(QStringLiteral("TASK"), QStringLiteral("QZTask_RUN"),
                        name + " >> Ausführung - Wartezeit bislang " + QString::number(gewartet) +
                            " - soll: " + QString::number(self.GetWartezeit()));
            action();
            // Decided under lock_ together with Erneut: either the restart is seen and another
            // turn follows, or the body closes and later Erneut calls return false.
            if (self.SchliessenWennNichtErneut()) return;
          }
        },
        on_error, ignore_error);
  };
  IQZTask neu = TQZTask::Run(wartezeit, std::move(body));
  QZJump_Info("new_task_id=" + QZTask_Bezeichnung(neu));
  // Stored only after submission, so the body may already be running when the caller sees the
  // task.
  task = std::move(neu);
}

bool QZTask_IstAktiv(const IQZTask& task) {
  if (!task) return false;
  // One status value: "complete and queued at once" cannot arise here.
  return !task->IstFertig() && !task->EndeteMitFehler();
}

bool QZTask_WarteErneut(const IQZTask& task) {
  QZDebug_Log(QStringLiteral("TASK"), QStringLiteral("QZTask_WarteErneut"), QZTask_Bezeichnung(task));
  // False for an empty, finished or closed task: the action will not run again from this task.
  if (!QZTask_IstAktiv(task) || !task->Erneut()) return false;
  QZDebug_Log(QStringLiteral("TASK"), QStringLiteral("QZTask_WarteErneut"), " >> Wartet");
  return true;
}

void QZTask_SetzeEnde(const IQZTask& task) {
  if (QZTask_IstAktiv(task)) task->SetEndFlag(true);
}

// The body looks at the end flag only while counting its delay, so an action in progress runs to
// its end. With ms 0 there is no limit, because only ms > 0 is checked against elapsed time.
void QZTask_WarteAufEnde(IQZTask& task, int ms) {
  if (!task) return;
  const bool main = IstMainThread();
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
  };
  while (QZTask_IstAktiv(task)) {
    task->SetEndFlag(true);
    // With -1 the flag is set once and the reference is still cleared below.
    if (ms == -1) break;
    // Example: ms 100 and the task still active after 101 ms returns here, leaving the caller's
    // reference set.
    if (ms > 0 && elapsed() > ms) {
      QZDebug_Log(QStringLiteral("TASK"), QStringLiteral("QZTask_WarteAufEnde"),
                  "Task-timed-out " + QZTask_Bezeichnung(task));
      return;
    }
    if (main) {
      // Only this wait runs hand-overs on the main thread, so a task that
      // hands work to the main thread can finish while the main thread waits
      // for it. Hand-overs are served back to back: a further 10 ms sleep
      // after each would cap the main thread at about 100 of them a second
      // while several tasks queue up behind SyncBusy. When none arrives
      // within 10 ms, that was this step's wait.
      if (QZMainHandOver::DrainOne(10)) QZMain_RefreshGUI();
    } else {
      // Sleeps on the task's completion for up to 10 ms, so it wakes at once when the task ends.
      task->Warten(10);
    }
  }
  task.reset();
}

void QZTask_SyncToMain(const QString& origin, QZTaskProc action, QZTaskProc on_error,
                       bool ignore_error) {
  // On the main thread the action runs inline, because waiting for the main thread there would
  // never end.
  if (IstMainThread()) {
    QZJumpMark mark("*S*" + origin, true);
    runGuarded("*S*" + origin, action, on_error, ignore_error);
    return;
  }
  const IQZTask self = TQZTask::CurrentTask();
  // Only one waiting hand-over runs at a time. A thread checks again after at most 10 ms or on
  // clearSyncBusy's notify, and gives up silently when the queue is shut down.
  while (!trySetSyncBusy()) {
    if (self && self->GetEndFlag()) return;  // the caller is told to end: give up silently
    if (QZMainHandOver::IsShutDown()) return;
    std::unique_lock l(g_sync_free_lock);
    g_sync_free.wait_for(l, std::chrono::milliseconds(10));
  }
  QZJumpMark mark("Sync to Main-Thread (*ST*" + origin + ")", true);
  auto wait = std::make_shared<SyncWait>();
  // The waiter keeps only SyncWait, while the release lives in the posted closure, so the wait
  // ends whenever that closure is destroyed. A shared_ptr keeps std::function copies from
  // duplicating the release.
  auto release = std::make_shared<SyncRelease>(wait);
  QZMainHandOver::Post([origin, action = std::move(action), on_error = std::move(on_error),
                        ignore_error, wait, release = std::move(release)] {
    QZJumpMark wrapper_mark("*ST*" + origin, true);
    runGuarded(
        "*ST*" + origin, action,
        [&] {
          // Frees SyncBusy before on_error, so other tasks are not held up while on_error runs.
          wait->ReleaseBusy();
          if (on_error) on_error();
        },
        ignore_error);
    // Normal path; the later call from ~SyncRelease then does nothing.
    wait->ReleaseBusy();
  });
  std::unique_lock l(wait->lock);
  // Wakes when ~SyncRelease sets done, by which time SyncBusy is already free.
  wait->cv.wait(l, [&] { return wait->done; });
}

void QZTask_QueueToMain(const QString& origin, QZTaskProc action, QZTaskProc on_error,
                        bool ignore_error) {
  // Does not take SyncBusy and does not wait. Items run in posting order, and after Shutdown they
  // are dropped unrun.
  if (IstMainThread()) {
    QZJumpMark mark("*Q*" + origin, true);
    runGuarded("*Q*" + origin, action, on_error, ignore_error);
    return;
  }
  QZJumpMark mark("Queue to Main-Thread (*QT*" + origin + ")", true);
  QZMainHandOver::Post([origin, action = std::move(action), on_error = std::move(on_error),
                        ignore_error] {
    QZJumpMark wrapper_mark("*QT*" + origin, true);
    runGuarded("*QT*" + origin, action, on_error, ignore_error);
  });
}

bool QZTask_SyncBusy() {
  std::shared_lock g(g_sync_lock);
  return g_sync_busy;
}
