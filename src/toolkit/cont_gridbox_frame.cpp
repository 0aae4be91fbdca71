/*
 * While a grid box is attached, these setters resolve an empty border or fill colour from the
 * box's style and copy it to the grid's frame. The resolved value is then stored in the fold box's
 * frame props.
 */
#include "toolkit/cont_gridbox_frame.h"

#include "toolkit/cont_gridbox.h"

void _CQZGridBox_Frame_Props::SetRandFarbe(const QString& v) {
  QString w = v;
  if (ParentGridBox) {
    if (w.isEmpty()) w = ParentGridBox->QZ_Style_Wert(QStringLiteral("Frame_RandFarbe"), QString(), true);
    ParentGridBox->Grid()->QZ_Frame()->SetRandFarbe(w);
  }
  _CQZKlappbox_Frame_Props::SetRandFarbe(w);
}

void _CQZGridBox_Frame_Props::SetFuellFarbe(const QString& v) {
  QString w = v;
  if (ParentGridBox) {
    if (w.isEmpty()) w = ParentGridBox->QZ_Style_Wert(QStringLiteral("Frame_FuellFarbe"), QString(), true);
    ParentGridBox->Grid()->QZ_Frame()->SetFuellFarbe(w);
  }
  _CQZKlappbox_Frame_Props::SetFuellFarbe(w);
}
