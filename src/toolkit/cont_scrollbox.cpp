/*
 * Implements a scroll box whose content is laid out at a computed width and shown through an inner
 * viewport box with bars. A resize runs RefreshContentSize, which lays the content out, lays it
 * out again after each bar it switches, and passes the content size to the viewport. The returned
 * height is that content height plus the viewport's padding. Zoom rescales the content's metrics
 * and forces a full relayout. Mouse drag, wheel and gestures move the viewport position, and a
 * drag that reaches an edge is also handed to the base handler; the drag state is shared by all
 * scroll boxes.
 */
#include "toolkit/cont_scrollbox.h"

#include "diag/debug.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBalken = _CQZScrollBox_Presented::Balken;

// Mouse-drag scrolling is one state for all scroll boxes.
bool g_drag = false;
// Global position of the last drag event; each move scrolls by the distance from it, then stores
// the new point.
QPointF g_drag_letzter;

// Marks the root, when it is a control, and every CQZCtrl_Base below it as changed (frame and, for
// text controls, the text) and clears the last computed width, so the next layout skips none of
// them.
void ZoomMarkieren(QWidget* wurzel) {
  const QList<CQZCtrl_Base*> alle = wurzel->findChildren<CQZCtrl_Base*>();
  QList<CQZCtrl_Base*> liste = alle;
  if (auto* c = qobject_cast<CQZCtrl_Base*>(wurzel)) liste.prepend(c);
  for (CQZCtrl_Base* c : liste) {
    c->QZ_Frame()->SetChanged(true);
    if (auto* t = dynamic_cast<IQZCtrl_Text*>(c))
      if (t->QZ_Text()) t->QZ_Text()->SetChanged(true);
    c->QZ_Base().ResizeLastCalcBreite = 0;  // same width, new metrics
  }
}

}  // namespace

// The inner viewport box is created first and fills the box, and the frame properties keep a
// pointer to it in AbstandSB. Its position signal becomes the after-scroll callback, fired only on
// a real change, with the new position and the step from the old one.
CQZScrollbox::CQZScrollbox(QWidget* parent, CQZCtrl_Base* content)
    : CQZContent(parent, new _CQZScrollbox_Frame_Props) {
  FScrollbox = new _CQZScrollBox_Presented;
  CQZCtrl_Base::QZ_AddChild(FScrollbox);
  EU_SetAlign(FScrollbox, TQZAlign::Client);
  static_cast<_CQZScrollbox_Frame_Props*>(FQZFrame.get())->AbstandSB = FScrollbox;
  connect(FScrollbox, &_CQZScrollBox_Presented::ViewportPositionChange, this, [this](QPointF alt, QPointF neu) {
    if (FOnAfterScroll && alt != neu) FOnAfterScroll(this, neu, neu - alt);
  });
  // A given content is used as is; otherwise the virtual factory makes one.
  FScrollContent = content ? content : CreateScrollboxContent();
  FScrollbox->SetContent(FScrollContent);
  FScrollContent->move(0, 0);
  QZ_SetStyleName(QStringLiteral("Scrollbox"));
  QZ_TeileBenennen();
  QZ_NeedResize();
}

CQZCtrl_Base* CQZScrollbox::CreateScrollboxContent() { return new CQZCtrl_Base; }

// An unnamed box leaves its parts unnamed; otherwise they get its name plus _scBox and _scContent.
void CQZScrollbox::QZ_TeileBenennen() {
  if (objectName().isEmpty()) return;
  FScrollbox->setObjectName(objectName() + QStringLiteral("_scBox"));
  if (FScrollContent) FScrollContent->setObjectName(objectName() + QStringLiteral("_scContent"));
}

// Added controls go into the content so they scroll; the inner box, the content itself and
// anything added before the content exists go to the box directly.
void CQZScrollbox::QZ_AddChild(QObject* child) {
  if (child == FScrollbox || child == FScrollContent || !FScrollContent) {
    CQZContent::QZ_AddChild(child);
    return;
  }
  FScrollContent->QZ_AddChild(child);
}

