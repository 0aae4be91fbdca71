#pragma once
// The element group: a layout grid whose cells hold the objects that follow,
// one row to begin with, more rows added by the server.
#include "objects/obj_typen.h"
#include "toolkit/cont_layout_grid.h"

class QZ_ElGruppe : public CQZContentGrid, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_ElGruppe(QWidget* parent = nullptr);
  bool MaxBreite = false;
  bool AdjustHeight = true;
  bool KeepButtonStdHeight = false;
  bool KeepBildStdHeight = false;
  bool CenterAlign = false;
  qint32 ObjBreite = 0;

 protected:
  void QZ_PreResize() override;
};
