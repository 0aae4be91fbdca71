/*
 * The base of the toolkit's controls. It keeps state flags for pending apply passes and layouts
 * and hands both to a process-wide planner that serves them from one high-priority posted event:
 * first apply passes, then the layout of the outermost control. QZ_Resize runs that layout top
 * down through QZ_DoResize and QZ_Realign. The frame's fill, gradient, border, transparency and
 * padding come from the control's own props or its style sheet, and paintEvent draws them. Mouse,
 * wheel, key, focus and gesture events climb the chain of parent controls, and plain children
 * added through QZ_AddChild are wired into the same routing by an event filter.
 */
#include "toolkit/ctrl_base.h"

#include "base/error.h"
#include "base/numbers.h"
#include "diag/debug.h"
#include "services/clipboard.h"
#include "toolkit/ctrl_tooltip.h"
#include "toolkit/styles.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QGestureEvent>
#include <QGraphicsOpacityEffect>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPanGesture>
#include <QPinchGesture>
#include <QTapAndHoldGesture>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Sizes beyond this are garbage from outside; the layout clamps to it.
constexpr double kMaxGroesse = 16000000.0;  // below QWIDGETSIZE_MAX
// Largest frame margin accepted from the props or the style; QZ_Frame_ApplyChanges treats a larger
// or more negative value as not set.
constexpr int kMaxRand = 1000;

// Pan, pinch and tap-and-hold come from touch screens only. Grabbing them
// makes Qt keep gesture objects and extra widget data for every control
// (about 1.6 KB each), so without a touch screen nothing is grabbed. A touch
// screen plugged in later counts from the next start.
bool GestenMoeglich() {
  // The lambda runs once, on the first call, and its result is kept in the static, so every later
  // control sees the same answer.
  static const bool moeglich = [] {
    for (const QInputDevice* d : QInputDevice::devices())
      if (d->type() == QInputDevice::DeviceType::TouchScreen) return true;
    return false;
  }();
  return moeglich;
}

// NaN and infinities become 0 and the rest is clamped to ±kMaxGroesse, so the int conversion in
// EU_Pixel cannot overflow; e.g. 1e12 becomes 16000000.
double Begrenzt(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kMaxGroesse, kMaxGroesse);
}

// ------------------------------------------------------------------ planner
//
// Collects the controls that asked for an apply pass or a layout and serves
// them from one posted event, so that a burst of changes costs one pass.
class CQZCtrl_Planer : public QObject {
 public:
  static CQZCtrl_Planer& Instanz() {
    static auto* planer = new CQZCtrl_Planer;  // lives as long as the process
    return *planer;
  }

  // The same control may be queued twice; Abarbeiten checks the flag, and the first entry's
  // QZ_ApplyChanges clears it, so the second entry is skipped.
  void Apply(CQZCtrl_Base* c) {
    apply_.append(c);
    Posten();
  }
  void Resize(CQZCtrl_Base* c) {
    resize_.append(c);
    Posten();
  }

  // One round: apply passes, then layouts (delayed, or at once for a flush).
  // Returns whether anything was pending.
  bool Abarbeiten(bool sofort) {
    // The lists are taken by exchange, so controls that ask again during this round go into fresh
    // lists and a new posted event instead of changing the lists being walked.
    const QList<QPointer<CQZCtrl_Base>> apply = std::exchange(apply_, {});
    QList<QPointer<CQZCtrl_Base>> resize = std::exchange(resize_, {});
    // A flush also takes the layouts that wait in their 20 ms delay.
    if (sofort) resize += std::exchange(verzoegert_, {});
    // An entry whose flag is already gone was applied in the meantime (e.g. by a layout or by a
    // parent's KinderAnwenden), so it is skipped.
    for (const auto& c : apply)
      if (c && !c->QZ_WirdZerstoert() && c->QZ_Base().State.testFlag(TQZBaseState::tqzbs_NeedApplyChanges))
        c->QZ_ApplyChanges();
    bool gelayoutet = false;
    for (const auto& c : resize) {
      if (!c || c->QZ_WirdZerstoert() || !c->QZ_Base().State.testFlag(TQZBaseState::tqzbs_needResize)) continue;
      // Without sofort this only schedules the 20 ms delayed layout; with sofort the outermost
      // control is laid out at once.
      c->QZ_ResizeNow(!sofort);
      gelayoutet = true;
      // Kept, so that a flush can run the layout at once instead of waiting for the timer.
      if (!sofort && !verzoegert_.contains(c)) verzoegert_.append(c);
    }
    // Drops deleted controls and those whose layout has already run; QZ_Resize clears
    // tqzbs_needResize when it finishes.
    verzoegert_.removeIf([](const QPointer<CQZCtrl_Base>& c) {
      return !c || !c->QZ_Base().State.testFlag(TQZBaseState::tqzbs_needResize);
    });
    // A non-empty apply list counts even when every entry was skipped, so a flush then runs one
    // more round.
    return !apply.isEmpty() || gelayoutet;
  }

 protected:
  // gepostet_ is cleared before the round, so a request made during it posts a new event instead
  // of being left waiting.
  bool event(QEvent* ev) override {
    if (ev->type() != kEreignis) return QObject::event(ev);
    gepostet_ = false;
    Abarbeiten(false);
    return true;
  }

 private:
  // An event type reserved from Qt once and used only for this planner's own posts.
  static inline const QEvent::Type kEreignis = static_cast<QEvent::Type>(QEvent::registerEventType());

  // At most one event is queued at a time. Before the application object exists nothing is posted,
  // and requests wait in the lists until a later request or a flush.
  void Posten() {
    if (gepostet_ || !QCoreApplication::instance()) return;
    gepostet_ = true;
    // Ahead of paint events, so a control is applied before it is painted.
    QCoreApplication::postEvent(this, new QEvent(kEreignis), Qt::HighEventPriority);
  }

  QList<QPointer<CQZCtrl_Base>> apply_;
  QList<QPointer<CQZCtrl_Base>> resize_;
  QList<QPointer<CQZCtrl_Base>> verzoegert_;  // layouts in their delay
  bool gepostet_ = false;
};

// Every toolkit control below, also behind plain widgets.
void KinderAnwenden(QObject* o) {
  // Recurses through plain widgets but stops at each toolkit control, because that control's own
  // QZ_ApplyChanges applies its subtree in turn.
  for (QObject* kind : o->children()) {
    if (auto* c = qobject_cast<CQZCtrl_Base*>(kind))
      c->QZ_ApplyChanges();
    else if (kind->isWidgetType())
      KinderAnwenden(kind);
  }
}

QString Beschreibung(const QObject* o) { return QZDebug_ObjInfo(QStringLiteral("ctrl"), o); }

QColor Farbe(const QString& text) { return QColor::fromRgba(Farbe_Lesen(text)); }

// Both spellings mean that there is no colour.
bool IstNone(const QString& farbe) {
  return farbe == QLatin1String("NONE") || farbe == QLatin1String("TRANSP");
}

// Border thickness, "." or "," as decimal separator.
double Dicke(const QString& text) {
  // Empty gives the default thickness 1. For example, "2,5" becomes 2.5, "abc" or "-3" gives 1,
  // and "250" is capped at 100.
  if (text.isEmpty()) return 1;
  QString s = text.trimmed();
  s.replace(u',', u'.');
  bool ok = false;
  const double d = s.toDouble(&ok);
  if (!ok || !std::isfinite(d) || d < 0) return 1;
  return std::min(d, 100.0);
}

}  // namespace

// ------------------------------------------------------------------ helpers

int EU_Pixel(double v) {
  // Rounds up but allows 0.001 for float noise: 12.0004 gives 12, 12.2 gives 13, and negative
  // values give 0.
  v = Begrenzt(v);
  return std::max(0, static_cast<int>(std::ceil(v - 0.001)));
}

