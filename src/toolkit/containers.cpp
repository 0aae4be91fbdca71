/*
 * Implements the container controls. A presented scroll box holds one content widget in a viewport
 * with two scroll bars and keeps its offset clamped to the content size. CQZScrollbox wraps it: it
 * lays the content out at its available width times the zoom, decides by trial layouts which bars
 * are needed, and turns wheel, drag and pinch input into scrolling or zoom, with one drag state
 * shared by all boxes. CQZKlappbox folds its content under a title button through the value "1" or
 * "0". The vertical box stacks children, and the flow box wraps them into centred rows.
 */
#include "toolkit/containers.h"

#include "diag/debug.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Used both to place the bars and to reserve room for them in padding and in the available content
// size.
constexpr double kBalken = 16;  // scroll-bar thickness

// Mouse-drag scrolling is one state for all scroll boxes.
bool g_drag = false;
// Global cursor position of the last drag step; the next move scrolls by the difference from it.
QPointF g_drag_letzter;

// Marks the root and every CQZCtrl_Base below it as changed, with frames and texts, so all of them
// are measured again at the new zoom.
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

// ------------------------------------------------------------------ content

CQZContent::CQZContent(QWidget* parent, CQZCtrl_Frame_Props* frame) : CQZCtrl_Base(parent, frame) {
  // Content boxes start with their frame hidden.
  FQZFrame->Hide();
}

// ------------------------------------------------------------------ presented box

_CQZScrollBox_Presented::_CQZScrollBox_Presented(QWidget* parent) : QWidget(parent) {
  setProperty("qz_innen", true);
  FViewport = new QWidget(this);
  FViewport->setProperty("qz_innen", true);
  FVert = new QScrollBar(Qt::Vertical, this);
  FHorz = new QScrollBar(Qt::Horizontal, this);
  FVert->hide();
  FHorz->hide();
  // A user drag on either bar scrolls to the pair of bar values; FSync skips this handler while
  // the box sets the bars itself, which would otherwise call back into SetViewportPosition.
  for (QScrollBar* b : {FVert, FHorz}) {
    b->setSingleStep(20);
    connect(b, &QScrollBar::valueChanged, this, [this](int) {
      if (FSync) return;
      SetViewportPosition(QPointF(FHorz->value(), FVert->value()));
    });
  }
}

// The hidden state is read before setParent, because reparenting hides a widget; only content that
// was not hidden is shown again.
void _CQZScrollBox_Presented::SetContent(QWidget* content) {
  FContent = content;
  if (!content) return;
  const bool verborgen = EU_Verborgen(content);
  content->setParent(FViewport);
  if (!verborgen) content->show();
  Platzieren();
}

// Largest offset per axis is padding plus content minus the box size, never below 0, e.g. padding
// 5 and 5 with 300 high content in a 200 high box gives 110.
QPointF _CQZScrollBox_Presented::MaxPosition() const {
  return QPointF(std::max(0.0, FPadding.left() + FContentSize.width() + FPadding.right() - width()),
                 std::max(0.0, FPadding.top() + FContentSize.height() + FPadding.bottom() - height()));
}

// The offset is clamped to the new range before Platzieren sets bar ranges and values from it.
void _CQZScrollBox_Presented::SetContentSize(const QSizeF& s) {
  if (s == FContentSize) return;
  FContentSize = s;
  SetViewportPosition(FPos);  // clamp to the new range
  Platzieren();
}

void _CQZScrollBox_Presented::SetPadding(const QMarginsF& p) {
  if (p == FPadding) return;
  FPadding = p;
  Platzieren();
}

void _CQZScrollBox_Presented::SetBalkenAn(bool an) {
  if (an == FBalkenAn) return;
  FBalkenAn = an;
  Platzieren();
}

// Clamps the offset to 0 to MaxPosition; an unchanged result does nothing and emits nothing. The
// content's top left is padding minus offset, e.g. padding 5 and offset 40 puts it at -35.
void _CQZScrollBox_Presented::SetViewportPosition(const QPointF& p) {
  const QPointF max = MaxPosition();
  const QPointF neu(std::clamp(p.x(), 0.0, max.x()), std::clamp(p.y(), 0.0, max.y()));
  if (neu == FPos) return;
  const QPointF alt = FPos;
  FPos = neu;
  if (FContent) {
    const QPoint ziel(static_cast<int>(std::lround(FPadding.left() - neu.x())),
                      static_cast<int>(std::lround(FPadding.top() - neu.y())));
    const QPoint d = ziel - FContent->pos();
    // Scrolling the viewport moves the content and reuses what is drawn;
    // a hidden viewport does not scroll, so there the content is moved.
    if (!d.isNull()) {
      if (FViewport->isVisible())
        FViewport->scroll(d.x(), d.y());
      else
        FContent->move(ziel);
    }
  }
  FSync = true;
  FHorz->setValue(static_cast<int>(std::lround(neu.x())));
  FVert->setValue(static_cast<int>(std::lround(neu.y())));
  FSync = false;
  // Emitted after the bars show the new offset, with the old and the new one.
  emit ViewportPositionChange(alt, neu);
}

