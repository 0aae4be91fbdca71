/*
 * Implements a table on the layout grid: logical rows and columns are split over up to four scroll
 * boxes (corner, top, left, body) filling an outer grid of one or two rows and columns, so fixed
 * rows and columns stay while the body scrolls. Calls in logical positions are mapped to a section
 * and its local position. Widths are kept as shares per logical column and handed to each section
 * as percentages of its block; row heights are matched across side-by-side sections. Body, top and
 * left scroll in step, and focus walks the whole table.
 */
#include "toolkit/cont_table_grid.h"

#include "diag/debug.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBalken = _CQZScrollBox_Presented::Balken;

// Each share becomes a percentage of the sum with six decimals, ended by ';'. Example: {1, 3}
// gives "25.000000;75.000000;"; a zero sum gives 0 for each.
QString Notation(const QVector<double>& w, double summe) {
  QString s;
  for (double v : w) {
    const double anteil = summe > 0 ? v / summe * 100 : 0;
    s += QString::number(anteil, 'f', 6) + u';';
  }
  return s;
}

}  // namespace

CQZGrid::CQZGrid(QWidget* parent) : CQZContentGrid(parent) {
  // Each section starts without bars, reports its scroll to Synchron and stays hidden until
  // QZ_SetDimension places it.
  auto neu = [this](const char* suffix) {
    auto* s = new CQZGridScroll;
    if (!objectName().isEmpty()) s->setObjectName(objectName() + QStringLiteral("_s") + QLatin1String(suffix));
    s->SetNeverScrollbars(true);
    s->SetOnAfterScroll([this](CQZScrollbox* sb, QPointF pos, QPointF) { Synchron(sb, pos); });
    s->SetQZ_Align(TQZAlign::Client);
    s->hide();
    CQZCtrl_Base::QZ_AddChild(s);
    return s;
  };
  FGridCorner = neu("C");
  FGridLeft = neu("L");
  FGridTop = neu("T");
  FGridInhalt = neu("I");
  FGridCorner->Grid()->SetOnColumnResized([this](CQZContentGrid* g) { KopfSpaltenGeaendert(g); });
  FGridTop->Grid()->SetOnColumnResized([this](CQZContentGrid* g) { KopfSpaltenGeaendert(g); });
  // Only the body may show bars; top and left scroll through it.
  FGridInhalt->SetNeverScrollbars(false);
  // A screen reader hears a cell with its column's header.
  for (CQZGridScroll* s : Sektionen()) {
    s->Grid()->SetFokusSelbst(false);
    // Rows outside corner and top are shifted by the fixed rows, columns outside corner and left
    // by the fixed columns. Example: one fixed row and column, body cell (2, 3) asks for the
    // header of (3, 4).
    s->Grid()->SetKopfTextQuelle([this, s](int r, int c) {
      const int zr = (s == FGridCorner || s == FGridTop) ? r : r + FAnzFixZeilen;
      const int zc = (s == FGridCorner || s == FGridLeft) ? c : c + FAnzFixSpalten;
      return ZellenKopfText(zr, zc);
    });
  }
  SetZellenRand(QStringLiteral("000 000 000"));
}

CQZGrid::~CQZGrid() = default;

// Every loop over the sections uses this order.
QList<CQZGridScroll*> CQZGrid::Sektionen() const { return {FGridCorner, FGridTop, FGridLeft, FGridInhalt}; }

// The body exists only when rows and columns remain beyond the fixed ones.
bool CQZGrid::SektionDa(const CQZGridScroll* s) const {
  if (s == FGridCorner) return FAnzFixZeilen > 0 && FAnzFixSpalten > 0;
  if (s == FGridTop) return FAnzFixZeilen > 0;
  if (s == FGridLeft) return FAnzFixSpalten > 0;
  return FLogZeilen > FAnzFixZeilen && FLogSpalten > FAnzFixSpalten;
}

// ------------------------------------------------------------------ structure

