/*
 * A content control that hides the frame its base creates.
 */
#include "toolkit/cont_content.h"

CQZContent::CQZContent(QWidget* parent, CQZCtrl_Frame_Props* frame) : CQZCtrl_Base(parent, frame) {
  FQZFrame->Hide();
}
