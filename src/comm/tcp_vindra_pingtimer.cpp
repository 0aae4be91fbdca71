/*
 * Keeps the session alive with one task that wakes every 100 ms and acts at most once per second.
 * Each tick queues the logout countdown to the main thread and calls CheckPingPoll with the idle
 * seconds since timer_start. CheckPingPoll decides whether to send and builds a ping or a layout
 * report. It sends it through a directly sending CTCP_vindra_SendeVorgang on the shared client.
 * FCriticalSync guards the settings that other threads change; callbacks are copied under it and
 * called outside it.
 */
#include "comm/tcp_vindra_pingtimer.h"

#include "base/clock.h"
#include "base/texts.h"
#include "comm/dispatcher.h"
#include "comm/tcp_nachricht.h"
#include "comm/tcp_vindra_client.h"
#include "comm/tcp_vindra_sendevorgang.h"
#include "diag/debug.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {
const QString kKlasse = QStringLiteral("CTCP_vindra_PingTimer");
}

CTCP_vindra_PingTimer::CTCP_vindra_PingTimer(CTCP_vindra_Client& client) : client_(client) {
  timer_start = Jetzt();
}

CTCP_vindra_PingTimer::~CTCP_vindra_PingTimer() {
  Stop();
  // A ping still on its way uses this object: wait for it (its read is
  // bounded and ends when the program ends).
  QZTask_WarteAufEnde(auslaufend_, 0);
}

void CTCP_vindra_PingTimer::SetRueckrufe(RTCP_PingRueckrufe rueckrufe) {
  std::unique_lock g(FCriticalSync);
  rueckrufe_ = std::move(rueckrufe);
}

void CTCP_vindra_PingTimer::SetUhr(std::function<double()> uhr) {
  std::unique_lock g(FCriticalSync);
  uhr_ = std::move(uhr);
}

// An injected clock replaces Sekundenzaehler for the idle time and the resize spacing. TimerTask's
// own one-second pacing still reads Sekundenzaehler.
double CTCP_vindra_PingTimer::Jetzt() const { return uhr_ ? uhr_() : Sekundenzaehler(); }

void CTCP_vindra_PingTimer::Start() {
  QZJumpMark mark(kKlasse + ".Start");
  if (IsPushService) return;
  std::unique_lock g(FCriticalSync);
  // A second Start while the task runs does nothing and keeps the earlier idle start.
  if (QZTask_IstAktiv(FRunningTask)) return;
  timer_start = Jetzt();
  QZTask_NeuerTask(FRunningTask, kKlasse + ".Start|TimerTask", [this] { TimerTask(); });
  QZDebug_Log(QStringLiteral("TCP"), kKlasse + ".Start", QZDebug_TaskInfo(QStringLiteral("PingTimer"),
                                                                          QZTask_Bezeichnung(FRunningTask)));
}

void CTCP_vindra_PingTimer::Stop() {
  QZJumpMark mark(kKlasse + ".Stop");
  IQZTask task;
  {
    std::unique_lock g(FCriticalSync);
    // The handle is moved out under the lock, so the wait below does not hold the lock that the
    // task itself takes each tick.
    task = std::move(FRunningTask);
    FRunningTask.reset();
  }
  if (!task) return;
  auslaufend_ = task;
  QZTask_WarteAufEnde(task, 1000);
  // auslaufend_ keeps the task for the destructor and is dropped again when the handle is empty
  // after the wait.
  if (!task) auslaufend_.reset();
}

bool CTCP_vindra_PingTimer::Laeuft() const {
  std::shared_lock g(FCriticalSync);
  return QZTask_IstAktiv(FRunningTask);
}

void CTCP_vindra_PingTimer::TimerTask() {
  const IQZTask self = TQZTask::CurrentTask();
  double letzter = Sekundenzaehler();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The end flag is checked every 100 ms.
    if (!self || self->GetEndFlag()) break;
    const double jetzt = Sekundenzaehler();
    if (jetzt - letzter < 1.0) continue;
    letzter = jetzt;
    int s;
    std::function<void()> navi;
    {
      std::shared_lock g(FCriticalSync);
      // Idle seconds are rounded to the nearest whole second, so 29.6 s gives 30.
      s = static_cast<int>(std::lround(Jetzt() - timer_start));
      navi = rueckrufe_.Navi_Logout_Update;
    }
    if (navi) QZTask_QueueToMain(kKlasse + ".Start|NaviUpdate", navi, {}, true);
    CheckPingPoll(s);
  }
}

void CTCP_vindra_PingTimer::ResetTimer() {
  std::unique_lock g(FCriticalSync);
  timer_start = Jetzt();
}

void CTCP_vindra_PingTimer::SendPingNow() { FSendPingNow.store(true); }

void CTCP_vindra_PingTimer::SetTimeout(int sekunden) {
  std::unique_lock g(FCriticalSync);
  timeout = sekunden;
}

void CTCP_vindra_PingTimer::SetServerTimeout(int sekunden) {
  std::unique_lock g(FCriticalSync);
  timeout_server = sekunden;
}

int CTCP_vindra_PingTimer::Timeout() const {
  std::shared_lock g(FCriticalSync);
  return timeout;
}

int CTCP_vindra_PingTimer::ServerTimeout() const {
  std::shared_lock g(FCriticalSync);
  return timeout_server;
}

int CTCP_vindra_PingTimer::ZeitBisTimeout() const {
  std::shared_lock g(FCriticalSync);
  return static_cast<int>(std::lround(timeout - (Jetzt() - timer_start)));
}

