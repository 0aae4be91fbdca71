#pragma once
#include "toolkit/cont_scrollbox_presented.h"
#include "toolkit/ctrl_props.h"

// The scroll box's margin is room inside the scrolled area (the inner box's
// padding); the box's own margin stays unset.
class _CQZScrollbox_Frame_Props : public CQZCtrl_Frame_Props {
 public:
  using CQZCtrl_Frame_Props::CQZCtrl_Frame_Props;
  void SetRandAbstand(int v) override;
  int InnenAbstand() const { return FInnenAbstand; }
  _CQZScrollBox_Presented* AbstandSB = nullptr;

 private:
  int FInnenAbstand = 0;
};
