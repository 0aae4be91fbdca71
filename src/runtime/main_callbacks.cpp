/*
 * Keeps the main form's callback slots in one locked record, the status line in a record behind a
 * reader-writer lock, and the three bottom-line texts behind their own mutex. Setters change state
 * under its lock, then reach the form only through a closure handed to QZTask_SyncToMain. Each
 * closure looks the slot up again when it runs, so a slot emptied by Clear in between is skipped.
 * Slots are copied out before being called, so no lock is held while form code runs.
 */
#include "runtime/main_callbacks.h"

#include "base/texts.h"
#include "diag/debug.h"
#include "runtime/app_state.h"
#include "runtime/task.h"

#include <mutex>
#include <shared_mutex>

namespace {

struct Slots {
  std::mutex lock;
  QZMain_Callbacks::BeendeSessionSlot beende_session;
  QZMain_Callbacks::StatusSlot status;
  QZMain_Callbacks::BeendenSlot beenden;
  QZMain_Callbacks::RefreshSlot refresh;
  QZMain_Callbacks::BottomInfoSlot bottom_info;
  QZMain_Callbacks::NotifBadgeSlot notif_badge;
};

// Never destroyed: detached pool workers may still report at process exit.
Slots& mainSlots() {
  static Slots* s = new Slots();
  return *s;
}

// Returns a copy taken under the lock, so the caller invokes it without holding the lock; a slot
// set or cleared meanwhile does not affect a call already in progress.
template <typename T>
T slotCopy(T Slots::*member) {
  std::lock_guard g(mainSlots().lock);
  return mainSlots().*member;
}

template <typename T>
void slotSet(T Slots::*member, T value) {
  std::lock_guard g(mainSlots().lock);
  mainSlots().*member = std::move(value);
}

// Readers (QZMain_GetStatus, QZMain_HasStatusAction) share the lock; the two setters take it
// exclusively.
struct StatusRecord {
  std::shared_mutex lock;  // StatusLock
  RQZM_StatusData data;
};
StatusRecord& statusRecord() {
  static StatusRecord* r = new StatusRecord();
  return *r;
}

struct BottomTexte {
  std::mutex lock;
  QString test_umgebung, test_mandant, umgebungsinfo;
};
BottomTexte& bottom() {
  static BottomTexte* b = new BottomTexte();
  return *b;
}

// The text is stored on the main thread even when no bottom_info slot is set. Called from a task,
// this waits for the main thread, and if that task's end flag is set while it waits its turn, the
// text is not stored.
void setBottomText(const QString& origin, QString BottomTexte::*member, const QString& text) {
  QZTask_SyncToMain(origin, [member, text] {
    {
      std::lock_guard g(bottom().lock);
      bottom().*member = text;
    }
    if (auto slot = slotCopy(&Slots::bottom_info)) slot();
  });
}

QString getBottomText(QString BottomTexte::*member) {
  std::lock_guard g(bottom().lock);
  return bottom().*member;
}

}  // namespace

namespace QZMain_Callbacks {
void SetBeendeSession(BeendeSessionSlot slot) { slotSet(&Slots::beende_session, std::move(slot)); }
void SetStatus(StatusSlot slot) { slotSet(&Slots::status, std::move(slot)); }
// Besides the slot, this registers four providers with the diagnostics layer: the end test, the
// test-environment text, the push-service flag, and crash info carrying the current user and
// session id.
void SetBeenden(BeendenSlot slot) {
  slotSet(&Slots::beenden, std::move(slot));
  // The error handling below us asks the same question.
  QZDiag_SetEndingTest(QZMain_Beenden);
  QZDiag_SetTestUmgebung(QZMain_TestUmgebung);
  QZDiag_SetPushServiceTest([] { return IsPushService.load(); });
  QZDiag_SetAbsturzInfo(QStringLiteral("runtime"), [](RQZAbsturzInfo& info) {
    info.UserLoggedIn = UserLoggedIn();
    info.SessionID = SessionID();
  });
}
void SetRefresh(RefreshSlot slot) { slotSet(&Slots::refresh, std::move(slot)); }
void SetBottomInfo(BottomInfoSlot slot) { slotSet(&Slots::bottom_info, std::move(slot)); }
void SetNotifBadge(NotifBadgeSlot slot) { slotSet(&Slots::notif_badge, std::move(slot)); }
void Clear() {
  std::lock_guard g(mainSlots().lock);
  mainSlots().beende_session = nullptr;
  mainSlots().status = nullptr;
  mainSlots().beenden = nullptr;
  mainSlots().refresh = nullptr;
  mainSlots().bottom_info = nullptr;
  mainSlots().notif_badge = nullptr;
}
}  // namespace QZMain_Callbacks

