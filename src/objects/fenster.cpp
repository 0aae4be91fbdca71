#include "objects/fenster.h"

#include "base/options.h"
#include "diag/debug.h"
#include "objects/obj_ctrl.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QEvent>

#include <cmath>

namespace {

const QString kKlasse = QStringLiteral("QZ_Fenster.");

// The window's content is chosen before the scroll box is built, so the
// factory sees the option list (a virtual factory called from the base's
// constructor would not reach an override).
CQZCtrl_Base* NeuerInhalt(const QString& optionen) {
  if (Opt_Flag(optionen, QStringLiteral("FIXKOORD"))) return new CQZCtrl_Base;
  return new CQZContentFlow;
}

}  // namespace

QZ_Fenster::QZ_Fenster(const QString& name, const QString& titel, const QString& optionen, QWidget* parent)
    : CQZScrollbox(nullptr, NeuerInhalt(optionen)), Titel(titel) {
  QZJumpMark mark(kKlasse + "Create");
  setObjectName(name);
  F_NaviBack = !Opt_Flag(optionen, QStringLiteral("NOCLOSE"));
  F_NaviLogout = !Opt_Flag(optionen, QStringLiteral("NOLOGOUT"));
  F_NaviMenu = !Opt_Flag(optionen, QStringLiteral("NOMENU"));
  F_NaviTop = !Opt_Flag(optionen, QStringLiteral("NOTOP"));
  F_NaviSettings = !Opt_Flag(optionen, QStringLiteral("NOSETTINGS"));
  FFix_Koord = Opt_Flag(optionen, QStringLiteral("FIXKOORD"));
  const QString zoom = Opt_Wert(optionen, QStringLiteral("ZOOM"));
  if (zoom == QLatin1String("J")) SetZoomActive(true);
  if (zoom == QLatin1String("N")) SetZoomActive(false);
  const QString start = Opt_Wert(optionen, QStringLiteral("ZOOM_STARTORIG"));
  if (start == QLatin1String("N")) {
    FZoomStartOrig = false;
    Zoom().ResetToMinScale = true;
  }
  const int fixbreite = Opt_Zahl(optionen, QStringLiteral("FIXBREITE"));
  if (fixbreite > 0) SetManuelleContentBreite(static_cast<float>(fixbreite));

  hide();
  setParent(parent);
  hide();
  SetQZ_Align(TQZAlign::Client);  // the height is the parent's, not the content's
  SetQZ_Margins(QMarginsF(0, 3, 0, 3));
  SetOnAfterScroll([this](CQZScrollbox*, QPointF pos, QPointF) { ScrollGeaendert(pos); });
  SetVKBContentAdd(true);
  QZ_SetStyleName(QStringLiteral("Fenster"));
  QZ_Frame()->SetFuellFarbe(QStringLiteral("NONE"));
  if (parent) FuelleParent();
}

void QZ_Fenster::showEvent(QShowEvent* ev) {
  if (QWidget* p = parentWidget()) {
    p->installEventFilter(this);
    FuelleParent();
  }
  CQZScrollbox::showEvent(ev);
}

void QZ_Fenster::hideEvent(QHideEvent* ev) {
  if (QWidget* p = parentWidget()) p->removeEventFilter(this);
  CQZScrollbox::hideEvent(ev);
}

QZ_Fenster::~QZ_Fenster() {
  QZJumpMark mark(kKlasse + "Destroy");
  FLastCtrlFocus = nullptr;
  // Hidden, but not taken out of the main form before it goes: taking a
  // widget out makes Qt walk the whole form's focus chain, every window's
  // widgets, so deleting many windows one by one grew with their square.
  if (QWidget* p = parentWidget()) {
    p->removeEventFilter(this);
    hide();
  }
}

CQZContentFlow* QZ_Fenster::ContentFlow() const { return qobject_cast<CQZContentFlow*>(ScrollContent()); }

void QZ_Fenster::FuelleParent() {
  QWidget* p = parentWidget();
  if (!p) return;
  const QMarginsF m = QZ_Margins();
  const QRect r = p->rect().adjusted(static_cast<int>(m.left()), static_cast<int>(m.top()),
                                     -static_cast<int>(m.right()), -static_cast<int>(m.bottom()));
  if (geometry() != r) setGeometry(r);
}

bool QZ_Fenster::eventFilter(QObject* watched, QEvent* ev) {
  if (watched == parentWidget() && ev->type() == QEvent::Resize) FuelleParent();
  return CQZScrollbox::eventFilter(watched, ev);
}

void QZ_Fenster::BeginUpdate() { FUpdating = true; }

void QZ_Fenster::EndUpdate() {
  if (!FUpdating) return;
  FUpdating = false;
  QZ_NeedResize();
}

