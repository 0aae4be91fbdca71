/*
 * Lays out cells on a rows by columns grid. FStart holds for each position the cell that starts
 * there or null, and FDeckung holds the cell covering it, so a spanning cell fills several
 * FDeckung entries. QZ_SetDimension and the span setters change the structure and call
 * RefreshZellen, which rebuilds the coverage, deletes cells hidden under spans, fills uncovered
 * positions with new cells and sets the splitter kinds. QZ_AddChild puts controls into successive
 * starting cells. Column widths are percentages turned into pixel edges by SpaltenKanten; a resize
 * measures row heights from the cells and places them, and arrow keys move the focus across cells
 * or along a column.
 */
#include "toolkit/cont_layout_grid.h"

#include "base/error.h"
#include "base/text_utils.h"
#include "diag/debug.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

// Log title for column resizing, filled with the phase such as "PRE" or "AFTER".
const QString kResize = QStringLiteral("CQZContentGrid.ResizeColumn(%1)");

// Rounds to three decimals: 33.33349 becomes 33.333.
double Runden3(double v) { return std::round(v * 1000) / 1000; }

void WidthLog(const QString& phase, const QString& kopf, const QVector<double>& w) {
  if (!QZDebug_Aktiv(QString())) return;
  QStringList zeilen;
  if (!kopf.isEmpty()) zeilen << kopf;
  double summe = 0;
  for (int i = 0; i < w.size(); ++i) {
    zeilen << QStringLiteral("Column: %1 - %2").arg(i + 1).arg(w[i]);
    summe += w[i];
  }
  // Widths are percentages, so a total that does not round to 100 is flagged in the log.
  if (std::round(summe) != 100) zeilen << QStringLiteral(" !!!! >> %1").arg(summe);
  QZDebug_LogListe(QString(), kResize.arg(phase), zeilen);
}

}  // namespace

// Cell borders and cell backgrounds start as "NONE", and the grid has no frame margin of its own.
CQZContentGrid::CQZContentGrid(QWidget* parent) : CQZContent(parent, new _CQZContentGrid_Frame_Props) {
  static_cast<_CQZContentGrid_Frame_Props*>(FQZFrame.get())->ParentGridContent = this;
  FZellenRand = QStringLiteral("NONE");
  FZellenBackColor = QStringLiteral("NONE");
  FQZFrame->SetRandAbstand(0);
}

CQZContentGrid::~CQZContentGrid() {
  // Cleared so the frame props stop calling into this grid.
  static_cast<_CQZContentGrid_Frame_Props*>(FQZFrame.get())->ParentGridContent = nullptr;
}

// ------------------------------------------------------------------ structure

CQZContentGridZelle* CQZContentGrid::Start(int row, int column) const {
  // Null outside the grid and at positions covered by a span that starts elsewhere.
  if (row < 1 || column < 1 || row > FAnzRows || column > FAnzColumns) return nullptr;
  return FStart[Index(row, column)];
}

void CQZContentGrid::ZelleEntfernen(CQZContentGridZelle* z) {
  // Deleted at once: a later lookup must not find it among the children.
  z->hide();
  delete z;
}

void CQZContentGrid::QZ_SetDimension(int rows, int columns) {
  // A negative count keeps the current one.
  int r = rows < 0 ? FAnzRows : rows;
  int c = columns < 0 ? FAnzColumns : columns;
  r = std::min(r, MaxZeilen);
  c = std::min(c, MaxSpalten);
  // The product is taken in 64 bits so it cannot overflow; above MaxZellen the rows shrink to
  // MaxZellen / c, rounded down.
  if (c > 0 && qint64(r) * c > MaxZellen) {
    QZDebug_Log(QStringLiteral("EXCEPTION"), QStringLiteral("CQZContentGrid.QZ_SetDimension"),
                QStringLiteral("Grid %1 x %2 zu groß, auf %3 Zellen begrenzt").arg(r).arg(c).arg(MaxZellen));
    r = static_cast<int>(MaxZellen / c);
  }
  if (r == FAnzRows && c == FAnzColumns) return;
  // Cells inside the new size keep their row and column; cells outside it are deleted.
  std::vector<CQZContentGridZelle*> neu(size_t(r) * size_t(c), nullptr);
  for (int rr = 1; rr <= FAnzRows; ++rr)
    for (int cc = 1; cc <= FAnzColumns; ++cc) {
      CQZContentGridZelle* z = FStart[Index(rr, cc)];
      if (!z) continue;
      if (rr <= r && cc <= c)
        neu[size_t(rr - 1) * c + (cc - 1)] = z;
      else
        ZelleEntfernen(z);
    }
  FStart = std::move(neu);
  FAnzRows = r;
  FAnzColumns = c;
  // New columns start at share 1.0, new rows at StartZeilenHoehe and new explicit widths at 0;
  // existing entries keep their values.
  FSpaltenProz.resize(c, 1.0);
  FZeilenHoehen.resize(r, StartZeilenHoehe);
  FColumnBreiten.resize(c, 0.0);
  RefreshZellen();
  QZ_NeedResize();
}

