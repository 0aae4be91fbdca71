/*
 * Runs the OnChange queue on one shared state object. The main thread numbers each event in
 * GetNewOC and starts a pool task for it in DoTask. Each task loops in Ablauf: it checks its
 * control on the main thread, pauses on a condition variable until IstDran grants its turn, and
 * then sends through the sender hook. A guard calls Fertig when the task leaves, which records the
 * finished event or marks a dropped one and wakes the other tasks. Hooks are copied out under the
 * lock and called without it. The destructor waits for the tasks and then cuts off the hooks.
 */
#include "objects/onchange_queue.h"

#include "objects/obj_interfaces.h"
#include "toolkit/ctrl_base.h"
#include "toolkit/ui_utils.h"

#include "diag/debug.h"
#include "diag/sprache.h"
#include "runtime/main_callbacks.h"
#include "runtime/main_handover.h"
#include "runtime/task.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

const QString kKat = QStringLiteral("OC");

// Names a control for the log; a null pointer gives a fixed marker.
QString CtrlBez(const QObject* ctrl) {
  if (!ctrl) return QStringLiteral("- (nil)");
  return ctrl->objectName() + " (" + QString::fromLatin1(ctrl->metaObject()->className()) + ")";
}

// Walks up the parent chain, so the window itself also counts as inside.
bool IstInnerhalb(const QObject* ctrl, const QObject* fenster) {
  for (const QObject* o = ctrl; o; o = o->parent())
    if (o == fenster) return true;
  return false;
}

// Takes the focus away from the focused control, so that a held key or a
// repeated click does not pile up further events.
void FokusWeg() {
  // Without a widget application, for example in a core-only run, there is no focus to take.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QWidget* w = QApplication::focusWidget();
  if (!w) return;
  // A person typing into an input keeps the focus: what is typed while an
  // exchange is in flight must not go nowhere.
  if (dynamic_cast<IQZObj_Tippen*>(EU_Ctrl_QZCtrl(w))) return;
  w->clearFocus();
}

// Shows the processing text in the main status and drops the focus; it runs on the main thread,
// called directly from GetNewOC and through SyncToMain from a task.
void ZeigeVerarbeitung() {
  QZMain_SetStatus(QZSprache_Text(QStringLiteral("VERARBEITUNG")));
  FokusWeg();
}

}  // namespace

struct CQZOCQueue::Zustand : std::enable_shared_from_this<CQZOCQueue::Zustand> {
  // Guards the counters, the events, verworfen and the hooks; it is held only for short reads and
  // updates and is never held across a hook call.
  mutable std::recursive_mutex lock;  // queue fields and hooks
  RQZOCQueue_Hooks hooks;
  bool hooks_weg = false;  // the owner is gone: no hook is called any more

  // The generation number, 1..kMaxIdx, advanced when an event arrives while count is zero.
  int32_t idx = 0;
  // Events accepted but not yet finished; a new generation starts only when this is zero.
  int32_t count = 0;
  // The highest Lfd handed out in the current generation.
  int32_t lfd = 0;
  CObj_OC_Event last_oc;
  CObj_OC_Event akt_oc;
  // Events of the current generation that were dropped because their control
  // vanished before their turn (bit n = Lfd n). They pass their turn on.
  uint32_t verworfen = 0;

  std::mutex tasks_lock;
  std::vector<IQZTask> tasks;

  // Waiting events pause up to 100 ms between rounds; an event that finishes,
  // a reset or the end of the queue cuts the pause short, so the next event
  // does not sit out the rest of it.
  std::mutex wecker_lock;
  std::condition_variable wecker;
  // Wecken raises this value; a waiter compares it with the value it read before its checks, so a
  // wake between that read and the wait is not lost.
  uint64_t wecker_stand = 0;

