/*
 * Implements the box frame and the single active-box slot. A worker task calls
 * WarteAufBoxAntwort_Async, which retries _QZBox_SetActive on the main thread until the slot is
 * granted, shows the box through ShowBox and then waits on the shared RQZBoxWarten for an answer,
 * a timeout or the end of the task. Answers come from footer buttons or subclasses through
 * SetBoxAntwort, and only the first one counts. DeleteBox frees the slot, wakes waiting requests
 * through the slot condition variable and gives back the remembered focus. An application-wide key
 * filter hands keys to the active box first and keeps Tab inside it.
 */
#include "objects/qz_box.h"

#include "objects/qz_statusbox.h"

#include "base/clock.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/text_utils.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "runtime/main_callbacks.h"
#include "runtime/main_handover.h"
#include "runtime/task.h"
#include "toolkit/ctrl_bild.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_text.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>

namespace {

const QString kKlasse = QStringLiteral("CQZBox");

// Module state, main thread only (the flag is read anywhere).
QPointer<CQZBox> g_aktiv;
// Atomic because QZBox_DialogOffen reads it from any thread.
std::atomic<bool> g_dialog_offen{false};
QPointer<QWidget> g_merk_fokus;
// Kept apart from g_merk_fokus so that "nothing remembered" differs from "remembered that no
// control had focus".
bool g_fokus_gemerkt = false;
IQZTask g_fokus_task;

// Woken when the slot is freed, so a waiting request need not sleep its
// full 100 ms.
std::mutex g_slot_m;
std::condition_variable g_slot_cv;

void SlotFrei() {
  // Notifying under the lock means a waiter that has taken g_slot_m but not yet begun waiting
  // cannot miss the wake-up.
  std::lock_guard l(g_slot_m);
  g_slot_cv.notify_all();
}

void Log(const QString& text) { QZDebug_Log(QStringLiteral("BOX"), kKlasse, text); }

bool IstInnerhalb(const QWidget* w, const QWidget* box) {
  // Walks up the parent chain; the box itself counts as inside.
  for (; w; w = w->parentWidget())
    if (w == box) return true;
  return false;
}

// The focusable controls of a box in tab order.
std::vector<QWidget*> FokusKette(QWidget* box) {
  std::vector<QWidget*> kette;
  QWidget* w = box->nextInFocusChain();
  // Starts after the box and stops when the chain wraps back to it; the 10000 cap ends the walk if
  // the chain never returns.
  for (int n = 0; w && w != box && n < 10000; w = w->nextInFocusChain(), ++n) {
    if (!IstInnerhalb(w, box)) continue;
    if (!w->isVisibleTo(box) || !w->isEnabled()) continue;
    if (!(w->focusPolicy() & Qt::TabFocus)) continue;
    kette.push_back(w);
  }
  return kette;
}

// Keys first reach the active box. A release whose press the box did not see
// (the key that asked the server for the box) is dropped, so it cannot
// answer the box that came up meanwhile.
class CQZBoxTastenFilter : public QObject {
 public:
  // Returning true consumes the event; false lets it reach its target.
  bool eventFilter(QObject* watched, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease) return false;
    CQZBox* box = _QZBox_GetActive();
    auto* ziel = qobject_cast<QWidget*>(watched);
    if (!box) {
      // The release of a key that answered a box is not for the control
      // that has the focus again.
      if (ev->type() == QEvent::KeyRelease && !gedrueckt_.empty()) {
        auto* k = static_cast<QKeyEvent*>(ev);
        if (!k->isAutoRepeat() && gedrueckt_.erase(k->key()) > 0) return true;
      }
      // A new press forgets pending releases, so only the release right after a box closed is
      // eaten.
      if (ev->type() == QEvent::KeyPress) gedrueckt_.clear();
      CQZStatusBox* s = CQZStatusBox::Instanz();
      // With no active box, keys in the status box's window go to the status box.
      return s && ziel && ziel->window() == s->window() && s->Taste(static_cast<QKeyEvent*>(ev));
    }
    // Keys for other windows pass untouched.
    if (!ziel || ziel->window() != box->window()) return false;
    auto* k = static_cast<QKeyEvent*>(ev);
    int key = k->key();
    QString zeichen = k->text();
    if (ev->type() == QEvent::KeyPress) {
      // Remembers the press so the later release is let through to BoxOnKeyUp.
      if (!k->isAutoRepeat()) gedrueckt_.insert(key);
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Tab is always consumed, so Qt's own focus chain can never move focus out of the box.
        TabInnerhalb(box, key == Qt::Key_Backtab || k->modifiers().testFlag(Qt::ShiftModifier));
        return true;
      }
      // The focus may have left the box (a click on the overlay, a window
      // switch): keys still belong to the box.
      if (!IstInnerhalb(ziel, box) && !IstInnerhalb(QApplication::focusWidget(), box)) box->CheckFokus();
      box->BoxOnKeyDown(key, zeichen, k->modifiers());
      // The event is consumed only when the handler set key to 0.
      return key == 0;
    }
    if (k->isAutoRepeat()) return true;
    // Auto-repeat releases and releases of unseen presses are swallowed without reaching the box.
    if (gedrueckt_.erase(key) == 0) return true;
    box->BoxOnKeyUp(key, zeichen, k->modifiers());
    return key == 0;
  }

 private:
  static void TabInnerhalb(CQZBox* box, bool zurueck) {
    const std::vector<QWidget*> kette = FokusKette(box);
    if (kette.empty()) return;
    QWidget* jetzt = QApplication::focusWidget();
    int i = -1;
    for (size_t n = 0; n < kette.size(); ++n)
      if (kette[n] == jetzt) i = static_cast<int>(n);
    const int anz = static_cast<int>(kette.size());
    // With three controls and focus on the last, forward gives (2+1)%3=0 and backward from the
    // first gives (0+2)%3=2; focus outside the chain goes to the first or the last.
    const int neu = i < 0 ? (zurueck ? anz - 1 : 0) : (i + (zurueck ? anz - 1 : 1)) % anz;
    kette[neu]->setFocus(zurueck ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  }

  std::set<int> gedrueckt_;
};

