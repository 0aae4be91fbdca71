/*
 * Passes -1 to the base margin and keeps the value, at least 0, as inner spacing; a change relays
 * out the control.
 */
#include "toolkit/cont_scrollbox_frame.h"

#include "toolkit/ctrl_base.h"

void _CQZScrollbox_Frame_Props::SetRandAbstand(int v) {
  CQZCtrl_Frame_Props::SetRandAbstand(-1);
  const int innen = v < 0 ? 0 : v;
  if (innen == FInnenAbstand) return;
  FInnenAbstand = innen;
  if (BaseCtrl()) BaseCtrl()->QZ_NeedResize();
}
