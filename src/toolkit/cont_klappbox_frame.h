#pragma once
#include "toolkit/ctrl_props.h"

class CQZKlappbox;

// The fold box's margin separates title and content and indents the content;
// the box itself keeps margin 0 so the title runs edge to edge.
class _CQZKlappbox_Frame_Props : public CQZCtrl_Frame_Props {
 public:
  using CQZCtrl_Frame_Props::CQZCtrl_Frame_Props;
  void SetRandAbstand(int v) override;
  int KlappRand() const { return FKlappRand; }
  CQZKlappbox* ParentKlappBox = nullptr;

 private:
  int FKlappRand = 0;
};
