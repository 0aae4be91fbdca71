#pragma once
// The OnChange queue: user actions on server objects go to the server one at a
// time, in the order they happened. An event is sent only after the previous
// one has been answered, because the answer usually changes the screen that
// the next event acts on.
//
// Events are accepted per generation (at most five while earlier ones are
// still running); each accepted event gets its own pool task that waits for
// its turn (re-checking every 100 ms, and at once when an event finishes or
// the queue is reset), then sends "OC\x02" + data + "\x02" through
// the injected sender, which returns once the whole exchange is processed.
// A reset discards the waiting events of the current generation; new events
// are refused until every task of the old generation has ended.
//
// An event whose control vanished before its turn is dropped; it passes its
// turn on, so the events behind it go on in order instead of waiting for a
// reset.
//
// The object controller owns one instance and forwards to it; the queue keeps
// its own lock and never holds it while it calls out.
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// One OnChange event.
struct CObj_OC_Event {
  int32_t Idx = 0;          // generation that accepted the event
  int32_t Lfd = 0;          // running number within the generation, 1..5; -1 marks a reset queue
  QString Kennung;          // Idx + "_" + Lfd; empty when not accepted
  QPointer<QObject> Ctrl;   // the control that raised the event (weak)
  QString Daten;            // the event data sent to the server

  void Leeren() { *this = CObj_OC_Event(); }
};

// What the queue needs from its surroundings. All but `sender` are called on
// the main thread; empty slots take the defaults noted.
struct RQZOCQueue_Hooks {
  // The active window, or nullptr when none is active. Default: none.
  std::function<QObject*()> aktives_fenster;
  // The control is valid for the active window (exists, not being destroyed,
  // is the active window, a navigation button or lies inside the active
  // window). Default: the control exists and lies inside (or is) the active
  // window.
  std::function<bool(QObject* ctrl)> ctrl_gueltig;
  // A mouse button is held on a control. Default: any mouse button is down.
  std::function<bool()> maus_gedrueckt;
  // Sends the complete request text ("OC\x02" + data + "\x02") as a send
  // operation of kind tstOCDaten with direct sending, on the calling task,
  // and returns once the server's answer with all its commands has been
  // processed. The result is only logged: the event is finished either way.
  std::function<bool(const QString& nachricht)> sender;
};

class CQZOCQueue {
 public:
  static constexpr int32_t kMaxEvents = 5;          // per generation
  static constexpr int32_t kStatusAbLfd = 4;         // "VERARBEITUNG" from this event on
  static constexpr int32_t kMaxIdx = 100000;         // generation numbers wrap after this
  static constexpr int kWartezeitMs = 100;           // a waiting event re-checks at least this often

  explicit CQZOCQueue(RQZOCQueue_Hooks hooks = {});
  // Tells every event task to end and waits for them (pending main-thread
  // hand-overs keep running meanwhile).
  ~CQZOCQueue();
  CQZOCQueue(const CQZOCQueue&) = delete;
  CQZOCQueue& operator=(const CQZOCQueue&) = delete;

  // Replaces the hooks (before the first event).
  void SetHooks(RQZOCQueue_Hooks hooks);

  // Main thread. Builds an event for the control and queues it; a control
  // that is the active window itself gets "FENSTER:" + window name + ":" in
  // front of its data. Returns whether the event was accepted.
  bool Ctrl_SendOnChangeEvent(QObject* ctrl, const QString& daten);

  // Any thread. Discards the current generation: waiting events end without
  // sending; an event being sent finishes its exchange.
  void OC_ResetQueue();

  // Task side: a copy of the last finished event (or of the reset marker).
  CObj_OC_Event OC_GetLastOC() const;
  // Main thread: accepts or refuses the event and numbers it.
  bool OC_GetNewOC(CObj_OC_Event& event);
  // With a non-empty next.Kennung: whether it is the event's turn (and if so
  // it becomes the active one). With an empty one: the event is finished.
  bool OC_SetProcOC(const CObj_OC_Event& event, const CObj_OC_Event& next);
  // Main thread: starts the event's task.
  void OC_DoTask(const CObj_OC_Event& event);

  // Waits until every event task has ended; ms < 0 without limit. On the
  // main thread hand-overs run meanwhile. Returns whether all have ended.
  bool OC_WarteAufLeer(int ms);
  // Sets the end flag of every running event task and waits as above.
  bool OC_Beenden(int ms);

  // Read-only views of the counters (under the lock).
  int32_t OCE_Idx() const;
  int32_t OCE_Count() const;
  int32_t OCE_Lfd() const;
  CObj_OC_Event OCE_Akt_OC() const;
  bool IstZurueckgesetzt() const;  // the reset marker is set
  // Sets the generation number (so that the wrap can be exercised).
  void SetOCE_Idx(int32_t idx);

 private:
  struct Zustand;
  std::shared_ptr<Zustand> z_;
};
