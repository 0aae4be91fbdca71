/*
 * Implements the viewport box. The content sits in a viewport that fills the box, placed at the
 * padding minus the view position, and two bars mirror that position. Each path that moves the
 * view goes through SetViewportPosition, which clamps and emits the change. FSync marks bar
 * updates made from code, so their signals are not fed back.
 */
#include "toolkit/cont_scrollbox_presented.h"

#include "toolkit/ctrl_base.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBalken = _CQZScrollBox_Presented::Balken;

}  // namespace

_CQZScrollBox_Presented::_CQZScrollBox_Presented(QWidget* parent) : QWidget(parent) {
  setProperty("qz_innen", true);
  FViewport = new QWidget(this);
  FViewport->setProperty("qz_innen", true);
  FVert = new QScrollBar(Qt::Vertical, this);
  FHorz = new QScrollBar(Qt::Horizontal, this);
  FVert->hide();
  FHorz->hide();
  // Bar input goes through the same clamping path; an arrow step is 20 points.
  for (QScrollBar* b : {FVert, FHorz}) {
    b->setSingleStep(20);
    connect(b, &QScrollBar::valueChanged, this, [this](int) {
      if (FSync) return;
      SetViewportPosition(QPointF(FHorz->value(), FVert->value()));
    });
  }
}

void _CQZScrollBox_Presented::SetContent(QWidget* content) {
  FContent = content;
  if (!content) return;
  // Qt leaves a reparented widget hidden, so only content that was not hidden before is shown
  // again.
  const bool verborgen = EU_Verborgen(content);
  content->setParent(FViewport);
  if (!verborgen) content->show();
  Platzieren();
}

// Padding plus content minus the visible size, at least 0. Example: 5 + 1000 + 5 in a box 300 high
// gives 710.
QPointF _CQZScrollBox_Presented::MaxPosition() const {
  return QPointF(std::max(0.0, FPadding.left() + FContentSize.width() + FPadding.right() - width()),
                 std::max(0.0, FPadding.top() + FContentSize.height() + FPadding.bottom() - height()));
}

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

// An unchanged clamped position neither moves anything nor signals.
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
  emit ViewportPositionChange(alt, neu);
}

// Bar ranges are rounded up and a page is the visible size; each bar shows only when enabled and
// its axis overflows, and then the other bar leaves the corner free. Example: 300 × 200 with both
// bars puts the vertical one at (284, 0, 16, 184).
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
  if (vert) FVert->raise();
  if (horz) FHorz->raise();
}

// The range depends on the size, so the position is clamped again.
void _CQZScrollBox_Presented::resizeEvent(QResizeEvent* ev) {
  QWidget::resizeEvent(ev);
  SetViewportPosition(FPos);
  Platzieren();
}

// Pixel deltas come first; otherwise a notch of 120 moves wheelScrollLines × 20 points, 60 for 3
// lines. Shift turns a purely vertical delta sideways. Subtracting the delta moves the view up for
// a positive delta.
bool _CQZScrollBox_Presented::Rad(QWheelEvent* ev) {
  QPointF d = ev->pixelDelta();
  if (d.isNull()) d = QPointF(ev->angleDelta()) / 120.0 * (QApplication::wheelScrollLines() * 20.0);
  if (ev->modifiers().testFlag(Qt::ShiftModifier) && d.x() == 0) d = QPointF(d.y(), 0);
  const QPointF alt = FPos;
  SetViewportPosition(FPos - d);
  return FPos != alt;
}

void _CQZScrollBox_Presented::Pan(const QPointF& delta) { SetViewportPosition(FPos - delta); }
