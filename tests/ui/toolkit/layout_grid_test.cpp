// The layout grid on real offscreen widgets: structure, spans, widths, rows,
// splitter drags and the keyboard walk through its cells.
#include "base/error.h"
#include "toolkit/containers.h"
#include "toolkit/cont_grid_splitter.h"
#include "toolkit/cont_layout_grid.h"
#include "toolkit/ctrl_bild.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_text.h"
#include "toolkit_test_util.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QTest>

#include <cmath>

namespace {

using LayoutGridTest = ToolkitTest;

// Reports a fixed height whatever width it is given, so row heights in the tests are known
// exactly.
class Block : public CQZFrame {
 public:
  explicit Block(float h) : hoehe(h) {}
  float hoehe;

 protected:
  float QZ_DoResize() override { return hoehe; }
};

// Percent of each column, 1-based, rounded to three decimals: 33.33333 becomes 33.333.
QVector<double> Breiten(const CQZContentGrid& g) {
  QVector<double> w;
  for (int c = 1; c <= g.AnzColumns(); ++c) w << std::round(g.SpaltenProzent(c) * 1000) / 1000;
  return w;
}

// Sends a left-button event at the given global x, with y fixed 4 pixels below the widget's top.
// The release carries no held buttons.
void Maus(QWidget* w, QEvent::Type typ, double global_x) {
  const QPointF global(global_x, w->mapToGlobal(QPointF(0, 4)).y());
  QMouseEvent ev(typ, w->mapFromGlobal(global), global, Qt::LeftButton,
                 typ == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &ev);
}

// Cells are named after the grid with row and column indices, and rows start 32 high. A row count
// of -1 keeps the rows, shrinking removes the dropped cell from the children, and a column count
// of 100000 is cut to MaxSpalten.
TEST_F(LayoutGridTest, DimensionNamesCellsAndStartsWithRowsOf32) {
  CQZContentGrid g;
  g.setObjectName(QStringLiteral("g"));
  EXPECT_EQ(g.AnzRows(), 0);
  EXPECT_EQ(g.AnzColumns(), 0);
  g.QZ_SetDimension(1, 3);
  for (int c = 1; c <= 3; ++c) {
    CQZContentGridZelle* z = g.QZ_GetZellenItem(1, c);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->objectName(), QStringLiteral("g_cell_r1c%1").arg(c));
  }
  EXPECT_EQ(g.ZeilenHoehe(1), 32);
  g.QZ_SetDimension(-1, 2);  // -1 keeps the rows
  EXPECT_EQ(g.AnzRows(), 1);
  EXPECT_EQ(g.findChildren<CQZContentGridZelle*>().size(), 2);
  // Absurd sizes are cut, never allocated.
  g.QZ_SetDimension(0, 100000);
  EXPECT_EQ(g.AnzColumns(), CQZContentGrid::MaxSpalten);
}

// The text lists percents, and unset columns share the rest. With 3 columns, "50;" leaves 50 for
// two columns, 25 each, and "30;30;" gives the last column 40. "60;60;" cuts the second column to
// the 40 that is left. "-50" and "nan" count as 0, so the last column takes 100. "1e300" takes the
// whole 100.
TEST_F(LayoutGridTest, WidthNotationFillsTheRestAndClampsBadParts) {
  struct Fall {
    int spalten;
    QString text;
    QVector<double> erwartet;
  };
  const Fall faelle[] = {
      {3, "50;", {50, 25, 25}},         {3, "30;30;", {30, 30, 40}},   {2, "60;60;", {60, 40}},
      {2, "20;20;", {50, 50}},          {2, "0;50;", {0, 100}},        {2, "-50;20;", {0, 100}},
      {2, "x;y;", {0, 0}},              {3, "1e300;5;", {100, 0, 0}},  {2, "nan;50;", {0, 100}},
  };
  for (const Fall& f : faelle) {
    CQZContentGrid g;
    g.QZ_SetDimension(1, f.spalten);
    g.QZ_SetColumnsWidth(f.text);
    EXPECT_EQ(g.SpaltenBreiten(), f.erwartet) << f.text.toStdString();
  }
}

