#include "toolkit/cont_grid_splitter.h"

#include "toolkit/cont_grid_zelle.h"

#include <QMouseEvent>
#include <QPainter>

CQZContentGridSplitter::CQZContentGridSplitter(CQZContentGridZelle* zelle, bool links)
    : QWidget(zelle), FZelle(zelle), FLinks(links) {
  setProperty("qz_innen", true);
  setCursor(Qt::SizeHorCursor);
  setFocusPolicy(Qt::NoFocus);
  setObjectName(zelle->objectName().isEmpty() ? QString()
                                               : zelle->objectName() + (links ? QStringLiteral("_spL")
                                                                              : QStringLiteral("_spR")));
}

void CQZContentGridSplitter::mousePressEvent(QMouseEvent* ev) {
  if (ev->button() != Qt::LeftButton) return;
  FGedrueckt = true;
  FZelle->SplitterDruck(ev->globalPosition().x());
  ev->accept();
}

void CQZContentGridSplitter::mouseMoveEvent(QMouseEvent* ev) {
  if (!FGedrueckt) return;
  FZelle->SplitterZug(this, ev->globalPosition().x());
  ev->accept();
}

void CQZContentGridSplitter::mouseReleaseEvent(QMouseEvent* ev) {
  if (!FGedrueckt) return;
  FGedrueckt = false;
  FZelle->SplitterLos();
  ev->accept();
}

void CQZContentGridSplitter::paintEvent(QPaintEvent*) {
  // A thin line on the cell's edge shows where to grab: on the column border
  // itself, so it lines up with the borders of the cells below (in the middle
  // of the grip it sat 4 points off the border).
  QPainter p(this);
  p.setPen(QColor(0, 0, 0, 60));
  const int x = FLinks ? 0 : width() - 1;
  p.drawLine(x, 3, x, std::max(3, height() - 4));
}
