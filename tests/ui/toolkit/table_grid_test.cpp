// The table grid and grid box on real offscreen widgets: sections, routing,
// widths, one row height across the sections, the header following the body.
#include "toolkit/cont_grid_splitter.h"
#include "toolkit/cont_gridbox.h"
#include "toolkit/cont_table_grid.h"
#include "toolkit/ctrl_button.h"
#include "toolkit_test_util.h"

#include <QMouseEvent>
#include <QTest>

#include <cmath>

namespace {

using TableGridTest = ToolkitTest;

// A test frame whose QZ_DoResize returns the stored hoehe unchanged, so each cell's height is
// fixed by the value passed to the constructor whatever width it gets.
class Block : public CQZFrame {
 public:
  explicit Block(float h) : hoehe(h) {}
  float hoehe;

 protected:
  float QZ_DoResize() override { return hoehe; }
};

// Reads each column's percentage share, columns 1 to AnzColumns, rounded to two decimals with
// round(x * 100) / 100, so that 59.999999 compares equal to 60.
QVector<double> Breiten(CQZContentGrid* g) {
  QVector<double> w;
  for (int c = 1; c <= g->AnzColumns(); ++c) w << std::round(g->SpaltenProzent(c) * 100) / 100;
  return w;
}

// A 10 x 5 table with 1 fixed row and 1 fixed column splits into a 1 x 1 corner, a 1 x 4 top, a 9
// x 1 left and a 9 x 4 body. The 50 children are placed row by row, so child 0 lands in the
// corner, children 1 to 4 in the top, child 5 starts the left section and child 49 ends the body.
TEST_F(TableGridTest, FourSectionsFilledRowByRowAndFixedCountsBelowTheSize) {
  CQZGrid t;
  t.setObjectName(QStringLiteral("t"));
  t.QZ_SetDimension(10, 5, 1, 1);
  EXPECT_EQ(t.GridCorner()->Grid()->AnzRows(), 1);
  EXPECT_EQ(t.GridCorner()->Grid()->AnzColumns(), 1);
  EXPECT_EQ(t.GridTop()->Grid()->AnzColumns(), 4);
  EXPECT_EQ(t.GridLeft()->Grid()->AnzRows(), 9);
  EXPECT_EQ(t.GridInhalt()->Grid()->AnzRows(), 9);
  EXPECT_EQ(t.GridInhalt()->Grid()->AnzColumns(), 4);
  QList<Block*> b;
  for (int i = 0; i < 50; ++i) {
    b << new Block(10);
    t.QZ_AddChild(b.last());
  }
  EXPECT_TRUE(t.GridCorner()->isAncestorOf(b[0]));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(t.GridTop()->isAncestorOf(b[i])) << i;
  EXPECT_TRUE(t.GridLeft()->isAncestorOf(b[5]));
  EXPECT_TRUE(t.GridInhalt()->isAncestorOf(b[49]));
  // QZ_GetZelle takes the logical row and column of the whole table, not the position inside a
  // section.
  EXPECT_EQ(t.QZ_GetZelle(10, 5)->ZellenControl(), b[49]);
  // Reshaping keeps the four sections alive.
  QPointer<CQZGridScroll> body(t.GridInhalt());
  t.QZ_SetDimension(3, 3, 3, 3);  // fixed counts not below the size: none
  EXPECT_EQ(t.AnzFixZeilen(), 0);
  EXPECT_EQ(t.AnzFixSpalten(), 0);
  EXPECT_FALSE(body.isNull());
  EXPECT_EQ(t.AnzRows(), 1);
  EXPECT_EQ(t.AnzColumns(), 1);
  // Negative sizes and fixed counts are expected to leave no logical rows, with no failure.
  t.QZ_SetDimension(-4, -1, -2, 7);
  EXPECT_EQ(t.LogischeZeilen(), 0);
}

// Widths 30;20;25;25 over 4 columns with 2 fixed. The fixed pair sums to 50, so 30 and 20 become
// 60 and 40 percent in the corner and left sections. The scrolling pair also sums to 50, so 25 and
// 25 become 50 and 50 in the top and body.
TEST_F(TableGridTest, SectionsDivideTheirSharesByTheirRealSum) {
  CQZGrid t;
  t.QZ_SetDimension(3, 4, 1, 2);
  t.QZ_SetColumnsWidth(QStringLiteral("30;20;25;25;"));
  EXPECT_EQ(Breiten(t.GridCorner()->Grid()), (QVector<double>{60, 40}));
  EXPECT_EQ(Breiten(t.GridLeft()->Grid()), (QVector<double>{60, 40}));
  EXPECT_EQ(Breiten(t.GridInhalt()->Grid()), (QVector<double>{50, 50}));
  EXPECT_EQ(Breiten(t.GridTop()->Grid()), (QVector<double>{50, 50}));
}

// In a 3 x 4 table with 2 fixed columns, a span of 2 from row 2, column 2 would cross from the
// fixed into the scrolling columns, so it is expected to shrink to 1 on both sides. Body item (1,
// 1) is table cell (2, 3). A span starting at column 3 lies wholly in the body and keeps its 2.
TEST_F(TableGridTest, ColumnSpansAcrossTheFixedBorderAreSplit) {
  CQZGrid t;
  t.QZ_SetDimension(3, 4, 1, 2);
  t.QZ_SetZellenColumnSpan(2, 2, 2);
  EXPECT_EQ(t.GridLeft()->Grid()->QZ_GetZellenItem(1, 2)->ColumnSpan(), 1);
  EXPECT_EQ(t.GridInhalt()->Grid()->QZ_GetZellenItem(1, 1)->ColumnSpan(), 1);
  t.QZ_SetZellenColumnSpan(2, 3, 2);
  EXPECT_EQ(t.GridInhalt()->Grid()->QZ_GetZellenItem(1, 1)->ColumnSpan(), 2);
}

// A table in a window of 400 x 300 with 1 fixed row and column, 40 rows.
struct Tabelle {
  // Top-level window of 400 x 300; the table is created as its child.
  QWidget fenster;
  CQZGrid* t = nullptr;
  // The blocks in adding order, which is the row-by-row order of the cells.
  QList<Block*> zellen;
  explicit Tabelle(int zeilen = 40, int spalten = 6) {
    fenster.resize(400, 300);
    t = new CQZGrid(&fenster);
    t->QZ_SetDimension(zeilen, spalten, 1, 1);
    t->QZ_SetColumnsWidth(QStringLiteral("10;30;30;30;30;30;"));
    for (int i = 0; i < zeilen * spalten; ++i) {
      // The third column, i % spalten == 2, gets height 30 and every other cell 20. The tall cell
      // sits in the body, so the left section has to take over that height.
      auto* b = new Block(i % spalten == 2 ? 30 : 20);
      // Distinct colours, so a moved picture shows.
      b->QZ_Frame()->SetFuellFarbe(QStringLiteral("%1 %2 %3").arg((i * 37) % 256).arg((i * 91) % 256).arg((i * 13) % 256));
      zellen << b;
      t->QZ_AddChild(b);
    }
  }
};

// The table is offered 250 high and 800 wide in a 400 wide window. The test checks that row
// heights match across sections and that columns line up between header and body. It also checks
// that only the body shows bars, and that scrolling moves the header sideways with the body while
// the left column follows vertically.
TEST_F(TableGridTest, RowsKeepOneHeightAcrossSectionsAndTheHeaderFollowsTheBody) {
  Tabelle tab;
  CQZGrid* t = tab.t;
  Zeigen(&tab.fenster);
  t->SetGridHoehe(250);
  t->SetGridBreite(800);  // wider than the window: the body scrolls sideways
  // QZCtrl_Flush settles pending layout work, so the geometry checks below see final sizes.
  t->QZ_Resize(400, -1);
  QZCtrl_Flush();
  EXPECT_EQ(t->height(), 250);  // the offered height limits the table
  // Row 2 is 30 in the body (column 3), so also in the left section.
  EXPECT_EQ(t->GridLeft()->Grid()->ZeilenHoehe(1), 30);
  EXPECT_EQ(t->GridInhalt()->Grid()->ZeilenHoehe(1), 30);
  EXPECT_EQ(t->GridCorner()->Grid()->ZeilenHoehe(1), t->GridTop()->Grid()->ZeilenHoehe(1));
  // Columns keep one width down the sections.
  EXPECT_EQ(t->GridTop()->Grid()->QZ_GetZelle(1, 2)->width(), t->GridInhalt()->Grid()->QZ_GetZelle(5, 2)->width());
  // Only the body shows bars.
  EXPECT_TRUE(t->GridInhalt()->Scrollbox()->Vertikal()->isVisible());
  EXPECT_FALSE(t->GridLeft()->Scrollbox()->Vertikal()->isVisible());
  EXPECT_FALSE(t->GridTop()->Scrollbox()->Horizontal()->isVisible());

  // The header's rectangle in table coordinates: its geometry is relative to its parent, so it is
  // shifted by where that parent sits inside the table.
  const QRect kopf = t->GridTop()->geometry().translated(t->GridTop()->parentWidget()->mapTo(t, QPoint()));
  // Picture of the header area before scrolling; the distinct block colours make any shift of its
  // content visible in the pixel comparison.
  const QImage vorher = Bild(t).copy(kopf);
  t->GridInhalt()->ScrollToY(200);
  const QImage nachher = Bild(t);
  EXPECT_EQ(nachher.copy(kopf), vorher);  // the header row stays put
  // Scrolling the body vertically carries the left section to the same y.
  EXPECT_EQ(t->GridLeft()->ScrollPosition().y(), 200);
  // Horizontally the header follows the body; the left column stays.
  t->GridInhalt()->ScrollToX(60);
  EXPECT_EQ(t->GridTop()->ScrollPosition().x(), t->GridInhalt()->ScrollPosition().x());
  // Requiring a position above 0 rules out both sections simply staying at 0.
  EXPECT_GT(t->GridTop()->ScrollPosition().x(), 0);
  EXPECT_EQ(t->GridLeft()->ScrollPosition().x(), 0);
  // Scrolling the left section moves the body.
  t->GridLeft()->ScrollToY(40);
  EXPECT_EQ(t->GridInhalt()->ScrollPosition().y(), 40);
}

// A 5 x 4 table with resizing and live update. Dragging the right splitter of the first
// top-section column by 40 pixels must widen body column 1, the same table column, by about 40 and
// keep header and body widths equal. The column-resized callback must fire exactly once.
TEST_F(TableGridTest, DraggingAHeaderSplitterWidensTheSameBodyColumn) {
  Tabelle tab(5, 4);
  CQZGrid* t = tab.t;
  t->SetResizeable(true);
  t->SetResizeLiveUpdate(true);
  int rufe = 0;
  t->SetOnColumnResized([&](CQZContentGrid*) { ++rufe; });
  Zeigen(&tab.fenster);
  t->QZ_Resize(400, -1);
  QZCtrl_Flush();
  CQZContentGridZelle* kopf = t->GridTop()->Grid()->QZ_GetZelle(1, 1);
  ASSERT_NE(kopf->SplitterR(), nullptr);
  EXPECT_EQ(t->GridInhalt()->Grid()->QZ_GetZelle(1, 1)->SplitterR(), nullptr);  // only the header has them
  const int vorher = t->GridInhalt()->Grid()->QZ_GetZelle(2, 1)->width();
  QWidget* sp = kopf->SplitterR();
  // Sends a synthetic mouse event straight to the splitter at global x and at a y 3 pixels into
  // it. Press and move hold the left button; the release reports no held buttons.
  auto maus = [&](QEvent::Type typ, double x) {
    const QPointF g(x, sp->mapToGlobal(QPointF(0, 3)).y());
    QMouseEvent ev(typ, sp->mapFromGlobal(g), g, Qt::LeftButton,
                   typ == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sp, &ev);
  };
  // The drag starts 4 pixels into the splitter, at the same y that maus uses.
  const double x0 = sp->mapToGlobal(QPointF(4, 3)).x();
  maus(QEvent::MouseButtonPress, x0);
  maus(QEvent::MouseMove, x0 + 40);
  maus(QEvent::MouseButtonRelease, x0 + 40);
  QZCtrl_Flush();
  EXPECT_EQ(rufe, 1);
  const int nachher = t->GridInhalt()->Grid()->QZ_GetZelle(2, 1)->width();
  // The 2 pixel tolerance allows for rounding in the resulting width.
  EXPECT_NEAR(nachher - vorher, 40, 2);
  EXPECT_EQ(t->GridTop()->Grid()->QZ_GetZelle(1, 1)->width(), nachher);
}

// A 2 x 2 grid box with one fixed row. The border colour set on the box frame is expected on the
// grid and down in its top section. Applying the value "0" hides the grid.
TEST_F(TableGridTest, GridBoxColoursTheTableAndFolds) {
  CQZGridBox box;
  box.Grid()->QZ_SetDimension(2, 2, 1, 0);
  box.QZ_Frame()->SetRandFarbe(QStringLiteral("255 000 000"));
  EXPECT_EQ(box.Grid()->GetZellenRand(), QStringLiteral("255 000 000"));
  EXPECT_EQ(box.Grid()->GridTop()->Grid()->GetZellenRand(), QStringLiteral("255 000 000"));
  box.SetQZ_Value(QStringLiteral("0"));
  box.QZ_ApplyChanges();
  EXPECT_FALSE(box.Grid()->QZ_Sichtbar());
}

// A 4 x 3 table with 1 fixed row and column holds buttons 0 to 11 row by row: 0 is the corner, 1
// and 2 the top, 3, 6 and 9 the left column, the rest the body. Down from 0 reaches 3 and from 2
// reaches 5, so arrows keep the logical column across sections. Tab from 5 reaches 6, crossing
// from body to left section.
TEST_F(TableGridTest, DownAndUpFollowTheLogicalColumnAcrossTheFixedSections) {
  QWidget w;
  w.resize(500, 300);
  auto* t = new CQZGrid(&w);
  t->QZ_SetDimension(4, 3, 1, 1);
  QList<CQZButton*> b;
  for (int i = 0; i < 12; ++i) {
    b << new CQZButton;
    b.last()->QZ_Text()->SetText(QString::number(i));
    b.last()->setFocusPolicy(Qt::StrongFocus);
    t->QZ_AddChild(b.last());
  }
  Zeigen(&w);
  t->QZ_Resize(500, -1);
  QZCtrl_Flush();
  // Corner to left section, top to body, and back; the last row stays.
  const struct {
    int von;
    Qt::Key taste;
    int nach;
  } faelle[] = {
      {0, Qt::Key_Down, 3}, {3, Qt::Key_Down, 6}, {3, Qt::Key_Up, 0},   {2, Qt::Key_Down, 5}, {5, Qt::Key_Up, 2},
      {11, Qt::Key_Down, 11}, {4, Qt::Key_Tab, 5}, {5, Qt::Key_Tab, 6}, {6, Qt::Key_Backtab, 5},
  };
  for (const auto& f : faelle) {
    // Focus is set and confirmed before every key, so each case starts from its named button.
    b[f.von]->setFocus();
    ASSERT_TRUE(b[f.von]->hasFocus());
    QTest::keyClick(b[f.von], f.taste);
    EXPECT_TRUE(b[f.nach]->hasFocus()) << f.von << " key " << f.taste << " expected " << f.nach;
  }
}

}  // namespace