void CQZContentGrid::RefreshZellen() {
  const int R = FAnzRows, C = FAnzColumns;
  // The coverage is rebuilt from scratch on every refresh.
  FDeckung.assign(size_t(R) * size_t(C), nullptr);
  for (int r = 1; r <= R; ++r)
    for (int c = 1; c <= C; ++c) {
      const int i = Index(r, c);
      CQZContentGridZelle* z = FStart[i];
      if (!z) continue;
      // Positions are visited row by row, so a cell whose start lies under the span of a cell
      // visited earlier loses its place.
      if (FDeckung[i]) {
        // Under another cell's span: that cell holds the position now.
        FStart[i] = nullptr;
        ZelleEntfernen(z);
        continue;
      }
      // Spans are cut at the grid edge: in 3 rows a cell starting in row 2 with row span 5 keeps
      // span 2.
      z->SetRowSpan(std::min(z->RowSpan(), R - r + 1));
      z->SetColumnSpan(std::min(z->ColumnSpan(), C - c + 1));
      for (int rr = r; rr < r + z->RowSpan(); ++rr)
        for (int cc = c; cc < c + z->ColumnSpan(); ++cc) {
          CQZContentGridZelle*& d = FDeckung[Index(rr, cc)];
          // The first cell to claim a position keeps it.
          if (!d) d = z;
        }
    }
  const bool sichtbar = isVisible();
  // Each position no cell covers gets a new one-by-one cell, shown at once if the grid is already
  // visible.
  for (int r = 1; r <= R; ++r)
    for (int c = 1; c <= C; ++c) {
      const int i = Index(r, c);
      if (FDeckung[i]) continue;
      auto* z = new CQZContentGridZelle(this, r, c);
      z->setParent(this);
      if (sichtbar) z->show();
      z->setVisible(true);
      FStart[i] = FDeckung[i] = z;
    }
  using S = TQZContentGridSplitter;
  for (int r = 1; r <= R; ++r)
    for (int c = 1; c <= C; ++c) {
      CQZContentGridZelle* z = FStart[Index(r, c)];
      if (!z) continue;
      S art = S::tqzcgs_none;
      // Splitters exist only in row 1 of a resizeable grid: with 3 columns, a cell at column 1 of
      // span 1 gets right, column 2 both, column 3 left, and a cell reaching the last column gets
      // left even if it starts at column 1.
      if (FResizeable && r == 1) {
        const int letzte = c + z->ColumnSpan() - 1;
        if (C == 1)
          art = S::tqzcgs_one_column;
        else if (letzte == C)
          art = S::tqzcgs_left;
        else if (c == 1)
          art = S::tqzcgs_right;
        else
          art = S::tqzcgs_both;
      }
      z->QZ_SetSplitter(art);
    }
}

CQZContentGridZelle* CQZContentGrid::QZ_GetZelle(int row, int column) {
  if (row < 1 || column < 1 || row > FAnzRows || column > FAnzColumns) return nullptr;
  // Unlike QZ_GetZellenItem, a position inside a span gives the spanning cell.
  return FDeckung[Index(row, column)];
}

CQZContentGridZelle* CQZContentGrid::QZ_GetZellenItem(int row, int column) { return Start(row, column); }

