#pragma once
// A pool of worker threads that grows whenever every worker is busy.
//
// Tasks here block for long stretches (waiting for a dialog answer, a ping
// loop, a reconnect), so a pool capped at the core count would starve. A job
// submitted while no worker is idle gets a new worker; idle workers retire
// after a while. Workers are detached and share the pool state, so a worker
// still blocked at process exit touches nothing that was destroyed.
#include <functional>
#include <memory>

class CQZThreadPool {
 public:
  static CQZThreadPool& Instance();

  void Submit(std::function<void()> job);

  // For tests and measurements.
  int WorkerCount() const;
  int IdleCount() const;

  CQZThreadPool(const CQZThreadPool&) = delete;
  CQZThreadPool& operator=(const CQZThreadPool&) = delete;

 struct State;  // shared with the detached workers

 private:
  CQZThreadPool();
  std::shared_ptr<State> state_;
};