// Places viewport, content and bars from the current state. A bar is visible only when bars are
// switched on and its axis can scroll, and a visible bar shortens the other one by its thickness
// so they do not overlap in the corner.
void _CQZScrollBox_Presented::Platzieren() {
  FViewport->setGeometry(rect());
  if (FContent) {
    const QPoint ziel(static_cast<int>(std::lround(FPadding.left() - FPos.x())),
                      static_cast<int>(std::lround(FPadding.top() - FPos.y())));
    if (FContent->pos() != ziel) FContent->move(ziel);
  }
  const QPointF max = MaxPosition();
  const bool vert = FBalkenAn && max.y() > 0;
  const bool horz = FBalkenAn && max.x() > 0;
  const int b = static_cast<int>(kBalken);
  FSync = true;
  // The range end is rounded up so a fractional maximum offset can be reached; the page step is
  // the visible size, at least 1.
  FVert->setRange(0, static_cast<int>(std::ceil(max.y())));
  FVert->setPageStep(std::max(1, height()));
  FVert->setValue(static_cast<int>(std::lround(FPos.y())));
  FHorz->setRange(0, static_cast<int>(std::ceil(max.x())));
  FHorz->setPageStep(std::max(1, width()));
  FHorz->setValue(static_cast<int>(std::lround(FPos.x())));
  FSync = false;
  FVert->setGeometry(width() - b, 0, b, std::max(0, height() - (horz ? b : 0)));
  FHorz->setGeometry(0, height() - b, std::max(0, width() - (vert ? b : 0)), b);
  FVert->setVisible(vert);
  FHorz->setVisible(horz);
  // Raised so visible bars draw above the viewport.
  if (vert) FVert->raise();
  if (horz) FHorz->raise();
}

// A new size changes MaxPosition, so the offset is clamped again before the relayout.
void _CQZScrollBox_Presented::resizeEvent(QResizeEvent* ev) {
  QWidget::resizeEvent(ev);
  SetViewportPosition(FPos);
  Platzieren();
}

// Uses the pixel delta, or else the angle delta at 120 per notch times the system wheel lines
// times 20, e.g. one notch with 3 lines scrolls 60. Shift turns a vertical step into a horizontal
// one. Returns false when the offset did not move, as at a bound.
bool _CQZScrollBox_Presented::Rad(QWheelEvent* ev) {
  QPointF d = ev->pixelDelta();
  if (d.isNull()) d = QPointF(ev->angleDelta()) / 120.0 * (QApplication::wheelScrollLines() * 20.0);
  if (ev->modifiers().testFlag(Qt::ShiftModifier) && d.x() == 0) d = QPointF(d.y(), 0);
  const QPointF alt = FPos;
  SetViewportPosition(FPos - d);
  return FPos != alt;
}

// The content follows the movement: a positive delta lowers the offset.
void _CQZScrollBox_Presented::Pan(const QPointF& delta) { SetViewportPosition(FPos - delta); }

// ------------------------------------------------------------------ scroll box

void _CQZScrollbox_Frame_Props::SetRandAbstand(int v) {
  // The base frame is given -1, and the value is kept as the inner distance instead, negatives as
  // 0; only a change asks for a resize.
  CQZCtrl_Frame_Props::SetRandAbstand(-1);
  const int innen = v < 0 ? 0 : v;
  if (innen == FInnenAbstand) return;
  FInnenAbstand = innen;
  if (BaseCtrl()) BaseCtrl()->QZ_NeedResize();
}