bool CTCP_vindra_PingTimer::GetTimeLeft(int& sekunden) const {
  if (!Laeuft()) return false;
  sekunden = ZeitBisTimeout();
  return true;
}

int CTCP_vindra_PingTimer::ResizeNummer() const {
  std::shared_lock g(FCriticalSync);
  return send_resize_lfd;
}

bool CTCP_vindra_PingTimer::ResizeOffen() const {
  std::shared_lock g(FCriticalSync);
  return send_resize;
}

// A layout report goes out only when no server call is being carried out, no dialog is open, a
// report is pending, and at least kResizeAbstand (3 s) has passed since the last one. A
// send_resize_time of 0 means none has been sent yet. The pending flag stays set until
// SendResize(false).
bool CTCP_vindra_PingTimer::send_resize_now(int& nummer) {
  if (client_.GetIsTCPFunkProcessing()) return false;
  const auto dialog = CQZDispatcher::Instance().Rueckrufe().DialogOffen;
  if (dialog && dialog()) return false;
  std::unique_lock g(FCriticalSync);
  if (!send_resize) return false;
  const double jetzt = Jetzt();
  if (send_resize_time != 0 && jetzt - send_resize_time < kResizeAbstand) return false;
  send_resize_time = jetzt;
  nummer = send_resize_lfd;
  return true;
}

void CTCP_vindra_PingTimer::CheckPingPoll(int s) {
  if (QZMain_Beenden()) return;
  bool senden = FSendPingNow.load();
  QString nutzlast = QString::number(s);
  int server;
  {
    std::shared_lock g(FCriticalSync);
    server = timeout_server;
  }
  // Past the session time-out every tick sends, whatever the interval.
  if (ZeitBisTimeout() < 0) {
    senden = true;
  } else {
    int nummer = 0;
    if (send_resize_now(nummer)) {
      senden = true;
      nutzlast = "RESIZE_" + QString::number(nummer);
    }
    // Regular pings fall at multiples of 30 idle seconds (30, 60, 90, ...). s = 0 never sends.
    if (s >= kPingIntervall && s % kPingIntervall == 0) senden = true;
    // The server interval only adds pings. Example: with server 45, pings go out at 45, 90, 135,
    // besides the multiples of 30.
    if (!senden && server > 0) senden = s >= server && s % server == 0;
  }

  std::function<bool()> tippt;
  {
    std::shared_lock g(FCriticalSync);
    tippt = rueckrufe_.IsUserTyping;
  }
  if (tippt) {
    bool ja = false;
    // Asked synchronously on the main thread. A typing user blocks every ping, even past the
    // time-out.
    QZTask_SyncToMain(kKlasse + ".CheckPingPoll|UserTyping", [&] { ja = tippt(); }, {}, true);
    if (ja) senden = false;
  }
  if (!client_.GetTcpConnected(CTCP_vindra_Send_Typ::tstPing)) senden = false;
  // A server call being carried out (a box or file dialog a person sits in)
  // frees the slot, but the server waits for that call's answer: a ping now
  // would land inside its exchange and break it. It goes after the call.
  if (client_.GetIsTCPFunkProcessing()) senden = false;
  if (!senden) return;

  // The request flag is cleared only when a ping actually goes out, so a request survives ticks
  // that were blocked.
  FSendPingNow.store(false);
  const QString daten = QStringLiteral("*") + QChar(kTcpFeld) + nutzlast + QChar(kTcpFeld);
  try {
    // The constructor sends at once because direct_send is true. Exceptions are logged here and
    // not passed on.
    CTCP_vindra_SendeVorgang ping(client_, daten, CTCP_vindra_Send_Typ::tstPing, true);
  } catch (...) {
    QZLogException(QStringLiteral("TCP"), kKlasse + ".CheckPingPoll", QZException_Aktuell(), false);
  }
}

void CTCP_vindra_PingTimer::SendResize(bool resize) {
  // The server fetched the layout. The number moves on and the pending report is dropped.
  if (!resize) {
    std::unique_lock g(FCriticalSync);
    ++send_resize_lfd;
    send_resize = false;
    return;
  }
  std::function<int()> pro_zeile;
  {
    std::shared_lock g(FCriticalSync);
    pro_zeile = rueckrufe_.ObjProZeile;
  }
  int n = 0;
  if (pro_zeile)
    QZTask_SyncToMain(kKlasse + ".SendResize|GetInfo", [&] { n = pro_zeile(); }, {}, true);
  // With no ObjProZeile callback n stays 0. A report is raised only when this key differs from the
  // last one, so repeated calls with the same layout do nothing.
  const QString key = "Obj_Pro_Zeile=" + QString::number(n) + QChar(kZeilenMarke);
  std::unique_lock g(FCriticalSync);
  if (key == send_resize_check) return;
  send_resize = true;
  send_resize_check = key;
  // A time of 0 lets the next tick report without waiting out the 3 s spacing.
  send_resize_time = 0;
  QZDebug_Log(QStringLiteral("RESIZE"), kKlasse + ".SendResize", "Layout geändert: " + key);
}

void CTCP_vindra_PingTimer::SendResizeAgain() {
  std::unique_lock g(FCriticalSync);
  // Only a pending report is renumbered, and its spacing is reset.
  if (!send_resize) return;
  ++send_resize_lfd;
  send_resize_time = 0;
}
