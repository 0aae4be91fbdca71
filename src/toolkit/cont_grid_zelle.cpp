/*
 * A grid cell holds one control, places it inside its padding and the control's margins, and
 * measures the height it needs. The grid asks HoeheFuerBreite at a width. A cell whose width,
 * control, visibility, spacing and change marks match its last measurement answers with the stored
 * height. Otherwise it measures again, and NachMessungPlatzieren then places the control.
 * QZ_ApplyChanges likewise returns early for cells with nothing to apply. The edge splitters pass
 * their drags to the cell, which resizes a column of the grid.
 */
#include "toolkit/cont_grid_zelle.h"

#include "toolkit/cont_content.h"
#include "toolkit/cont_grid_splitter.h"
#include "toolkit/cont_layout_grid.h"
#include "toolkit/ctrl_bild.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ui_utils.h"

#include <algorithm>
#include <cmath>

CQZContentGridZelle::CQZContentGridZelle(CQZContentGrid* grid, int row, int column)
    : CQZCtrl_Base(nullptr), FOwnerGrid(grid), FRow(row), FColumn(column) {
  setProperty("qz_innen", true);
  setFocusPolicy(Qt::NoFocus);
  if (!grid->objectName().isEmpty())
    setObjectName(grid->objectName() + QStringLiteral("_cell_r") + QString::number(row) + u'c' +
                  QString::number(column));
  FQZFrame->SetRandAbstand(0);
}

CQZContentGridZelle::~CQZContentGridZelle() = default;

void CQZContentGridZelle::SetZellenControl(QWidget* c) {
  if (c == FZellenCtrl) return;
  if (FZellenCtrl) {
    QWidget* alt = FZellenCtrl;
    FZellenCtrl = nullptr;
    alt->hide();
    // deleteLater destroys the old control only later; setParent(nullptr) takes it out of the
    // cell's children at once.
    alt->deleteLater();
    alt->setParent(nullptr);
  }
  FZellenCtrl = c;
  if (!c) return;
  // Read before setParent, which hides a widget.
  const bool verborgen = EU_Verborgen(c);
  if (c->parentWidget() != this) c->setParent(this);
  if (!verborgen) c->show();
  if (auto* b = qobject_cast<CQZCtrl_Base*>(c)) b->QZ_Frame()->SetChanged(true);
  UpdateZellenCtrl();
  QZ_NeedResize();
}

QWidget* CQZContentGridZelle::ZellenControlFreigeben() {
  QWidget* c = FZellenCtrl;
  FZellenCtrl = nullptr;
  if (c) {
    c->hide();
    c->setParent(nullptr);
  }
  return c;
}

void CQZContentGridZelle::UpdateZellenCtrl() {
  if (!FZellenCtrl) return;
  Platzieren();
  if (FSplitterL) FSplitterL->raise();
  if (FSplitterR) FSplitterR->raise();
}

void CQZContentGridZelle::Platzieren() {
  QWidget* c = FZellenCtrl;
  if (!c) return;
  const QMarginsF pad = QZ_Padding();
  auto* b = qobject_cast<CQZCtrl_Base*>(c);
  const QMarginsF m = b ? b->QZ_Margins() : QMarginsF();
  const double x = pad.left() + m.left();
  const double w = std::max(1.0, width() - pad.left() - pad.right() - m.left() - m.right());
  const double innen_h = std::max(1.0, height() - pad.top() - pad.bottom() - m.top() - m.bottom());
  const RQZZellenLage& lage = FOwnerGrid->ZellenLage();
  // A container always fills the cell. Other controls fill it only when the grid evens out
  // heights, and buttons and pictures the grid keeps at standard height never do.
  const bool fuellen = qobject_cast<CQZContent*>(c) ||
                       (lage.hoehe_angleichen && !(lage.button_std_hoehe && qobject_cast<CQZButton*>(c)) &&
                        !(lage.bild_std_hoehe && qobject_cast<CQZBild*>(c)));
  QRect ziel;
  if (fuellen) {
    ziel = QRect(int(std::lround(x)), int(std::lround(pad.top() + m.top())), EU_Pixel(w), EU_Pixel(innen_h));
  } else {
    // Its own height: what it measured (a stretched control keeps the row's
    // height as its size until it is laid out again).
    const auto* ib = dynamic_cast<IQZCtrl_Base*>(c);
    const auto* cb = qobject_cast<CQZCtrl_Base*>(c);
    const int h = ib && cb && cb->QZ_Base().ResizeLastCalcHoehe > 0 ? EU_Pixel(cb->QZ_Base().ResizeLastCalcHoehe)
                                                                    : c->height();
    const double frei = std::max(0.0, innen_h - h);
    // e.g. inner height 40 and a 24-high control: centred it sits 8 below the top, else at the
    // top.
    const double y = pad.top() + m.top() + (lage.zentriert ? frei / 2 : 0);
    ziel = QRect(int(std::lround(x)), int(std::lround(y)), EU_Pixel(w), h);
  }
  if (c->geometry() != ziel) c->setGeometry(ziel);
  const int sb = CQZContentGridSplitter::Breite;
  // The splitters span the cell's full height on its edges; UpdateZellenCtrl keeps them above the
  // control.
  if (FSplitterL) FSplitterL->setGeometry(0, 0, sb, height());
  if (FSplitterR) FSplitterR->setGeometry(width() - sb, 0, sb, height());
}