// True only for a widget hidden explicitly; a widget that was never explicitly shown or hidden
// does not count as hidden.
bool EU_Verborgen(const QWidget* w) {
  return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void EU_Neuzeichnen(QWidget* w) {
  // Qt walks every widget marked this way against all its later siblings on
  // the next paint; in a grid of thousands of cells, marking those out of
  // sight made a layout step quadratic. What comes into view is painted then.
  if (!w->isVisible()) return;
  // Clips the widget's rectangle against each ancestor in turn, in that ancestor's coordinates. If
  // nothing is left, the widget is scrolled or clipped out of sight and no update is requested.
  QRect r = w->rect();
  for (const QWidget* k = w; !k->isWindow(); k = k->parentWidget()) {
    const QWidget* p = k->parentWidget();
    if (!p) break;
    r.translate(k->pos());
    r &= p->rect();
    if (r.isEmpty()) return;
  }
  w->update();
}

// A toolkit control keeps its alignment in a member and asks for a layout. A plain widget carries
// it in the "qz_align" property, which QZ_Realign reads through EU_Align.
void EU_SetAlign(QWidget* w, TQZAlign align) {
  if (auto* c = qobject_cast<CQZCtrl_Base*>(w)) {
    c->SetQZ_Align(align);
    return;
  }
  w->setProperty("qz_align", static_cast<int>(align));
}

// A plain widget without the property gives None, so QZ_Realign leaves it where it is.
TQZAlign EU_Align(const QWidget* w) {
  if (auto* c = qobject_cast<const CQZCtrl_Base*>(w)) return c->QZ_Align();
  const QVariant v = w->property("qz_align");
  return v.isValid() ? static_cast<TQZAlign>(v.toInt()) : TQZAlign::None;
}

// Runs the planner at once, with layouts done immediately instead of after their 20 ms delay, for
// callers that need settled sizes now. It stops at the first round with nothing pending.
void QZCtrl_Flush() {
  // A layout may ask for another (a scroll bar appears); a few rounds settle
  // any sane tree, and a tree that never settles must not hang the caller.
  for (int runde = 0; runde < 10; ++runde)
    if (!CQZCtrl_Planer::Instanz().Abarbeiten(true)) break;
}

// ------------------------------------------------------------------ construction

CQZCtrl_Base::CQZCtrl_Base(QWidget* parent, CQZCtrl_Frame_Props* frame) : QWidget(parent) {
  QZ_Accessibility_Installieren();
  // The smart pointer takes over a frame props object from the caller, or else a default one is
  // made.
  FQZFrame.reset(frame ? frame : new CQZCtrl_Frame_Props);
  FQZFrame->SetBaseCtrl(this);
  FQZTooltip = std::make_unique<CQZCtrl_Tooltip_Props>();
  // Controls take no focus by default; QZ_DoFocus calls setFocus only when a subclass has set
  // another policy.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover, false);
  // The control itself grabs no pinch; only wired plain children do (WireChild).
  if (GestenMoeglich()) {
    grabGesture(Qt::PanGesture);
    grabGesture(Qt::TapAndHoldGesture);
  }
  // Part names follow the object name, so renaming the control renames its parts.
  connect(this, &QObject::objectNameChanged, this, [this] { QZ_TeileBenennen(); });
  FQZBase.StyleName = QStringLiteral("Basis");
  // A new control starts out needing both an apply pass and a layout, and it is queued for the
  // apply pass at once.
  FQZBase.State = TQZBaseState::tqzbs_NeedApplyChanges | TQZBaseState::tqzbs_needResize;
  CQZCtrl_Planer::Instanz().Apply(this);
}

CQZCtrl_Base::~CQZCtrl_Base() {
  // Set first, so that QZ_NeedApplyChanges, QZ_NeedResize, the focus handlers and the planner's
  // QZ_WirdZerstoert check treat the control as gone during teardown.
  FZerstoert = true;
  // Waits up to 100 ms for a delayed layout task and up to 20 ms for a delayed focus exit task; if
  // either handle is still set afterwards, this is logged.
  QZTask_WarteAufEnde(FQZBase.ResizeDelayTask, 100);
  QZTask_WarteAufEnde(FQZFocus.TaskExitFocus, 20);
  if (FQZBase.ResizeDelayTask || FQZFocus.TaskExitFocus)
    QZDebug_Log(QStringLiteral("TASK"), QStringLiteral("CQZCtrl_Base.Destroy"), QStringLiteral("Task-timed-out"));
  // The child widgets go while this is still a toolkit control marked as
  // being destroyed, so that they (and anything they call) see it as gone.
  const QList<QObject*> kinder = children();
  // Walks a copy and checks each guarded pointer, since deleting one child widget can delete
  // others in the list.
  for (const QPointer<QObject> k : kinder)
    if (k && k->isWidgetType()) delete k.data();
}

// Copies only the text and the hint, not the whole props object.
void CQZCtrl_Base::SetQZ_Tooltip(const CQZCtrl_Tooltip_Props& werte) {
  FQZTooltip->SetText(werte.Text());
  FQZTooltip->SetHinweis(werte.Hinweis());
}

// The default accessible role is a plain pane; subclasses override QZ_Zugang.
RQZZugang CQZCtrl_Base::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::Pane;
  return z;
}

// ------------------------------------------------------------------ tree

CQZCtrl_Base* CQZCtrl_Base::QZ_ParentCtrl() const {
  // Skips plain widgets in between, so routing goes straight to the nearest toolkit control.
  for (QWidget* p = parentWidget(); p; p = p->parentWidget())
    if (auto* c = qobject_cast<CQZCtrl_Base*>(p)) return c;
  return nullptr;
}

// Unlike QZ_ParentCtrl, this matches any widget that implements IQZCtrl_Base, found by
// dynamic_cast.
IQZCtrl_Base* CQZCtrl_Base::QZ_ParentBase() const {
  for (QWidget* p = parentWidget(); p; p = p->parentWidget())
    if (auto* c = dynamic_cast<IQZCtrl_Base*>(p)) return c;
  return nullptr;
}

// The product of this control's content zoom and that of every ancestor control; e.g. 1.5 inside
// 2.0 gives 3.0.
double CQZCtrl_Base::QZ_Zoom() const {
  double zoom = FInhaltZoom;
  for (CQZCtrl_Base* p = QZ_ParentCtrl(); p; p = p->QZ_ParentCtrl()) zoom *= p->FInhaltZoom;
  return zoom;
}

// Zero, negative, NaN or infinite values fall back to 1, so the product in QZ_Zoom stays positive
// and finite.
void CQZCtrl_Base::SetQZ_InhaltZoom(double zoom) { FInhaltZoom = zoom > 0 && std::isfinite(zoom) ? zoom : 1; }

QObject* CQZCtrl_Base::QZ_TagObject() const { return FTagObject; }
void CQZCtrl_Base::SetQZ_TagObject(QObject* tag) { FTagObject = tag; }

void CQZCtrl_Base::QZ_AddChild(QObject* child) {
  QZ_TeileBenennen();
  // The child is mapped to its widget; no widget, or this control itself, is ignored.
  QWidget* w = EU_Ctrl_Control(child);
  if (!w || w == this) return;
  // While this is set, resizeEvent of this control queues no layout of its own; the QZ_NeedResize
  // at the end asks for one.
  FChildWillBeAdded = true;
  if (!w->parentWidget()) {
    // setParent hides a widget, so its explicit-hide state is read first and only a widget not
    // hidden on purpose is shown again.
    const bool verborgen = EU_Verborgen(w);
    w->setParent(this);
    if (!verborgen) w->show();
  }
  FChildWillBeAdded = false;
  // An unnamed child control gets a derived name; e.g. "kunde" gives "kunde_child".
  if (auto* c = qobject_cast<CQZCtrl_Base*>(w)) {
    if (c->objectName().isEmpty() && !objectName().isEmpty())
      c->setObjectName(objectName() + QStringLiteral("_child"));
  } else if (!w->property("qz_innen").toBool()) {
    WireChild(w);
  }
  QZ_NeedResize();
}

void CQZCtrl_Base::WireChild(QWidget* w) {
  // The "qz_verdrahtet" property makes the wiring happen once, so the filter and the gesture grabs
  // are not added twice.
  if (w->property("qz_verdrahtet").toBool()) return;
  w->setProperty("qz_verdrahtet", true);
  w->installEventFilter(this);
  // Unlike the control itself, wired plain children also grab pinch, which reaches
  // QZ_OnZoomGesture through RoutetesEreignis.
  if (GestenMoeglich()) {
    w->grabGesture(Qt::PanGesture);
    w->grabGesture(Qt::PinchGesture);
    w->grabGesture(Qt::TapAndHoldGesture);
  }
}