// All zero gives equal thirds: 300 / 3 = 100, so column 2 starts at 100. The height is that of an
// empty row, 5.
TEST_F(LayoutGridTest, ColumnsShareTheWidthByTheirRealSum) {
  QWidget w;
  auto* g = new CQZContentGrid(&w);
  g->QZ_SetDimension(1, 3);
  g->QZ_SetColumnsWidth(QStringLiteral("0;0;0;"));  // all zero: equal columns
  g->QZ_Resize(300, -1);
  EXPECT_EQ(g->QZ_GetZelle(1, 2)->geometry(), QRect(100, 0, 100, 5));
  g->QZ_SetColumnsWidth(QStringLiteral("50;25;25;"));
  // 50 % of 401 is 200.5. The first cell gets 201, and the last cell ends at exactly 401.
  g->QZ_Resize(401, -1);
  // The last edge is the grid's width: no gap, no overflow.
  const QRect letzte = g->QZ_GetZelle(1, 3)->geometry();
  EXPECT_EQ(letzte.x() + letzte.width(), 401);
  EXPECT_EQ(g->QZ_GetZelle(1, 1)->width(), 201);
}

TEST_F(LayoutGridTest, RowsAreAsHighAsTheirTallestCellAndSpansCover) {
  QWidget w;
  auto* g = new CQZContentGrid(&w);
  g->QZ_SetDimension(3, 3);
  g->QZ_SetColumnsWidth(QStringLiteral("20;30;50;"));
  g->QZ_SetZellenColumnSpan(1, 1, 2);
  g->QZ_SetZellenRowSpan(2, 3, 5);  // beyond the grid: cut to the last row
  // (1,2) is covered by the column span, so it resolves to the (1,1) cell and has no item of its
  // own.
  EXPECT_EQ(g->QZ_GetZelle(1, 2), g->QZ_GetZelle(1, 1));
  EXPECT_EQ(g->QZ_GetZellenItem(1, 2), nullptr);
  // The row span of 5 starting at row 2 in a 3-row grid is cut to 2.
  EXPECT_EQ(g->QZ_GetZelle(3, 3)->RowSpan(), 2);
  EXPECT_EQ(g->QZ_GetZelle(3, 3), g->QZ_GetZellenItem(2, 3));
  // Controls go to the positions that start a cell, row by row.
  const float h[] = {20, 40, 7, 30, 12, 9, 11, 1};
  QList<Block*> b;
  for (float x : h) {
    b << new Block(x);
    g->QZ_AddChild(b.last());
  }
  EXPECT_EQ(b[0]->parentWidget(), g->QZ_GetZelle(1, 1));
  EXPECT_EQ(b[1]->parentWidget(), g->QZ_GetZelle(1, 3));
  EXPECT_EQ(b[4]->parentWidget(), g->QZ_GetZelle(2, 3));
  EXPECT_EQ(b[5]->parentWidget(), g->QZ_GetZelle(3, 1));
  EXPECT_EQ(b[6]->parentWidget(), g->QZ_GetZelle(3, 2));
  g->QZ_Resize(1000, -1);
  // Row heights are max(20, 40) = 40, then max(7, 30) = 30 without the spanning cell's 12, then
  // max(9, 11) = 11, for a total of 81.
  EXPECT_EQ(g->ZeilenHoehe(1), 40);
  EXPECT_EQ(g->ZeilenHoehe(2), 30);  // the spanning cell counts for its first row only
  EXPECT_EQ(g->ZeilenHoehe(3), 11);
  EXPECT_EQ(g->height(), 81);
  // The spanning cell covers 20 + 30 = 50 % of 1000, which is 500. Cell (2,3) starts at x 500 and
  // y 40 and is 30 + 11 = 41 high.
  EXPECT_EQ(g->QZ_GetZelle(1, 1)->geometry(), QRect(0, 0, 500, 40));
  EXPECT_EQ(g->QZ_GetZelle(2, 3)->geometry(), QRect(500, 40, 500, 41));
  // The grid is full: the eighth control is dropped (not left as an orphan).
  QPointer<Block> achter(b[7]);
  // Runs pending deleteLater calls, so the QPointer shows whether the control was destroyed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(achter.isNull());
  // A smaller span gives the uncovered positions cells of their own again.
  g->QZ_SetZellenColumnSpan(1, 1, 1);
  EXPECT_NE(g->QZ_GetZellenItem(1, 2), nullptr);
  // A control put where one is destroys the old one.
  QPointer<Block> alt(b[0]);
  g->QZ_SetZellenCtrl(1, 1, new Block(3));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alt.isNull());
  // Empty rows are 5 high, an empty grid 10.
  CQZContentGrid leer(&w);
  // A grid with no rows is 10 high. Two empty rows give 2 * 5 = 10 as well.
  EXPECT_EQ(leer.QZ_Resize(100, -1), 10);
  leer.QZ_SetDimension(2, 1);
  EXPECT_EQ(leer.QZ_Resize(100, -1), 10);
}