void CQZGrid::QZ_SetDimension(int rows, int columns) {
  QZ_SetDimension(rows, columns, FAnzFixZeilen, FAnzFixSpalten);
}

// With 200 columns at most 100 rows fit the 20000 cells. A fixed count not below the total becomes
// 0, so a non-empty table keeps rows and columns that scroll; 3 rows with 3 fixed get none fixed.
void CQZGrid::QZ_SetDimension(int rows, int columns, int fixrows, int fixcolumns) {
  rows = std::clamp(rows, 0, MaxZeilen);
  columns = std::clamp(columns, 0, MaxSpalten);
  if (columns > 0 && qint64(rows) * columns > MaxZellen) rows = static_cast<int>(MaxZellen / columns);
  fixrows = std::max(0, fixrows);
  fixcolumns = std::max(0, fixcolumns);
  if (fixrows >= rows) fixrows = 0;
  if (fixcolumns >= columns) fixcolumns = 0;
  // The sections leave their outer cells first: a reshaped outer layout
  // must not destroy them.
  for (CQZGridScroll* s : Sektionen()) {
    if (auto* z = qobject_cast<CQZContentGridZelle*>(s->parentWidget())) z->ZellenControlFreigeben();
    if (s->parentWidget() != this) s->setParent(this);
    s->hide();
  }
  // A second outer row (column) exists only with fixed rows (columns); an empty table has none.
  const int aussen_r = rows == 0 ? 0 : (fixrows > 0 ? 2 : 1);
  const int aussen_c = columns == 0 ? 0 : (fixcolumns > 0 ? 2 : 1);
  CQZContentGrid::QZ_SetDimension(aussen_r, aussen_c);
  FLogZeilen = rows;
  FLogSpalten = columns;
  FAnzFixZeilen = fixrows;
  FAnzFixSpalten = fixcolumns;
  // A missing section is emptied and stays hidden; a present one gets its local size and goes into
  // its outer cell, whose 1-point margin and padding the layout subtracts later.
  auto setzen = [&](CQZGridScroll* s, int r, int c, int ar, int ac) {
    if (!SektionDa(s)) {
      s->Grid()->QZ_SetDimension(0, 0);
      return;
    }
    s->Grid()->QZ_SetDimension(r, c);
    CQZContentGrid::QZ_SetZellenCtrl(ar, ac, s);
    if (CQZContentGridZelle* z = CQZContentGrid::QZ_GetZelle(ar, ac)) {
      z->SetNoApplyOfChild(true);
      z->QZ_Frame()->SetRandAbstand(1);
      z->SetQZ_Padding(QMarginsF(1, 1, 1, 1));
    }
    s->show();
  };
  setzen(FGridCorner, fixrows, fixcolumns, 1, 1);
  setzen(FGridTop, fixrows, columns - fixcolumns, 1, aussen_c);
  setzen(FGridLeft, rows - fixrows, fixcolumns, aussen_r, 1);
  setzen(FGridInhalt, rows - fixrows, columns - fixcolumns, aussen_r, aussen_c);
  FColumnBreiten.resize(columns, 0.0);
  FAddCurrRow = FAddCurrColumn = 1;
  ApplyColumnsWidth();
  QZ_NeedResize();
}

// Out of range gives none and leaves lr and lc unchanged. Example: one fixed row and column, (3,
// 4) is body cell (2, 3).
CQZGridScroll* CQZGrid::Sektion(int row, int column, int* lr, int* lc) const {
  if (row < 1 || column < 1 || row > FLogZeilen || column > FLogSpalten) return nullptr;
  const bool fz = row <= FAnzFixZeilen, fs = column <= FAnzFixSpalten;
  *lr = fz ? row : row - FAnzFixZeilen;
  *lc = fs ? column : column - FAnzFixSpalten;
  if (fz) return fs ? FGridCorner : FGridTop;
  return fs ? FGridLeft : FGridInhalt;
}