  uint64_t WeckerStand() {
    std::lock_guard l(wecker_lock);
    return wecker_stand;
  }
  void Wecken() {
    {
      std::lock_guard l(wecker_lock);
      ++wecker_stand;
    }
    wecker.notify_all();
  }
  void Pause(uint64_t stand) {
    std::unique_lock l(wecker_lock);
    // Returns after kWartezeitMs, or as soon as the value differs from the one taken before the
    // check.
    wecker.wait_for(l, std::chrono::milliseconds(kWartezeitMs), [&] { return wecker_stand != stand; });
  }

  RQZOCQueue_Hooks HooksKopie() const {
    std::lock_guard l(lock);
    // Once the owner is gone, an empty set comes back, so no owner hook is reached any more.
    return hooks_weg ? RQZOCQueue_Hooks{} : hooks;
  }

  QObject* AktivesFenster() const {
    const RQZOCQueue_Hooks h = HooksKopie();
    return h.aktives_fenster ? h.aktives_fenster() : nullptr;
  }

  bool CtrlGueltig(QObject* ctrl) const {
    const RQZOCQueue_Hooks h = HooksKopie();
    {
      std::lock_guard l(lock);
      // Checked again so that, once the owner is gone, every control counts as invalid, instead of
      // the empty copy falling back to the default check; waiting tasks then end.
      if (hooks_weg) return false;
    }
    if (h.ctrl_gueltig) return h.ctrl_gueltig(ctrl);
    if (!ctrl) return false;
    QObject* fenster = h.aktives_fenster ? h.aktives_fenster() : nullptr;
    return fenster && IstInnerhalb(ctrl, fenster);
  }

  bool MausGedrueckt() const {
    const RQZOCQueue_Hooks h = HooksKopie();
    if (h.maus_gedrueckt) return h.maus_gedrueckt();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QGuiApplication::mouseButtons() != Qt::NoButton;
  }

  // The Lfd after which an event may go: the last finished one, moved past
  // every dropped event that directly follows it.
  int32_t LetzteLfd() const {
    // Example: the last finished Lfd is 1 and events 2 and 3 were dropped (bits 2 and 3 set). n
    // goes 1, 2, 3, so event 4 may go next. A reset Lfd of -1 stays -1, and the limit of 31 keeps
    // the shift inside 32 bits.
    int32_t n = last_oc.Lfd;
    while (n >= 0 && n < 31 && (verworfen & (1u << (n + 1)))) ++n;
    return n;
  }