void QZMain_SetStatus(const QString& text, const QString& action_text,
                      PQZM_StatusActionCallback action_cb) {
  bool changed = false;
  QString alt_text, alt_action;
  {
    std::unique_lock g(statusRecord().lock);
    alt_text = statusRecord().data.text;
    alt_action = statusRecord().data.action_text;
    // "*" clears only when there is something to clear; any other text replaces text, action and
    // callback and empties the zusatz. Example: text "" and zusatz "" with "*" leaves changed
    // false, so nothing is sent; text "Lade" with "*" gives empty text and a GUI update.
    if (text != QLatin1String("*") || !statusRecord().data.text.isEmpty() || !statusRecord().data.zusatz.isEmpty()) {
      statusRecord().data.text = text == QLatin1String("*") ? QString() : text;
      statusRecord().data.action_text = action_text;
      statusRecord().data.action_cb = std::move(action_cb);
      statusRecord().data.zusatz.clear();
      changed = true;
    }
  }
  QZDebug_Log(QStringLiteral("STATUS"), QStringLiteral("QZMain_SetStatus"),
              "alt: '" + alt_text + "' (" + alt_action + ") neu: '" + text + "' (" + action_text + ")");
  if (changed) QZMain_SendStatusToGUI();
}

void QZMain_SetZusatz(const QString& zusatz) {
  bool due = false;
  {
    std::unique_lock g(statusRecord().lock);
    if (zusatz != statusRecord().data.zusatz) {
      statusRecord().data.zusatz = zusatz;
      // An update is due unless the new value is "*" and there is no status text. Example: text
      // "", zusatz "x", then SetZusatz("*") stores "*" but sends nothing.
      due = zusatz != QLatin1String("*") || !statusRecord().data.text.isEmpty();
    }
  }
  if (due) QZMain_SendStatusToGUI();
}

RQZM_StatusData QZMain_GetStatus() {
  std::shared_lock g(statusRecord().lock);
  return statusRecord().data;
}

bool QZMain_HasStatusAction() {
  std::shared_lock g(statusRecord().lock);
  return static_cast<bool>(statusRecord().data.action_cb);
}

void QZMain_StatusAction() {
  // Copy first, then clear, then call: the button is gone before the action runs, and a status set
  // by the callback is not wiped afterwards.
  const RQZM_StatusData copy = QZMain_GetStatus();
  QZMain_SetStatus(QStringLiteral("*"));
  if (copy.action_cb) copy.action_cb();
}

void QZMain_SendStatusToGUI() {
  if (!slotCopy(&Slots::status)) return;
  // The display text is built on the main thread from a fresh copy, so quick successive changes
  // show the latest state. Example: text "Lade", zusatz "2/5" gives "Lade", the line marker, then
  // "2/5"; text "" with zusatz "2/5" gives "2/5"; zusatz "*" adds nothing.
  QZTask_SyncToMain(QStringLiteral("_QZMain_SendStatusToGUI"), [] {
    const RQZM_StatusData s = QZMain_GetStatus();
    QString stxt = s.text;
    if (!s.zusatz.isEmpty() && s.zusatz != QLatin1String("*")) {
      if (!stxt.isEmpty()) stxt += QChar(kZeilenMarke);
      stxt += s.zusatz;
    }
    if (auto slot = slotCopy(&Slots::status)) slot(stxt, s.action_text);
  });
  // On the main thread the closure above has already run inline, so the refresh can follow at
  // once.
  if (IstMainThread()) QZMain_RefreshGUI();
}

bool QZMain_Beenden() {
  auto slot = slotCopy(&Slots::beenden);
  // Without a beenden slot the program counts as ending, which makes runGuarded treat every error
  // as ignored.
  return slot ? slot() : true;
}

void QZMain_BeendeSession(const QString& titel, const QString& text, bool restart) {
  if (auto slot = slotCopy(&Slots::beende_session)) slot(titel, text, restart);
}

void QZMain_RefreshGUI() {
  // Checked before posting to avoid an empty hand-over, and again inside because Clear may run in
  // between.
  if (!slotCopy(&Slots::refresh)) return;
  QZTask_SyncToMain(QStringLiteral("QZMain_RefreshGUI"), [] {
    if (auto slot = slotCopy(&Slots::refresh)) slot();
  });
}

void QZMain_SetTestUmgebung(const QString& text) {
  setBottomText(QStringLiteral("QZMain_SetTestumgebung"), &BottomTexte::test_umgebung, text);
}
void QZMain_SetTestMandant(const QString& text) {
  setBottomText(QStringLiteral("QZMain_SetTestMandant"), &BottomTexte::test_mandant, text);
}
void QZMain_SetUmgebungsinfo(const QString& text) {
  setBottomText(QStringLiteral("QZMain_SetUmgebungsInfo"), &BottomTexte::umgebungsinfo, text);
}
QString QZMain_TestUmgebung() { return getBottomText(&BottomTexte::test_umgebung); }
QString QZMain_TestMandant() { return getBottomText(&BottomTexte::test_mandant); }
QString QZMain_Umgebungsinfo() { return getBottomText(&BottomTexte::umgebungsinfo); }

void QZMain_SetNotificationBadge(const QString& count) {
  // Unlike the other setters, this posts even when no slot is set; the slot is looked up only on
  // the main thread.
  QZTask_SyncToMain(QStringLiteral("QZMain_SetNotificationBadge"), [count] {
    if (auto slot = slotCopy(&Slots::notif_badge)) slot(count);
  });
}