// The presented box fills this control and is handed to the frame props. The after-scroll callback
// receives the new offset and the step taken, and only on a real move.
CQZScrollbox::CQZScrollbox(QWidget* parent, CQZCtrl_Base* content)
    : CQZContent(parent, new _CQZScrollbox_Frame_Props) {
  FScrollbox = new _CQZScrollBox_Presented;
  CQZCtrl_Base::QZ_AddChild(FScrollbox);
  EU_SetAlign(FScrollbox, TQZAlign::Client);
  static_cast<_CQZScrollbox_Frame_Props*>(FQZFrame.get())->AbstandSB = FScrollbox;
  connect(FScrollbox, &_CQZScrollBox_Presented::ViewportPositionChange, this, [this](QPointF alt, QPointF neu) {
    if (FOnAfterScroll && alt != neu) FOnAfterScroll(this, neu, neu - alt);
  });
  FScrollContent = content ? content : CreateScrollboxContent();
  FScrollbox->SetContent(FScrollContent);
  FScrollContent->move(0, 0);
  QZ_SetStyleName(QStringLiteral("Scrollbox"));
  QZ_TeileBenennen();
  QZ_NeedResize();
}

CQZCtrl_Base* CQZScrollbox::CreateScrollboxContent() { return new CQZCtrl_Base; }

// Part names derive from this control's name; an unnamed box leaves them unchanged.
void CQZScrollbox::QZ_TeileBenennen() {
  if (objectName().isEmpty()) return;
  FScrollbox->setObjectName(objectName() + QStringLiteral("_scBox"));
  if (FScrollContent) FScrollContent->setObjectName(objectName() + QStringLiteral("_scContent"));
}

// Only its own parts go to the base; every other child is put into the scroll content.
void CQZScrollbox::QZ_AddChild(QObject* child) {
  if (child == FScrollbox || child == FScrollContent || !FScrollContent) {
    CQZContent::QZ_AddChild(child);
    return;
  }
  FScrollContent->QZ_AddChild(child);
}

// The frame's inner distance scaled by the zoom.
double CQZScrollbox::InnenAbstand() const {
  return static_cast<const _CQZScrollbox_Frame_Props*>(FQZFrame.get())->InnenAbstand() * QZ_Zoom();
}

void CQZScrollbox::SetNeverScrollbars(bool v) {
  if (v == FNeverScrollbars) return;
  FNeverScrollbars = v;
  QZ_NeedResize();
}

void CQZScrollbox::SetManuelleContentBreite(float v) {
  if (v == FScrollContentBreite) return;
  FScrollContentBreite = std::max(0.0f, v);
  QZ_NeedResize();
}

// Space for the content is the resize size, the widget size when that is 0, minus twice the left
// or top padding and twice the inner distance; the variant with bars subtracts one bar on each
// axis. E.g. width 300, padding 4, inner 5 gives 282 without bar and 266 with.
void CQZScrollbox::CalcContentAvDim() {
  if (FQZBase.ResizeBreite == 0) FQZBase.ResizeBreite = width();
  if (FQZBase.ResizeHoehe == 0) FQZBase.ResizeHoehe = height();
  const double innen = InnenAbstand();
  const QMarginsF pad = QZ_Padding();
  FContentAvDim_ohne_SB = QPointF(FQZBase.ResizeBreite - 2 * pad.left() - 2 * innen,
                                  FQZBase.ResizeHoehe - 2 * pad.top() - 2 * innen);
  FContentAvDim_mit_SB = FContentAvDim_ohne_SB - QPointF(kBalken, kBalken);
}

// A manual content width wins; otherwise the available width, narrowed by the vertical bar when
// that is needed.
float CQZScrollbox::GetContentWidth() {
  CalcContentAvDim();
  if (FScrollContentBreite != 0) return FScrollContentBreite;
  return static_cast<float>(FNeedScrollbarVert ? FContentAvDim_mit_SB.x() : FContentAvDim_ohne_SB.x());
}

// Padding gives each needed bar its own strip at the right or bottom, so the bar never covers
// content.
void CQZScrollbox::ContentLayout(float& w, float& h) {
  const double innen = InnenAbstand();
  FScrollbox->SetPadding(QMarginsF(innen, innen, innen + (FNeedScrollbarVert ? kBalken : 0),
                                   innen + (FNeedScrollbarHorz ? kBalken : 0)));
  // The content is laid out at its logical width times the zoom: its metrics
  // are scaled by the same factor, so it looks like a scaled picture, but sharp.
  const double breite = std::max(1.0, std::trunc(double(GetContentWidth()))) * FZoom.Scale;
  FScrollContent->QZ_Resize(static_cast<float>(breite), -1);
  w = std::trunc(float(FScrollContent->width()));
  h = FScrollContent->height();
}

// Decides the bars by trial layouts: the vertical bar is added when the content is taller than the
// space and dropped when it fits, each change laying out again at the new width; the horizontal
// check runs after, on the width of that final layout. With FNeverScrollbars both flags are
// cleared first and cannot be set.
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
  FScrollbox->SetBalkenAn(FNeedScrollbarHorz || FNeedScrollbarVert);
  FScrollbox->SetContentSize(QSizeF(w, h));
  // The new size no longer contains the VKBHoehe extension, so that flag is cleared.
  FVKBToContentAdded = false;
}

