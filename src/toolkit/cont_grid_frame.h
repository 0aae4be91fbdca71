#pragma once
#include "toolkit/ctrl_props.h"

class CQZContentGrid;

// The frame colours a server gives a layout grid are its cells' colours.
class _CQZContentGrid_Frame_Props : public CQZCtrl_Frame_Props {
 public:
  using CQZCtrl_Frame_Props::CQZCtrl_Frame_Props;
  void SetRandFarbe(const QString& v) override;
  QString RandFarbe() const override;
  void SetFuellFarbe(const QString& v) override;
  QString FuellFarbe() const override;
  CQZContentGrid* ParentGridContent = nullptr;
};
