/*
 * Builds a fold box whose content is a CQZGrid, points the box's frame props back at the box so
 * colour changes reach the grid, and passes style names down to the grid as well.
 */
#include "toolkit/cont_gridbox.h"

CQZGridBox::CQZGridBox(QWidget* parent)
    : CQZKlappbox(parent, new CQZGrid, new _CQZGridBox_Frame_Props), FGrid(static_cast<CQZGrid*>(Content())) {
  // Set before the colour calls below, so the empty border colour is resolved from the "GridBox"
  // style and copied into the grid's frame.
  static_cast<_CQZGridBox_Frame_Props*>(FQZFrame.get())->ParentGridBox = this;
  QZ_SetStyleName(QStringLiteral("GridBox"));
  FQZFrame->SetRandAbstand(1);
  FQZFrame->SetRandFarbe(QString());
  FGrid->QZ_Frame()->SetFuellFarbe(QString());
}

CQZGridBox::~CQZGridBox() { static_cast<_CQZGridBox_Frame_Props*>(FQZFrame.get())->ParentGridBox = nullptr; }

void CQZGridBox::QZ_SetStyleName(const QString& gruppe) {
  CQZKlappbox::QZ_SetStyleName(gruppe);
  if (FGrid) FGrid->QZ_SetStyleName(gruppe);
}