// Visible in the toolkit's sense means "not hidden on purpose"; a control inside a hidden parent
// still counts as visible.
bool CQZCtrl_Base::QZ_Sichtbar() const { return !EU_Verborgen(this); }

void CQZCtrl_Base::SetQZ_Sichtbar(bool sichtbar) {
  if (sichtbar == QZ_Sichtbar()) return;
  setVisible(sichtbar);
}

// The last computed width is reset, so that the width check in QZ_Resize also sees a change and
// runs QZ_DoResize even at an unchanged width.
void CQZCtrl_Base::SetQZ_Align(TQZAlign align) {
  if (align == FAlign) return;
  FAlign = align;
  FQZBase.ResizeLastCalcBreite = 0;
  QZ_NeedResize();
}

// Children are redocked at once in the new inner rectangle, and the control is repainted.
void CQZCtrl_Base::SetQZ_Padding(const QMarginsF& p) {
  if (p == FPadding) return;
  FPadding = p;
  QZ_Realign();
  update();
}

// Margins take effect only on the parent's next QZ_Realign.
void CQZCtrl_Base::SetQZ_Margins(const QMarginsF& m) { FMargins = m; }

// The radii affect painting only, so a repaint is all that is asked for.
void CQZCtrl_Base::SetQZ_Radius(double x, double y) {
  FRadiusX = x;
  FRadiusY = y;
  update();
}

// ------------------------------------------------------------------ change tracking

void CQZCtrl_Base::QZ_NeedApplyChanges() {
  // The control is queued only when the flag goes from clear to set, so repeated calls before the
  // pass cost one planner entry; the repaint request happens on every call.
  if (FZerstoert) return;
  if (!FQZBase.State.testFlag(TQZBaseState::tqzbs_NeedApplyChanges)) {
    FQZBase.State |= TQZBaseState::tqzbs_NeedApplyChanges;
    CQZCtrl_Planer::Instanz().Apply(this);
  }
  EU_Neuzeichnen(this);
}

// The request climbs to the outermost control and marks each control on the way; only that root
// goes to the planner, because its QZ_Resize lays out the whole tree.
void CQZCtrl_Base::QZ_NeedResize() {
  if (FZerstoert) return;
  FQZBase.State |= TQZBaseState::tqzbs_needResize;
  EU_Neuzeichnen(this);
  if (IQZCtrl_Base* p = QZ_ParentBase()) {
    p->QZ_NeedResize();
    return;
  }
  // The outermost control: its layout is what the planner runs.
  if (!FQZBase.State.testFlag(TQZBaseState::tqzbs_Resizing)) CQZCtrl_Planer::Instanz().Resize(this);
}

// Marks the frame as changed, so that the next apply pass resolves the frame against the new style
// group. This call itself queues no apply pass.
void CQZCtrl_Base::QZ_SetStyleName(const QString& gruppe) {
  FQZBase.StyleName = gruppe;
  FQZFrame->SetChanged(true);
}

// ------------------------------------------------------------------ style

void CQZCtrl_Base::QZ_Style_Zustand() {
  // Refreshes StyleZusatz and StyleAktiv from the style name and the focus and hover flags; the
  // frame, text and picture passes and QZ_Style_Wert resolve against them.
  QZStyle_Zustand(FQZBase.StyleName, FQZBase.State.testFlag(TQZBaseState::tqzbs_focussed),
                  FQZBase.State.testFlag(TQZBaseState::tqzbs_hovered), FQZBase.StyleZusatz,
                  FQZBase.StyleAktiv);
}

// Without a style name, or when the state gives no style addition, the default comes back
// unresolved; aufzeichnen is passed through to the resolver.
QString CQZCtrl_Base::QZ_Style_Wert(const QString& eigenschaft, const QString& standard, bool aufzeichnen) {
  if (FQZBase.StyleName.isEmpty()) return standard;
  if (FQZBase.StyleZusatz.isEmpty()) {
    QZ_Style_Zustand();
    if (FQZBase.StyleZusatz.isEmpty()) return standard;
  }
  return QZStyle_Aufloesen(FQZBase.StyleName, FQZBase.StyleZusatz, FQZBase.StyleAktiv, eigenschaft, standard,
                           aufzeichnen);
}

bool CQZCtrl_Base::QZ_Style_Flag(const QString& eigenschaft, bool aufzeichnen) {
  // A missing property arrives here as an empty string, and QZStyle_IstJa judges it.
  return QZStyle_IstJa(QZ_Style_Wert(eigenschaft, QString(), aufzeichnen));
}

int CQZCtrl_Base::QZ_Style_Zahl(const QString& eigenschaft, int standard, bool aufzeichnen) {
  // Trimmed, so " 4 " reads as 4; anything that is not an integer, e.g. "4.5" or empty, gives the
  // default.
  const QString wert = QZ_Style_Wert(eigenschaft, QString(), aufzeichnen).trimmed();
  bool ok = false;
  const int zahl = wert.toInt(&ok);
  return ok ? zahl : standard;
}

// ------------------------------------------------------------------ apply

void CQZCtrl_Base::QZ_ApplyChanges() {
  if (FZerstoert) return;
  // Tells whether this call is the re-run below; a re-run makes one more pass but neither runs
  // again nor applies the children.
  const bool wiederholung = FQZBase.State.testFlag(TQZBaseState::tqzbs_ApplyChangesAgain);
  // The need flag is cleared before the work, so a change that the work itself asks for sets the
  // flag again and is caught by the re-run below.
  FQZBase.State &= ~TQZBaseStates(TQZBaseState::tqzbs_NeedApplyChanges);
  FQZBase.State |= TQZBaseState::tqzbs_ApplyChanges;
  try {
    // The style state comes first, since the frame, text and picture passes take StyleZusatz from
    // it.
    QZ_Style_Zustand();
    FQZFrame->SetCurrentStyle(FQZBase.StyleZusatz);
    if (FQZFrame->GetChanged()) QZ_Frame_ApplyChanges();
    FQZFrame->SetChanged(false);
    // Each part runs only if the control implements its interface, in this order: data, value,
    // text, then picture.
    if (auto* d = dynamic_cast<IQZCtrl_Data*>(this)) d->QZ_DataApplyChanges();
    if (auto* v = dynamic_cast<IQZCtrl_Value*>(this)) v->QZ_ValueApplyChanges();
    if (auto* t = dynamic_cast<IQZCtrl_Text*>(this)) {
      if (CQZCtrl_Text_Props* p = t->QZ_Text()) {
        p->SetCurrentStyle(FQZBase.StyleZusatz);
        if (p->GetChanged()) t->QZ_Text_ApplyChanges();
        p->SetChanged(false);
      }
    }
    // A control with IQZCtrl_Bild does not also get the aligned picture pass.
    if (auto* b = dynamic_cast<IQZCtrl_Bild*>(this)) {
      if (CQZCtrl_Bild_Props* p = b->QZ_Bild()) {
        if (p->GetChanged()) b->QZ_Bild_ApplyChanges();
        p->SetChanged(false);
      }
    } else if (auto* ba = dynamic_cast<IQZCtrl_BildAligned*>(this)) {
      if (CQZCtrl_BildAligned_Props* p = ba->QZ_Bild()) {
        if (p->GetChanged()) ba->QZ_Bild_ApplyChanges();
        p->SetChanged(false);
      }
    }
  } catch (const EQZFehler& e) {
    // A programming error (an empty style property): this control's pass stops.
    QZDebug_Log(QStringLiteral("EXCEPTION"), QStringLiteral("CQZCtrl_Base.QZ_ApplyChanges"), e.Meldung());
  }
  FQZBase.State &= ~TQZBaseStates(TQZBaseState::tqzbs_ApplyChanges);
  // At most one re-run, so a pass that keeps asking for itself cannot recurse without end. A
  // request left after the re-run is still in the planner's queue if it came through
  // QZ_NeedApplyChanges.
  if (FQZBase.State.testFlag(TQZBaseState::tqzbs_NeedApplyChanges) && !wiederholung) {
    FQZBase.State |= TQZBaseState::tqzbs_ApplyChangesAgain;
    QZ_ApplyChanges();
    FQZBase.State &= ~TQZBaseStates(TQZBaseState::tqzbs_ApplyChangesAgain);
  }
  if (wiederholung) return;
  // The children are applied once, after any re-run.
  KinderAnwenden(this);
}