  bool GetNewOC(CObj_OC_Event& event) {
    // Cleared first, so a refused event carries an empty Kennung.
    event.Idx = 0;
    event.Lfd = 0;
    event.Kennung.clear();
    if (QZMain_Beenden() || !CtrlGueltig(event.Ctrl)) return false;
    if (event.Daten.isEmpty()) {
      QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_GetNewOC"),
                  "!!! Keine OC-Daten übergeben - " + CtrlBez(event.Ctrl));
      return false;
    }
    bool status = false;
    {
      std::lock_guard l(lock);
      // Nothing is outstanding, so a new generation starts: it wraps from kMaxIdx to 1 and forgets
      // the old state, including the reset marker.
      if (count == 0) {
        idx = idx >= kMaxIdx ? 1 : idx + 1;
        lfd = 0;
        last_oc.Leeren();
        verworfen = 0;
        QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_GetNewOC"),
                    "*** NEW_OC_QUEUE: " + QString::number(idx) + " ***");
      }
      // Reached only while count > 0 and a reset is pending; the old generation's tasks have to
      // end first.
      if (last_oc.Lfd == -1) {
        QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_GetNewOC"),
                    "*** NO! OC_Queue have to reset first! C:" + QString::number(count) +
                        " A:" + akt_oc.Kennung + " ***");
        return false;
      }
      // Example: with Lfd 5 already handed out, a sixth event is refused until the generation
      // empties.
      if (lfd + 1 > kMaxEvents) {
        QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_GetNewOC"),
                    "OCQ(" + QString::number(idx) + ") - IGNORE (zu viele OCs): " + CtrlBez(event.Ctrl));
        return false;
      }
      ++lfd;
      ++count;
      event.Idx = idx;
      event.Lfd = lfd;
      event.Kennung = QString::number(idx) + "_" + QString::number(lfd);
      QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_GetNewOC"),
                  "OCQ(" + QString::number(idx) + ") - Eingang  (L:" + QString::number(lfd) +
                      " C:" + QString::number(count) + "): " + CtrlBez(event.Ctrl));
      // Lfd 4 and 5 mean events are piling up, so the processing status is shown.
      status = event.Lfd >= kStatusAbLfd;
    }
    // Outside the lock: the status reaches the main form.
    if (status) ZeigeVerarbeitung();
    return true;
  }

  bool IstDran(const CObj_OC_Event& event) {
    std::lock_guard l(lock);
    // With neither an active event nor an accepted one, there is nothing to activate.
    if (akt_oc.Kennung.isEmpty() && event.Kennung.isEmpty()) return false;
    // No turn is given while a reset is pending, nor to an event of an earlier generation.
    if (last_oc.Lfd < 0 || event.Idx != idx) return false;
    // Strict order: only the event right after the last finished one goes next, with the dropped
    // events in between skipped.
    if (event.Lfd != LetzteLfd() + 1) return false;
    akt_oc = event;
    QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_SetProcOC"),
                "OCQ(" + QString::number(idx) + ")++++ ACTIVE " + event.Kennung);
    return true;
  }

  // The event's task has finished. `ctrl_weg`: it was dropped because its
  // control vanished before its turn.
  void Fertig(const CObj_OC_Event& event, bool ctrl_weg) {
    FertigIntern(event, ctrl_weg);
    // Wakes every pausing task, so the next in line checks its turn at once.
    Wecken();
  }

  void FertigIntern(const CObj_OC_Event& event, bool ctrl_weg) {
    std::lock_guard l(lock);
    if (akt_oc.Kennung.isEmpty() && event.Kennung.isEmpty()) return;
    if (count > 0) --count;
    // After a reset only count drops; last_oc keeps the marker until count is zero and GetNewOC
    // opens a new generation.
    const bool reset = last_oc.Lfd == -1;
    if (reset) {
      QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_SetProcOC"),
                  "--- QUEUERESET " + event.Kennung + " ***");
      return;
    }
    // The active event has finished and becomes last_oc; its control and data are cleared, so the
    // record keeps only its numbers and Kennung.
    if (!event.Kennung.isEmpty() && event.Kennung == akt_oc.Kennung) {
      last_oc = event;
      last_oc.Ctrl.clear();
      last_oc.Daten.clear();
      QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_SetProcOC"),
                  "OCQ(" + QString::number(idx) + ")---- ACTIVE " + event.Kennung);
    } else if (ctrl_weg && event.Idx == idx && event.Lfd > 0 && event.Lfd <= kMaxEvents) {
      verworfen |= 1u << event.Lfd;
      QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_SetProcOC"),
                  "OCQ(" + QString::number(idx) + ")---- VERWORFEN " + event.Kennung);
    }
  }

  void Reset() {
    {
      std::lock_guard l(lock);
      last_oc.Leeren();
      // Lfd -1 is the reset marker that GetNewOC, IstDran and the tasks check; waking the tasks
      // lets the waiting ones see it and end.
      last_oc.Lfd = -1;
    }
    Wecken();
  }

  bool Zurueckgesetzt() const {
    std::lock_guard l(lock);
    return last_oc.Lfd == -1;
  }

  void Aufraeumen() {
    std::lock_guard l(tasks_lock);
    // Drops the finished tasks, so the list does not grow with every event.
    std::erase_if(tasks, [](const IQZTask& t) { return !QZTask_IstAktiv(t); });
  }

  // Body of one event's task.
  void Ablauf(CObj_OC_Event event) {
    const IQZTask self = TQZTask::CurrentTask();
    bool ctrl_weg = false;
    // Its destructor calls Fertig on every way out of the loop, with the final ctrl_weg, so count
    // is lowered once for each task.
    struct Abschluss {
      Zustand& z;
      CObj_OC_Event& event;
      bool& ctrl_weg;
      ~Abschluss() { z.Fertig(event, ctrl_weg); }
    };
    {
      Abschluss abschluss{*this, event, ctrl_weg};
      for (;;) {
        if (QZMain_Beenden() || (self && self->GetEndFlag())) break;
        if (Zurueckgesetzt()) break;
        bool geprueft = false, gueltig = false, maus = false;
        // The control and mouse checks run on the main thread, where the hooks are called; this
        // task waits for them.
        QZTask_SyncToMain(
            QStringLiteral("CQZObjCtrl.OC_DoTask|CheckCtrl"),
            [&] {
              geprueft = true;
              gueltig = CtrlGueltig(event.Ctrl);
              if (gueltig) maus = MausGedrueckt();
            },
            {}, true);
        if (!geprueft) break;  // told to end while waiting for the main thread
        if (!gueltig) {
          ctrl_weg = true;
          break;
        }
        // Read before the turn check, so a wake that arrives after IstDran fails still shortens
        // the pause.
        const uint64_t stand = WeckerStand();
        if (maus) {  // a held button: look again after the pause, not at once
          Pause(stand);
          continue;
        }
        if (!IstDran(event)) {
          Pause(stand);
          continue;
        }
        // Its turn.
        event.Ctrl.clear();
        event.Daten.clear();
        CObj_OC_Event akt;
        {
          std::lock_guard l(lock);
          akt = akt_oc;
        }
        // A second or later event of the generation shows the processing status.
        if (akt.Lfd > 1)
          QZTask_SyncToMain(QStringLiteral("CQZObjCtrl.OC_DoTask|StatusMuchOC"), [] { ZeigeVerarbeitung(); });
        if (!akt.Daten.isEmpty()) {
          QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_DoTask"),
                      "OCQ(" + QString::number(akt.Idx) + ")SEND " + akt.Kennung);
          const RQZOCQueue_Hooks h = HooksKopie();
          // The send blocks this task until the exchange is processed; a failure is only logged,
          // and the guard then finishes the event.
          const QString nachricht = "OC\x02" + akt.Daten + "\x02";
          if (!h.sender) {
            QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_DoTask"), "Kein Sender für " + akt.Kennung);
          } else if (!h.sender(nachricht)) {
            QZDebug_Log(kKat, QStringLiteral("CQZObjCtrl.OC_DoTask"), "Senden fehlgeschlagen: " + akt.Kennung);
          }
        }
        break;
      }
    }
    // Runs after the guard has finished the event. When a later event leaves none outstanding, "*"
    // replaces the status text, but only if that text is the processing one.
    if (!QZMain_Beenden()) {
      int32_t links;
      {
        std::lock_guard l(lock);
        links = count;
      }
      if (event.Lfd > 1 && links == 0 &&
          QZMain_GetStatus().text == QZSprache_Text(QStringLiteral("VERARBEITUNG")))
        QZMain_SetStatus(QStringLiteral("*"));
    }
  }

  void DoTask(const CObj_OC_Event& event) {
    Aufraeumen();
    IQZTask task;
    // The task holds a shared reference, so the state lives as long as any task does, even after
    // the queue is destroyed.
    auto self = shared_from_this();
    QZTask_NeuerTask(
        task, QStringLiteral("CQZObjCtrl.OC_DoTask|QueueAdd"), [self, event] { self->Ablauf(event); }, {}, true, 0);
    std::lock_guard l(tasks_lock);
    tasks.push_back(std::move(task));
  }

  bool WarteAufLeer(int ms, bool beenden) {
    const auto start = std::chrono::steady_clock::now();
    const bool main = IstMainThread();
    for (;;) {
      std::vector<IQZTask> offen;
      {
        std::lock_guard l(tasks_lock);
        std::erase_if(tasks, [](const IQZTask& t) { return !QZTask_IstAktiv(t); });
        offen = tasks;
      }
      if (offen.empty()) return true;
      if (beenden) {
        // Each round sets the end flags and wakes the pausing tasks, so they see the flag without
        // sitting out the pause.
        for (const IQZTask& t : offen) t->SetEndFlag(true);
        Wecken();
      }
      // With ms < 0 it waits without limit; otherwise it returns false once the time has passed
      // and leaves the tasks running.
      if (ms >= 0 && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms)) return false;
      // The tasks hand work to the main thread; serve it while waiting there.
      if (main)
        QZMainHandOver::DrainOne(10);
      else
        offen.front()->Warten(10);
    }
  }
};

