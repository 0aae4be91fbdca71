#include "toolkit/cont_grid_frame.h"

#include "toolkit/cont_layout_grid.h"

// Without a grid (a copy of the set) the values are kept here as usual.
void _CQZContentGrid_Frame_Props::SetRandFarbe(const QString& v) {
  if (ParentGridContent)
    ParentGridContent->SetZellenRand(v);
  else
    CQZCtrl_Frame_Props::SetRandFarbe(v);
}

QString _CQZContentGrid_Frame_Props::RandFarbe() const {
  return ParentGridContent ? ParentGridContent->GetZellenRand() : CQZCtrl_Frame_Props::RandFarbe();
}

void _CQZContentGrid_Frame_Props::SetFuellFarbe(const QString& v) {
  if (ParentGridContent)
    ParentGridContent->SetZellenBackColor(v);
  else
    CQZCtrl_Frame_Props::SetFuellFarbe(v);
}

QString _CQZContentGrid_Frame_Props::FuellFarbe() const {
  return ParentGridContent ? ParentGridContent->GetZellenBackColor() : CQZCtrl_Frame_Props::FuellFarbe();
}