// Each case sets a cell placement and states, for the 20-high block, the button and the picture,
// whether they fill the row, sit at the top or are centred. The 100-high block sets the row
// height.
TEST_F(LayoutGridTest, ControlsStretchToTheRowOrKeepTheirHeightAtTheTopOrCentred) {
  // Where a short control, a button and a picture sit beside a 100 high one.
  enum Lage { Fuellt, Oben, Mitte };
  const struct {
    RQZZellenLage lage;
    Lage block, button, bild;
  } faelle[] = {
      {{}, Mitte, Mitte, Mitte},  // a table's cells: own height, centred
      {{true, false, false, false}, Fuellt, Fuellt, Fuellt},
      {{true, true, false, false}, Fuellt, Oben, Fuellt},
      {{true, false, true, true}, Fuellt, Fuellt, Mitte},
      {{false, true, true, false}, Oben, Oben, Oben},
      {{false, false, false, true}, Mitte, Mitte, Mitte},
  };
  for (const auto& f : faelle) {
    QWidget w;
    auto* g = new CQZContentGrid(&w);
    g->QZ_SetDimension(1, 4);
    g->SetZellenLage(f.lage);
    auto* knopf = new CQZButton;
    knopf->QZ_Text()->SetText(QStringLiteral("Los"));
    auto* bild = new CQZBild;
    const QList<QWidget*> c{new Block(100), new Block(20), knopf, bild};
    for (QWidget* x : c) g->QZ_AddChild(x);
    w.show();
    g->QZ_Resize(800, -1);
    QZCtrl_Flush();
    ASSERT_EQ(g->ZeilenHoehe(1), 100);
    const Lage soll[] = {f.block, f.button, f.bild};
    for (int i = 0; i < 3; ++i) {
      auto* x = static_cast<CQZCtrl_Base*>(c[i + 1]);
      const int eigen = EU_Pixel(x->QZ_Base().ResizeLastCalcHoehe);
      // Own heights below 90 keep filling and keeping apart in a 100-high row.
      ASSERT_LT(eigen, 90) << i;
      const QRect ist = x->geometry();
      const QRect zelle = g->QZ_GetZelle(1, i + 2)->rect();
      if (soll[i] == Fuellt) {
        EXPECT_EQ(ist.top(), 0) << i;
        EXPECT_EQ(ist.height(), zelle.height()) << i;
      } else {
        EXPECT_EQ(ist.height(), eigen) << i;
        // Centred means top = (cell height - own height) / 2. For example, (100 - 20) / 2 = 40,
        // checked within 1 pixel.
        EXPECT_NEAR(ist.top(), soll[i] == Oben ? 0 : (zelle.height() - eigen) / 2.0, 1) << i;
      }
    }
  }
}

