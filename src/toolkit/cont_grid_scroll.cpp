/*
 * Builds a scroll box around a new layout grid and keeps it typed.
 */
#include "toolkit/cont_grid_scroll.h"

CQZGridScroll::CQZGridScroll(QWidget* parent)
    : CQZScrollbox(parent, new CQZContentGrid), FGridContent(static_cast<CQZContentGrid*>(ScrollContent())) {}