// MinScale becomes the zoom at which the logical content width fits the box, at most 1, e.g. 600
// wide at scale 1 in a 400 wide box gives 0.667.
float CQZScrollbox::QZ_DoResize() {
  RefreshContentSize();
  const double logisch = FScrollbox->ContentSize().width() / FZoom.Scale;
  FZoom.MinScale = logisch > 0 ? static_cast<float>(std::min(1.0, FQZBase.ResizeBreite / logisch)) : 1.0f;
  const QMarginsF pad = FScrollbox->Padding();
  const float h = static_cast<float>(FScrollbox->ContentSize().height() + pad.top() + pad.bottom());
  // Runs after the height is taken, so an added VKBHoehe is not part of the returned height.
  VKB_AdjustContent();
  return h;
}

// When VKBSichtbar turns on, VKBHoehe is added once to the content height so its lower part can be
// scrolled further; when it turns off, the size is recomputed unless a resize is running.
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

// A non-finite scale is ignored; the rest is clamped between MinScale and MaxScale, the upper end
// never below the lower. Clearing the last width forces a new layout at the same width.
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

// Negative targets become 0; the presented box clamps the upper end.
void CQZScrollbox::ScrollToPoint(float x, float y) {
  FScrollbox->SetViewportPosition(QPointF(std::max(0.0f, x), std::max(0.0f, y)));
}
void CQZScrollbox::ScrollToX(float x) { ScrollToPoint(x, static_cast<float>(FScrollbox->ViewportPosition().y())); }
void CQZScrollbox::ScrollToY(float y) { ScrollToPoint(static_cast<float>(FScrollbox->ViewportPosition().x()), y); }
QPointF CQZScrollbox::ScrollPosition() const { return FScrollbox->ViewportPosition(); }

// Sets a flag for each edge the view touches. Bottom and right compare the rounded up far edge of
// the view with the truncated content extent plus far padding, so a fraction short still counts as
// the edge.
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

// Both flags can be set at once when MinScale and MaxScale meet the scale.
TQZZoomBounds CQZScrollbox::GetZoomBounds() const {
  TQZZoomBounds b;
  if (FZoom.MinScale >= FZoom.Scale) b |= TQZZoomBound::tqzzb_min;
  if (FZoom.Scale >= FZoom.MaxScale) b |= TQZZoomBound::tqzzb_max;
  return b;
}

// For a child inside this box its place relative to the visible area is found; the height shrinks
// by VKBHoehe while VKBSichtbar is set. The child is always passed on to the base afterwards.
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
    // An axis changes only when the child sticks out on it; the new offset first puts the child's
    // start at the view's start.
    double tx = (L < 0 || R >= W) ? v.x() + L : v.x();
    // E.g. view height 200, child 30 high at T 250: ty becomes v plus 250, then minus 165, so the
    // child spans 165 to 195.
    double ty = (T < 0 || B >= H) ? v.y() + T : v.y();
    if (tx != v.x() || ty != v.y()) {
      // A child below (right of) the view ends 5 points inside it.
      if (ty != v.y() && T >= 0 && H > child->height()) ty -= (H - child->height()) - 5;
      if (tx != v.x() && L >= 0 && W > child->width()) tx -= (W - child->width()) - 5;
      ScrollToPoint(static_cast<float>(tx), static_cast<float>(ty));
    }
  }
  CQZCtrl_Base::QZ_CheckIfChildIsInView(child);
}

// One flag for all boxes, so nested boxes share a single drag.
bool CQZScrollbox::QZ_DragAktiv() { return g_drag; }

void CQZScrollbox::QZ_OnMouseDown(QObject*, QMouseEvent* ev) {
  if (ev->button() != Qt::LeftButton) return;
  g_drag = true;
  g_drag_letzter = ev->globalPosition();
  setCursor(Qt::PointingHandCursor);
}

// Bounds are read before scrolling, so the step after the edge is reached is handed on. The base
// gets it with the stored position moved to the cursor on an unblocked axis, leaving only the
// blocked step.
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
      CQZCtrl_Base::QZ_OnMouseMove(sender, ev);
    }
  }
  // Stored on every move, so the next step starts from here.
  g_drag_letzter = n;
}

void CQZScrollbox::QZ_OnMouseUp(QObject*, QMouseEvent*) {
  g_drag = false;
  unsetCursor();
}

