/*
 * Stacks each child added directly to this box below the previous one: it is moved to a running
 * offset, aligned to the top and given a bottom margin of VerticalCap times the zoom.
 */
#include "toolkit/cont_vertical.h"

#include "toolkit/ui_utils.h"

#include <cmath>

CQZContentVertical::CQZContentVertical(QWidget* parent) : CQZContent(parent) {}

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
  // The offset grows by height, gap and 5 more, e.g. a 40 high child with a gap of 3 at zoom 1
  // adds 48.
  last_added_h += static_cast<float>(w->height() + abstand + 5);
}