void TastenFilterInstallieren() {
  // The static pointer installs the filter once; without an application object it returns, so a
  // later box tries again.
  static CQZBoxTastenFilter* filter = nullptr;
  if (filter || !QCoreApplication::instance()) return;
  filter = new CQZBoxTastenFilter;
  filter->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace

// ------------------------------------------------------------------ answer state

void RQZBoxWarten::Setzen(const QString& a) {
  {
    std::lock_guard l(m);
    if (!antwort.isEmpty()) return;  // the first answer counts
    antwort = a;
  }
  // Notified after the lock is released; waiters check antwort under the lock.
  cv.notify_all();
}

QString RQZBoxWarten::Lesen() {
  std::lock_guard l(m);
  return antwort;
}

// ------------------------------------------------------------------ CQZBox

CQZBox::CQZBox(QWidget* parent, bool overlayed)
    : CQZCtrl_Base(parent), FOverlayed(overlayed), FWarten(std::make_shared<RQZBoxWarten>()) {
  TastenFilterInstallieren();
  setVisible(false);
  setFocusPolicy(Qt::NoFocus);
  // The dimming layer is a part of its own: its opacity must not fade the frame.
  if (FOverlayed) {
    FOverlay = new CQZCtrl_Base(this);
    FOverlay->QZ_SetStyleName(QStringLiteral("Box_Overlayed"));
    // Clicks pass through the dimming layer to the box widget, whose mousePressEvent accepts them.
    FOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  FBoxRahmen = new CQZCtrl_Base(this);
  FBoxRahmen->QZ_SetStyleName(QStringLiteral("Box"));
  FBoxRahmen->SetQZ_Radius(4, 4);
  FTitelIcon = new CQZIcon(FBoxRahmen);
  FTitelIcon->setVisible(false);
  FTitelLabel = new CQZText(FBoxRahmen);
  FTitelLabel->QZ_SetStyleName(QStringLiteral("Box_Titel"));
  FTitelLabel->setVisible(false);
  FBoxInhalt = new CQZCtrl_Base(FBoxRahmen);
  FBoxInhalt->QZ_Frame()->SetFuellFarbe(QStringLiteral("255 255 255"));
  FBoxInhalt->QZ_Frame()->SetRandFarbe(QStringLiteral("000 000 000"));
  FFooterLayout = new CQZCtrl_Base(FBoxRahmen);
  FTimeoutLabel = new CQZText(FBoxRahmen);
  FTimeoutLabel->QZ_Text()->SetAusrichtung(QStringLiteral("C"));
  FTimeoutLabel->QZ_Text()->SetGroesse(QStringLiteral("0.8"));
  FTimeoutLabel->setVisible(false);
  setObjectName(FOverlayed ? QStringLiteral("BoxOverlayed") : QStringLiteral("Box"));
  QZ_TeileBenennen();
  // The parent's resizes come to eventFilter, which lays the shown box out again.
  if (parent) parent->installEventFilter(this);
}

CQZBox::~CQZBox() {
  // Leaves the slot and restores focus first; the "!RELEASE!" then ends a task still waiting, and
  // is ignored if an answer was already set.
  if (FBoxIsShown || g_aktiv == this) DeleteBox();
  FWarten->Setzen(QStringLiteral("!RELEASE!"));
}

void CQZBox::QZ_TeileBenennen() {
  const QString n = objectName();
  // Returns while the frame parts are not yet built.
  if (!FBoxRahmen) return;
  FBoxRahmen->setObjectName(n + "_rahmen");
  if (FOverlay) FOverlay->setObjectName(n + "_overlay");
  FTitelLabel->setObjectName(n + "_titel");
  FTitelIcon->setObjectName(n + "_TitelIcon");
  FBoxInhalt->setObjectName(n + "_inh");
  FFooterLayout->setObjectName(n + "_footer");
  for (CQZButton* b : FFooter) b->setObjectName(n + "_bt_" + b->property("qz_code").toString());
}

void CQZBox::BoxOnKeyDown(int& /*key*/, QString& /*zeichen*/, Qt::KeyboardModifiers /*mods*/) {}
void CQZBox::BoxOnKeyUp(int& /*key*/, QString& /*zeichen*/, Qt::KeyboardModifiers /*mods*/) {}

void CQZBox::SetTitel(const QString& titel, const QString& bild) {
  FTitel = titel;
  FTitelLabel->QZ_Text()->SetText(titel);
  FTitelIcon->QZ_Bild()->SetBild(bild);
  FTitelIcon->QZ_Bild()->SetTransparent(true);
  FTitelIcon->setProperty("qz_hat_bild", !bild.isEmpty());
  FTitelLabel->setVisible(!titel.isEmpty());
  FTitelIcon->setVisible(!bild.isEmpty());
  if (FBoxIsShown) BoxLayout();
}

CQZButton* CQZBox::NeuerFooterButton(const QString& code, const QString& text, Qt::Alignment ausrichtung) {
  auto* b = new CQZButton(FFooterLayout);
  b->setProperty("qz_code", code);
  b->setObjectName(objectName() + "_bt_" + code);
  // The marker text makes the caption the language text for the button's code.
  const QString caption =
      text == QString(QChar(kSprachtextButton)) ? QZSprache_Text(code) : text;
  b->SetQZ_Value(caption);
  b->SetTabStop(true);
  QPointer<CQZBox> self(this);
  b->SetOnButtonClick([self, code](CQZButton*) {
    // A click answers with the button's code.
    if (self) self->SetBoxAntwort(code);
  });
  FFooter.push_back(b);
  FFooterAlign.push_back(ausrichtung);
  return b;
}

CQZButton* CQZBox::FooterButton(const QString& code) const {
  for (CQZButton* b : FFooter)
    if (b->property("qz_code").toString() == code) return b;
  return nullptr;
}

void CQZBox::SetBoxAntwort(const QString& antwort) {
  // Empty means "no answer yet" in RQZBoxWarten, so an empty answer is ignored.
  if (antwort.isEmpty()) return;
  Log(objectName() + " -> " + antwort);
  FWarten->Setzen(antwort);
}

QString CQZBox::BoxAntwort() const { return FWarten->Lesen(); }

QString CQZBox::TimeoutText() const { return FTimeoutLabel->isHidden() ? QString() : FTimeoutLabel->QZ_Text()->Text(); }

RQZZugang CQZBox::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::Dialog;
  z.name = FTitel.isEmpty() ? BoxArt : AnzeigeText(FTitel);
  z.wert = BoxText();
  return z;
}

float CQZBox::ResizeInhalt(float /*breite*/, float /*max_hoehe*/) { return 0; }

float CQZBox::FooterButtonBreite(float breite, int n) const {
  if (n <= 0) return 0;
  // Each button gets an equal share minus 10 px per gap, capped at 150: a 400 px row with 2
  // buttons gives 190, capped to 150; with 4 buttons 100-30=70.
  return std::min(150.0f, breite / n - (n * 10 - 10));
}

float CQZBox::QZ_DoResize() {
  // FImLayout stops a resize caused by the layout itself from starting another layout.
  if (FBoxIsShown && !FImLayout) BoxLayout();
  return height();
}

void CQZBox::paintEvent(QPaintEvent* /*ev*/) {}

void CQZBox::mousePressEvent(QMouseEvent* ev) {
  // The overlay catches every click outside the frame.
  ev->accept();
}

bool CQZBox::eventFilter(QObject* watched, QEvent* ev) {
  if (watched == parentWidget() && ev->type() == QEvent::Resize && FBoxIsShown) BoxLayout();
  return CQZCtrl_Base::eventFilter(watched, ev);
}

void CQZBox::BoxLayout() {
  QWidget* p = parentWidget();
  // FImLayout blocks re-entry; the Ende guard clears it on every return.
  if (!p || FBoxDeleting || FImLayout) return;
  FImLayout = true;
  struct Ende {
    bool& f;
    ~Ende() { f = false; }
  } ende{FImLayout};
  const QRect pr = p->rect();
  constexpr float kRand = 10;  // frame padding
  // Centred boxes are at most 650 px wide, 10 px narrower than the parent, and leave 100 px of the
  // height free.
  float breite = std::min(650.0f, float(pr.width()) - 10);
  float max_hoehe = float(pr.height()) - 100;
  QWidget* snap = FSnapToCtrl && EU_Ctrl_Gueltig(FSnapToCtrl) ? FSnapToCtrl.data() : nullptr;
  QRectF snap_r;
  if (snap) {
    snap_r = QRectF(snap->mapTo(p, QPoint(0, 0)), snap->size());
    breite = float(snap_r.width());
    // A control whose bottom lies below 60% of the parent gets the box above it: parent 1000 high,
    // control top 670 and bottom 700 gives a height up to 620; otherwise the room below the
    // control.
    max_hoehe = snap_r.bottom() > 0.6 * pr.height() ? float(snap_r.top()) - 50
                                                   : float(pr.height() - snap_r.bottom());
  }
  // Minimum box size of 120 by 80.
  breite = std::max(breite, 120.0f);
  max_hoehe = std::max(max_hoehe, 80.0f);
  const float innen = breite - 2 * kRand;
  float y = kRand;

  // Title row.
  if (!FTitel.isEmpty()) {
    const bool bild = FTitelIcon->property("qz_hat_bild").toBool();
    // Without a picture the label is still indented by FTitelEinzug, at least 1 px.
    const float icon_b = bild ? 32 : std::max(1.0f, FTitelEinzug);
    FTitelOben = y;
    FTitelLabel->setVisible(true);
    float th = FTitelLabel->QZ_Resize(innen - icon_b - 4, 0);
    if (bild) {
      FTitelIcon->setVisible(true);
      FTitelIcon->setGeometry(int(kRand), int(y), 32, 32);
      th = std::max(th, 32.0f);
    }
    // Centres the label vertically within the title row, whose height may be the 32 px picture.
    FTitelLabel->move(int(kRand + icon_b + 4), int(y + (th - FTitelLabel->height()) / 2));
    y += th + 10;
  } else {
    FTitelLabel->setVisible(false);
    FTitelIcon->setVisible(false);
  }

  // Button row and timeout line first: the content takes what is left.
  int n = 0;
  // Only buttons hidden and marked "qz_verborgen" drop out; a hidden button without the mark still
  // takes a place.
  for (CQZButton* b : FFooter) n += b->isHidden() && b->property("qz_verborgen").toBool() ? 0 : 1;
  const float bb = FooterButtonBreite(innen, n);
  const float fh = n > 0 ? 32 : 0;
  float th = 0;
  if (FTimeout > 0 && !FTimeoutLabel->QZ_Text()->Text().isEmpty()) {
    FTimeoutLabel->setVisible(true);
    th = FTimeoutLabel->QZ_Resize(innen, 0);
  } else {
    FTimeoutLabel->setVisible(false);
  }
  // With max_hoehe 600, y 52 after the title, a 32 px button row and no timeout line:
  // 600-52-32-10-0-10=496.
  const float inhalt_max = std::max(0.0f, max_hoehe - y - fh - (fh > 0 ? 10 : 0) - th - kRand);
  // The min guards against a content that reports more height than it was allowed.
  const float ih = std::min(inhalt_max, ResizeInhalt(innen, inhalt_max));
  FBoxInhalt->setVisible(ih > 0);
  FBoxInhalt->setGeometry(int(kRand), int(y), int(innen), int(ih));
  y += ih;
  if (fh > 0) {
    y += ih > 0 ? 10 : 0;
    FFooterLayout->setVisible(true);
    FFooterLayout->setGeometry(int(kRand), int(y), int(innen), int(fh));
    for (size_t i = 0; i < FFooter.size(); ++i) {
      CQZButton* b = FFooter[i];
      if (b->isHidden() && b->property("qz_verborgen").toBool()) continue;
      b->QZ_Resize(bb, fh);
      const Qt::Alignment a = FFooterAlign[i];
      // Left alignment puts the button at 0, right at innen-bb, anything else centres it.
      const float x = a & Qt::AlignLeft ? 0 : a & Qt::AlignRight ? innen - bb : (innen - bb) / 2;
      b->setGeometry(int(x), 0, int(bb), int(fh));
    }
    y += fh;
  } else {
    FFooterLayout->setVisible(false);
  }
  if (th > 0) {
    FTimeoutLabel->move(int(kRand), int(y));
    y += th;
  }
  y += kRand;

  QPointF pos((pr.width() - breite) / 2, (pr.height() - y) / 2);
  if (snap) {
    pos = QPointF(snap_r.left(), snap_r.bottom());
    // Snapped boxes sit under the control's lower left corner, or end at its top when the control
    // is in the lower 40%.
    if (snap_r.bottom() > 0.6 * pr.height()) pos.setY(snap_r.top() - y);
  }
  // Clamped only at the top and left parent edges.
  pos.setX(std::max(0.0, pos.x()));
  pos.setY(std::max(0.0, pos.y()));
  const QRect rahmen(pos.toPoint(), QSize(int(breite), int(y)));
  // An overlayed box covers the whole parent with the frame placed inside; otherwise the box
  // widget is the frame itself.
  if (FOverlayed) {
    setGeometry(pr);
    FOverlay->setGeometry(QRect(QPoint(0, 0), pr.size()));
    FOverlay->lower();
    FBoxRahmen->setGeometry(rahmen);
  } else {
    setGeometry(rahmen);
    FBoxRahmen->setGeometry(0, 0, rahmen.width(), rahmen.height());
  }
  NachLayout();
  update();
}

void CQZBox::ShowBox() {
  FBoxDeleting = false;
  // A box without a parent is put on the main window and follows its resizes.
  if (!parentWidget() && EU_Hauptfenster()) {
    setParent(EU_Hauptfenster());
    parentWidget()->installEventFilter(this);
  }
  // Focus is remembered before the box takes it.
  if (FBoxRestoreLastFocus) QZBox_FokusMerken();
  {
    std::lock_guard l(FWarten->m);
    // Written under the lock because QZBox_TimeoutCheck reads start and gezeigt from the waiting
    // task.
    FWarten->start = Sekundenzaehler();
    FWarten->gezeigt = true;
  }
  if (FTimeout > 0) TimeoutLabelSetzen(FTimeout);
  // FirstShow runs only on the first show; FDoFirstShow is cleared below.
  if (FDoFirstShow) FirstShow();
  setVisible(true);
  raise();
  BoxLayout();
  // AfterShow runs after the layout and before CheckFokus, so a first-focus control it sets gets
  // the focus.
  AfterShow();
  FDoFirstShow = false;
  FBoxIsShown = true;
  QZBox_BringToFront();
  CheckFokus();
}

void CQZBox::CheckFokus() {
  if (!FBoxIsShown || FBoxDeleting) return;
  QWidget* f = QApplication::focusWidget();
  // Nothing to do while focus is already inside the box.
  if (f && IstInnerhalb(f, this)) return;
  if (FFirstFocusCtrl && EU_Ctrl_Gueltig(FFirstFocusCtrl)) {
    FFirstFocusCtrl->setFocus(Qt::OtherFocusReason);
    return;
  }
  const std::vector<QWidget*> kette = FokusKette(this);
  if (!kette.empty()) kette.front()->setFocus(Qt::OtherFocusReason);
}

void CQZBox::DeleteBox() {
  FBoxIsShown = false;
  auto weg = [this] {
    // Only the slot holder clears the slot, the open-dialog flag and wakes waiting requests; any
    // other box is just hidden.
    const bool war_aktiv = g_aktiv == this;
    if (war_aktiv) {
      g_aktiv = nullptr;
      g_dialog_offen = false;
    }
    FBoxDeleting = true;
    FFirstFocusCtrl = nullptr;
    setVisible(false);
    // Focus goes back only when no box is active any more (checked inside QZBox_FokusZurueck).
    if (war_aktiv || g_fokus_gemerkt) QZBox_FokusZurueck();
    if (war_aktiv) SlotFrei();
  };
  if (IstMainThread())
    weg();
  else
    QZTask_SyncToMain(QStringLiteral("CQZBox.DeleteBox|Sync"), weg);
}

void CQZBox::LogoutUpdate(const QString& /*text*/) {}

void CQZBox::TimeoutLabelSetzen(int left) {
  const QString d = Dauer_Text(std::max(0, left), QZMain_TestUmgebung().isEmpty());
  // Zero or less shows "!TIMEOUT!" instead of a remaining time.
  FTimeoutLabel->QZ_Text()->SetText(left > 0 && !d.isEmpty() ? "Timeout in " + d : QStringLiteral("!TIMEOUT!"));
  if (FBoxIsShown) BoxLayout();
}

void QZBox_TimeoutCheck(CQZBox* box, const std::shared_ptr<RQZBoxWarten>& w, int timeout, int& last) {
  if (timeout <= 0) return;
  double start;
  {
    std::lock_guard l(w->m);
    if (!w->gezeigt) return;
    start = w->start;
  }
  // Timeout 30, shown at clock 100.0, now 112.6: 12.6 rounds to 13, left 17; last keeps the same
  // value from being queued twice.
  const int left = timeout - static_cast<int>(std::lround(Sekundenzaehler() - start));
  if (left == last) return;
  last = left;
  QPointer<CQZBox> b(box);
  QZTask_QueueToMain(QStringLiteral("CQZBox.Timeout_Check"), [b, left] {
    if (b) b->TimeoutLabelSetzen(left);
  });
  // At 0 the box answers "TIMEOUT"; a prior answer still wins.
  if (left <= 0) w->Setzen(QStringLiteral("TIMEOUT"));
}

QString CQZBox::WarteAufBoxAntwort_Async() {
  // Waiting here would block the main thread that shows the box and delivers its answer.
  if (IstMainThread())
    throw EQZFehler(QStringLiteral("CQZBox.WarteAufBoxAntwort_Async darf nicht im Hauptthread ausgeführt werden!"));
  // Set at creation and not changed afterwards: safe to read here.
  const std::shared_ptr<RQZBoxWarten> w = FWarten;
  const bool system = FIsSystemBox;
  const int timeout = FTimeout;
  const bool show_status = ShowStatus;
  const QString art = BoxArt;
  QPointer<CQZBox> box(this);
  const QString release = QStringLiteral("!RELEASE!");

  // Stops on the task's end flag or program shutdown; non-system boxes also stop when the program
  // is ending.
  auto ende = [system] {
    const IQZTask t = TQZTask::CurrentTask();
    if (t && t->GetEndFlag()) return true;
    if (QZMainHandOver::IsShutDown()) return true;
    return !system && QZMain_Beenden();
  };

  // 1. The slot.
  for (;;) {
    if (ende()) return release;
    bool hat = false;
    QZTask_SyncToMain(QStringLiteral("CQZBox.WarteAufBoxAntwort_Async|SetActive"), [&] {
      // The box asks as its own sender, so a slot it already holds counts as granted.
      hat = box && _QZBox_SetActive(box, box);
    });
    if (hat) break;
    // The box was destroyed while waiting for the slot.
    if (!box) return release;
    std::unique_lock l(g_slot_m);
    // Wakes on SlotFrei or after 100 ms at the latest.
    g_slot_cv.wait_for(l, std::chrono::milliseconds(100));
  }

  // 2. Show.
  if (show_status) QZMain_SetStatus(QZSprache_Text(QStringLiteral("LOADING"), {art}));
  bool gezeigt = false;
  QZTask_SyncToMain(QStringLiteral("CQZBox.ShowBox"), [&] {
    if (!box) return;
    box->ShowBox();
    gezeigt = true;
  });
  // "*" resets the status set before ShowBox.
  if (show_status) QZMain_SetStatus(QStringLiteral("*"));
  if (!gezeigt) return release;

  // 3. The answer.
  int last = -1;
  for (;;) {
    {
      std::unique_lock l(w->m);
      // The 100 ms limit lets the loop check the end conditions and the timeout while no answer
      // comes.
      w->cv.wait_for(l, std::chrono::milliseconds(100), [&] { return !w->antwort.isEmpty(); });
      if (!w->antwort.isEmpty()) return w->antwort;
    }
    if (ende()) return release;
    QZBox_TimeoutCheck(box, w, timeout, last);
  }
}

// ------------------------------------------------------------------ module operations

bool _QZBox_SetActive(CQZBox* sender, CQZBox* box) {
  bool r = false;
  auto tun = [&] {
    if (box) {
      // The slot is taken when free, held by sender, or held by a box being removed; r also
      // becomes true when box already held it.
      if (!g_aktiv || g_aktiv == sender || g_aktiv->BoxDeleting()) {
        g_aktiv = box;
        g_dialog_offen = true;
      }
      r = g_aktiv == box;
    } else if (g_aktiv == sender) {
      g_aktiv = nullptr;
      g_dialog_offen = false;
      SlotFrei();
      r = true;
    }
  };
  if (IstMainThread())
    tun();
  else
    QZTask_SyncToMain(QStringLiteral("_QZBox_SetActive"), tun);
  return r;
}

CQZBox* _QZBox_GetActive() {
  // Off the main thread this is always null, since g_aktiv is main-thread state.
  if (!IstMainThread()) return nullptr;
  CQZBox* b = g_aktiv;
  // A box holding the slot but not yet shown or already being removed returns null, so keys still
  // go elsewhere.
  return b && b->BoxIsVisible() ? b : nullptr;
}

bool QZBox_DialogOffen() { return g_dialog_offen.load(); }

bool QZBox_TastenFilterAktiv() { return _QZBox_GetActive() != nullptr; }

bool QZBox_BringToFront() {
  CQZBox* b = _QZBox_GetActive();
  if (!b) return false;
  b->raise();
  return true;
}

void QZBox_CheckResize() {
  if (CQZBox* b = _QZBox_GetActive()) b->BoxLayout();
}

void QZBox_CheckFokus() {
  // A new delayed check starts only when the previous task is no longer active.
  if (QZTask_IstAktiv(g_fokus_task)) return;
  g_fokus_task.reset();
  QZTask_NeuerTask(
      g_fokus_task, QStringLiteral("QZBox_CheckFokus"),
      [] {
        QZTask_QueueToMain(QStringLiteral("QZBox_CheckFokus"), [] {
          if (CQZBox* b = _QZBox_GetActive()) b->CheckFokus();
        });
      },
      {}, false, 100);
}

void QZBox_LogoutUpdate(const QString& text) {
  QZTask_QueueToMain(QStringLiteral("QZBox_LogoutUpdate"), [text] {
    if (CQZBox* b = _QZBox_GetActive()) b->LogoutUpdate(text);
  });
}

void QZBox_FokusMerken() {
  // The first remembered focus wins, so a later box cannot overwrite it.
  if (g_fokus_gemerkt) return;
  QWidget* f = QApplication::focusWidget();
  g_merk_fokus = f;
  g_fokus_gemerkt = true;
  // Clearing focus keeps the form's control from taking keys while the box is up.
  if (f) f->clearFocus();
}

void QZBox_FokusZurueck() {
  // The flag is reset even when the remembered widget is gone, so the next box remembers afresh.
  if (!g_fokus_gemerkt || _QZBox_GetActive()) return;
  g_fokus_gemerkt = false;
  QWidget* f = g_merk_fokus;
  g_merk_fokus = nullptr;
  if (f && EU_Ctrl_Gueltig(f) && f->isVisible()) f->setFocus(Qt::OtherFocusReason);
}