// FEventToPresentation blocks re-entry while the presented box handles the event. With Ctrl each
// notch changes the zoom by 0.05 in the delta's direction, vertical delta first; the event counts
// as handled either way.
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

void CQZScrollbox::QZ_OnGesture(QObject* sender, const RQZGeste& geste, bool& handled) {
  if (FEventToPresentation) return;
  // Pinch multiplies the scale by the ratio to the last distance, e.g. 1.0 from 100 to 120 gives
  // 1.2; begin and end events only record the distance.
  if (geste.art == RQZGeste::Art::Zoom && FZoom.Enabled) {
    if (!geste.begin && !geste.end && FZoom.LastDistance > 0)
      SetZoomScale(static_cast<float>(FZoom.Scale * geste.distance / FZoom.LastDistance));
    FZoom.LastDistance = static_cast<float>(geste.distance);
    handled = true;
    return;
  }
  // FPanLastLocation is read before the base call, and panning is vertical only, by the change
  // from that location.
  const QPointF vorher = FPanLastLocation;
  CQZCtrl_Base::QZ_OnGesture(sender, geste, handled);
  if (geste.art == RQZGeste::Art::Pan && !geste.begin && !geste.end) {
    FEventToPresentation = true;
    FScrollbox->Pan(QPointF(0, geste.location.y() - vorher.y()));
    FEventToPresentation = false;
  }
  handled = true;
}

// ------------------------------------------------------------------ fold box

void _CQZKlappbox_Frame_Props::SetRandAbstand(int v) {
  // The frame's own distance is fixed at 0; the value, negatives as 0, becomes the fold margin
  // through RaenderSetzen.
  CQZCtrl_Frame_Props::SetRandAbstand(0);
  FKlappRand = std::max(0, v);
  if (ParentKlappBox) ParentKlappBox->RaenderSetzen();
}

// The frame props point back here so a margin change reaches RaenderSetzen; the margin of 5 is set
// after both parts exist, since RaenderSetzen returns early without them.
CQZKlappbox::CQZKlappbox(QWidget* parent, CQZCtrl_Base* content, _CQZKlappbox_Frame_Props* frame)
    : CQZCtrl_Base(parent, frame ? frame : new _CQZKlappbox_Frame_Props) {
  static_cast<_CQZKlappbox_Frame_Props*>(FQZFrame.get())->ParentKlappBox = this;
  FObjKlappButton = new CQZButton;
  CQZCtrl_Base::QZ_AddChild(FObjKlappButton);
  FObjKlappButton->SetQZ_Align(TQZAlign::MostTop);
  FObjKlappButton->setFocusPolicy(Qt::NoFocus);
  FObjKlappButton->SetQZ_TagObject(this);
  FObjKlappButton->SetIgnoreMinHoehe(true);
  FObjKlappButton->SetOnButtonClick([this](CQZButton*) { Umschalten(); });
  FObjKlappButton->QZ_Text()->SetRK_Export(false);
  FObjContent = content ? content : CreateKlappContent();
  CQZCtrl_Base::QZ_AddChild(FObjContent);
  FObjContent->SetQZ_Align(TQZAlign::Client);
  FQZFrame->SetRandAbstand(5);
  QZ_SetStyleName(QStringLiteral("Klappbox"));
  QZ_TeileBenennen();
}

CQZCtrl_Base* CQZKlappbox::CreateKlappContent() { return new CQZContent; }

void CQZKlappbox::QZ_TeileBenennen() {
  if (objectName().isEmpty() || !FObjKlappButton) return;
  FObjKlappButton->setObjectName(objectName() + QStringLiteral("_klappbt"));
  if (FObjContent) FObjContent->setObjectName(objectName() + QStringLiteral("_klappc"));
}

// Fold margin times zoom goes below the button and left and right of the content.
void CQZKlappbox::RaenderSetzen() {
  if (!FObjKlappButton || !FObjContent) return;
  const double m = static_cast<const _CQZKlappbox_Frame_Props*>(FQZFrame.get())->KlappRand() * QZ_Zoom();
  FObjKlappButton->SetQZ_Margins(QMarginsF(0, 0, 0, m));
  FObjContent->SetQZ_Margins(QMarginsF(m, 0, m, 0));
  QZ_NeedResize();
}

// Only its own parts go to the base; every other child goes into the content.
void CQZKlappbox::QZ_AddChild(QObject* child) {
  if (child == FObjKlappButton || child == FObjContent || !FObjContent) {
    CQZCtrl_Base::QZ_AddChild(child);
    return;
  }
  FObjContent->QZ_AddChild(child);
}