CQZContentGridZelle* CQZGrid::QZ_GetZelle(int row, int column) {
  int lr = 0, lc = 0;
  CQZGridScroll* s = Sektion(row, column, &lr, &lc);
  return s ? s->Grid()->QZ_GetZelle(lr, lc) : nullptr;
}

void CQZGrid::QZ_SetZellenCtrl(int row, int column, QWidget* ctrl) {
  if (!ctrl) return;
  int lr = 0, lc = 0;
  CQZGridScroll* s = Sektion(row, column, &lr, &lc);
  if (!s) {
    ctrl->hide();
    return;
  }
  s->Grid()->QZ_SetZellenCtrl(lr, lc, ctrl);
}

void CQZGrid::QZ_SetZellenColumnSpan(int row, int column, int span) {
  int lr = 0, lc = 0;
  CQZGridScroll* s = Sektion(row, column, &lr, &lc);
  if (!s) return;
  // Example: 2 fixed columns, span 3 at column 2: span 1 in the fixed section, then span 2 from
  // column 3.
  span = std::clamp(span, 1, FLogSpalten - column + 1);
  // A span from the fixed columns into the others is split at their border.
  if (column <= FAnzFixSpalten && column + span - 1 > FAnzFixSpalten) {
    s->Grid()->QZ_SetZellenColumnSpan(lr, lc, FAnzFixSpalten - column + 1);
    QZ_SetZellenColumnSpan(row, FAnzFixSpalten + 1, column + span - 1 - FAnzFixSpalten);
    return;
  }
  s->Grid()->QZ_SetZellenColumnSpan(lr, lc, span);
}

void CQZGrid::QZ_SetZellenRowSpan(int row, int column, int span) {
  int lr = 0, lc = 0;
  CQZGridScroll* s = Sektion(row, column, &lr, &lc);
  if (!s) return;
  span = std::clamp(span, 1, FLogZeilen - row + 1);
  if (row <= FAnzFixZeilen && row + span - 1 > FAnzFixZeilen) {
    s->Grid()->QZ_SetZellenRowSpan(lr, lc, FAnzFixZeilen - row + 1);
    QZ_SetZellenRowSpan(FAnzFixZeilen + 1, column, row + span - 1 - FAnzFixZeilen);
    return;
  }
  s->Grid()->QZ_SetZellenRowSpan(lr, lc, span);
}

// Widgets with a parent go to the base container. Others fill the next start position in reading
// order and move past their cell's span; a full table logs the widget, hides it and deletes it
// later.
void CQZGrid::QZ_AddChild(QObject* child) {
  QWidget* w = EU_Ctrl_Control(child);
  if (!w) return;
  if (w->parentWidget()) {
    CQZContent::QZ_AddChild(w);
    return;
  }
  auto weiter = [this] {
    if (++FAddCurrColumn > FLogSpalten) {
      FAddCurrColumn = 1;
      ++FAddCurrRow;
    }
  };
  int lr = 0, lc = 0;
  CQZGridScroll* s = nullptr;
  // Positions under a span from a row above hold nothing of their own.
  while ((s = Sektion(FAddCurrRow, FAddCurrColumn, &lr, &lc)) && !s->Grid()->QZ_GetZellenItem(lr, lc)) weiter();
  // The walk yields no section once the position passes the last row.
  if (!s) {
    QZDebug_Log(QStringLiteral("EXCEPTION"), QStringLiteral("CQZGrid.QZ_AddChild"),
                QStringLiteral("Grid '%1' ist voll (%2 x %3), '%4' nicht eingefügt")
                    .arg(objectName())
                    .arg(FLogZeilen)
                    .arg(FLogSpalten)
                    .arg(w->objectName()));
    w->hide();
    w->deleteLater();
    return;
  }
  CQZContentGridZelle* z = s->Grid()->QZ_GetZellenItem(lr, lc);
  s->Grid()->QZ_SetZellenCtrl(lr, lc, w);
  const int span = std::max(1, z->ColumnSpan());
  for (int i = 0; i < span; ++i) weiter();
  s->Grid()->QZ_AddChild(w);
}