TEST_F(LayoutGridTest, RowsFollowChangesInsideCellsAcrossColumnDragsAsAFreshGridWould) {
  // A grid that went through changes and drags is laid out as a new grid
  // with the same content: no height is kept from before a change.
  auto bauen = [](QWidget* w, const QStringList& texte) {
    // Builds a 3 by 3 grid with widths 20;30;50 and one text control per position, in order.
    auto* g = new CQZContentGrid(w);
    g->QZ_SetDimension(3, 3);
    g->QZ_SetColumnsWidth(QStringLiteral("20;30;50;"));
    for (const QString& t : texte) {
      auto* x = new CQZText;
      x->QZ_Text()->SetText(t);
      g->QZ_AddChild(x);
    }
    return g;
  };
  const QString lang = QStringLiteral("ein recht langer Text, der in einer schmalen Spalte umbricht");
  QStringList texte{"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  QWidget w;
  w.resize(600, 400);
  CQZContentGrid* g = bauen(&w, texte);
  Zeigen(&w);
  g->QZ_Resize(600, -1);
  auto zeilen = [](CQZContentGrid* x) {
    return QVector<double>{x->ZeilenHoehe(1), x->ZeilenHoehe(2), x->ZeilenHoehe(3)};
  };
  // Builds a new grid with the same texts and the current column widths of g, giving the row
  // heights g should have.
  auto frisch = [&] {
    QWidget v;
    v.resize(600, 400);
    CQZContentGrid* n = bauen(&v, texte);
    n->QZ_SetColumnsWidth(g->SpaltenBreiten());
    v.show();
    n->QZ_Resize(600, -1);
    return zeilen(n);
  };
  const QVector<double> anfang = zeilen(g);
  // A text grows, a drag narrows its column and widens it again.
  static_cast<CQZText*>(g->QZ_GetZelle(2, 1)->ZellenControl())->QZ_Text()->SetText(lang);
  // Keeps texte in step, so frisch builds the changed content.
  texte[3] = lang;
  QZCtrl_Flush();
  EXPECT_GT(g->ZeilenHoehe(2), anfang[1]);
  EXPECT_EQ(zeilen(g), frisch());
  // ResizeColumnByAbsolut changes the width. QZ_ResizeNow(false) then lays the grid out at once
  // instead of waiting.
  ASSERT_TRUE(g->ResizeColumnByAbsolut(1, 60));
  g->QZ_ResizeNow(false);
  EXPECT_EQ(zeilen(g), frisch());
  ASSERT_TRUE(g->ResizeColumnByAbsolut(1, -60));
  g->QZ_ResizeNow(false);
  EXPECT_EQ(zeilen(g), frisch());
  // A hidden control gives its row up; shown again it counts again.
  g->QZ_GetZelle(2, 1)->ZellenControl()->hide();
  g->QZ_GetZelle(2, 2)->ZellenControl()->hide();
  g->QZ_GetZelle(2, 3)->ZellenControl()->hide();
  g->QZ_ResizeNow(false);
  // With all three of its controls hidden, row 2 counts as empty and is 5 high.
  EXPECT_EQ(g->ZeilenHoehe(2), 5);
  g->QZ_GetZelle(2, 1)->ZellenControl()->show();
  g->QZ_GetZelle(2, 2)->ZellenControl()->show();
  g->QZ_GetZelle(2, 3)->ZellenControl()->show();
  g->QZ_ResizeNow(false);
  EXPECT_EQ(zeilen(g), frisch());
}

// "Join" extends the span of the part before it. "A;Join;Join;B;" gives a first cell 3 wide and a
// single fourth cell, and in row 2 "B;Join" spans 2. A part count that does not match the columns
// throws EQZFehler for an existing row, while a row number past the grid is ignored.
TEST_F(LayoutGridTest, RowDefinitionJoinsColumnsAndRefusesAWrongPartCount) {
  CQZContentGrid g;
  g.QZ_SetDimension(1, 4);
  g.QZ_DefZeile(QStringLiteral("A;Join;Join;B;"), QStringLiteral("1"));
  EXPECT_EQ(g.QZ_GetZellenItem(1, 1)->ColumnSpan(), 3);
  EXPECT_EQ(g.QZ_GetZellenItem(1, 4)->ColumnSpan(), 1);
  g.QZ_AddZeile(QStringLiteral("A;B;Join;C;"), QString());
  EXPECT_EQ(g.AnzRows(), 2);
  EXPECT_EQ(g.QZ_GetZellenItem(2, 2)->ColumnSpan(), 2);
  EXPECT_EQ(g.AddCurrRow(), 2);
  EXPECT_THROW(g.QZ_DefZeile(QStringLiteral("A;B;"), QStringLiteral("1")), EQZFehler);
  g.QZ_DefZeile(QStringLiteral("A;B;"), QStringLiteral("7"));  // no such row: ignored
}

// Each case scales one column by a factor at a width of 480, where the minimum is 48 / 480 = 10 %,
// and the sum stays 100. In the first case column 2 becomes 30 * 0.5 = 15, and its right neighbour
// takes the freed 15, going from 30 to 45. The last column has no right neighbour, so nothing
// changes there and no callback is made.
TEST_F(LayoutGridTest, ResizeColumnKeepsTheMinimumAndTheSum) {
  struct Fall {
    int spalte;
    float faktor;
    QVector<double> erwartet;
    bool geaendert;
  };
  const Fall faelle[] = {
      {2, 0.5f, {40, 15, 45}, true},
      {2, 0.2f, {36, 10, 54}, true},
      {1, 2.0f, {80, 10, 10}, true},
      {3, 0.5f, {40, 30, 30}, false},  // the last column has no right neighbour
  };
  for (const Fall& f : faelle) {
    QWidget w;
    auto* g = new CQZContentGrid(&w);
    g->QZ_SetDimension(1, 3);
    g->QZ_SetColumnsWidth(QStringLiteral("40;30;30;"));
    g->QZ_Resize(480, -1);  // minimum 48 of 480: 10 %
    int rufe = 0;
    g->SetOnColumnResized([&](CQZContentGrid*) { ++rufe; });
    EXPECT_EQ(g->ResizeColumnByPercent(f.spalte, f.faktor), f.geaendert);
    EXPECT_EQ(g->SpaltenBreiten(), f.erwartet) << f.spalte << " " << f.faktor;
    EXPECT_EQ(rufe, f.geaendert ? 1 : 0);
  }
}

// Only first-row cells carry splitter handles. The first cell has a right one, the middle cell
// both, and the last cell a left one.
TEST_F(LayoutGridTest, SplittersSitOnTheFirstRowAndADragResizesLive) {
  QWidget w;
  w.resize(600, 200);
  auto* g = new CQZContentGrid(&w);
  g->QZ_SetDimension(2, 3);
  g->QZ_SetColumnsWidth(QStringLiteral("40;30;30;"));
  g->SetResizeable(true);
  g->SetResizeLiveUpdate(true);
  using S = TQZContentGridSplitter;
  EXPECT_EQ(g->QZ_GetZelle(1, 1)->Splitter(), S::tqzcgs_right);
  EXPECT_EQ(g->QZ_GetZelle(1, 2)->Splitter(), S::tqzcgs_both);
  EXPECT_EQ(g->QZ_GetZelle(1, 3)->Splitter(), S::tqzcgs_left);
  EXPECT_EQ(g->QZ_GetZelle(2, 2)->Splitter(), S::tqzcgs_none);
  for (int c = 1; c <= 3; ++c) g->QZ_AddChild(new Block(20));
  Zeigen(&w);
  g->QZ_Resize(500, -1);
  // At a width of 500, column 1 is 40 %, which is 200.
  const int breite1 = g->QZ_GetZelle(1, 1)->width();
  int rufe = 0;
  g->SetOnColumnResized([&](CQZContentGrid*) { ++rufe; });
  CQZContentGridSplitter* sp = g->QZ_GetZelle(1, 1)->SplitterR();
  ASSERT_NE(sp, nullptr);
  const double x0 = sp->mapToGlobal(QPointF(4, 4)).x();
  Maus(sp, QEvent::MouseButtonPress, x0);
  // Moves of less than 10 points are ignored.
  Maus(sp, QEvent::MouseMove, x0 + 9);  // below 10 points: nothing
  EXPECT_EQ(rufe, 0);
  Maus(sp, QEvent::MouseMove, x0 + 50);
  EXPECT_EQ(rufe, 1);
  // Live: the cells moved already, before the release.
  EXPECT_EQ(g->QZ_GetZelle(1, 1)->width(), breite1 + 50);
  EXPECT_EQ(g->QZ_GetZelle(2, 1)->width(), breite1 + 50);
  EXPECT_NEAR(g->SpaltenBreiten()[0], 50, 0.01);
  Maus(sp, QEvent::MouseButtonRelease, x0 + 50);
  // A one-column grid has none.
  CQZContentGrid eins;
  eins.QZ_SetDimension(1, 1);
  eins.SetResizeable(true);
  EXPECT_EQ(eins.QZ_GetZelle(1, 1)->SplitterL(), nullptr);
  EXPECT_EQ(eins.QZ_GetZelle(1, 1)->SplitterR(), nullptr);
}

// Position i in the 4 by 2 grid is row i / 2 + 1, column i % 2 + 1, and position 4 holds a text
// that takes no focus. Tab from 3 skips it to 5, and Down from 2 skips it to 6. Down from the last
// row and Up from the first row keep the focus where it is.
TEST_F(LayoutGridTest, TabWalksInReadingOrderUpAndDownTheColumnAndCellsNameTheirHeader) {
  // Installs the toolkit's accessibility, so the grid and its cells answer as a table and as
  // cells.
  QZ_Accessibility_Installieren();
  QWidget w;
  w.resize(400, 300);
  auto* g = new CQZContentGrid(&w);
  g->setObjectName(QStringLiteral("g"));
  g->QZ_SetDimension(4, 2);
  // Row 3 starts with a text: no focus there.
  QList<QWidget*> b;
  const QStringList texte{"Name", "Ort", "Meier", "Bern", "", "Zug", "Huber", "Genf"};
  for (const QString& t : texte) {
    if (t.isEmpty()) {
      b << new CQZText;
    } else {
      auto* k = new CQZButton;
      k->QZ_Text()->SetText(t);
      k->setFocusPolicy(Qt::StrongFocus);
      b << k;
    }
    g->QZ_AddChild(b.last());
  }
  Zeigen(&w);
  g->QZ_Resize(400, -1);
  QZCtrl_Flush();
  // From the focused control, a key, where the focus is then.
  const struct {
    int von;
    Qt::Key taste;
    int nach;
  } faelle[] = {
      {0, Qt::Key_Tab, 1},     {1, Qt::Key_Tab, 2},     {3, Qt::Key_Tab, 5},   {5, Qt::Key_Backtab, 3},
      {0, Qt::Key_Right, 1},   {3, Qt::Key_Left, 2},    {0, Qt::Key_Down, 2},  {2, Qt::Key_Down, 6},
      {6, Qt::Key_Up, 2},      {1, Qt::Key_Down, 3},    {3, Qt::Key_Down, 5},  {5, Qt::Key_Down, 7},
      {7, Qt::Key_Down, 7},    {7, Qt::Key_Up, 5},      {1, Qt::Key_Up, 1},
  };
  for (const auto& f : faelle) {
    b[f.von]->setFocus();
    // Checks the starting focus, so a failure points at the key and not at setFocus.
    ASSERT_TRUE(b[f.von]->hasFocus());
    QTest::keyClick(b[f.von], f.taste);
    EXPECT_TRUE(b[f.nach]->hasFocus()) << f.von << " key " << f.taste << " expected " << f.nach;
  }

  QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(g);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->role(), QAccessible::Table);
  QAccessibleInterface* zelle = QAccessible::queryAccessibleInterface(g->QZ_GetZelle(2, 2));
  ASSERT_NE(zelle, nullptr);
  EXPECT_EQ(zelle->role(), QAccessible::Cell);
  // Cell (2,2) is named after the header text above it in row 1, "Ort", and its value is its own
  // button text.
  EXPECT_EQ(zelle->text(QAccessible::Name), QStringLiteral("Ort"));
  EXPECT_EQ(zelle->text(QAccessible::Value), QStringLiteral("Bern"));
}

}  // namespace