double CQZScrollbox::InnenAbstand() const {
  return static_cast<const _CQZScrollbox_Frame_Props*>(FQZFrame.get())->InnenAbstand() * QZ_Zoom();
}

void CQZScrollbox::SetNeverScrollbars(bool v) {
  if (v == FNeverScrollbars) return;
  FNeverScrollbars = v;
  QZ_NeedResize();
}

// A negative width is stored as 0, which lets the width follow the available room; an equal value
// does nothing.
void CQZScrollbox::SetManuelleContentBreite(float v) {
  if (v == FScrollContentBreite) return;
  FScrollContentBreite = std::max(0.0f, v);
  QZ_NeedResize();
}

// Zero resize sizes fall back to the widget's current size. Padding and inner spacing are taken
// twice, with left standing for right and top for bottom; the second value also leaves room for
// both bars. Example: width 300, left padding 4, spacing 5 gives 300 − 8 − 10 = 282, or 266 with
// bars.
void CQZScrollbox::CalcContentAvDim() {
  if (FQZBase.ResizeBreite == 0) FQZBase.ResizeBreite = width();
  if (FQZBase.ResizeHoehe == 0) FQZBase.ResizeHoehe = height();
  const double innen = InnenAbstand();
  const QMarginsF pad = QZ_Padding();
  FContentAvDim_ohne_SB = QPointF(FQZBase.ResizeBreite - 2 * pad.left() - 2 * innen,
                                  FQZBase.ResizeHoehe - 2 * pad.top() - 2 * innen);
  FContentAvDim_mit_SB = FContentAvDim_ohne_SB - QPointF(kBalken, kBalken);
}

// Recomputes the available room first. A manual width wins; otherwise the width depends on whether
// the vertical bar is currently on.
float CQZScrollbox::GetContentWidth() {
  CalcContentAvDim();
  if (FScrollContentBreite != 0) return FScrollContentBreite;
  return static_cast<float>(FNeedScrollbarVert ? FContentAvDim_mit_SB.x() : FContentAvDim_ohne_SB.x());
}

// The viewport padding is the inner spacing on all sides plus a bar thickness on the right or
// bottom while that bar is on; w and h return the content's resulting size, w truncated.
void CQZScrollbox::ContentLayout(float& w, float& h) {
  const double innen = InnenAbstand();
  FScrollbox->SetPadding(QMarginsF(innen, innen, innen + (FNeedScrollbarVert ? kBalken : 0),
                                   innen + (FNeedScrollbarHorz ? kBalken : 0)));
  // The content is laid out at its logical width times the zoom: its metrics
  // are scaled by the same factor, so it looks like a scaled picture, but sharp.
  const double breite = std::max(1.0, std::trunc(double(GetContentWidth()))) * FZoom.Scale;
  // Example: a width of 266.7 at zoom 1.5 is laid out at 266 × 1.5 = 399; it never falls below 1 ×
  // the scale.
  FScrollContent->QZ_Resize(static_cast<float>(breite), -1);
  w = std::trunc(float(FScrollContent->width()));
  h = FScrollContent->height();
}