void CQZContentGrid::QZ_SetZellenCtrl(int row, int column, QWidget* ctrl) {
  if (!ctrl) return;
  // This grid's own cells (a table routes its logical cells elsewhere).
  CQZContentGridZelle* z = (row <= 0 || column <= 0) ? nullptr : CQZContentGrid::QZ_GetZelle(row, column);
  if (!z) {
    // A control without a cell at that position is hidden and not placed.
    ctrl->hide();
    return;
  }
  z->SetZellenControl(ctrl);
}

void CQZContentGrid::QZ_SetZellenRowSpan(int row, int column, int span) {
  CQZContentGridZelle* z = Start(row, column);
  if (!z) return;
  // The span is kept between 1 and the rows left: in row 3 of 5 at most 3.
  z->SetRowSpan(std::clamp(span, 1, FAnzRows - row + 1));
  RefreshZellen();
  QZ_NeedResize();
}

void CQZContentGrid::QZ_SetZellenColumnSpan(int row, int column, int span) {
  CQZContentGridZelle* z = Start(row, column);
  if (!z) return;
  z->SetColumnSpan(std::clamp(span, 1, FAnzColumns - column + 1));
  RefreshZellen();
  QZ_NeedResize();
}

void CQZContentGrid::QZ_AddZeile(const QString& spalten, const QString&) {
  // The new row is the last one; the second parameter is not used.
  QZ_SetDimension(FAnzRows + 1, -1);
  QZ_DefZeile(spalten, QString::number(FAnzRows));
}

void CQZContentGrid::QZ_DefZeile(const QString& spalten, const QString& row_nr) {
  bool ok = false;
  const int row = row_nr.trimmed().toInt(&ok);
  if (!ok || row < 1 || row > FAnzRows) return;
  // The add cursor moves to the start of this row, so the following QZ_AddChild calls fill it.
  FAddCurrRow = row;
  FAddCurrColumn = 1;
  const QStringList teile = ListeAufteilen(spalten);
  // The format must have exactly one entry per column, otherwise EQZFehler is thrown.
  if (teile.size() != FAnzColumns)
    throw EQZFehler(QStringLiteral("CQZContentGrid.QZ_AddZeile: Übergebenes Spaltenformat ") + u'\'' + spalten +
                    u'\'' + QStringLiteral(" für Zeile ") + u'\'' + row_nr + u'\'' +
                    QStringLiteral(" entspricht nicht aktuelles Grid (#Spalten:") + QString::number(FAnzColumns) +
                    QStringLiteral(")!"));
  // Each "Join" entry widens the cell before it: entries X, Join, Join, Y give column 1 a span of
  // 3 and leave column 4 alone. The first entry is never read as a join.
  int start = 1, joins = 0;
  auto schliessen = [&] {
    if (joins > 0) QZ_SetZellenColumnSpan(row, start, joins + 1);
  };
  for (int i = 2; i <= teile.size(); ++i) {
    if (teile[i - 1] == QLatin1String("Join")) {
      ++joins;
      continue;
    }
    schliessen();
    start = i;
    joins = 0;
  }
  schliessen();
  RefreshZellen();
}

// ------------------------------------------------------------------ adding

void CQZContentGrid::QZ_AddChild(QObject* child) {
  QWidget* w = EU_Ctrl_Control(child);
  if (!w) return;
  // A control that already has a parent widget is added to the content without taking a cell.
  if (w->parentWidget()) {
    CQZContent::QZ_AddChild(w);
    return;
  }
  // A position under a span from a row above holds nothing of its own.
  while (FAddCurrRow <= FAnzRows && FAddCurrColumn <= FAnzColumns && !Start(FAddCurrRow, FAddCurrColumn)) {
    if (++FAddCurrColumn > FAnzColumns) {
      FAddCurrColumn = 1;
      ++FAddCurrRow;
    }
  }
  if (FAddCurrRow > FAnzRows || FAddCurrColumn > FAnzColumns) {
    // No position left: the control is not shown and goes with the next
    // turn of the event loop (kept, it would hang around as an orphan widget).
    QZDebug_Log(QStringLiteral("EXCEPTION"), QStringLiteral("CQZContentGrid.QZ_AddChild"),
                QStringLiteral("Grid '%1' ist voll (%2 x %3), '%4' nicht eingefügt")
                    .arg(objectName())
                    .arg(FAnzRows)
                    .arg(FAnzColumns)
                    .arg(w->objectName()));
    w->hide();
    w->deleteLater();
    return;
  }
  const int r = FAddCurrRow, c = FAddCurrColumn;
  QZ_SetZellenCtrl(r, c, w);
  CQZContentGridZelle* z = Start(r, c);
  if (!z)
    throw EQZFehler(QStringLiteral("Interner Gridfehler - Zellensteuerungsitem (r%1c%2) nicht vorhanden!").arg(r).arg(c));
  // The cursor moves past the cell's whole column span and wraps to the next row after the last
  // column.
  FAddCurrColumn += std::max(1, z->ColumnSpan());
  if (FAddCurrColumn > FAnzColumns) {
    FAddCurrColumn = 1;
    ++FAddCurrRow;
  }
  CQZContent::QZ_AddChild(w);
}

