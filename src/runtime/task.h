#pragma once
// Task framework: pool tasks with a start delay, an end flag and an origin,
// and the hand-over of work to the main thread.
//
// Origins name the work ("TMain.Main_Activate|WaitForMain") and appear with a
// prefix in the log and in error reports: "*T*" task body, "*ST*" / "*S*"
// waiting hand-over from a task / from the main thread, "*QT*" / "*Q*" queued
// hand-over from a task / from the main thread.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TQZTask;
using IQZTask = std::shared_ptr<TQZTask>;
using QZTaskProc = std::function<void()>;

class TQZTask : public std::enable_shared_from_this<TQZTask> {
 public:
  enum class Status { Created, WaitingToRun, Running, Completed, Exception };

  // Creates a task with that delay and body and starts it on the pool.
  static IQZTask Run(int wartezeit, QZTaskProc body);
  // The task running on the calling thread; empty on the main thread and on
  // threads that are no tasks.
  static IQZTask CurrentTask();

  void SetEndFlag(bool value) { beenden_.store(value); }
  bool GetEndFlag() const { return beenden_.load(); }
  void SetWartezeit(int ms) { wait_time_.store(ms); }
  int GetWartezeit() const { return wait_time_.load(); }
  void SetWarteNochmal(bool value) { warte_nochmal_.store(value); }
  bool GetWarteNochmal() const { return warte_nochmal_.load(); }
  // Restart and close are decided under one lock, so a restart that comes
  // after the body's last look at the flag is refused instead of lost.
  bool Erneut();                  // sets the wait-again flag unless the body is closing
  bool SchliessenWennNichtErneut(); // the body ends unless a restart arrived
  void Schliessen();                // the body ends in any case
  bool IstFertig() const;       // complete (normally or with an exception)
  bool IstGeplant() const;      // queued to start, not yet running
  bool EndeteMitFehler() const; // the body raised
  Status GetStatus() const { return status_.load(); }
  QString GetOrigin() const;
  void SetOrigin(const QString& origin);

  // Waits until the task is complete; ms < 0 without limit. Returns whether it is.
  bool Warten(int ms) const;

  TQZTask(const TQZTask&) = delete;
  TQZTask& operator=(const TQZTask&) = delete;
  ~TQZTask() = default;

 private:
  explicit TQZTask(int wartezeit, QZTaskProc body);
  void Execute();

  QZTaskProc body_;
  std::atomic<bool> beenden_{false};
  std::atomic<bool> warte_nochmal_{true};
  std::atomic<int> wait_time_{0};
  std::atomic<Status> status_{Status::Created};
  bool geschlossen_ = false;  // guarded by lock_
  mutable std::mutex lock_;  // origin and completion
  mutable std::condition_variable done_;
  QString origin_ = QStringLiteral("*New_Created*");
};

// Creates and starts a task whose action runs after `wartezeit` ms (restarted
// by QZTask_WarteErneut). Exceptions of the action are reported under
// "*T*" + origin; `on_error` runs first.
void QZTask_NeuerTask(IQZTask& task, const QString& origin, QZTaskProc action,
                      QZTaskProc on_error = {}, bool ignore_error = false, int wartezeit = 0);

// Runs `action` on the main thread and waits for it. From a task whose end
// flag is set while it waits for its turn, the action is not run.
void QZTask_SyncToMain(const QString& origin, QZTaskProc action, QZTaskProc on_error = {},
                       bool ignore_error = false);

// Runs `action` on the main thread later (at once when called there).
void QZTask_QueueToMain(const QString& origin, QZTaskProc action, QZTaskProc on_error = {},
                        bool ignore_error = false);

bool QZTask_WarteErneut(const IQZTask& task);
bool QZTask_IstAktiv(const IQZTask& task);
void QZTask_SetzeEnde(const IQZTask& task);
// Sets the end flag and waits: ms = 0 without limit, -1 not at all, > 0 about
// that long. The reference is cleared unless the limit expired. On the main
// thread, pending hand-overs run while it waits.
void QZTask_WarteAufEnde(IQZTask& task, int ms);
QString QZTask_Bezeichnung(const IQZTask& task);
bool IstMainThread();

// Whether a waiting hand-over is in progress (for tests).
bool QZTask_SyncBusy();
