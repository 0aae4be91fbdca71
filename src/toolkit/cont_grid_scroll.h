#pragma once
#include "toolkit/cont_layout_grid.h"
#include "toolkit/cont_scrollbox.h"

// One section of a table grid: a scroll box whose content is a layout grid.
class CQZGridScroll : public CQZScrollbox {
  Q_OBJECT
 public:
  explicit CQZGridScroll(QWidget* parent = nullptr);
  CQZContentGrid* Grid() const { return FGridContent; }

 private:
  CQZContentGrid* FGridContent;
};