void CQZCtrl_Base::QZ_Frame_ApplyChanges() {
  // Works on a copy of the frame props; the resolved colours and sizes go into the members that
  // paintEvent reads.
  CQZCtrl_Frame_Props f;
  f.Assign(*FQZFrame);
  const double zoom = QZ_Zoom();

  QString fuell = f.FuellFarbe();
  // The control's own fill wins. When the style is active (hover or focus) and the fill is not
  // "NONE", the style's value overrides it, with the control's own fill as the default.
  if (fuell.isEmpty() || (FQZBase.StyleAktiv && fuell != QLatin1String("NONE")))
    fuell = QZ_Style_Wert(QStringLiteral("Frame_FuellFarbe"), fuell, true);
  // "TRANSP" and an unresolved empty value both become "NONE".
  if (fuell.isEmpty() || IstNone(fuell)) fuell = QStringLiteral("NONE");

  QString verlauf = f.FuellFarbeVerlauf();
  int transparenz = f.Transparenz();
  // Gradient and transparency are taken from the style only when there is a fill; without a fill
  // both are off.
  if (fuell != QLatin1String("NONE")) {
    if (verlauf.isEmpty()) verlauf = QZ_Style_Wert(QStringLiteral("Frame_FuellFarbeVerlauf"), QStringLiteral("NONE"), false);
    if (transparenz == 0) transparenz = QZ_Style_Zahl(QStringLiteral("Frame_Transparenz"), 0, false);
  } else {
    verlauf = QStringLiteral("NONE");
    transparenz = 0;
  }
  if (IstNone(verlauf)) verlauf = QStringLiteral("NONE");
  transparenz = std::clamp(transparenz, 0, 100);

  QString rand = f.RandFarbe();
  if (rand.isEmpty()) rand = QZ_Style_Wert(QStringLiteral("Frame_RandFarbe"), QStringLiteral("NONE"), true);
  if (rand.isEmpty() || IstNone(rand)) rand = QStringLiteral("NONE");
  int abstand = f.RandAbstand();
  // -1 means "not set" and asks the style; the style's default is -1 as well.
  if (abstand == -1) abstand = QZ_Style_Zahl(QStringLiteral("Frame_RandAbstand"), -1, false);
  // Negative or absurd margins from a sheet or the server count as not set.
  if (abstand < -1 || abstand > kMaxRand) abstand = -1;

  const bool mit_fuellung = fuell != QLatin1String("NONE");
  FMalFuell = mit_fuellung ? Farbe(fuell) : QColor();
  FMalVerlauf = mit_fuellung && verlauf != QLatin1String("NONE") ? Farbe(verlauf) : QColor();
  if (!mit_fuellung) transparenz = 0;

  // E.g. transparency 25 gives opacity 0.75.
  const double opazitaet = (100 - transparenz) / 100.0;
  if (opazitaet != FOpazitaet) {
    FOpazitaet = opazitaet;
    // The opacity effect is created only below full opacity and removed again at 1.
    if (opazitaet < 1) {
      if (!FOpacityEffect) {
        FOpacityEffect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(FOpacityEffect);
      }
      FOpacityEffect->setOpacity(opazitaet);
    } else if (FOpacityEffect) {
      setGraphicsEffect(nullptr);  // deletes the effect
      FOpacityEffect = nullptr;
    }
  }

  const bool mit_rand = rand != QLatin1String("NONE");
  FMalRand = mit_rand ? Farbe(rand) : QColor();
  // The border thickness scales with the zoom; e.g. "2" at zoom 1.5 gives 3 px.
  FRandDicke = mit_rand ? Dicke(f.RandDicke()) * zoom : 0;

  // An unset margin becomes 2 when there is a fill or a border, else 0. It is then scaled by the
  // zoom, e.g. 2 at zoom 1.5 gives padding 3 on every side.
  if (abstand == -1) abstand = (mit_fuellung || mit_rand) ? 2 : 0;
  PaddingSetzen(abstand * zoom);
  EU_Neuzeichnen(this);
}

// Asks for a layout only when the padding really changes.
void CQZCtrl_Base::PaddingSetzen(double rand) {
  const QMarginsF neu(rand, rand, rand, rand);
  if (neu == FPadding) return;
  FPadding = neu;
  QZ_NeedResize();
}

int CQZCtrl_Base::QZ_Frame_Rand() {
  // A pending frame change is resolved first, so the caller gets the current padding; the result
  // is the vertical sum, e.g. 3 + 3 gives 6.
  if (FQZFrame->GetChanged()) {
    QZ_Frame_ApplyChanges();
    FQZFrame->SetChanged(false);
  }
  return static_cast<int>(std::lround(FPadding.top() + FPadding.bottom()));
}

// ------------------------------------------------------------------ layout

float CQZCtrl_Base::QZ_Resize(float breite, float hoehe) {
  if (FZerstoert) return 0;
  RQZCtrl_Base& b = FQZBase;
  const QSize vorher = size();
  b.State |= TQZBaseState::tqzbs_Resizing;
  // -1 leaves the value stored by an earlier call in place.
  if (breite != -1) b.ResizeBreite = static_cast<float>(Begrenzt(breite));
  if (hoehe != -1) b.ResizeHoehe = static_cast<float>(Begrenzt(hoehe));
  // Pending changes are applied first, so padding and style are current for the layout.
  QZ_ApplyChanges();
  QZ_PreResize();
  // Width 0 means the current width. Height 0 means 30 % of the window's content height (e.g. 600
  // gives 180), or the current height when that is 0 too.
  if (b.ResizeBreite == 0) b.ResizeBreite = width();
  if (b.ResizeHoehe == 0) {
    b.ResizeHoehe = static_cast<float>(0.3 * QZCtrl_FensterWerte().InhaltHoehe);
    if (b.ResizeHoehe == 0) b.ResizeHoehe = height();
  }
  b.ResizeBreite = std::max(0.0f, b.ResizeBreite);
  // A new width forces QZ_DoResize, even when nothing else changed.
  if (b.ResizeBreite != b.ResizeLastCalcBreite) {
    if (width() != EU_Pixel(b.ResizeBreite)) resize(EU_Pixel(b.ResizeBreite), height());
    b.State |= TQZBaseState::tqzbs_needResize;
  }
  // A control that is still zero wide is resized to the requested width and laid out.
  if (width() == 0) {
    resize(EU_Pixel(b.ResizeBreite), height());
    b.State |= TQZBaseState::tqzbs_needResize;
  }
  if (b.State.testFlag(TQZBaseState::tqzbs_needResize)) {
    const float h = QZ_DoResize();
    b.ResizeLastCalcBreite = b.ResizeBreite;
    // -1 from QZ_DoResize keeps the last computed height.
    if (h != -1) b.ResizeLastCalcHoehe = static_cast<float>(std::max(0.0, Begrenzt(h)));
    // Left, Right, Client and Contents children get their height from the parent's QZ_Realign, so
    // their own height is not set here.
    const bool hoehe_vom_parent = FAlign == TQZAlign::Left || FAlign == TQZAlign::Right ||
                                  FAlign == TQZAlign::Client || FAlign == TQZAlign::Contents;
    if (height() != EU_Pixel(b.ResizeLastCalcHoehe) && !hoehe_vom_parent)
      resize(width(), EU_Pixel(b.ResizeLastCalcHoehe));
    QZ_Realign();
    // A new size has Qt paint the whole control anyway.
    if (size() == vorher) EU_Neuzeichnen(this);
  }
  // The last computed height is returned even when no layout ran, so a parent can stack it.
  const float ergebnis = b.ResizeLastCalcHoehe;
  // The requested sizes are reset to 0, so a later call without sizes starts from the current
  // width and the default height.
  b.ResizeBreite = 0;
  b.ResizeHoehe = 0;
  b.State &= ~TQZBaseStates(TQZBaseState::tqzbs_Resizing | TQZBaseState::tqzbs_needResize);
  QZ_AfterResize();
  return ergebnis;
}