// ------------------------------------------------------------------ widths

void CQZContentGrid::QZ_SetColumnsWidth(const QString& spalten) {
  const QList<double> a = ListeZahlen(spalten);
  const int n = BreitenSpalten();
  FColumnBreiten = QVector<double>(n, 0.0);
  double rest = 100;
  int nicht_null = 0;
  for (int i = 1; i <= n; ++i) {
    // Missing entries share what remains equally: 3 columns with only 50 given get 50, 25 and 25.
    double w = i <= a.size() ? a[i - 1] : rest / (n - i + 1);
    if (!std::isfinite(w) || w < 0) w = 0;  // a negative width would give the rest away twice
    // Each width is capped at what remains, so the total never exceeds 100: 60 and 60 give 60 and
    // 40.
    w = std::min(w, rest);
    FColumnBreiten[i - 1] = w;
    rest -= w;
    if (w != 0) ++nicht_null;
  }
  // A leftover is spread over the nonzero columns: 20 and 20 in 2 columns become 50 and 50.
  if (rest > 0 && nicht_null > 0)
    for (double& w : FColumnBreiten)
      if (w != 0) w += rest / nicht_null;
  // The widths stay all zero, which SpaltenKanten lays out as equal columns.
  if (n > 0 && nicht_null == 0)
    QZDebug_Log(QStringLiteral("EXCEPTION"), QStringLiteral("CQZContentGrid.QZ_SetColumnsWidth"),
                QStringLiteral("Spaltenbreiten '%1' ergeben 0 - Spalten gleich breit").arg(spalten));
  ApplyColumnsWidth();
}

void CQZContentGrid::ApplyColumnsWidth() {
  bool geaendert = false;
  for (int i = 0; i < FAnzColumns && i < FColumnBreiten.size(); ++i) {
    // Compared at three decimals; only a real difference is copied and requests a resize.
    if (std::round(FSpaltenProz[i] * 1000) == std::round(FColumnBreiten[i] * 1000)) continue;
    FSpaltenProz[i] = FColumnBreiten[i];
    geaendert = true;
  }
  if (geaendert) QZ_NeedResize();
}

// Returns whether any width changed, and only then calls the column callback and
// NachSpaltenAenderung.
bool CQZContentGrid::QZ_SetColumnsWidth(const QVector<double>& col_breiten) {
  FColumnBreiten = col_breiten;
  // The list is padded with zeros or cut to the column count.
  FColumnBreiten.resize(FAnzColumns, 0.0);
  // The change is read from the needResize flag after ApplyColumnsWidth; the flag is cleared first
  // and its earlier state restored after, so a resize already pending does not count as a change.
  const bool vorher = FQZBase.State.testFlag(TQZBaseState::tqzbs_needResize);
  FQZBase.State &= ~TQZBaseStates(TQZBaseState::tqzbs_needResize);
  ApplyColumnsWidth();
  const bool geaendert = FQZBase.State.testFlag(TQZBaseState::tqzbs_needResize);
  if (vorher) FQZBase.State |= TQZBaseState::tqzbs_needResize;
  if (geaendert) {
    if (FOnColumnResized) FOnColumnResized(this);
    NachSpaltenAenderung();
  }
  return geaendert;
}