// ------------------------------------------------------------------ widths

void CQZGrid::Anteile(double& p, double& q) const {
  p = q = 0;
  for (int i = 0; i < FColumnBreiten.size(); ++i) (i < FAnzFixSpalten ? p : q) += FColumnBreiten[i];
}

void CQZGrid::ApplyColumnsWidth() {
  if (!FGridInhalt) return;
  double p = 0, q = 0;
  Anteile(p, q);
  // Each section's shares are divided by their real sum, so its columns
  // fill its width exactly.
  const QVector<double> fix = FColumnBreiten.mid(0, FAnzFixSpalten);
  const QVector<double> rest = FColumnBreiten.mid(FAnzFixSpalten);
  const QString n_fix = Notation(fix, p);
  const QString n_rest = Notation(rest, q);
  if (SektionDa(FGridCorner)) FGridCorner->Grid()->QZ_SetColumnsWidth(n_fix);
  if (SektionDa(FGridLeft)) FGridLeft->Grid()->QZ_SetColumnsWidth(n_fix);
  if (SektionDa(FGridTop)) FGridTop->Grid()->QZ_SetColumnsWidth(n_rest);
  if (SektionDa(FGridInhalt)) FGridInhalt->Grid()->QZ_SetColumnsWidth(n_rest);
  QZ_NeedResize();
}

// The section below takes the header's new percentages with its live update off for the call, and
// the shares are rescaled with the block sums from before. Example: q = 300, top reports 50 % and
// 50 %: shares 150 and 150.
void CQZGrid::KopfSpaltenGeaendert(CQZContentGrid* von) {
  double p = 0, q = 0;
  Anteile(p, q);
  const QVector<double>& neu = von->SpaltenBreiten();
  // The header lays the whole table out once after this (live or on
  // release); the section below must not do it a second time.
  auto folgen = [](CQZContentGrid* g, const QVector<double>& w) {
    const bool live = g->ResizeLiveUpdate();
    g->SetResizeLiveUpdate(false);
    g->QZ_SetColumnsWidth(w);
    g->SetResizeLiveUpdate(live);
  };
  if (von == FGridCorner->Grid()) {
    if (FAnzFixSpalten > 0 && SektionDa(FGridLeft)) folgen(FGridLeft->Grid(), neu);
    for (int i = 0; i < FAnzFixSpalten && i < neu.size(); ++i) FColumnBreiten[i] = neu[i] * p / 100;
  } else if (von == FGridTop->Grid()) {
    if (SektionDa(FGridInhalt)) folgen(FGridInhalt->Grid(), neu);
    for (int i = 0; i < neu.size() && FAnzFixSpalten + i < FColumnBreiten.size(); ++i)
      FColumnBreiten[FAnzFixSpalten + i] = neu[i] * q / 100;
  }
  if (FOnColumnResized) FOnColumnResized(this);
  QZ_NeedResize();
}

// Only the header sections get splitters.
void CQZGrid::SetResizeable(bool v) {
  FResizeable = v;
  FGridCorner->Grid()->SetResizeable(v);
  FGridTop->Grid()->SetResizeable(v);
}

void CQZGrid::SetResizeLiveUpdate(bool v) {
  FResizeLiveUpdate = v;
  for (CQZGridScroll* s : Sektionen()) s->Grid()->SetResizeLiveUpdate(v);
}

void CQZGrid::SetZellenBackColor(const QString& v) {
  CQZContentGrid::SetZellenBackColor(v);
  if (FGridInhalt)
    for (CQZGridScroll* s : Sektionen()) s->Grid()->QZ_Frame()->SetFuellFarbe(v);
}

void CQZGrid::SetZellenRand(const QString& v) {
  CQZContentGrid::SetZellenRand(v);
  if (FGridInhalt)
    for (CQZGridScroll* s : Sektionen()) s->Grid()->QZ_Frame()->SetRandFarbe(v);
}

// ------------------------------------------------------------------ layout