float QZ_Fenster::QZ_Resize(float breite, float hoehe) {
  // While a batch fills the window nothing is laid out; the end of the
  // update state lays it out once with all its objects.
  if (FUpdating) {
    FQZBase.State |= TQZBaseState::tqzbs_needResize;
    return FQZBase.ResizeLastCalcHoehe;
  }
  return CQZScrollbox::QZ_Resize(breite, hoehe);
}

bool QZ_Fenster::WirdGeloescht() const {
  CQZObjCtrl* c = CQZObjCtrl::Instance();
  if (!c) return FDeleting;
  CQZLeseSperre g(c->Lock());
  return FDeleting;
}

void QZ_Fenster::SetWirdGeloescht(bool v) {
  CQZObjCtrl* c = CQZObjCtrl::Instance();
  if (!c) {
    FDeleting = v;
    return;
  }
  CQZSchreibSperre g(c->Lock());
  FDeleting = v;
}

void QZ_Fenster::QZ_PreResize() {
  // An unset or too small size becomes the available one (at least 100).
  const RQZObjMetriken& m = QZObj_Metriken();
  if (FQZBase.ResizeBreite < 100) {
    const float w = width() >= 100 ? static_cast<float>(width()) : m.VerfBreite;
    FQZBase.ResizeBreite = std::max(100.0f, w);
  }
  if (FQZBase.ResizeHoehe < 100) {
    const float h = height() >= 100 ? static_cast<float>(height()) : m.VerfHoehe;
    FQZBase.ResizeHoehe = std::max(100.0f, h);
  }
  CQZScrollbox::QZ_PreResize();
}

void QZ_Fenster::QZ_AfterResize() {
  CQZScrollbox::QZ_AfterResize();
  if (CQZObjCtrl* c = CQZObjCtrl::Instance())
    if (c->GetActiveWindow() == this) c->ZoomSetRange(Zoom().MinScale, Zoom().MaxScale);
  // A layout that the zoom itself caused keeps the new scale.
  if (FZoomLayout) {
    FZoomLayout = false;
    return;
  }
  SetZoomScale(-1);
}

void QZ_Fenster::SetZoomScale(float x) {
  QZJumpMark mark(kKlasse + "SetZoomScale");
  if (!std::isfinite(x)) return;
  float s = std::round(x * 100.0f) / 100.0f;
  RQZCtrl_Zoom& z = Zoom();
  if (s == z.Scale) return;
  if (!ZoomActive())
    s = 1;
  else if (FZoomStartOrig && s == -1)
    s = 1;
  if (s < z.MinScale) s = z.MinScale;
  if (s > z.MaxScale) s = z.MaxScale;
  const QPointF pos = ScrollPosition();
  const float alt = z.Scale;
  QZDebug_Log(QStringLiteral("ZOOM"), kKlasse + "SetZoomScale",
              "Zoom " + QString::number(alt) + " -> " + QString::number(s) + " Inhalt: " +
                  QString::number(Scrollbox()->ContentSize().width()) + "x" +
                  QString::number(Scrollbox()->ContentSize().height()));
  if (CQZObjCtrl* c = CQZObjCtrl::Instance())
    if (c->GetActiveWindow() == this) c->ZoomSetLevel(s);
  if (s == alt) return;
  FZoomLayout = x != -1;
  QZ_ZoomAnwenden(s);
  // Keep the view where it was, in the new scale.
  if (alt > 0) ScrollToPoint(static_cast<float>(pos.x() * s / alt), static_cast<float>(pos.y() * s / alt));
}

void QZ_Fenster::Fenster_Save() {
  QZJumpMark mark(kKlasse + "Fenster_Save");
  FLastViewPos = static_cast<float>(ScrollPosition().y());
  QWidget* fokus = QApplication::focusWidget();
  FLastCtrlFocus = (fokus && isAncestorOf(fokus)) ? fokus : nullptr;
}

void QZ_Fenster::Fenster_Restore() {
  QZJumpMark mark(kKlasse + "Fenster_Restore");
  QZ_ResizeNow(false);
  ScrollToPoint(0, FLastViewPos);
  try {
    QWidget* w = FLastCtrlFocus;
    if (w && EU_Ctrl_Gueltig(w) && isAncestorOf(w)) {
      EU_Ctrl_Focus(kKlasse + "Fenster_Restore", w);
      if (CQZObjCtrl* c = CQZObjCtrl::Instance()) c->Ctrl_Check_View_Pos(w);
    }
  } catch (...) {
    // A focus that cannot be restored is not worth failing the show.
  }
}

void QZ_Fenster::ScrollGeaendert(QPointF pos) {
  CQZObjCtrl* c = CQZObjCtrl::Instance();
  if (!c || c->GetActiveWindow() != this) return;
  c->NaviTopSichtbar(F_NaviTop && pos.y() != 0);
}