// Vertical bar first, because it narrows the layout width and can change the content height; each
// switch lays the content out again. All checks compare with the room without bars. Example: room
// 282 × 400 and content 500 high turns the vertical bar on, relays out 266 wide, and the new
// height decides whether it stays. With NeverScrollbars both stay off.
void CQZScrollbox::RefreshContentSize() {
  if (FNeverScrollbars) FNeedScrollbarHorz = FNeedScrollbarVert = false;
  float w = 0, h = 0;
  ContentLayout(w, h);
  if (!FNeverScrollbars && h > FContentAvDim_ohne_SB.y() && !FNeedScrollbarVert) {
    FNeedScrollbarVert = true;
    ContentLayout(w, h);
  }
  if (FContentAvDim_ohne_SB.y() >= h && FNeedScrollbarVert) {
    FNeedScrollbarVert = false;
    ContentLayout(w, h);
  }
  if (!FNeverScrollbars && w > FContentAvDim_ohne_SB.x() && !FNeedScrollbarHorz) {
    FNeedScrollbarHorz = true;
    ContentLayout(w, h);
  }
  if (FContentAvDim_ohne_SB.x() >= w && FNeedScrollbarHorz) {
    FNeedScrollbarHorz = false;
    ContentLayout(w, h);
  }
  // Bars are enabled as a pair; the viewport shows each one only when its axis overflows.
  FScrollbox->SetBalkenAn(FNeedScrollbarHorz || FNeedScrollbarVert);
  FScrollbox->SetContentSize(QSizeF(w, h));
  // The size just set holds no VKB room, so VKB_AdjustContent may add it again.
  FVKBToContentAdded = false;
}

// MinScale is the zoom at which the logical content width fits the box, at most 1. Example: box
// 300, content 600 logical points wide gives 0.5; a narrower content gives 1.
float CQZScrollbox::QZ_DoResize() {
  RefreshContentSize();
  const double logisch = FScrollbox->ContentSize().width() / FZoom.Scale;
  FZoom.MinScale = logisch > 0 ? static_cast<float>(std::min(1.0, FQZBase.ResizeBreite / logisch)) : 1.0f;
  const QMarginsF pad = FScrollbox->Padding();
  // Taken before the VKB adjustment, so the added room scrolls but does not make the box taller.
  const float h = static_cast<float>(FScrollbox->ContentSize().height() + pad.top() + pad.bottom());
  VKB_AdjustContent();
  return h;
}

// Only active after SetVKBContentAdd(true). While VKBSichtbar is set, the content height grows
// once by VKBHoehe; the flag keeps it from being added twice. When it clears, the size is
// recomputed unless the tqzbs_Resizing state is set.
void CQZScrollbox::VKB_AdjustContent() {
  if (!FVKBContentAdd) return;
  const RQZFensterWerte& fw = QZCtrl_FensterWerte();
  if (!fw.VKBSichtbar && FVKBToContentAdded) {
    if (!FQZBase.State.testFlag(TQZBaseState::tqzbs_Resizing)) RefreshContentSize();
    FVKBToContentAdded = false;
  } else if (fw.VKBSichtbar && !FVKBToContentAdded) {
    QSizeF s = FScrollbox->ContentSize();
    s.setHeight(s.height() + fw.VKBHoehe);
    FScrollbox->SetContentSize(s);
    FVKBToContentAdded = true;
  }
}

// The upper limit is at least MinScale, so the clamp range is never inverted. Example: MinScale
// 0.5, MaxScale 3: a request of 4 gives 3, one of 0.2 gives 0.5. An unchanged scale does nothing.
void CQZScrollbox::QZ_ZoomAnwenden(float scale) {
  if (!std::isfinite(scale)) return;
  const float s = std::clamp(scale, FZoom.MinScale, std::max(FZoom.MinScale, FZoom.MaxScale));
  if (s == FZoom.Scale) return;
  FZoom.Scale = s;
  FScrollContent->SetQZ_InhaltZoom(s);
  ZoomMarkieren(FScrollContent);
  FQZBase.ResizeLastCalcBreite = 0;
  QZ_NeedResize();
}

// Negative coordinates become 0; the viewport clamps the upper end to its range.
void CQZScrollbox::ScrollToPoint(float x, float y) {
  FScrollbox->SetViewportPosition(QPointF(std::max(0.0f, x), std::max(0.0f, y)));
}
void CQZScrollbox::ScrollToX(float x) { ScrollToPoint(x, static_cast<float>(FScrollbox->ViewportPosition().y())); }
void CQZScrollbox::ScrollToY(float y) { ScrollToPoint(static_cast<float>(FScrollbox->ViewportPosition().x()), y); }
QPointF CQZScrollbox::ScrollPosition() const { return FScrollbox->ViewportPosition(); }