void CQZContentGridZelle::resizeEvent(QResizeEvent* ev) {
  CQZCtrl_Base::resizeEvent(ev);
  Platzieren();
}

float CQZContentGridZelle::QZ_DoResize() {
  QWidget* c = FZellenCtrl;
  if (!c || EU_Verborgen(c)) return 0;
  const QMarginsF pad = QZ_Padding();
  auto* b = qobject_cast<CQZCtrl_Base*>(c);
  const QMarginsF m = b ? b->QZ_Margins() : QMarginsF();
  double h;
  if (auto* ib = dynamic_cast<IQZCtrl_Base*>(c)) {
    // The control is measured at the cell's inner width less its margins. e.g. 30 high, padding 2
    // + 2 and margins 1 + 1 give a cell 36 high.
    const double w = std::max(1.0, EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite) - m.left() - m.right());
    h = ib->QZ_Resize(static_cast<float>(w), -1);
  } else {
    // A plain widget counts with the larger of its height and its size hint.
    h = std::max(c->height(), c->sizeHint().height());
    if (h <= 0) h = c->height();
  }
  return static_cast<float>(h + pad.top() + pad.bottom() + m.top() + m.bottom());
}

namespace {

constexpr auto kOffen = TQZBaseStates(TQZBaseState::tqzbs_NeedApplyChanges) | TQZBaseState::tqzbs_needResize;

// Walks every widget descendant depth-first; the first toolkit control carrying one of the marks
// ends the walk with false.
bool NichtsOffen(const QObject* o, TQZBaseStates marken = kOffen) {
  for (const QObject* k : o->children()) {
    if (!k->isWidgetType()) continue;
    if (auto* c = qobject_cast<const CQZCtrl_Base*>(k); c && (c->QZ_Base().State & marken)) return false;
    if (!NichtsOffen(k, marken)) return false;
  }
  return true;
}

}  // namespace

bool CQZContentGridZelle::Unveraendert() const {
  if (FQZBase.State & kOffen) return false;
  RStand jetzt;
  jetzt.ctrl = FZellenCtrl.data();
  jetzt.verborgen = FZellenCtrl && EU_Verborgen(FZellenCtrl);
  jetzt.pad = QZ_Padding();
  if (auto* b = qobject_cast<CQZCtrl_Base*>(FZellenCtrl.data())) jetzt.margins = b->QZ_Margins();
  return jetzt == FStand && NichtsOffen(this);
}

void CQZContentGridZelle::StandMerken() {
  FStand.ctrl = FZellenCtrl.data();
  FStand.verborgen = FZellenCtrl && EU_Verborgen(FZellenCtrl);
  FStand.pad = QZ_Padding();
  auto* b = qobject_cast<CQZCtrl_Base*>(FZellenCtrl.data());
  FStand.margins = b ? b->QZ_Margins() : QMarginsF();
}

