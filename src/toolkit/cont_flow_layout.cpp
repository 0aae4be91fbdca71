/*
 * A widget that places its children itself: they are kept in the order they were added, and
 * Anordnen splits them into rows that fit the width, centres each row and stacks the rows with a
 * gap between. A row-break marker child starts a new row; hidden children take no place.
 */
#include "toolkit/cont_flow_layout.h"

#include "toolkit/cont_flow_zeile.h"
#include "toolkit/ctrl_base.h"
#include "toolkit/ui_utils.h"

#include <QChildEvent>

#include <algorithm>
#include <cmath>

CQZFlowLayout::CQZFlowLayout(QWidget* parent) : QWidget(parent) { setProperty("qz_innen", true); }

void CQZFlowLayout::childEvent(QChildEvent* ev) {
  QWidget::childEvent(ev);
  if (ev->added() && ev->child()->isWidgetType()) {
    FElemente.append(static_cast<QWidget*>(ev->child()));
  } else if (ev->removed()) {
    // Also drops entries whose widget is already destroyed.
    FElemente.removeIf([&](const QPointer<QWidget>& w) { return !w || w == ev->child(); });
  }
}

QList<QWidget*> CQZFlowLayout::Elemente() const {
  QList<QWidget*> liste;
  for (const auto& w : FElemente)
    if (w) liste.append(w);
  return liste;
}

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
    // A row always takes its first control, even one wider than the whole width. e.g. width 300,
    // gap 5: 140 + 5 + 140 = 285 fits, a third 140 would make 430 and starts a new row.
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
    // Rows left empty by markers add no gap.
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
