#include "runtime/main_handover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class Receiver : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kDrainEvent) return QObject::event(e);
    // Everything pending now: items posted before the receiver existed had no
    // event of their own. Later items bring their own event.
    for (int n = std::max(1, QZMainHandOver::Pending()); n > 0; --n)
      if (!QZMainHandOver::DrainOne(0)) break;
    return true;
  }
};

struct Queue {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<std::function<void()>> items;
  bool shut_down = false;
  QPointer<Receiver> receiver;
};

Queue& queue() {
  static Queue* q = new Queue();  // never destroyed: worker threads may still post at exit
  return *q;
}

// Called with the queue lock held. The receiver is made on the first post
// after an application object exists and moved to the application's thread.
Receiver* receiverLocked(Queue& q) {
  if (!q.receiver && QCoreApplication::instance()) {
    auto* r = new Receiver();
    r->moveToThread(QCoreApplication::instance()->thread());
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, r, [r] { delete r; });
    q.receiver = r;
  }
  return q.receiver;
}

}  // namespace

namespace QZMainHandOver {

void Post(std::function<void()> item) {
  Queue& q = queue();
  Receiver* r = nullptr;
  {
    std::lock_guard g(q.lock);
    if (q.shut_down) return;  // dropping releases whatever the item captured
    q.items.push_back(std::move(item));
    r = receiverLocked(q);
  }
  q.arrived.notify_all();
  if (r && QCoreApplication::instance()) QCoreApplication::postEvent(r, new QEvent(kDrainEvent));
}

bool DrainOne(int wait_ms) {
  Queue& q = queue();
  std::function<void()> item;
  {
    std::unique_lock l(q.lock);
    if (wait_ms > 0)
      q.arrived.wait_for(l, std::chrono::milliseconds(wait_ms), [&] { return !q.items.empty(); });
    if (q.items.empty()) return false;
    item = std::move(q.items.front());
    q.items.pop_front();
  }
  item();
  return true;
}

int DrainAll() {
  int n = 0;
  while (DrainOne(0)) ++n;
  return n;
}

void Shutdown() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard g(queue().lock);
    queue().shut_down = true;
    dropped.swap(queue().items);
  }
  // Destroyed outside the lock: an item's captures may release waiters.
}

bool IsShutDown() {
  std::lock_guard g(queue().lock);
  return queue().shut_down;
}

int Pending() {
  std::lock_guard g(queue().lock);
  return static_cast<int>(queue().items.size());
}

}  // namespace QZMainHandOver
