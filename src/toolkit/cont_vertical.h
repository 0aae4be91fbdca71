/*
 * Declares the vertical stacking box; last_added_h is the top offset given to the next child.
 */
#pragma once
#include "toolkit/cont_content.h"

class CQZContentVertical : public CQZContent {
  Q_OBJECT
 public:
  explicit CQZContentVertical(QWidget* parent = nullptr);
  void QZ_AddChild(QObject* child) override;
  float VerticalCap = 3.0f;  // gap below each child

 private:
  float last_added_h = 0;
};