void CQZKlappbox::QZ_SetStyleName(const QString& gruppe) {
  CQZCtrl_Base::QZ_SetStyleName(gruppe);
  if (FObjKlappButton) FObjKlappButton->QZ_SetStyleName(gruppe + QStringLiteral("_Button"));
  if (FObjContent) FObjContent->QZ_SetStyleName(gruppe);
}

// An empty value counts as "1", and with the title button hidden the value stays "1"; only a
// change schedules applying.
void CQZKlappbox::SetQZ_Value(const QString& wert) {
  QString s = wert.isEmpty() ? QStringLiteral("1") : wert;
  if (!FObjKlappButton->QZ_Sichtbar()) s = QStringLiteral("1");  // a box without title cannot be closed
  if (s == FKlappZustand) return;
  FKlappZustand = s;
  QZ_NeedApplyChanges();
}

// Only "0" shows the up image and only "1" shows the content, so any other string shows the down
// image with the content hidden.
void CQZKlappbox::QZ_ValueApplyChanges() {
  FObjKlappButton->QZ_Bild()->SetBild(FKlappZustand == QLatin1String("0") ? QStringLiteral("IP_32_RESULTSET_UP")
                                                                          : QStringLiteral("IP_32_RESULTSET_DOWN"));
  const bool offen = FKlappZustand == QLatin1String("1");
  if (FObjContent->QZ_Sichtbar() != offen) {
    FObjContent->SetQZ_Sichtbar(offen);
    QZ_NeedResize();
  }
}

CQZCtrl_Text_Props* CQZKlappbox::QZ_Text() const { return FObjKlappButton->QZ_Text(); }

void CQZKlappbox::SetQZ_Text(const CQZCtrl_Text_Props& werte) {
  FObjKlappButton->QZ_Text()->Assign(werte);
  if (FObjKlappButton->QZ_Text()->GetChanged()) QZ_NeedApplyChanges();
}

void CQZKlappbox::QZ_Text_ApplyChanges() { FObjKlappButton->QZ_ApplyChanges(); }

// Toggles between "1" and "0" and lays out at once; on opening it asks for the box to be shown
// before the callback runs.
void CQZKlappbox::Umschalten() {
  const QString neu = FKlappZustand == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
  SetQZ_Value(neu);
  QZ_ResizeNow(false);
  if (neu == QLatin1String("1")) QZ_CheckIfChildIsInView(this);
  if (FOnKlappChanged) FOnKlappChanged(this);
}

// The button border takes the frame colour, or the style's Frame_RandFarbe when that is empty.
void CQZKlappbox::QZ_ApplyChanges() {
  QZ_Style_Zustand();
  QString rand = FQZFrame->RandFarbe();
  if (rand.isEmpty()) rand = QZ_Style_Wert(QStringLiteral("Frame_RandFarbe"), QString(), true);
  FObjKlappButton->QZ_Frame()->SetRandFarbe(rand);
  RaenderSetzen();
  CQZCtrl_Base::QZ_ApplyChanges();
}

// The button is sized at the full width, plus twice its bottom margin when open. The content gets
// the height left, at least 10, while 0 is passed on as 0; nothing visible gives 10 times zoom.
float CQZKlappbox::QZ_DoResize() {
  const bool offen = FKlappZustand == QLatin1String("1");
  double h = 0;
  if (FObjKlappButton->QZ_Sichtbar()) {
    h = FObjKlappButton->QZ_Resize(FQZBase.ResizeBreite, -1);
    if (offen) h += 2 * FObjKlappButton->QZ_Margins().bottom();
  }
  double c = 0;
  if (offen) {
    double angebot = FQZBase.ResizeHoehe;
    if (angebot != 0) angebot = std::max(10.0, angebot - h);
    c = FObjContent->QZ_Resize(static_cast<float>(EU_Ctrl_VerfuegbareBreite(FObjContent, FQZBase.ResizeBreite)),
                               static_cast<float>(angebot));
  }
  return static_cast<float>(h + c == 0 ? 10 * QZ_Zoom() : h + c);
}

// A closed box opens when something inside it other than its title is to be shown.
void CQZKlappbox::QZ_CheckIfChildIsInView(QWidget* child) {
  if (child && child != this && child != FObjKlappButton && FKlappZustand == QLatin1String("0")) {
    SetQZ_Value(QStringLiteral("1"));
    QZ_ResizeNow(false);
  }
  CQZCtrl_Base::QZ_CheckIfChildIsInView(child);
}

// Focus goes to the title button, then the box is brought into view.
void CQZKlappbox::QZ_DoFocus() {
  FQZFocus.NextChildFocus = FObjKlappButton;
  CQZCtrl_Base::QZ_DoFocus();
  QZ_CheckIfChildIsInView(this);
}

