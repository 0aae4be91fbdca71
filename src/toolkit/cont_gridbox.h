#pragma once
#include "toolkit/cont_gridbox_frame.h"
#include "toolkit/cont_klappbox.h"
#include "toolkit/cont_table_grid.h"

// A titled fold box around a table grid.
class CQZGridBox : public CQZKlappbox {
  Q_OBJECT
 public:
  explicit CQZGridBox(QWidget* parent = nullptr);
  ~CQZGridBox() override;
  CQZGrid* Grid() const { return FGrid; }
  void QZ_SetStyleName(const QString& gruppe) override;

 private:
  CQZGrid* FGrid;
};