// Bottom and right compare the view's far edge, rounded up, with the content size plus far
// padding, truncated, so fractional positions count as reaching the edge. Example: content 1000
// high, bottom padding 5, box 300 high: position 705 gives ceil(1005) ≥ 1005, so bottom is set.
TQZScrollBounds CQZScrollbox::GetScrollBounds() const {
  TQZScrollBounds b;
  const QPointF p = FScrollbox->ViewportPosition();
  const QSizeF c = FScrollbox->ContentSize();
  const QMarginsF pad = FScrollbox->Padding();
  if (p.y() <= 0) b |= TQZScrollBound::tqzsb_top;
  if (p.x() <= 0) b |= TQZScrollBound::tqzsb_left;
  if (std::ceil(p.y() + FScrollbox->height()) >= std::trunc(c.height() + pad.bottom()))
    b |= TQZScrollBound::tqzsb_bottom;
  if (std::ceil(p.x() + FScrollbox->width()) >= std::trunc(c.width() + pad.right())) b |= TQZScrollBound::tqzsb_right;
  return b;
}

TQZZoomBounds CQZScrollbox::GetZoomBounds() const {
  TQZZoomBounds b;
  if (FZoom.MinScale >= FZoom.Scale) b |= TQZZoomBound::tqzzb_min;
  if (FZoom.Scale >= FZoom.MaxScale) b |= TQZZoomBound::tqzzb_max;
  return b;
}

// A null child means the box itself. A child inside the viewport is scrolled to when its top or
// left lies before the view or its far edge reaches the view's edge; the visible height excludes
// VKBHoehe while VKBSichtbar is set. The base handler runs afterwards for any valid pair.
void CQZScrollbox::QZ_CheckIfChildIsInView(QWidget* child) {
  if (!child) child = this;
  if (!EU_Ctrl_Gueltig(this) || !EU_Ctrl_Gueltig(child)) return;
  if (FScrollbox->isAncestorOf(child)) {
    const RQZFensterWerte& fw = QZCtrl_FensterWerte();
    const double H = FScrollbox->height() - (fw.VKBSichtbar ? fw.VKBHoehe : 0);
    const double W = FScrollbox->width();
    const QPointF v = FScrollbox->ViewportPosition();
    const QPointF lo = FScrollbox->mapFromGlobal(child->mapToGlobal(QPointF(0, 0)));
    const double L = lo.x(), T = lo.y(), R = L + child->width(), B = T + child->height();
    double tx = (L < 0 || R >= W) ? v.x() + L : v.x();
    double ty = (T < 0 || B >= H) ? v.y() + T : v.y();
    if (tx != v.x() || ty != v.y()) {
      // A child below (right of) the view ends 5 points inside it.
      if (ty != v.y() && T >= 0 && H > child->height()) ty -= (H - child->height()) - 5;
      if (tx != v.x() && L >= 0 && W > child->width()) tx -= (W - child->width()) - 5;
      // Example: view height 300, child 40 high at T 320, view at 100: ty = 420, then 420 − (260 −
      // 5) = 165, so the child ends at 295.
      ScrollToPoint(static_cast<float>(tx), static_cast<float>(ty));
    }
  }
  CQZCtrl_Base::QZ_CheckIfChildIsInView(child);
}

bool CQZScrollbox::QZ_DragAktiv() { return g_drag; }

// Only the left button starts a drag; the global start point stays valid while the content moves
// under the mouse.
void CQZScrollbox::QZ_OnMouseDown(QObject*, QMouseEvent* ev) {
  if (ev->button() != Qt::LeftButton) return;
  g_drag = true;
  g_drag_letzter = ev->globalPosition();
  setCursor(Qt::PointingHandCursor);
}