// ------------------------------------------------------------------ vertical

CQZContentVertical::CQZContentVertical(QWidget* parent) : CQZContent(parent) {}

// Stacks each direct child below the last one at a running offset, with a zoomed bottom margin.
void CQZContentVertical::QZ_AddChild(QObject* child) {
  CQZContent::QZ_AddChild(child);
  QWidget* w = EU_Ctrl_Control(child);
  if (!w || w->parentWidget() != this) return;
  const double abstand = VerticalCap * QZ_Zoom();
  w->move(w->x(), static_cast<int>(std::lround(last_added_h)));
  EU_SetAlign(w, TQZAlign::Top);
  if (auto* c = qobject_cast<CQZCtrl_Base*>(w)) {
    QMarginsF m = c->QZ_Margins();
    m.setBottom(abstand);
    c->SetQZ_Margins(m);
  }
  last_added_h += static_cast<float>(w->height() + abstand + 5);
}

// ------------------------------------------------------------------ flow

CQZContentFlow_Zeile::CQZContentFlow_Zeile(QWidget* parent) : QWidget(parent) {
  setProperty("qz_innen", true);
  setFocusPolicy(Qt::NoFocus);
}

CQZFlowLayout::CQZFlowLayout(QWidget* parent) : QWidget(parent) { setProperty("qz_innen", true); }

// Keeps widget children in order of addition, which is the layout order; a removal drops that
// child and any entries already destroyed.
void CQZFlowLayout::childEvent(QChildEvent* ev) {
  QWidget::childEvent(ev);
  if (ev->added() && ev->child()->isWidgetType()) {
    FElemente.append(static_cast<QWidget*>(ev->child()));
  } else if (ev->removed()) {
    FElemente.removeIf([&](const QPointer<QWidget>& w) { return !w || w == ev->child(); });
  }
}

QList<QWidget*> CQZFlowLayout::Elemente() const {
  QList<QWidget*> liste;
  for (const auto& w : FElemente)
    if (w) liste.append(w);
  return liste;
}

// Packs visible children in rows of this widget's width, breaking when the next one with HGap
// would overflow; a CQZContentFlow_Zeile forces a new row and is not placed. E.g. width 300,
// children 100 wide, HGap 10: a third needs 320, so rows of two start at x 45.
void CQZFlowLayout::Anordnen() {
  const double breite = width();
  struct Zeile {
    QList<QWidget*> elemente;
    double breite = 0;
    double hoehe = 0;
  };
  QList<Zeile> zeilen(1);
  for (QWidget* w : Elemente()) {
    if (qobject_cast<CQZContentFlow_Zeile*>(w)) {
      zeilen.append(Zeile());
      continue;
    }
    if (EU_Verborgen(w)) continue;
    Zeile* z = &zeilen.last();
    const double noetig = (z->elemente.isEmpty() ? 0 : HGap) + w->width();
    if (!z->elemente.isEmpty() && z->breite + noetig > breite) {
      zeilen.append(Zeile());
      z = &zeilen.last();
    }
    z->breite += (z->elemente.isEmpty() ? 0 : HGap) + w->width();
    z->hoehe = std::max(z->hoehe, double(w->height()));
    z->elemente.append(w);
  }
  double y = 0;
  bool erste = true;
  for (const Zeile& z : zeilen) {
    // Empty rows, as from two markers in a row, take no space and no VGap.
    if (z.elemente.isEmpty()) continue;
    if (!erste) y += VGap;
    erste = false;
    double x = std::max(0.0, (breite - z.breite) / 2);  // rows are centred
    for (QWidget* w : z.elemente) {
      const QPoint ziel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
      if (w->pos() != ziel) w->move(ziel);
      x += w->width() + HGap;
    }
    y += z.hoehe;
  }
}

// The flow layout widget holds the children that no nested content takes.
CQZContentFlow::CQZContentFlow(QWidget* parent) : CQZContent(parent) {
  FFlowLayout = new CQZFlowLayout;
  CQZCtrl_Base::QZ_AddChild(FFlowLayout);
  EU_SetAlign(FFlowLayout, TQZAlign::Contents);
  QZ_TeileBenennen();
}

void CQZContentFlow::QZ_TeileBenennen() {
  if (FFlowLayout && !objectName().isEmpty()) FFlowLayout->setObjectName(objectName() + QStringLiteral("_flow"));
}

