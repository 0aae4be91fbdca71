#pragma once
// Keep-alive of the session: once a second it measures the idle time, drives
// the logout countdown, sends "*\x02" + idle seconds + "\x02" every 30 idle
// seconds and at the multiples of the server's interval, pings every second
// once the session time-out has passed, pings at once on request, and
// reports a changed window layout ("*\x02RESIZE_" + number + "\x02").
//
// The timer knows nothing above comm: the object controller is reached
// through the callbacks of SetRueckrufe (missing: nothing / "no"), whether a
// dialog box is open through the dispatcher's DialogOffen callback.
#include "runtime/task.h"

#include <QString>

#include <atomic>
#include <functional>
#include <shared_mutex>

class CTCP_vindra_Client;

struct RTCP_PingRueckrufe {
  std::function<void()> Navi_Logout_Update;  // logout countdown (main thread)
  std::function<bool()> IsUserTyping;        // the user types into an input (main thread)
  std::function<int()> ObjProZeile;          // objects per row of the layout (main thread)
};

class CTCP_vindra_PingTimer {
 public:
  static constexpr int kPingIntervall = 30;    // idle seconds between pings
  static constexpr double kResizeAbstand = 3;  // seconds between two layout reports

  explicit CTCP_vindra_PingTimer(CTCP_vindra_Client& client);
  ~CTCP_vindra_PingTimer();
  CTCP_vindra_PingTimer(const CTCP_vindra_PingTimer&) = delete;
  CTCP_vindra_PingTimer& operator=(const CTCP_vindra_PingTimer&) = delete;

  void SetRueckrufe(RTCP_PingRueckrufe rueckrufe);

  // Starts the timer task; nothing in push-service mode or while it runs.
  void Start();
  // Ends the task, waiting at most 1000 ms.
  void Stop();
  bool Laeuft() const;

  // An activity happened: the idle time starts again.
  void ResetTimer();
  // Ping at the next tick (the main form became active again).
  void SendPingNow();
  void SetTimeout(int sekunden);
  void SetServerTimeout(int sekunden);
  int Timeout() const;
  int ServerTimeout() const;
  // Session time-out minus idle time, rounded; negative after the time-out.
  int ZeitBisTimeout() const;
  // False when the timer task is not active.
  bool GetTimeLeft(int& sekunden) const;

  // true: the layout may have changed (reported when its key differs);
  // false: the server fetched the layout, the pending report is dropped.
  void SendResize(bool resize);
  // The exchange ended without the layout being fetched: report again with
  // the next number.
  void SendResizeAgain();
  int ResizeNummer() const;
  bool ResizeOffen() const;

  // One tick with the idle seconds s (the task calls it once a second; tests
  // call it directly with the idle time they want).
  void CheckPingPoll(int s);

  // Test hook: the clock the timer reads (Sekundenzaehler by default).
  void SetUhr(std::function<double()> uhr);

 private:
  double Jetzt() const;
  bool send_resize_now(int& nummer);
  void TimerTask();

  CTCP_vindra_Client& client_;
  mutable std::shared_mutex FCriticalSync;
  int timeout = 600;
  int timeout_server = 0;
  double timer_start = 0;
  std::atomic<bool> FSendPingNow{false};
  bool send_resize = false;
  int send_resize_lfd = 1;
  double send_resize_time = 0;
  QString send_resize_check;
  IQZTask FRunningTask;
  IQZTask auslaufend_;  // a task Stop could not wait out; the destructor does
  RTCP_PingRueckrufe rueckrufe_;
  std::function<double()> uhr_;
};