double CQZContentGridZelle::HoeheFuerBreite(double breite) {
  // A plain widget tells no changes: always measured (cheap).
  const bool gemessen = FAngewendet && static_cast<float>(breite) == FQZBase.ResizeLastCalcBreite &&
                        (!FZellenCtrl || qobject_cast<CQZCtrl_Base*>(FZellenCtrl.data()));
  // A stored height is used only after an apply pass, at the same width, for a toolkit control or
  // none.
  if (gemessen && Unveraendert()) return FQZBase.ResizeLastCalcHoehe;
  // Measured at this width before, but something changed that sets no mark
  // (a control shown or hidden, another spacing).
  FQZBase.State |= TQZBaseState::tqzbs_needResize;
  const double h = QZ_Resize(static_cast<float>(breite), -1);
  // Recorded so the next call at this width can compare against it.
  StandMerken();
  FGemessen = true;
  return h;
}

void CQZContentGridZelle::NachMessungPlatzieren() {
  if (!FGemessen) return;
  FGemessen = false;
  Platzieren();
}

void CQZContentGridZelle::QZ_ApplyChanges() {
  // Apply passes of the enclosing controls reach every cell several times per
  // layout; a cell with nothing changed inside keeps its look.
  // (A new width alone asks for no apply pass.)
  constexpr TQZBaseStates anwenden(TQZBaseState::tqzbs_NeedApplyChanges);
  // An applied cell with no apply mark on itself or anything inside keeps its frame untouched.
  if (FAngewendet && !(FQZBase.State & anwenden) && NichtsOffen(this, anwenden)) return;
  FAngewendet = true;
  if (!FNoApplyOfChild) {
    // Empty colours come from the grid: its frame colours are the cells'.
    QString rand = FOwnerGrid->GetZellenRand();
    QString fuell = FOwnerGrid->GetZellenBackColor();
    FQZFrame->SetRandFarbe(rand.isEmpty() ? QStringLiteral("NONE") : rand);
    FQZFrame->SetFuellFarbe(fuell.isEmpty() ? QStringLiteral("NONE") : fuell);
    FQZFrame->SetRandAbstand(0);
  }
  CQZCtrl_Base::QZ_ApplyChanges();
}

void CQZContentGridZelle::QZ_SetSplitter(TQZContentGridSplitter art) {
  if (art == FSplitter) return;
  FSplitter = art;
  using S = TQZContentGridSplitter;
  // none and one_column remove both splitters.
  if (art == S::tqzcgs_none || art == S::tqzcgs_one_column) {
    delete FSplitterL;
    delete FSplitterR;
    FSplitterL = FSplitterR = nullptr;
  }
  if ((art == S::tqzcgs_left || art == S::tqzcgs_both) && !FSplitterL) {
    FSplitterL = new CQZContentGridSplitter(this, true);
    FSplitterL->show();
  }
  if ((art == S::tqzcgs_right || art == S::tqzcgs_both) && !FSplitterR) {
    FSplitterR = new CQZContentGridSplitter(this, false);
    FSplitterR->show();
  }
  UpdateZellenCtrl();
  Platzieren();
}

void CQZContentGridZelle::SplitterDruck(double abs_x) { FOldSize = abs_x; }

void CQZContentGridZelle::SplitterZug(CQZContentGridSplitter* sp, double abs_x) {
  // A left splitter resizes the column before the cell, a right one the last column the cell
  // spans; e.g. a cell at column 2 spanning 2 gives column 1 or column 3.
  const int spalte = sp->Links() ? FColumn - 1 : FColumn + FColumnSpan - 1;
  const double d = abs_x - FOldSize;
  // Small moves are ignored: fewer layout steps while dragging.
  if (std::abs(d) < 10) return;
  // The start point moves only when the grid took the change, so a refused move counts toward the
  // next one.
  if (FOwnerGrid->ResizeColumnByAbsolut(spalte, static_cast<float>(d))) FOldSize = abs_x;
}

void CQZContentGridZelle::SplitterLos() {
  // Releasing lays out the grid at once if the drag left a layout pending.
  if (FOwnerGrid->QZ_Base().State.testFlag(TQZBaseState::tqzbs_needResize)) FOwnerGrid->QZ_ResizeNow(false);
}

RQZZugang CQZContentGridZelle::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::Cell;
  // A cell is announced by the grid's header text for its position, with the control's name as its
  // value.
  z.name = FOwnerGrid->ZellenKopfText(FRow, FColumn);
  if (auto* b = qobject_cast<CQZCtrl_Base*>(FZellenCtrl.data())) z.wert = b->QZ_Zugang().name;
  return z;
}