void CQZGrid::QZ_PreResize() {
  // An unset height becomes 90 % of the window's content height, 720 for 800.
  if (FGridHoehe != 0) FQZBase.ResizeHoehe = FGridHoehe;
  if (FQZBase.ResizeHoehe == 0) FQZBase.ResizeHoehe = static_cast<float>(0.9 * QZCtrl_FensterWerte().InhaltHoehe);
}

// Returns two values: the fixed block's height and the scrolling block's. In each pair of
// side-by-side sections a row gets the larger of its two heights, and both get the same list, so
// rows line up.
QVector<double> CQZGrid::QZ_DoResizeRows() {
  auto block = [](CQZGridScroll* a, CQZGridScroll* b, bool a_da, bool b_da) {
    QVector<double> h;
    CQZContentGrid* ga = a_da ? a->Grid() : nullptr;
    CQZContentGrid* gb = b_da ? b->Grid() : nullptr;
    const int n = ga ? ga->AnzRows() : (gb ? gb->AnzRows() : 0);
    for (int r = 1; r <= n; ++r)
      h << std::max(ga ? ga->ZeilenHoehe(r) : 0.0, gb ? gb->ZeilenHoehe(r) : 0.0);
    double summe = 0;
    for (double x : h) summe += x;
    if (ga) ga->ZeilenHoehenSetzen(h);
    if (gb) gb->ZeilenHoehenSetzen(h);
    return summe;
  };
  const double fix =
      FAnzFixZeilen > 0 ? block(FGridCorner, FGridTop, SektionDa(FGridCorner), SektionDa(FGridTop)) : 0;
  const double vari = block(FGridLeft, FGridInhalt, SektionDa(FGridLeft), SektionDa(FGridInhalt));
  return {fix, vari};
}