CQZOCQueue::CQZOCQueue(RQZOCQueue_Hooks hooks) : z_(std::make_shared<Zustand>()) {
  z_->hooks = std::move(hooks);
}

CQZOCQueue::~CQZOCQueue() {
  // A task that outlives the wait keeps the state alive, but no longer
  // reaches the owner's hooks.
  z_->WarteAufLeer(10000, true);
  std::lock_guard l(z_->lock);
  z_->hooks_weg = true;
}

void CQZOCQueue::SetHooks(RQZOCQueue_Hooks hooks) {
  std::lock_guard l(z_->lock);
  z_->hooks = std::move(hooks);
}

bool CQZOCQueue::Ctrl_SendOnChangeEvent(QObject* ctrl, const QString& daten) {
  QZJumpMark mark(QStringLiteral("CQZObjCtrl.Ctrl_SendOnChangeEvent"));
  QObject* fenster = z_->AktivesFenster();
  if (!fenster) return false;
  CObj_OC_Event event;
  event.Ctrl = ctrl;
  event.Daten = daten;
  // Example: window "W1" raising "X" queues the data "FENSTER:W1:X".
  if (ctrl && ctrl == fenster) event.Daten = "FENSTER:" + fenster->objectName() + ":" + daten;
  // A refused event starts no task.
  if (!z_->GetNewOC(event)) return false;
  OC_DoTask(event);
  return true;
}