float CQZCtrl_Base::QZ_DoResize() {
  // The default layout gives each visible child control the inner width, docks the children, and
  // returns the lowest child's bottom edge plus the bottom padding.
  QZ_ApplyChanges();
  const double breite = FQZBase.ResizeBreite != 0 ? FQZBase.ResizeBreite : width();
  // At least 1; e.g. 200 wide with padding 2 on each side gives 196.
  const double innen = std::max(1.0, breite - FPadding.left() - FPadding.right());
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || EU_Verborgen(w)) continue;
    // Plain child widgets keep their own size here; only QZ_Realign may move or stretch them.
    if (auto* c = dynamic_cast<IQZCtrl_Base*>(w)) c->QZ_Resize(static_cast<float>(innen), -1);
  }
  QZ_Realign();
  double unten = 0;
  double rechts = 0;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || EU_Verborgen(w)) continue;
    unten = std::max(unten, double(w->y() + w->height()));
    rechts = std::max(rechts, double(w->x() + w->width()));
  }
  // Child positions count from the control's edge, so they include the top
  // (left) padding already: only the bottom (right) padding is added.
  if (rechts != 0) {
    const int neu = EU_Pixel(rechts + FPadding.right());
    if (neu != width()) resize(neu, height());
  }
  // Without visible children the height is 10 times the zoom plus padding; e.g. zoom 1 and padding
  // 2 gives 14.
  if (unten == 0) return static_cast<float>(10 * QZ_Zoom() + FPadding.top() + FPadding.bottom());
  return static_cast<float>(unten + FPadding.bottom());
}

namespace {
constexpr int kResizeVerzoegerungMs = 20;  // a burst of changes gives one resize
}  // namespace

void CQZCtrl_Base::QZ_ResizeNow(bool delayed) {
  if (FZerstoert) return;
  // Makes sure the control is flagged and that the flag has climbed to the root.
  if (!FQZBase.State.testFlag(TQZBaseState::tqzbs_needResize)) QZ_NeedResize();
  if (!delayed) {
    // The immediate layout starts at the outermost IQZCtrl_Base, since a child's new height
    // changes the layout of every control above it.
    IQZCtrl_Base* wurzel = this;
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
      if (auto* c = dynamic_cast<IQZCtrl_Base*>(p)) wurzel = c;
    wurzel->QZ_Resize(-1, -1);
    // After the layout, the focused child is kept in view.
    if (!FZerstoert && QZ_Focussed_Child()) QZ_CheckIfChildIsInView(this);
    return;
  }
  // A pending timer or a running task will do this layout, so nothing more is scheduled.
  if (FQZBase.ResizeDelayGeplant || QZTask_IstAktiv(FQZBase.ResizeDelayTask))
    return;  // absorbed by the pending one
  QPointer<CQZCtrl_Base> self(this);
  if (IstMainThread()) {
    // On the main thread a timer waits the delay: a task would hold a pool
    // worker only to sleep, and a window of thousands of controls made as
    // many threads.
    FQZBase.ResizeDelayGeplant = true;
    QTimer::singleShot(kResizeVerzoegerungMs, this, [self] {
      if (!self) return;
      self->FQZBase.ResizeDelayGeplant = false;
      if (!self->QZ_WirdZerstoert() && self->QZ_Base().State.testFlag(TQZBaseState::tqzbs_needResize))
        self->QZ_ResizeNow(false);
    });
    return;
  }
  // Off the main thread, a pool task is started with the delay passed to it, and it hands the
  // layout to the main thread.
  FQZBase.ResizeDelayTask.reset();
  QZTask_NeuerTask(
      FQZBase.ResizeDelayTask, QStringLiteral("QZ_Resize_Delayed|") + Beschreibung(this),
      [self] {
        QZTask_SyncToMain(QStringLiteral("QZ_Resize_Delayed|DoResize"), [self] {
          if (self && !self->QZ_WirdZerstoert() &&
              self->QZ_Base().State.testFlag(TQZBaseState::tqzbs_needResize))
            self->QZ_ResizeNow(false);
        });
      },
      {}, true, kResizeVerzoegerungMs);
}

void CQZCtrl_Base::QZ_Realign() {
  struct Eintrag {
    QWidget* w;
    TQZAlign a;
    QMarginsF m;
  };
  QList<Eintrag> liste;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || EU_Verborgen(w)) continue;
    const TQZAlign a = EU_Align(w);
    // Children with no alignment keep their own geometry.
    if (a == TQZAlign::None) continue;
    auto* c = qobject_cast<CQZCtrl_Base*>(w);
    liste.append({w, a, c ? c->QZ_Margins() : QMarginsF()});
  }
  if (liste.isEmpty()) return;
  // Docking order: MostTop, Top, Bottom, Left, Right, Client, and Contents last.
  auto rang = [](TQZAlign a) {
    switch (a) {
      case TQZAlign::MostTop: return 0;
      case TQZAlign::Top: return 1;
      case TQZAlign::Bottom: return 2;
      case TQZAlign::Left: return 3;
      case TQZAlign::Right: return 4;
      case TQZAlign::Client: return 5;
      default: return 6;
    }
  };
  // Top-docked children stack in the order of their y positions.
  std::stable_sort(liste.begin(), liste.end(), [&](const Eintrag& x, const Eintrag& y) {
    if (rang(x.a) != rang(y.a)) return rang(x.a) < rang(y.a);
    if (x.a == TQZAlign::Top || x.a == TQZAlign::MostTop) return x.w->y() < y.w->y();
    // Bottom children dock from the lowest upwards, Left from the leftmost, Right from the
    // rightmost; the stable sort keeps the child order for ties.
    if (x.a == TQZAlign::Bottom) return x.w->y() > y.w->y();
    if (x.a == TQZAlign::Left) return x.w->x() < y.w->x();
    if (x.a == TQZAlign::Right) return x.w->x() > y.w->x();
    return false;
  });
  // The free rectangle (l, t, r, u) starts inside the padding and shrinks with each docked child.
  double l = FPadding.left(), t = FPadding.top();
  double r = width() - FPadding.right(), u = height() - FPadding.bottom();
  auto setzen = [](QWidget* w, double x, double y, double b, double h) {
    const QRect neu(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), EU_Pixel(std::max(0.0, b)),
                    EU_Pixel(std::max(0.0, h)));
    if (w->geometry() != neu) w->setGeometry(neu);
  };
  for (const Eintrag& e : liste) {
    const QMarginsF& m = e.m;
    switch (e.a) {
      case TQZAlign::MostTop:
      case TQZAlign::Top:
        // E.g. width 200, padding 2, a Top child 30 high with no margins: it goes to (2, 2) and is
        // 196 wide, and t becomes 32.
        setzen(e.w, l + m.left(), t + m.top(), r - l - m.left() - m.right(), e.w->height());
        t += m.top() + e.w->height() + m.bottom();
        break;
      case TQZAlign::Bottom:
        setzen(e.w, l + m.left(), u - m.bottom() - e.w->height(), r - l - m.left() - m.right(), e.w->height());
        u -= m.top() + e.w->height() + m.bottom();
        break;
      case TQZAlign::Left:
        // Left and Right children fill the height left between the top and bottom docks.
        setzen(e.w, l + m.left(), t + m.top(), e.w->width(), u - t - m.top() - m.bottom());
        l += m.left() + e.w->width() + m.right();
        break;
      case TQZAlign::Right:
        setzen(e.w, r - m.right() - e.w->width(), t + m.top(), e.w->width(), u - t - m.top() - m.bottom());
        r -= m.left() + e.w->width() + m.right();
        break;
      case TQZAlign::Client:
        // Client takes whatever is left and does not shrink the free rectangle.
        setzen(e.w, l + m.left(), t + m.top(), r - l - m.left() - m.right(), u - t - m.top() - m.bottom());
        break;
      case TQZAlign::Contents:
        // Contents covers the whole control, ignoring the padding and the other docks.
        setzen(e.w, 0, 0, width(), height());
        break;
      case TQZAlign::None:
        break;
    }
  }
}

