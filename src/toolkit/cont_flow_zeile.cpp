/*
 * A row-break marker of a flow; it takes no keyboard focus.
 */
#include "toolkit/cont_flow_zeile.h"

CQZContentFlow_Zeile::CQZContentFlow_Zeile(QWidget* parent) : QWidget(parent) {
  setProperty("qz_innen", true);
  setFocusPolicy(Qt::NoFocus);
}
