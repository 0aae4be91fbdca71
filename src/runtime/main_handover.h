#pragma once
// The queue of work handed over to the main thread.
//
// Items are run by the Qt event loop (one posted event per item wakes a
// receiver that lives on the main thread) and by DrainOne, which the task
// framework calls while the main thread waits for a task. A general
// processEvents elsewhere does not run them unless it reaches the receiver's
// event, which is why code on the main thread waits only through the task
// framework.
#include <functional>

namespace QZMainHandOver {

// Appends an item; callable from any thread.
void Post(std::function<void()> item);

// Main thread: runs the oldest pending item, waiting up to wait_ms for one.
// Returns whether an item ran.
bool DrainOne(int wait_ms);

// Main thread: runs every item pending now. Returns how many ran.
int DrainAll();

// After the event loop has ended: pending and later items are dropped (their
// waiters are released), so no thread waits for a main thread that is gone.
void Shutdown();
bool IsShutDown();

// Number of items waiting (for tests).
int Pending();

}  // namespace QZMainHandOver