void CQZCtrl_Base::resizeEvent(QResizeEvent* ev) {
  QWidget::resizeEvent(ev);
  // During QZ_Resize this is skipped, since QZ_Resize itself realigns.
  if (FQZBase.State.testFlag(TQZBaseState::tqzbs_Resizing)) return;
  QZ_Realign();
  // A control that nobody lays out (the outermost one) follows its new width.
  if (!FChildWillBeAdded && !QZ_ParentBase() && width() != EU_Pixel(FQZBase.ResizeLastCalcBreite)) QZ_NeedResize();
}

// ------------------------------------------------------------------ painting

void CQZCtrl_Base::paintEvent(QPaintEvent*) {
  // With nothing to paint, the method returns before any painter is made.
  if (!FMalFuell.isValid() && !FMalRand.isValid()) return;
  QPainter p(this);
  const QRectF r = rect();
  const bool rund = FRadiusX > 0 || FRadiusY > 0;
  if (rund) p.setRenderHint(QPainter::Antialiasing);
  if (FMalFuell.isValid()) {
    QBrush brush(FMalFuell);
    if (FMalVerlauf.isValid()) {
      // The gradient runs from the fill colour at the top to the gradient colour at the bottom.
      QLinearGradient g(r.topLeft(), r.bottomLeft());
      g.setColorAt(0, FMalFuell);
      g.setColorAt(1, FMalVerlauf);
      brush = QBrush(g);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    // Rounded corners need drawRoundedRect, which also takes antialiasing; square corners use
    // fillRect.
    if (rund)
      p.drawRoundedRect(r, FRadiusX, FRadiusY);
    else
      p.fillRect(r, brush);
  }
  if (FMalRand.isValid() && FRandDicke > 0) {
    // The border lies inside the rectangle, like the fill.
    const double d = FRandDicke;
    QPen pen(FMalRand, d);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen width, so e.g. a 2 px border lies wholly inside the control.
    const QRectF innen = r.adjusted(d / 2, d / 2, -d / 2, -d / 2);
    if (rund)
      p.drawRoundedRect(innen, FRadiusX, FRadiusY);
    else
      p.drawRect(innen);
  }
}

// ------------------------------------------------------------------ Qt events

void CQZCtrl_Base::mousePressEvent(QMouseEvent* ev) {
  QZ_OnMouseDown(this, ev);
  // Accepted, so Qt does not also pass the event to the parent widget; QZ_OnMouseDown routes it
  // through QZ_ParentCtrl instead.
  ev->accept();
}

void CQZCtrl_Base::mouseMoveEvent(QMouseEvent* ev) {
  QZ_OnMouseMove(this, ev);
  ev->accept();
}

void CQZCtrl_Base::mouseReleaseEvent(QMouseEvent* ev) {
  QZ_OnMouseUp(this, ev);
  ev->accept();
}

void CQZCtrl_Base::enterEvent(QEnterEvent*) { QZ_OnMouseEnter(this); }
void CQZCtrl_Base::leaveEvent(QEvent*) { QZ_OnMouseLeave(this); }

void CQZCtrl_Base::wheelEvent(QWheelEvent* ev) {
  bool handled = false;
  QZ_OnMouseWheel(this, ev, handled);
  ev->accept();  // routed by hand; Qt must not pass it on a second time
}

void CQZCtrl_Base::focusInEvent(QFocusEvent* ev) {
  QWidget::focusInEvent(ev);
  // Focus changes caused by switching windows fire neither enter nor exit.
  if (ev->reason() == Qt::ActiveWindowFocusReason || QZCtrl_FensterAktivierung()) return;
  QZ_OnEnter(this);
}

void CQZCtrl_Base::focusOutEvent(QFocusEvent* ev) {
  QWidget::focusOutEvent(ev);
  if (ev->reason() == Qt::ActiveWindowFocusReason || QZCtrl_FensterAktivierung()) return;
  QZ_OnExit(this);
}

void CQZCtrl_Base::keyPressEvent(QKeyEvent* ev) {
  int key = ev->key();
  QString zeichen = ev->text();
  QZ_OnKeyDown(this, key, zeichen, ev->modifiers());
  // A handler consumes the key by clearing both the key and the text; otherwise the base class
  // passes it on to the parent widget.
  if (key == 0 && zeichen.isEmpty())
    ev->accept();
  else
    QWidget::keyPressEvent(ev);
}

void CQZCtrl_Base::keyReleaseEvent(QKeyEvent* ev) {
  int key = ev->key();
  QString zeichen = ev->text();
  QZ_OnKeyUp(this, key, zeichen, ev->modifiers());
  if (key == 0 && zeichen.isEmpty())
    ev->accept();
  else
    QWidget::keyReleaseEvent(ev);
}

namespace {

// Qt's gestures in the routing's terms.
bool GestenUebersetzen(QGestureEvent* ge, QList<RQZGeste>& gesten) {
  for (QGesture* g : ge->activeGestures()) {
    RQZGeste r;
    r.begin = g->state() == Qt::GestureStarted;
    r.end = g->state() == Qt::GestureFinished || g->state() == Qt::GestureCanceled;
    // The location is the hot spot, or the origin without one; a pan then adds its offset.
    r.location = g->hasHotSpot() ? g->hotSpot() : QPointF();
    if (auto* pan = qobject_cast<QPanGesture*>(g)) {
      r.art = RQZGeste::Art::Pan;
      r.location += pan->offset();
    } else if (auto* pinch = qobject_cast<QPinchGesture*>(g)) {
      r.art = RQZGeste::Art::Zoom;
      // E.g. a total scale of 1.25 gives distance 125; the direction comes from the latest step's
      // scale factor.
      r.distance = pinch->totalScaleFactor() * 100.0;
      r.richtung = pinch->scaleFactor() < 1 ? -1 : (pinch->scaleFactor() > 1 ? 1 : 0);
    } else if (qobject_cast<QTapAndHoldGesture*>(g)) {
      // A tap-and-hold is reported only when it finishes, as a long tap.
      if (g->state() != Qt::GestureFinished) continue;
      r.art = RQZGeste::Art::LongTap;
    } else {
      continue;
    }
    gesten.append(r);
  }
  // False when nothing could be translated, and the event then goes on to QWidget.
  return !gesten.isEmpty();
}

}  // namespace

bool CQZCtrl_Base::event(QEvent* ev) {
  if (ev->type() == QEvent::Gesture) {
    QList<RQZGeste> gesten;
    if (GestenUebersetzen(static_cast<QGestureEvent*>(ev), gesten)) {
      for (const RQZGeste& g : gesten) {
        bool handled = false;
        QZ_OnGesture(this, g, handled);
      }
      ev->accept();
      return true;
    }
  }
  return QWidget::event(ev);
}

bool CQZCtrl_Base::eventFilter(QObject* watched, QEvent* ev) {
  // Nothing is routed once the control is being destroyed, nor for watched objects without a
  // parent.
  if (!FZerstoert && watched->isWidgetType() && watched->parent() && RoutetesEreignis(watched, ev)) return true;
  return QWidget::eventFilter(watched, ev);
}

// Events of a wired plain child reach this control's handlers; the child
// keeps its own handling (only a handled wheel is taken from it).
bool CQZCtrl_Base::RoutetesEreignis(QObject* sender, QEvent* ev) {
  switch (ev->type()) {
    case QEvent::MouseButtonPress:
      QZ_OnMouseDown(sender, static_cast<QMouseEvent*>(ev));
      return false;
    case QEvent::MouseMove:
      QZ_OnMouseMove(sender, static_cast<QMouseEvent*>(ev));
      return false;
    case QEvent::MouseButtonRelease:
      QZ_OnMouseUp(sender, static_cast<QMouseEvent*>(ev));
      return false;
    case QEvent::Enter:
      QZ_OnMouseEnter(sender);
      return false;
    case QEvent::Leave:
      QZ_OnMouseLeave(sender);
      return false;
    case QEvent::Wheel: {
      bool handled = false;
      QZ_OnMouseWheel(sender, static_cast<QWheelEvent*>(ev), handled);
      return handled;
    }
    case QEvent::FocusIn: {
      auto* fe = static_cast<QFocusEvent*>(ev);
      if (fe->reason() != Qt::ActiveWindowFocusReason && !QZCtrl_FensterAktivierung()) QZ_OnEnter(sender);
      return false;
    }
    case QEvent::FocusOut: {
      auto* fe = static_cast<QFocusEvent*>(ev);
      if (fe->reason() != Qt::ActiveWindowFocusReason && !QZCtrl_FensterAktivierung()) QZ_OnExit(sender);
      return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(ev);
      int key = ke->key();
      QString zeichen = ke->text();
      if (ev->type() == QEvent::KeyPress)
        QZ_OnKeyDown(sender, key, zeichen, ke->modifiers());
      else
        QZ_OnKeyUp(sender, key, zeichen, ke->modifiers());
      // A key is swallowed only when the handler cleared both the key and the text of a key that
      // had one; a key that arrived empty passes through.
      return key == 0 && zeichen.isEmpty() && (ke->key() != 0 || !ke->text().isEmpty());
    }
    case QEvent::Gesture: {
      QList<RQZGeste> gesten;
      if (!GestenUebersetzen(static_cast<QGestureEvent*>(ev), gesten)) return false;
      for (const RQZGeste& g : gesten) {
        bool handled = false;
        QZ_OnGesture(sender, g, handled);
      }
      // Translated gestures are always taken from the child.
      return true;
    }
    default:
      return false;
  }
}

// ------------------------------------------------------------------ routing

void CQZCtrl_Base::QZ_OnMouseDown(QObject* sender, QMouseEvent* ev) {
  // Remembers where the control was at the press, for QZ_CtrlGotMoved.
  FAbsPosMouseDown = EU_Ctrl_AbsPos(this);
  if (CQZCtrl_Base* p = QZ_ParentCtrl()) p->QZ_OnMouseDown(sender, ev);
}

void CQZCtrl_Base::QZ_OnMouseMove(QObject* sender, QMouseEvent* ev) {
  if (CQZCtrl_Base* p = QZ_ParentCtrl()) p->QZ_OnMouseMove(sender, ev);
}

void CQZCtrl_Base::QZ_OnMouseUp(QObject* sender, QMouseEvent* ev) {
  // A right button release that QZ_OnRechtsklick handles goes no further up.
  if (ev->button() == Qt::RightButton && QZ_OnRechtsklick(sender)) return;
  if (CQZCtrl_Base* p = QZ_ParentCtrl()) p->QZ_OnMouseUp(sender, ev);
}

void CQZCtrl_Base::QZ_OnMouseEnter(QObject* sender) {
  // Only the control that EU_Ctrl_QZCtrl names for the sender hovers; the ancestors just pass the
  // event on.
  if (EU_Ctrl_QZCtrl(sender) == this) QZ_DoHover();
  if (CQZCtrl_Base* p = QZ_ParentCtrl()) p->QZ_OnMouseEnter(sender);
}

void CQZCtrl_Base::QZ_OnMouseLeave(QObject* sender) {
  if (EU_Ctrl_QZCtrl(sender) == this) QZ_LeaveHover();
  if (CQZCtrl_Base* p = QZ_ParentCtrl()) p->QZ_OnMouseLeave(sender);
}

void CQZCtrl_Base::QZ_OnMouseWheel(QObject* sender, QWheelEvent* ev, bool& handled) {
  const QPoint winkel = ev->angleDelta();
  // Vertical wheel movement is preferred, and horizontal movement is used only when there is none.
  const int delta = winkel.y() != 0 ? winkel.y() : winkel.x();
  if (delta == 0) return;
  bool weiter = true;
  if (auto* sb = dynamic_cast<IQZCtrl_ScrollBounds*>(this)) {
    const TQZScrollBounds b = sb->GetScrollBounds();
    // Shift or a wheel that moves only sideways means horizontal scrolling.
    const bool shift = ev->modifiers().testFlag(Qt::ShiftModifier) || winkel.y() == 0;
    // The event goes up only when GetScrollBounds reports the matching bound: up needs tqzsb_top,
    // down tqzsb_bottom, left tqzsb_left, right tqzsb_right.
    if (delta > 0)
      weiter = shift ? b.testFlag(TQZScrollBound::tqzsb_left) : b.testFlag(TQZScrollBound::tqzsb_top);
    else
      weiter = shift ? b.testFlag(TQZScrollBound::tqzsb_right) : b.testFlag(TQZScrollBound::tqzsb_bottom);
  }
  if (!weiter) return;
  handled = false;
  if (CQZCtrl_Base* p = QZ_ParentCtrl()) p->QZ_OnMouseWheel(sender, ev, handled);
}

void CQZCtrl_Base::QZ_OnGesture(QObject* sender, const RQZGeste& geste, bool& handled) {
  switch (geste.art) {
    case RQZGeste::Art::LongTap:
      // A long tap acts as a right click.
      handled = QZ_OnRechtsklick(sender);
      break;
    case RQZGeste::Art::Pan:
      QZ_OnPanGesture(sender, geste, handled);
      break;
    case RQZGeste::Art::Zoom:
      QZ_OnZoomGesture(sender, geste, handled);
      break;
  }
}

void CQZCtrl_Base::GesteWeitergeben(QObject* sender, const RQZGeste& geste, bool& handled, bool& begin_gesendet) {
  CQZCtrl_Base* p = QZ_ParentCtrl();
  if (!p) return;
  // When the parent has not had a begin yet, one is made for it, so it sees a whole gesture;
  // begin_gesendet stays true until an end has gone up.
  if (!begin_gesendet && !geste.begin) {
    RQZGeste anfang = geste;
    anfang.begin = true;
    anfang.end = false;
    bool h = false;
    p->QZ_OnGesture(sender, anfang, h);
  }
  begin_gesendet = !geste.end;
  handled = false;
  p->QZ_OnGesture(sender, geste, handled);
}

void CQZCtrl_Base::GesteBehalten(QObject* sender, const RQZGeste& geste, bool& begin_gesendet) {
  // When this control takes over mid-gesture, the parent's open gesture is closed with a made-up
  // end.
  if (!begin_gesendet) return;
  begin_gesendet = false;
  if (CQZCtrl_Base* p = QZ_ParentCtrl()) {
    RQZGeste ende = geste;
    ende.begin = false;
    ende.end = true;
    bool h = false;
    p->QZ_OnGesture(sender, ende, h);
  }
}

void CQZCtrl_Base::QZ_OnPanGesture(QObject* sender, const RQZGeste& geste, bool& handled) {
  auto* sb = dynamic_cast<IQZCtrl_ScrollBounds*>(this);
  // A control without scroll bounds passes every pan step up.
  if (!sb) {
    GesteWeitergeben(sender, geste, handled, FPanBeginSentToParent);
    return;
  }
  // A begin only records the location; nothing goes up yet.
  if (geste.begin) {
    FPanLastLocation = geste.location;
    return;
  }
  if (geste.end) {
    GesteBehalten(sender, geste, FPanBeginSentToParent);
    return;
  }
  // E.g. the location moving from 120 to 135 gives dy 15, which goes up only when tqzsb_top is
  // set.
  const double dy = geste.location.y() - FPanLastLocation.y();
  FPanLastLocation = geste.location;
  const TQZScrollBounds b = sb->GetScrollBounds();
  const bool weiter = (dy > 0 && b.testFlag(TQZScrollBound::tqzsb_top)) ||
                      (dy < 0 && b.testFlag(TQZScrollBound::tqzsb_bottom));
  if (weiter)
    GesteWeitergeben(sender, geste, handled, FPanBeginSentToParent);
  else
    GesteBehalten(sender, geste, FPanBeginSentToParent);
}

void CQZCtrl_Base::QZ_OnZoomGesture(QObject* sender, const RQZGeste& geste, bool& handled) {
  auto* z = dynamic_cast<IQZCtrl_Zoom*>(this);
  if (!z) {
    GesteWeitergeben(sender, geste, handled, FZoomBeginSentToParent);
    return;
  }
  const TQZZoomBounds b = z->GetZoomBounds();
  // Every zoom step is logged with the distance and both bounds.
  QZDebug_Log(QString(), QStringLiteral("CQZCtrl_Base.QZ_OnZoomGesture"),
              Beschreibung(sender) + QString::number(geste.distance) + " dist > max:" +
                  (b.testFlag(TQZZoomBound::tqzzb_max) ? "J" : "N") +
                  " > min:" + (b.testFlag(TQZZoomBound::tqzzb_min) ? "J" : "N"));
  if (geste.begin || geste.end) {
    if (geste.end) GesteBehalten(sender, geste, FZoomBeginSentToParent);
    return;
  }
  // A shrinking pinch goes up at tqzzb_min and a growing one at tqzzb_max; otherwise this control
  // keeps it.
  const bool weiter = (geste.richtung < 0 && b.testFlag(TQZZoomBound::tqzzb_min)) ||
                      (geste.richtung > 0 && b.testFlag(TQZZoomBound::tqzzb_max));
  if (weiter)
    GesteWeitergeben(sender, geste, handled, FZoomBeginSentToParent);
  else
    GesteBehalten(sender, geste, FZoomBeginSentToParent);
}

// The default key and exit handlers do nothing.
void CQZCtrl_Base::QZ_OnKeyDown(QObject*, int&, QString&, Qt::KeyboardModifiers) {}
void CQZCtrl_Base::QZ_OnKeyUp(QObject*, int&, QString&, Qt::KeyboardModifiers) {}
void CQZCtrl_Base::QZ_AfterExit(QObject*) {}

bool CQZCtrl_Base::QZ_OnRechtsklick(QObject*) {
  auto* t = dynamic_cast<IQZCtrl_Text*>(this);
  CQZCtrl_Text_Props* p = t ? t->QZ_Text() : nullptr;
  // Only text controls whose props allow export copy their text; U+008A becomes a line break (CR
  // LF).
  if (!p || !p->RK_Export()) return false;
  QString text = p->Text();
  text.replace(QChar(0x008A), QStringLiteral("\r\n"));
  if (QZClipBoard_Write(text) == QLatin1String("OK")) {
    // The message is shown only when the clipboard write answers "OK". It opens without blocking
    // and deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Information, QCoreApplication::applicationName(),
                                QStringLiteral("Text wurde in Zwischenspeicher kopiert:\r\n") + text,
                                QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("QZ_RechtsklickMeldung"));
    box->open();
  }
  // true even when the write failed, so the click is consumed either way.
  return true;
}

