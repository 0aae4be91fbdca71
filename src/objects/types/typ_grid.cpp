// GRID and GRIDBOX: table grids with fixed header rows and leading columns;
// the objects that follow fill the table row by row.
#include "objects/types/typ_grid.h"

#include "base/options.h"
#include "objects/types/typ_familien.h"
#include "objects/types/typ_hilfe.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <algorithm>

namespace {

// Sizes of one table grid as read from its options: all rows and columns, and how many header rows
// and leading columns stay fixed.
struct RGridMasse {
  int zeilen = 0, spalten = 0, fix_zeilen = 0, fix_spalten = 0;
};

// Sizes from the options; sizes no window can hold are refused.
RGridMasse Masse(const RQZObjDef& d) {
  const QString& o = d.optionen;
  RGridMasse m;
  // Negative ROWS and COLUMNS become 0; FIXROWS and FIXCOLUMNS go to QZ_SetDimension as read.
  m.zeilen = std::max(0, Opt_Zahl(o, QStringLiteral("ROWS")));
  m.spalten = std::max(0, Opt_Zahl(o, QStringLiteral("COLUMNS")));
  m.fix_zeilen = Opt_Zahl(o, QStringLiteral("FIXROWS"));
  m.fix_spalten = Opt_Zahl(o, QStringLiteral("FIXCOLUMNS"));
  // The cell count is multiplied in 64 bits, so two large factors cannot wrap round before the
  // comparison with MaxZellen.
  if (m.zeilen > CQZContentGrid::MaxZeilen || m.spalten > CQZContentGrid::MaxSpalten ||
      qint64(m.zeilen) * m.spalten > CQZContentGrid::MaxZellen)
    throw EQZObjAbgelehnt(QStringLiteral("Grid '%1': %2 x %3 Zellen zu groß (höchstens %4 Zeilen, %5 Spalten, %6 Zellen)")
                              .arg(d.name)
                              .arg(m.zeilen)
                              .arg(m.spalten)
                              .arg(CQZContentGrid::MaxZeilen)
                              .arg(CQZContentGrid::MaxSpalten)
                              .arg(CQZContentGrid::MaxZellen));
  return m;
}

// Item 3 holds the column widths; it is only passed over here, and GridErstellen reads it straight
// from d.items.at(3).
void GridLesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  l.Item(3);
  d.optionen = l.Item(4);
}

// Item 5 holds the column widths; GridBoxErstellen reads it from d.items.at(5).
void GridBoxLesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  d.klapp_zustand = l.Item(3);
  d.titel = l.Item(4);
  l.Item(5);
  d.optionen = l.Item(6);
}

// Table setup shared by GRID and the inner table of GRIDBOX: the sizes, the column widths, no
// keyboard focus, and the border and resize options.
void GridEinrichten(CQZGrid* g, const RQZObjDef& d, const QString& breiten, const RGridMasse& m) {
  const QString& o = d.optionen;
  g->QZ_SetDimension(m.zeilen, m.spalten, m.fix_zeilen, m.fix_spalten);
  g->QZ_SetColumnsWidth(breiten);
  g->setFocusPolicy(Qt::NoFocus);
  if (Opt_Flag(o, QStringLiteral("OHNE_RAND"))) g->QZ_Frame()->SetRandFarbe(QStringLiteral("NONE"));
  g->SetResizeable(Opt_Flag(o, QStringLiteral("RESIZABLE")));
  g->SetResizeLiveUpdate(Opt_Flag(o, QStringLiteral("RESIZE_LIVE")));
}

void GridErstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  CQZContentFlow* flow = QZObjTyp_FlowOderFehler(fenster);
  // The sizes are checked before anything changes: a refused table leaves the flow's current grid
  // as it was.
  const RGridMasse m = Masse(d);
  // No grid is current while the table is added, so it goes into the enclosing container and not
  // into a grid left open.
  flow->SetContentGrid(nullptr);
  auto* g = QZObjTyp_Neu<QZ_Grid>(fenster, d);
  GridEinrichten(g, d, d.items.at(3), m);
  // Each table takes the next number of the window's counter as its tab position.
  g->setProperty("TabOrder", ++fenster->TabOrder);
  g->ObjBreite = std::max(0, Opt_Zahl(d.optionen, QStringLiteral("OBJBREITE")));
  // OBJHOEHE is a percentage: 150 becomes 100 and -5 becomes 0.
  g->ObjHoehe = std::clamp(Opt_Zahl(d.optionen, QStringLiteral("OBJHOEHE")), 0, 100);
  fenster->QZ_AddChild(g);
  // From here on the following objects fill this table, until GRID_ENDE clears the current grid.
  flow->SetContentGrid(g);
}

void GridBoxErstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  CQZContentFlow* flow = QZObjTyp_FlowOderFehler(fenster);
  const RGridMasse m = Masse(d);
  flow->SetContentGrid(nullptr);
  auto* box = QZObjTyp_Neu<QZ_GridBox>(fenster, d);
  box->QZ_Text()->SetText(d.titel);
  box->SetQZ_Value(d.klapp_zustand);
  // The box carries the title and fold state; the table settings go to its inner grid.
  GridEinrichten(box->Grid(), d, d.items.at(5), m);
  box->setProperty("TabOrder", ++fenster->TabOrder);
  if (Opt_Flag(d.optionen, QStringLiteral("OHNE_RAND"))) {
    box->QZ_Frame()->SetRandAbstand(2);
    box->Grid()->QZ_Frame()->SetRandFarbe(QStringLiteral("NONE"));
  }
  box->ObjBreite = std::max(0, Opt_Zahl(d.optionen, QStringLiteral("OBJBREITE")));
  box->ObjHoehe = std::clamp(Opt_Zahl(d.optionen, QStringLiteral("OBJHOEHE")), 0, 100);
  fenster->QZ_AddChild(box);
  // The inner table becomes current, not the box, so the following objects land in its cells.
  flow->SetContentGrid(box->Grid());
}

}  // namespace

void QZObjTypen_Grid_Registrieren(CQZObjTypen& t) {
  t.Registriere(QStringLiteral("GRID"), {TQZObjTyp::Grid, true, GridLesen, GridErstellen});
  t.Registriere(QStringLiteral("GRIDBOX"), {TQZObjTyp::GridBox, true, GridBoxLesen, GridBoxErstellen});
}

// ------------------------------------------------------------------ classes

QZ_Grid::QZ_Grid(QWidget* parent) : CQZGrid(parent) {}

// With ObjBreite 2, ObjDefWidth 100 and zoom 1 the table is 200 wide, and the object takes the
// smaller of the available width and the span of two widths plus one gap. With ObjHoehe 50 and
// InhaltHoehe 600 the table is 300 high.
void QZ_Grid::QZ_PreResize() {
  const double zoom = QZ_Zoom();
  if (ObjBreite > 0) {
    SetGridBreite(static_cast<float>(ObjBreite * QZCtrl_FensterWerte().ObjDefWidth * zoom));
    FQZBase.ResizeBreite = static_cast<float>(
        std::max(1.0, std::min(EU_Ctrl_VerfuegbareBreite(this, 0), QZObjTyp_SpanBreite(ObjBreite, zoom))));
  }
  if (ObjHoehe > 0) SetGridHoehe(static_cast<float>(ObjHoehe / 100.0 * QZCtrl_FensterWerte().InhaltHoehe));
  CQZGrid::QZ_PreResize();
}

QZ_GridBox::QZ_GridBox(QWidget* parent) : CQZGridBox(parent) {}

// With ObjDefWidth 100, ObjBreite 3, 4 objects per row and zoom 1.5, the box is (300 + 2 * 5) *
// 1.5 = 465 wide, at most the available width. An ObjBreite of 4 or more takes the whole available
// width.
void QZ_GridBox::QZ_PreResize() {
  const double zoom = QZ_Zoom();
  const double verfuegbar = EU_Ctrl_VerfuegbareBreite(this, 0);
  if (ObjBreite > 0) {
    // At least 1, so a row count of 0 still lets any positive ObjBreite take the whole width.
    const int p = std::max(1, QZCtrl_FensterWerte().ObjProZeile);
    const double w = ObjBreite >= p ? verfuegbar
                                    : (QZCtrl_FensterWerte().ObjDefWidth * ObjBreite + (ObjBreite - 1) * 5.0) * zoom;
    FQZBase.ResizeBreite = static_cast<float>(std::max(1.0, std::min(verfuegbar, w)));
    // The table gets what is left inside the box's frame: the box's own
    // width would make the body wider than its view (a needless sideways
    // scroll bar).
    Grid()->SetGridBreite(static_cast<float>(std::max(1.0, EU_Ctrl_VerfuegbareBreite(Grid(), FQZBase.ResizeBreite))));
  }
  // The height is always set: without OBJHOEHE the box takes the whole content height.
  const double h = QZCtrl_FensterWerte().InhaltHoehe;
  FQZBase.ResizeHoehe = static_cast<float>(ObjHoehe > 0 ? ObjHoehe / 100.0 * h : h);
}
