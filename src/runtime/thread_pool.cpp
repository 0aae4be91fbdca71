/*
 * Runs jobs on detached worker threads that share one State through a shared_ptr, so the queue and
 * counters live until the last worker exits. Submit queues each job under the state's lock and
 * starts a worker when queued jobs outnumber idle ones. Workers take jobs in FIFO order and retire
 * after 30 s with nothing queued.
 */
#include "runtime/thread_pool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
constexpr auto kIdleRetire = std::chrono::seconds(30);
}

struct CQZThreadPool::State {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  int workers = 0;
  int idle = 0;
};

namespace {

void workerLoop(std::shared_ptr<CQZThreadPool::State> s) {
  std::unique_lock l(s->lock);
  for (;;) {
    ++s->idle;
    // A worker counts as idle only while it waits here; false means the 30 s passed with the queue
    // still empty.
    const bool got = s->wake.wait_for(l, kIdleRetire, [&] { return !s->jobs.empty(); });
    --s->idle;
    if (!got) break;
    auto job = std::move(s->jobs.front());
    s->jobs.pop_front();
    l.unlock();
    job();
    job = nullptr;  // drop captured references before going idle
    l.lock();
  }
  --s->workers;
}

}  // namespace

CQZThreadPool::CQZThreadPool() : state_(std::make_shared<State>()) {}

CQZThreadPool& CQZThreadPool::Instance() {
  // Never destroyed: detached workers may outlive static destruction.
  static CQZThreadPool* pool = new CQZThreadPool();
  return *pool;
}

void CQZThreadPool::Submit(std::function<void()> job) {
  bool spawn = false;
  {
    std::lock_guard g(state_->lock);
    state_->jobs.push_back(std::move(job));
    // Every queued job needs an idle worker of its own; otherwise grow.
    if (static_cast<int>(state_->jobs.size()) > state_->idle) {
      ++state_->workers;
      spawn = true;
    }
  }
  if (spawn) std::thread(workerLoop, state_).detach();
  state_->wake.notify_one();
}

int CQZThreadPool::WorkerCount() const {
  std::lock_guard g(state_->lock);
  return state_->workers;
}

int CQZThreadPool::IdleCount() const {
  std::lock_guard g(state_->lock);
  return state_->idle;
}
