#pragma once
#include "toolkit/cont_klappbox_frame.h"

class CQZGridBox;

// A grid box's border and fill colours colour its table; an empty one takes
// the style sheet's colour at the moment it is set.
class _CQZGridBox_Frame_Props : public _CQZKlappbox_Frame_Props {
 public:
  using _CQZKlappbox_Frame_Props::_CQZKlappbox_Frame_Props;
  void SetRandFarbe(const QString& v) override;
  void SetFuellFarbe(const QString& v) override;
  CQZGridBox* ParentGridBox = nullptr;
};