float CQZGrid::QZ_DoResize() {
  const double B = FQZBase.ResizeBreite != 0 ? FQZBase.ResizeBreite : width();
  const double a = FGridBreite != 0 ? FGridBreite : B;
  FLayoutBreite = B;
  double p = 0, q = 0;
  Anteile(p, q);
  double F = 0;
  // With two outer columns the fixed block follows its shares, capped at 40 %, or 40 % without
  // shares. A set grid width gives it its share of that width, at most half the visible one.
  // Example: B 500, grid 1000, 30 %: min(300, 250) = 250, so 50 % and F = 250.
  if (FAnzFixSpalten > 0 && AnzColumns() == 2) {
    double f = p, g = q;
    if (p + q > 0 && p / (p + q) * 100 > 40) {
      f = 40;  // the fixed block takes at most 40 % of the width
      g = 60;
    } else if (p + q > 0) {
      f = p / (p + q) * 100;
      g = 100 - f;
    } else {
      f = 40;
      g = 60;
    }
    if (FGridBreite != 0 && B > 0) {
      f = std::min(std::trunc(a * f / 100), B / 2) / B * 100;
      g = 100 - f;
    }
    FSpaltenProz[0] = f;
    FSpaltenProz[1] = g;
    F = std::trunc(B * f / 100);
  } else if (AnzColumns() == 1) {
    FSpaltenProz[0] = 100;
  }
  const double rand = 2;  // the outer cells' padding, left and right
  // V is the visible width of the scrolling columns, W the width their content is laid out at,
  // less a bar. Example continued: V 250, W 1000 − 250 − 16 = 734, laid out at 732.
  const double V = B - F;
  const double W = std::max(1.0, a - F - kBalken);
  auto breite = [&](CQZGridScroll* s, bool voll) {
    const bool fest = s == FGridCorner || s == FGridLeft;
    return std::max(1.0, (fest ? F : (voll ? W : V)) - rand);
  };
  for (CQZGridScroll* s : Sektionen()) {
    if (!SektionDa(s)) continue;
    const double w = std::trunc(breite(s, true));  // the scroll box lays its content out at whole widths
    s->SetManuelleContentBreite(static_cast<float>(w));
    s->Grid()->SetGridBreite(static_cast<float>(w));
    s->Grid()->QZ_Resize(static_cast<float>(w), -1);
  }
  const QVector<double> h = QZ_DoResizeRows();
  FZeilenHoeheFix = static_cast<float>(h[0]);
  FZeilenHoeheVari = static_cast<float>(h[1]);
  // Each outer row adds 2 points of cell padding; the scrolling row adds room for the body's
  // horizontal bar when its content is wider than the view.
  const double H1 = FZeilenHoeheFix == 0 ? 0 : FZeilenHoeheFix + rand;
  double H2 = FZeilenHoeheVari == 0 ? 0 : FZeilenHoeheVari + rand;
  if (H2 != 0 && W > V) H2 += kBalken;
  double R = H1 + H2;
  // The scrolling row gives up what exceeds the resize height. Example: cap 720, fixed 34,
  // scrolling 1002: scrolling row 686.
  if (FQZBase.ResizeHoehe > 0) R = std::min(R, double(FQZBase.ResizeHoehe));
  if (H2 > R - H1) H2 = std::max(0.0, R - H1);
  if (AnzRows() == 2) {
    FZeilenHoehen[0] = H1;
    FZeilenHoehen[1] = H2;
  } else if (AnzRows() == 1) {
    FZeilenHoehen[0] = H2 != 0 ? H2 : H1;
  }
  ZellenPlatzieren();
  for (CQZGridScroll* s : Sektionen()) {
    if (!SektionDa(s)) continue;
    // Forcing the flag makes each section lay out even at an unchanged size.
    auto* z = qobject_cast<CQZContentGridZelle*>(s->parentWidget());
    const QSize ziel = z ? QSize(std::max(1, z->width() - 2), std::max(1, z->height() - 2)) : s->size();
    s->QZ_Base().State |= TQZBaseState::tqzbs_needResize;
    s->QZ_Resize(static_cast<float>(ziel.width()), static_cast<float>(ziel.height()));
    s->setGeometry(QRect(QPoint(1, 1), ziel));
  }
  // Top and left scroll exactly as far as the body.
  if (SektionDa(FGridInhalt)) {
    const QSizeF body = FGridInhalt->Scrollbox()->ContentSize();
    const QMarginsF pad = FGridInhalt->Scrollbox()->Padding();
    if (SektionDa(FGridTop)) {
      QSizeF t = FGridTop->Scrollbox()->ContentSize();
      // The right padding holds the body's vertical bar, so the top scrolls as far as the body.
      FGridTop->Scrollbox()->SetContentSize(QSizeF(body.width() + pad.right(), t.height()));
    }
    if (SektionDa(FGridLeft)) {
      QSizeF l = FGridLeft->Scrollbox()->ContentSize();
      FGridLeft->Scrollbox()->SetContentSize(QSizeF(l.width(), body.height() + pad.bottom()));
    }
    Synchron(FGridInhalt, FGridInhalt->ScrollPosition());
  }
  // The outer cells' sections were just sized directly, so their flags are cleared.
  for (int r = 1; r <= AnzRows(); ++r)
    for (int c = 1; c <= AnzColumns(); ++c)
      if (CQZContentGridZelle* z = CQZContentGrid::QZ_GetZellenItem(r, c))
        z->QZ_Base().State &= ~TQZBaseStates(TQZBaseState::tqzbs_needResize);
  return static_cast<float>(R == 0 ? 10 : R);
}

// The guard stops the echo: moving the body from the top or left fires its callback, which returns
// here at once.
void CQZGrid::Synchron(CQZScrollbox* von, QPointF pos) {
  if (FSync) return;
  FSync = true;
  if (von == FGridTop) {
    FGridInhalt->ScrollToX(static_cast<float>(pos.x()));
  } else if (von == FGridLeft) {
    FGridInhalt->ScrollToY(static_cast<float>(pos.y()));
  } else if (von == FGridInhalt) {
    FGridTop->ScrollToX(static_cast<float>(pos.x()));
    FGridLeft->ScrollToY(static_cast<float>(pos.y()));
  }
  FSync = false;
}