void CQZContentGrid::NachSpaltenAenderung() {
  QZ_NeedResize();
  // With live update the new widths are laid out at once.
  if (FResizeLiveUpdate) QZ_ResizeNow(false);
}

void CQZContentGrid::ZeilenHoehenSetzen(const QVector<double>& hoehen) {
  double summe = 0;
  for (int r = 0; r < FAnzRows; ++r) {
    // Missing entries keep the current height of their row.
    FZeilenHoehen[r] = hoehen.value(r, FZeilenHoehen[r]);
    summe += FZeilenHoehen[r];
  }
  // The grid's height is the sum of the rows, or 10 when that is zero, and the widget is resized
  // to it in pixels.
  if (summe == 0) summe = 10;
  ZellenPlatzieren();
  FQZBase.ResizeLastCalcHoehe = static_cast<float>(summe);
  if (height() != EU_Pixel(summe)) resize(width(), EU_Pixel(summe));
}

double CQZContentGrid::SpaltenProzent(int column) const {
  return column >= 1 && column <= FSpaltenProz.size() ? FSpaltenProz[column - 1] : 0;
}

double CQZContentGrid::ZeilenHoehe(int row) const {
  return row >= 1 && row <= FZeilenHoehen.size() ? FZeilenHoehen[row - 1] : 0;
}

bool CQZContentGrid::ResizeColumnByAbsolut(int spalte, float points) {
  if (spalte < 1 || spalte > FAnzColumns) return false;
  const double G = FLayoutBreite > 0 ? FLayoutBreite : width();
  const double alt = FColumnBreiten.value(spalte - 1);
  if (G <= 0 || alt <= 0 || !std::isfinite(points)) return false;
  // The pixel change is turned into a factor: width 400, share 25 (100 pixels) and +20 points give
  // 120 pixels, 30 percent, factor 1.2.
  const double faktor = ((alt / 100 * G + points) / G * 100) / alt;
  return ResizeColumnByPercent(spalte, static_cast<float>(faktor));
}

bool CQZContentGrid::ResizeColumnByPercent(int spalte, float faktor) {
  if (spalte < 1 || spalte > FAnzColumns || !std::isfinite(faktor)) return false;
  const double G = FLayoutBreite > 0 ? FLayoutBreite : width();
  if (G <= 0) return false;
  QVector<double> w = FColumnBreiten;
  w.resize(FAnzColumns, 0.0);
  const int s = spalte - 1;
  // The least share in percent for 48 pixels, to three decimals: width 400 gives 12.
  const double m = std::round(48 / G * 100000) / 1000;  // two splitters and room for the content
  const double alt = w[s];
  double neu = Runden3(alt * faktor);
  // rest is what the column gives up (negative when it grows); a shrink below the minimum stops
  // there, and the excess (fehlt, negative) is taken from the columns to the left.
  double rest = alt - neu;
  double fehlt = 0;
  if (neu < m) {
    fehlt = neu - m;
    neu = m;
  }
  WidthLog(QStringLiteral("PRE"),
           QStringLiteral("proz_min: %1 - proz_neu: %2 - proz_abg_l: %3 - proz_abg_r: %4")
               .arg(m)
               .arg(neu)
               .arg(fehlt)
               .arg(rest),
           w);
  if (fehlt != 0) {
    for (int i = s - 1; i >= 0 && fehlt != 0; --i) {
      // A left column that stays above the minimum takes the whole excess; one that would not
      // gives down to the minimum and the remainder moves further left. With 40, 30, 30 at minimum
      // 12, column 2 times 0.2: 6 becomes 12, column 1 gives 6 and becomes 34.
      if (w[i] + fehlt > m) {
        w[i] += fehlt;
        fehlt = 0;
      } else if (w[i] > m) {
        fehlt += w[i] - m;
        w[i] = m;
      }
    }
    rest += fehlt;  // what the left could not give stays with the column
    WidthLog(QStringLiteral("AFTER_L"), QString(), w);
  }
  w[s] = neu;
  // The change goes to the right, nearest column first, none below the minimum; in the example
  // column 3 takes 24 and becomes 54, for a total of 100.
  for (int i = s + 1; i < w.size() && rest != 0; ++i) {
    if (w[i] + rest > m) {
      w[i] += rest;
      rest = 0;
    } else if (w[i] > m) {
      rest += w[i] - m;
      w[i] = m;
    }
  }
  // What no right column could absorb stays with the resized column, so a growing column grows
  // only as far as the others can shrink.
  if (rest != 0) w[s] += rest;
  for (double& v : w) v = Runden3(v);
  WidthLog(QStringLiteral("AFTER"), QString(), w);
  return QZ_SetColumnsWidth(w);
}