void CQZCtrl_Base::QZ_CheckIfChildIsInView(QWidget* child) {
  // Climbs to the parent control and passes this control when no child is given.
  if (CQZCtrl_Base* p = QZ_ParentCtrl()) p->QZ_CheckIfChildIsInView(child ? child : this);
}

bool CQZCtrl_Base::QZ_CtrlGotMoved() const {
  const QPointF jetzt = EU_Ctrl_AbsPos(this);
  // True when the control moved by more than 10 px on either axis since the last mouse down; e.g.
  // scrolled by 12 px gives true.
  return std::abs(jetzt.x() - FAbsPosMouseDown.x()) > 10 || std::abs(jetzt.y() - FAbsPosMouseDown.y()) > 10;
}

// ------------------------------------------------------------------ hover and tooltip

void CQZCtrl_Base::QZ_Tooltip_Anzeigen() { ::QZ_Tooltip(this, FQZTooltip->Text(), FQZTooltip->Hinweis()); }

void CQZCtrl_Base::QZ_DoHover() {
  QZ_Tooltip_Anzeigen();
  // The hover flag stays only when the style reacts to it (StyleAktiv); otherwise it is cleared
  // again without an apply pass.
  FQZBase.State |= TQZBaseState::tqzbs_hovered;
  QZ_Style_Zustand();
  if (FQZBase.StyleAktiv)
    QZ_ApplyChanges();
  else
    FQZBase.State &= ~TQZBaseStates(TQZBaseState::tqzbs_hovered);
}

