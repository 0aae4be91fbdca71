#pragma once
// Layout containers: a plain content, the scroll box (every server window is
// one), the fold box, the vertical stack and the flow of equal-width objects.
// All take part in the width-driven layout of CQZCtrl_Base.
#include "toolkit/cont_content.h"
#include "toolkit/cont_flow.h"
#include "toolkit/cont_flow_layout.h"
#include "toolkit/cont_flow_zeile.h"
#include "toolkit/cont_klappbox.h"
#include "toolkit/cont_klappbox_frame.h"
#include "toolkit/cont_scrollbox.h"
#include "toolkit/cont_scrollbox_frame.h"
#include "toolkit/cont_scrollbox_presented.h"
#include "toolkit/cont_vertical.h"