// ------------------------------------------------------------------ flags

void CQZContentGrid::SetResizeable(bool v) {
  if (v == FResizeable) return;
  // Refreshing reassigns the splitter kinds of row 1.
  FResizeable = v;
  RefreshZellen();
}

void CQZContentGrid::SetGridBreite(float v) {
  // Negative and non-finite sizes become 0, which QZ_PreResize treats as no fixed size.
  v = std::isfinite(v) ? std::max(0.0f, v) : 0.0f;
  if (v == FGridBreite) return;
  FGridBreite = v;
  QZ_NeedResize();
}

void CQZContentGrid::SetGridHoehe(float v) {
  v = std::isfinite(v) ? std::max(0.0f, v) : 0.0f;
  if (v == FGridHoehe) return;
  FGridHoehe = v;
  QZ_NeedResize();
}

void CQZContentGrid::SetZellenLage(const RQZZellenLage& v) {
  if (v == FZellenLage) return;
  FZellenLage = v;
  for (CQZContentGridZelle* z : FStart)
    if (z) z->UpdateZellenCtrl();
}

void CQZContentGrid::SetZellenBackColor(const QString& v) {
  if (v == FZellenBackColor) return;
  FZellenBackColor = v;
  // The frame is marked changed and every cell asked to reapply its look.
  FQZFrame->SetChanged(true);
  for (CQZContentGridZelle* z : FStart)
    if (z) z->QZ_NeedApplyChanges();
  QZ_NeedApplyChanges();
}

void CQZContentGrid::SetZellenRand(const QString& v) {
  if (v == FZellenRand) return;
  FZellenRand = v;
  FQZFrame->SetChanged(true);
  for (CQZContentGridZelle* z : FStart)
    if (z) z->QZ_NeedApplyChanges();
  QZ_NeedApplyChanges();
}

// ------------------------------------------------------------------ layout

void CQZContentGrid::QZ_PreResize() {
  // A fixed grid size replaces the size offered for the layout.
  if (FGridBreite != 0) FQZBase.ResizeBreite = FGridBreite;
  if (FGridHoehe != 0) FQZBase.ResizeHoehe = FGridHoehe;
}

QVector<double> CQZContentGrid::QZ_DoResizeRows() {
  // The width comes from the offer, else the fixed grid width, else the widget; SpaltenKanten
  // reads it from FLayoutBreite.
  const double W = FQZBase.ResizeBreite != 0 ? FQZBase.ResizeBreite : (FGridBreite != 0 ? FGridBreite : width());
  FLayoutBreite = W;
  const QVector<double> kanten = SpaltenKanten();
  QVector<double> hoehen(FAnzRows, 0.0);
  for (int r = 1; r <= FAnzRows; ++r) {
    double h = 0;
    for (int c = 1; c <= FAnzColumns; ++c) {
      CQZContentGridZelle* z = FStart[Index(r, c)];
      if (!z) continue;
      // A cell's width runs from its first column's left edge to its last column's right edge:
      // edges 0, 100, 250, 400 and a cell at column 2 with span 2 give 300.
      const double b = kanten[std::min(FAnzColumns, c + z->ColumnSpan() - 1)] - kanten[c - 1];
      // Each row is as high as its tallest starting cell; a cell spanning rows is measured against
      // its first row only.
      if (b != 0) h = std::max(h, z->HoeheFuerBreite(b));
    }
    // Heights are rounded up with a minimum of 5: 17.2 becomes 18, 0 becomes 5.
    hoehen[r - 1] = std::max(5.0, std::ceil(h));
  }
  return hoehen;
}