// Grid, then vertical, then flow content: the first one set is active.
CQZCtrl_Base* CQZContentFlow::ActiveContent() const {
  if (FContentGrid) return FContentGrid;
  if (FContentVert) return FContentVert;
  if (FContentFlow) return FContentFlow;
  return nullptr;
}

// Setting the flow content also clears the vertical and grid ones.
void CQZContentFlow::SetContentFlow(CQZContentFlow* c) {
  FContentFlow = c;
  SetContentVert(nullptr);
}

void CQZContentFlow::SetContentVert(CQZContentVertical* c) {
  FContentVert = c;
  FContentGrid = nullptr;
}

// The child is offered to the nested contents in grid, vertical, flow order, each only while the
// child still has no parent widget; if none parented it, it goes into the flow layout, and hidden
// ones stay hidden.
void CQZContentFlow::QZ_AddChild(QObject* child) {
  QWidget* w = EU_Ctrl_Control(child);
  if (!w) return;
  if (!w->parentWidget() && FContentGrid) FContentGrid->QZ_AddChild(w);
  if (!w->parentWidget() && FContentVert) FContentVert->QZ_AddChild(w);
  if (!w->parentWidget() && FContentFlow) FContentFlow->QZ_AddChild(w);
  if (!w->parentWidget() && w != FFlowLayout) {
    const bool verborgen = EU_Verborgen(w);
    w->setParent(FFlowLayout);
    if (!verborgen) w->show();
  }
  CQZContent::QZ_AddChild(w);
}

// Per row: AnzCtrlsProZeile, or ObjProZeile (at least 1) when it is not set or larger. Width:
// inner width minus the gaps, split evenly and truncated, between 1 and ObjDefWidth times zoom,
// e.g. 500 with 3 per row and gap 10 gives 160. Either change sets a resize.
void CQZContentFlow::QZ_PreResize() {
  const int p = std::max(1, QZCtrl_FensterWerte().ObjProZeile);
  int n = AnzCtrlsProZeile;
  if (n <= 0 || n > p) n = p;
  if (n != FObjAnzahl) {
    FObjAnzahl = n;
    FQZBase.State |= TQZBaseState::tqzbs_needResize;
  }
  const double zoom = QZ_Zoom();
  FFlowLayout->HGap = FFlowLayout->VGap = Abstand * zoom;
  double b = std::trunc((EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite) - (n - 1) * FFlowLayout->HGap) / n);
  b = std::max(1.0, std::min(b, QZCtrl_FensterWerte().ObjDefWidth * zoom));
  if (static_cast<float>(b) != FObjBreite) {
    FObjBreite = static_cast<float>(b);
    FQZBase.State |= TQZBaseState::tqzbs_needResize;
  }
}

// Each visible child gets the width from QZ_PreResize, controls through QZ_Resize and plain
// widgets directly, before Anordnen places them at this box's width.
float CQZContentFlow::QZ_DoResize() {
  const QList<QWidget*> elemente = FFlowLayout->Elemente();
  for (QWidget* w : elemente) {
    if (EU_Verborgen(w) || qobject_cast<CQZContentFlow_Zeile*>(w)) continue;
    if (auto* c = dynamic_cast<IQZCtrl_Base*>(w))
      c->QZ_Resize(FObjBreite, -1);
    else if (w->width() != EU_Pixel(FObjBreite))
      w->resize(EU_Pixel(FObjBreite), w->height());
  }
  FFlowLayout->resize(width(), FFlowLayout->height());
  FFlowLayout->Anordnen();
  double unten = 0;
  for (QWidget* w : elemente) {
    if (EU_Verborgen(w) || qobject_cast<CQZContentFlow_Zeile*>(w)) continue;
    unten = std::max(unten, double(w->y() + w->height()));
  }
  // The height is the lowest child bottom, or 10 times zoom when nothing is shown.
  return static_cast<float>(unten == 0 ? 10 * QZ_Zoom() : unten);
}

// With a nested flow the break goes there. Otherwise a hidden row marker is added, which makes
// Anordnen start a new row; it is named with a running number and given the current gaps.
void CQZContentFlow::FlowNeueZeile() {
  if (FContentFlow) {
    SetContentVert(nullptr);
    FContentFlow->FlowNeueZeile();
    return;
  }
  SetContentFlow(nullptr);
  auto* zeile = new CQZContentFlow_Zeile;
  zeile->hide();
  QZ_AddChild(zeile);
  ++FGrpLfd;
  zeile->setObjectName(objectName() + QStringLiteral("_grp") + QString::number(FGrpLfd));
  zeile->HGap = FFlowLayout->HGap;
  zeile->VGap = FFlowLayout->VGap;
}