// ------------------------------------------------------------------ keyboard, screen readers

QString CQZGrid::ZellenKopfText(int row, int column) const {
  // Rows up to the header row have no header text. Example: 2 fixed rows, (5, 3) reads the
  // accessible name of the control in (2, 3).
  const int kopf = FAnzFixZeilen > 0 ? FAnzFixZeilen : 1;
  if (row <= kopf) return QString();
  CQZContentGridZelle* z = const_cast<CQZGrid*>(this)->QZ_GetZelle(kopf, column);
  auto* b = z ? qobject_cast<CQZCtrl_Base*>(z->ZellenControl()) : nullptr;
  return b ? b->QZ_Zugang().name : QString();
}

RQZZugang CQZGrid::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::Table;
  z.name = objectName();
  return z;
}

// Down starts below the focused cell's row span, up at the row above; cells without a focus
// target, and the focused cell where it spans, are skipped. Example: focus in row 3 spanning 2
// rows starts the search at row 5.
bool CQZGrid::FokusInSpalte(bool runter) {
  // The cell of the focus, in logical rows and columns.
  int zr = 0, zc = 0;
  CQZContentGridZelle* z = nullptr;
  for (QWidget* p = QApplication::focusWidget(); p && p != this && !z; p = p->parentWidget()) {
    auto* k = qobject_cast<CQZContentGridZelle*>(p);
    if (!k) continue;
    for (CQZGridScroll* s : Sektionen())
      if (SektionDa(s) && k->OwnerGrid() == s->Grid()) {
        z = k;
        const bool oben = s == FGridCorner || s == FGridTop;
        const bool links = s == FGridCorner || s == FGridLeft;
        zr = k->Row() + (oben ? 0 : FAnzFixZeilen);
        zc = k->Column() + (links ? 0 : FAnzFixSpalten);
      }
  }
  if (!z) return false;
  for (int r = runter ? zr + z->RowSpan() : zr - 1; r >= 1 && r <= FLogZeilen; r += runter ? 1 : -1) {
    CQZContentGridZelle* n = QZ_GetZelle(r, zc);
    QWidget* ziel = n && n != z ? FokusZiel(n) : nullptr;
    if (!ziel) continue;
    ziel->setFocus(runter ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (auto* zelle = qobject_cast<CQZContentGridZelle*>(ziel->parentWidget())) zelle->QZ_CheckIfChildIsInView(ziel);
    return true;
  }
  return false;
}

// Without the focus among the targets Tab starts at the first and Shift+Tab at the last; stepping
// past either end goes to the base handler.
bool CQZGrid::focusNextPrevChild(bool next) {
  // Reading order over the whole table, not section by section.
  QList<QWidget*> ziele;
  for (int r = 1; r <= FLogZeilen; ++r)
    for (int c = 1; c <= FLogSpalten; ++c) {
      int lr = 0, lc = 0;
      CQZGridScroll* s = Sektion(r, c, &lr, &lc);
      CQZContentGridZelle* z = s ? s->Grid()->QZ_GetZellenItem(lr, lc) : nullptr;
      QWidget* w = z ? z->ZellenControl() : nullptr;
      if (w && (w->focusPolicy() & Qt::TabFocus) && w->isVisible()) ziele << w;
    }
  QWidget* jetzt = QApplication::focusWidget();
  const int i = static_cast<int>(ziele.indexOf(jetzt));
  const int n = i < 0 ? (next ? 0 : int(ziele.size()) - 1) : i + (next ? 1 : -1);
  if (n < 0 || n >= ziele.size()) return CQZContentGrid::focusNextPrevChild(next);
  ziele[n]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  ziele[n]->update();
  if (auto* z = qobject_cast<CQZContentGridZelle*>(ziele[n]->parentWidget())) z->QZ_CheckIfChildIsInView(ziele[n]);
  return true;
}
