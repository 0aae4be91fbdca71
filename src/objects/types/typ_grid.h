#pragma once
// The table grid objects: GRID and the titled, foldable GRIDBOX.
#include "objects/obj_typen.h"
#include "toolkit/cont_gridbox.h"
#include "toolkit/cont_table_grid.h"

class QZ_Grid : public CQZGrid, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_Grid(QWidget* parent = nullptr);
  qint32 ObjBreite = 0;  // in standard object widths
  qint32 ObjHoehe = 0;   // in percent of the available height

 protected:
  void QZ_PreResize() override;
};

class QZ_GridBox : public CQZGridBox, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_GridBox(QWidget* parent = nullptr);
  qint32 ObjBreite = 0;
  qint32 ObjHoehe = 0;

 protected:
  void QZ_PreResize() override;
};
