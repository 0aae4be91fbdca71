#include "toolkit/cont_grid_zelle.h"

#include "toolkit/cont_content.h"
#include "toolkit/cont_grid_splitter.h"
#include "toolkit/cont_layout_grid.h"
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
    alt->deleteLater();
    alt->setParent(nullptr);
  }
  FZellenCtrl = c;
  if (!c) return;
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
  QRect ziel;
  if (qobject_cast<CQZContent*>(c)) {
    ziel = QRect(int(std::lround(x)), int(std::lround(pad.top() + m.top())), EU_Pixel(w), EU_Pixel(innen_h));
  } else {
    const int h = c->height();
    const double y = pad.top() + m.top() + std::max(0.0, (innen_h - h) / 2);
    ziel = QRect(int(std::lround(x)), int(std::lround(y)), EU_Pixel(w), h);
  }
  if (c->geometry() != ziel) c->setGeometry(ziel);
  const int sb = CQZContentGridSplitter::Breite;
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
    const double w = std::max(1.0, EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite) - m.left() - m.right());
    h = ib->QZ_Resize(static_cast<float>(w), -1);
  } else {
    h = std::max(c->height(), c->sizeHint().height());
    if (h <= 0) h = c->height();
  }
  return static_cast<float>(h + pad.top() + pad.bottom() + m.top() + m.bottom());
}

void CQZContentGridZelle::QZ_ApplyChanges() {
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
  const int spalte = sp->Links() ? FColumn - 1 : FColumn + FColumnSpan - 1;
  const double d = abs_x - FOldSize;
  // Small moves are ignored: fewer layout steps while dragging.
  if (std::abs(d) < 10) return;
  if (FOwnerGrid->ResizeColumnByAbsolut(spalte, static_cast<float>(d))) FOldSize = abs_x;
}

void CQZContentGridZelle::SplitterLos() {
  if (FOwnerGrid->QZ_Base().State.testFlag(TQZBaseState::tqzbs_needResize)) FOwnerGrid->QZ_ResizeNow(false);
}

RQZZugang CQZContentGridZelle::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::Cell;
  z.name = FOwnerGrid->ZellenKopfText(FRow, FColumn);
  if (auto* b = qobject_cast<CQZCtrl_Base*>(FZellenCtrl.data())) z.wert = b->QZ_Zugang().name;
  return z;
}