void CQZCtrl_Base::QZ_LeaveHover() {
  ::QZ_Tooltip(nullptr, QString(), QString());
  if (!FQZBase.State.testFlag(TQZBaseState::tqzbs_hovered)) return;
  FQZBase.State &= ~TQZBaseStates(TQZBaseState::tqzbs_hovered);
  QZ_ApplyChanges();
}

// ------------------------------------------------------------------ focus

void CQZCtrl_Base::QZ_OnEnter(QObject* sender) {
  if (FZerstoert) return;
  QZDebug_Log(QStringLiteral("FOC_CHANGE"), QStringLiteral("CQZCtrl_Base.QZ_OnEnter"),
              Beschreibung(this) + QZDebug_ObjInfo(QStringLiteral("sender"), sender));
  // Entering again while already focused causes no second apply pass.
  if (!FQZBase.State.testFlag(TQZBaseState::tqzbs_focussed)) {
    FQZBase.State |= TQZBaseState::tqzbs_focussed;
    QZ_ApplyChanges();
  }
  // Inside QZ_Focus_Set's own focus call, no further inner focus is started.
  if (FQZFocus.DoingInternFocus) return;
  // Either the control is brought into view, or a task checks which inner part gets the focus.
  if (FQZFocus.NoInternFocusOnEnter)
    QZ_CheckIfChildIsInView(this);
  else
    EU_Ctrl_Focus_Task(QStringLiteral("CQZCtrl_Base.QZ_CheckInternFocus"), this);
}

void CQZCtrl_Base::QZ_OnExit(QObject* sender) {
  if (FZerstoert || FQZFocus.DoingInternFocus) return;
  QZDebug_Log(QStringLiteral("FOC_CHANGE"), QStringLiteral("CQZCtrl_Base.QZ_OnExit"),
              Beschreibung(this) + QZDebug_ObjInfo(QStringLiteral("sender"), sender));
  ::QZ_Tooltip(nullptr, QString(), QString());
  // Without an exit delay, the focused state ends at once.
  if (!FQZFocus.NeedExitDelay) {
    FQZBase.State &= ~TQZBaseStates(TQZBaseState::tqzbs_focussed);
    QZ_ApplyChanges();
    QZ_AfterExit(sender);
    return;
  }
  // Waits up to 50 ms for a previous exit task. The new one, 50 ms later on the main thread, drops
  // the focused state only when no child holds the focus, so moving between its own parts keeps
  // it.
  QZTask_WarteAufEnde(FQZFocus.TaskExitFocus, 50);
  QPointer<CQZCtrl_Base> self(this);
  QPointer<QObject> von(sender);
  QZTask_NeuerTask(
      FQZFocus.TaskExitFocus, QStringLiteral("CQZCtrl_Base.QZ_OnExit|Delay"),
      [self, von] {
        QZTask_SyncToMain(QStringLiteral("CQZCtrl_Base.QZ_OnExit|DelaySync"), [self, von] {
          if (!self || self->QZ_WirdZerstoert() || self->QZ_Focussed_Child()) return;
          QZDebug_Log(QStringLiteral("FOC_CHANGE"), QStringLiteral("CQZCtrl_Base.QZ_OnExit|Delayed"),
                      Beschreibung(self));
          self->FQZBase.State &= ~TQZBaseStates(TQZBaseState::tqzbs_focussed);
          self->QZ_ApplyChanges();
          self->QZ_AfterExit(von);
        });
      },
      {}, true, 50);
}

QWidget* CQZCtrl_Base::QZ_Focussed_Child() { return EU_Ctrl_FocussedChild(this); }

// NextChildFocus is used for one focus call and then cleared.
void CQZCtrl_Base::QZ_Focus_Set() {
  QZ_CheckIfChildIsInView(this);
  FQZFocus.DoingInternFocus = true;
  QZ_DoFocus();
  FQZFocus.DoingInternFocus = false;
  FQZFocus.NextChildFocus = nullptr;
}

void CQZCtrl_Base::QZ_DoFocus() {
  // The remembered child is the target if it is still valid; otherwise the control itself, which
  // takes focus only with a focus policy.
  QWidget* ziel = FQZFocus.NextChildFocus && EU_Ctrl_Gueltig(FQZFocus.NextChildFocus) ? FQZFocus.NextChildFocus.data()
                                                                                      : this;
  if (ziel == this) {
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::OtherFocusReason);
    return;
  }
  EU_Ctrl_Focus(QStringLiteral("QZ_DoFocus"), ziel);
}

void CQZCtrl_Base::QZ_Focus_Next() {
  // Moves on only when the focus is inside this control and moving on is not disabled.
  if (FQZFocus.FocusNextDisabled || !QZ_Focussed_Child()) return;
  EU_Ctrl_FocusNext();
}
