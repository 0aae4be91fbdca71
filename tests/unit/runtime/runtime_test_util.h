#pragma once
// Helpers for the runtime tests. The tests run on the main thread of a real
// QCoreApplication; hand-overs reach them only through the event loop or
// through QZTask_WarteAufEnde.
#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "runtime/main_handover.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace vindra_test {

inline bool OnMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs the main thread's event loop until `done` holds or `limit_ms` passed.
inline bool SpinUntil(const std::function<bool()>& done, int limit_ms = 20000) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start();
  limit.start(limit_ms);
  loop.exec();
  return done();
}

// Empty slots and diagnostics hooks around every test; "program ending" is
// answered by `ending` once a test calls InstallBeenden().
class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    // Nothing a test handed over may leak into the next one.
    SpinUntil([] { return QZMainHandOver::Pending() == 0; }, 5000);
    EXPECT_EQ(QZMainHandOver::Pending(), 0);
    EXPECT_FALSE(QZTask_SyncBusy());
    Reset();
  }

  void InstallBeenden() {
    QZMain_Callbacks::SetBeenden([this] { return ending.load(); });
  }

  std::atomic<bool> ending{false};

 private:
  static void Reset() {
    QZMain_Callbacks::Clear();
    QZDiag_SetSessionEnd(nullptr);
    QZMain_SetStatus(QString());  // with no display slot this only empties the record
  }
};

}  // namespace vindra_test
