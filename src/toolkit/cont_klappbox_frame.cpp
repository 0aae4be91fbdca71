/*
 * Stores a margin as the fold margin, never below zero, and keeps the frame's own margin at zero.
 */
#include "toolkit/cont_klappbox_frame.h"

#include "toolkit/cont_klappbox.h"

#include <algorithm>

void _CQZKlappbox_Frame_Props::SetRandAbstand(int v) {
  CQZCtrl_Frame_Props::SetRandAbstand(0);
  FKlappRand = std::max(0, v);
  if (ParentKlappBox) ParentKlappBox->RaenderSetzen();
}
