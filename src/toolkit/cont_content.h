#pragma once
// A plain content: a control base without a frame of its own.
#include "toolkit/ctrl_base.h"

class CQZContent : public CQZCtrl_Base {
  Q_OBJECT
 public:
  explicit CQZContent(QWidget* parent = nullptr, CQZCtrl_Frame_Props* frame = nullptr);
};