float CQZContentGrid::QZ_DoResize() {
  FLayoutBreite = FQZBase.ResizeBreite != 0 ? FQZBase.ResizeBreite : width();
  const QVector<double> hoehen = QZ_DoResizeRows();
  double summe = 0;
  for (int r = 0; r < FAnzRows; ++r) {
    FZeilenHoehen[r] = hoehen[r];
    summe += hoehen[r];
  }
  // A grid without height reports 10.
  if (summe == 0) summe = 10;
  ZellenPlatzieren();
  return static_cast<float>(summe);
}

QVector<double> CQZContentGrid::SpaltenKanten() const {
  // Percentages are shares of their real sum, so the columns fill the width
  // exactly; all zero: equal columns.
  const int C = FAnzColumns;
  QVector<double> k(C + 1, 0.0);
  double summe = 0;
  // Negative shares count as zero. Shares 1, 1, 2 at width 400 give edges 0, 100, 200, 400; with
  // all zero each column gets 400 / 3.
  for (double p : FSpaltenProz) summe += std::max(0.0, p);
  const double W = FLayoutBreite > 0 ? FLayoutBreite : width();
  for (int c = 0; c < C; ++c)
    k[c + 1] = k[c] + (summe > 0 ? W * std::max(0.0, FSpaltenProz[c]) / summe : W / C);
  return k;
}

double CQZContentGrid::SpaltenX(int column) const {
  if (column < 1 || column > FAnzColumns) return 0;
  return SpaltenKanten()[column - 1];
}

double CQZContentGrid::SpaltenBreitePx(int column) const {
  if (column < 1 || column > FAnzColumns) return 0;
  const QVector<double> k = SpaltenKanten();
  return k[column] - k[column - 1];
}

void CQZContentGrid::ZellenPlatzieren() {
  const int C = FAnzColumns;
  const QVector<double> kanten = SpaltenKanten();
  QVector<int> xs(C + 1, 0);
  // Edges are rounded to whole pixels once, so neighbouring cells meet without gaps or overlap.
  for (int c = 0; c <= C; ++c) xs[c] = static_cast<int>(std::lround(kanten[c]));
  QVector<int> ys(FAnzRows + 1, 0);
  double y = 0;
  for (int r = 0; r < FAnzRows; ++r) {
    ys[r] = static_cast<int>(std::lround(y));
    y += FZeilenHoehen[r];
  }
  ys[FAnzRows] = static_cast<int>(std::lround(y));
  for (int r = 1; r <= FAnzRows; ++r)
    for (int c = 1; c <= C; ++c) {
      CQZContentGridZelle* z = FStart[Index(r, c)];
      if (!z) continue;
      const int re = std::min(C, c + z->ColumnSpan() - 1);
      const int un = std::min(FAnzRows, r + z->RowSpan() - 1);
      const QRect ziel(xs[c - 1], ys[r - 1], xs[re] - xs[c - 1], ys[un] - ys[r - 1]);
      // An unchanged geometry sets nothing, so the cell is asked through NachMessungPlatzieren to
      // place its control after the new measurement.
      if (z->geometry() != ziel)
        z->setGeometry(ziel);  // places its control
      else
        z->NachMessungPlatzieren();
    }
}

// ------------------------------------------------------------------ keyboard, screen readers

QList<CQZContentGridZelle*> CQZContentGrid::ZellenInLeseFolge() {
  QList<CQZContentGridZelle*> liste;
  // Cells in the order of FStart, each starting cell once; covered positions are skipped.
  for (CQZContentGridZelle* z : FStart)
    if (z) liste.append(z);
  return liste;
}

QString CQZContentGrid::ZellenKopfText(int row, int column) const {
  // A custom callback wins; otherwise row 1 has no header, and other rows take the accessible name
  // of the control covering row 1 of the column.
  if (FKopfText) return FKopfText(row, column);
  if (row <= 1) return QString();
  CQZContentGridZelle* kopf = FAnzRows >= 1 && column >= 1 && column <= FAnzColumns ? FDeckung[Index(1, column)] : nullptr;
  auto* b = kopf ? qobject_cast<CQZCtrl_Base*>(kopf->ZellenControl()) : nullptr;
  return b ? b->QZ_Zugang().name : QString();
}