// The step is the last point minus the new one, so the content follows the mouse. Bounds are read
// before scrolling; a move toward an edge already reached is also handed to the base handler.
void CQZScrollbox::QZ_OnMouseMove(QObject* sender, QMouseEvent* ev) {
  if (!g_drag) return;
  const QPointF n = ev->globalPosition();
  const QPointF d = g_drag_letzter - n;
  if (!d.isNull()) {
    const TQZScrollBounds b = GetScrollBounds();
    ScrollToPoint(static_cast<float>(FScrollbox->ViewportPosition().x() + d.x()),
                  static_cast<float>(FScrollbox->ViewportPosition().y() + d.y()));
    const bool x_blockiert = (d.x() < 0 && b.testFlag(TQZScrollBound::tqzsb_left)) ||
                             (d.x() > 0 && b.testFlag(TQZScrollBound::tqzsb_right));
    const bool y_blockiert = (d.y() < 0 && b.testFlag(TQZScrollBound::tqzsb_top)) ||
                             (d.y() > 0 && b.testFlag(TQZScrollBound::tqzsb_bottom));
    if (x_blockiert || y_blockiert) {
      // The enclosing box scrolls only along the blocked axis.
      if (!x_blockiert) g_drag_letzter.setX(n.x());
      if (!y_blockiert) g_drag_letzter.setY(n.y());
      // g_drag_letzter is shared, so during this call any box reading it gets a zero step on the
      // unblocked axis.
      CQZCtrl_Base::QZ_OnMouseMove(sender, ev);
    }
  }
  g_drag_letzter = n;
}

// Any button release ends the drag.
void CQZScrollbox::QZ_OnMouseUp(QObject*, QMouseEvent*) {
  g_drag = false;
  unsetCursor();
}

// The flag makes an event that comes back while being forwarded return at once. Without Ctrl the
// viewport scrolls; with Ctrl a zoom step of 0.05 goes to SetZoomScale, downward for a negative
// vertical, or else horizontal, delta. The event counts as handled either way.
void CQZScrollbox::QZ_OnMouseWheel(QObject* sender, QWheelEvent* ev, bool& handled) {
  if (FEventToPresentation) return;
  CQZCtrl_Base::QZ_OnMouseWheel(sender, ev, handled);
  if (!ev->modifiers().testFlag(Qt::ControlModifier)) {
    FEventToPresentation = true;
    FScrollbox->Rad(ev);
    FEventToPresentation = false;
  } else {
    const int delta = ev->angleDelta().y() != 0 ? ev->angleDelta().y() : ev->angleDelta().x();
    SetZoomScale(delta < 0 ? ZoomScale() - 0.05f : ZoomScale() + 0.05f);
  }
  handled = true;
}

// A zoom gesture scales by the ratio of the current to the previous distance, only between begin
// and end and once a previous distance exists. Example: scale 1, distances 100 then 120 requests
// 1.2. Pans scroll vertically by the step from FPanLastLocation as read before the base handler
// runs.
void CQZScrollbox::QZ_OnGesture(QObject* sender, const RQZGeste& geste, bool& handled) {
  if (FEventToPresentation) return;
  if (geste.art == RQZGeste::Art::Zoom && FZoom.Enabled) {
    if (!geste.begin && !geste.end && FZoom.LastDistance > 0)
      SetZoomScale(static_cast<float>(FZoom.Scale * geste.distance / FZoom.LastDistance));
    FZoom.LastDistance = static_cast<float>(geste.distance);
    handled = true;
    return;
  }
  const QPointF vorher = FPanLastLocation;
  CQZCtrl_Base::QZ_OnGesture(sender, geste, handled);
  if (geste.art == RQZGeste::Art::Pan && !geste.begin && !geste.end) {
    FEventToPresentation = true;
    FScrollbox->Pan(QPointF(0, geste.location.y() - vorher.y()));
    FEventToPresentation = false;
  }
  handled = true;
}