void CQZOCQueue::OC_ResetQueue() {
  QZJumpMark mark(QStringLiteral("CQZObjCtrl.OC_ResetQueue"));
  z_->Reset();
}

CObj_OC_Event CQZOCQueue::OC_GetLastOC() const {
  std::lock_guard l(z_->lock);
  return z_->last_oc;
}

bool CQZOCQueue::OC_GetNewOC(CObj_OC_Event& event) { return z_->GetNewOC(event); }

bool CQZOCQueue::OC_SetProcOC(const CObj_OC_Event& event, const CObj_OC_Event& next) {
  // An empty next means the event finished without being dropped; the result is then false.
  if (next.Kennung.isEmpty()) {
    z_->Fertig(event, false);
    return false;
  }
  return z_->IstDran(event);
}

void CQZOCQueue::OC_DoTask(const CObj_OC_Event& event) { z_->DoTask(event); }

bool CQZOCQueue::OC_WarteAufLeer(int ms) { return z_->WarteAufLeer(ms, false); }

bool CQZOCQueue::OC_Beenden(int ms) { return z_->WarteAufLeer(ms, true); }

int32_t CQZOCQueue::OCE_Idx() const {
  std::lock_guard l(z_->lock);
  return z_->idx;
}

int32_t CQZOCQueue::OCE_Count() const {
  std::lock_guard l(z_->lock);
  return z_->count;
}

int32_t CQZOCQueue::OCE_Lfd() const {
  std::lock_guard l(z_->lock);
  return z_->lfd;
}

CObj_OC_Event CQZOCQueue::OCE_Akt_OC() const {
  std::lock_guard l(z_->lock);
  return z_->akt_oc;
}

bool CQZOCQueue::IstZurueckgesetzt() const { return z_->Zurueckgesetzt(); }

void CQZOCQueue::SetOCE_Idx(int32_t idx) {
  std::lock_guard l(z_->lock);
  // Only the generation number changes; the next new generation still adds 1 to it or wraps.
  z_->idx = idx;
}