RQZZugang CQZContentGrid::QZ_Zugang() const {
  RQZZugang z;
  // The grid presents itself to screen readers as a table named by its object name.
  z.rolle = QAccessible::Table;
  z.name = objectName();
  return z;
}

QWidget* CQZContentGrid::FokusZiel(CQZContentGridZelle* z) {
  QWidget* c = z ? z->ZellenControl() : nullptr;
  if (!c || !c->isVisible()) return nullptr;
  // The control itself when it takes tab focus, else its first visible descendant that does; a
  // hidden control gives none.
  if (c->focusPolicy() & Qt::TabFocus) return c;
  for (QWidget* k : c->findChildren<QWidget*>())
    if ((k->focusPolicy() & Qt::TabFocus) && k->isVisible()) return k;
  return nullptr;
}

bool CQZContentGrid::FokusInSpalte(bool runter) {
  QWidget* jetzt = QApplication::focusWidget();
  CQZContentGridZelle* z = nullptr;
  // Walks up from the focus widget to the cell of this grid holding it; cells of other grids are
  // passed over.
  for (QWidget* p = jetzt; p && p != this; p = p->parentWidget())
    if (auto* k = qobject_cast<CQZContentGridZelle*>(p); k && k->OwnerGrid() == this) {
      z = k;
      break;
    }
  if (!z) return false;
  const int c = z->Column();
  // Down starts below the cell's whole span, up directly above it: a cell in row 2 with span 2
  // goes on at row 4. Positions covered by the same cell or without a focus target are skipped.
  for (int r = runter ? z->Row() + z->RowSpan() : z->Row() - 1; r >= 1 && r <= FAnzRows; r += runter ? 1 : -1) {
    CQZContentGridZelle* n = QZ_GetZelle(r, c);
    QWidget* ziel = n && n != z ? FokusZiel(n) : nullptr;
    if (!ziel) continue;
    ziel->setFocus(runter ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    QZ_CheckIfChildIsInView(ziel);
    return true;
  }
  return false;
}

bool CQZContentGrid::Fokus(bool vor) {
  // The focusable controls of the cells in reading order.
  QList<QWidget*> ziele;
  for (CQZContentGridZelle* z : ZellenInLeseFolge())
    if (QWidget* k = FokusZiel(z)) ziele.append(k);
  if (ziele.isEmpty()) return false;
  QWidget* jetzt = QApplication::focusWidget();
  int i = -1;
  for (int k = 0; k < ziele.size(); ++k)
    if (ziele[k] == jetzt || (jetzt && ziele[k]->isAncestorOf(jetzt))) i = k;
  const int n = i < 0 ? (vor ? 0 : int(ziele.size()) - 1) : i + (vor ? 1 : -1);
  // Past either end the grid gives the focus move back to the base class.
  if (n < 0 || n >= ziele.size()) return false;
  ziele[n]->setFocus(vor ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  QZ_CheckIfChildIsInView(ziele[n]);
  return true;
}

bool CQZContentGrid::focusNextPrevChild(bool next) {
  // Only a grid with FFokusSelbst walks its own cells.
  if (FFokusSelbst && Fokus(next)) return true;
  return CQZContent::focusNextPrevChild(next);
}

void CQZContentGrid::keyPressEvent(QKeyEvent* ev) {
  // A section of a table leaves the column walk to the table.
  CQZContentGrid* spalten = this;
  // Up and down go to the nearest grid, this one or an ancestor, with FFokusSelbst, or to the
  // outermost ancestor grid when none has it.
  for (QWidget* p = parentWidget(); p && !spalten->FFokusSelbst; p = p->parentWidget())
    if (auto* g = qobject_cast<CQZContentGrid*>(p)) spalten = g;
  switch (ev->key()) {
    case Qt::Key_Right:
      if (focusNextPrevChild(true)) return;
      break;
    case Qt::Key_Left:
      if (focusNextPrevChild(false)) return;
      break;
    case Qt::Key_Down:
    case Qt::Key_Up:
      if (spalten->FokusInSpalte(ev->key() == Qt::Key_Down)) return;
      break;
    default:
      break;
  }
  // Keys not handled above go to the base class.
  CQZContent::keyPressEvent(ev);
}
