// Element groups and table grids as the server builds them: real widgets, a
// real object controller; the queue's sender records the events.
#include "objects/obj_typen.h"

#include "obj_form_test.h"

#include "objects/fenster.h"
#include "objects/obj_ctrl.h"
#include "objects/types/typ_elementgruppe.h"
#include "objects/types/typ_grid.h"
#include "runtime/main_callbacks.h"
#include "services/work_dirs.h"
#include "toolkit/styles.h"
#include "toolkit/ui_context.h"
#include "wait_until.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

class GridTypenTest : public ObjFormTest {
 protected:
  // Calls the controller's TCPFunctions directly, so the answer is the one the server would
  // receive.
  QString Funk(const QString& befehl, const QStringList& args) { return ctrl_->TCPFunctions(befehl, args); }
  // Through the server's command: its answer is what the test sees.
  QString Def(const QStringList& def) { return Funk("OBJEKT_ERSTELLEN", def); }
  // Definition lists for window F1: the name is the third item, the text is the fourth for TEXT
  // and the fifth for BUTTON, where "TAB" fills the options.
  static QStringList Text(const QString& name, const QString& text) {
    return {"F1", "TEXT", name, text, "", "", "", "", ""};
  }
  static QStringList Button(const QString& name, const QString& text) {
    return {"F1", "BUTTON", name, "", text, "TAB", "", "", "", ""};
  }
};

TEST_F(GridTypenTest, ElementGroupPutsObjectsSideBySideAndTheServerAddsRows) {
  // Three columns with shares 50, 25 and 25; each later object takes the next cell until
  // ELEMENTGRUPPE_ENDE.
  ASSERT_EQ(Def({"F1", "ELEMENTGRUPPE", "eg", "3", "50;25;25;", "MAXBREITE;RESIZABLE;BORDER"}), "OK");
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(Def(Text(QStringLiteral("t%1").arg(i), "x")), "OK");
  // "A;Join;B;": the Join widens A over two columns, so t4 lands in cell (2,1) with span 2 and b5
  // in cell (2,3).
  ASSERT_EQ(Def({"F1", "ELEMENTGRUPPE_NEUE_ZEILE", "", "A;Join;B;"}), "OK");
  ASSERT_EQ(Def(Text("t4", "lang")), "OK");
  ASSERT_EQ(Def(Button("b5", "Los")), "OK");
  ASSERT_EQ(Def({"F1", "ELEMENTGRUPPE_ENDE"}), "OK");
  // Defined after the end, so the group must not contain it.
  ASSERT_EQ(Def(Text("danach", "y")), "OK");
  Anzeigen();
  auto* g = Obj<QZ_ElGruppe>("F1_eg");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->MaxBreite);
  EXPECT_EQ(g->GetZellenRand(), "000 000 000");
  EXPECT_EQ(g->AnzRows(), 2);
  EXPECT_EQ(Obj("F1_t4")->parentWidget(), g->QZ_GetZelle(2, 1));
  EXPECT_EQ(g->QZ_GetZelle(2, 1)->ColumnSpan(), 2);
  EXPECT_EQ(Obj("F1_b5")->parentWidget(), g->QZ_GetZelle(2, 3));
  EXPECT_FALSE(g->isAncestorOf(Obj("F1_danach")));
  // Side by side: one row, the widths by the shares; the full row wide.
  QWidget* t1 = Obj("F1_t1");
  QWidget* t2 = Obj("F1_t2");
  EXPECT_EQ(t1->mapTo(g, QPoint()).y(), t2->mapTo(g, QPoint()).y());
  // Shares 50 against 25 make the first cell about twice the second; 2 px allow for rounding.
  EXPECT_NEAR(g->QZ_GetZelle(1, 1)->width(), 2 * g->QZ_GetZelle(1, 2)->width(), 2);
  EXPECT_GT(g->width(), 1000);
  EXPECT_EQ(g->QZ_GetZelle(1, 1)->Splitter(), TQZContentGridSplitter::tqzcgs_right);
  // A click on a cell's button sends the button's event.
  Klick(Obj("F1_b5"));
  // The recorded click: "OC", 0x02, the object's full name, then two more 0x02.
  EXPECT_EQ(WarteAuf(1).at(0), QStringLiteral("OC\x02" "F1_b5\x02\x02"));
}

TEST_F(GridTypenTest, ElementGroupOptionsSetHowControlsSitInTheirRow) {
  // Without options only the first flag is set; NOSAMEHEIGHT clears it, and ADJUSTHEIGHT sets it
  // again; VCENTER sets the fourth; BTN_STD_HEIGHT and BILD_STD_HEIGHT set the second and third.
  const struct {
    const char* optionen;
    RQZZellenLage lage;
  } faelle[] = {
      {"", {true, false, false, false}},
      {"NOSAMEHEIGHT", {false, false, false, false}},
      {"NOSAMEHEIGHT;ADJUSTHEIGHT;", {true, false, false, false}},
      {"NOSAMEHEIGHT;VCENTER;", {false, false, false, true}},
      {"BTN_STD_HEIGHT;BILD_STD_HEIGHT;VCENTER;", {true, true, true, true}},
  };
  int n = 0;
  for (const auto& f : faelle) {
    // A separate name per case, so each lookup finds its own group.
    const QString name = QStringLiteral("eg%1").arg(++n);
    ASSERT_EQ(Def({"F1", "ELEMENTGRUPPE", name, "2", "", f.optionen}), "OK");
    auto* g = Obj<QZ_ElGruppe>("F1_" + name);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->ZellenLage() == f.lage) << f.optionen;
  }
}

TEST_F(GridTypenTest, BadElementGroupDefinitionsAreRefusedWithAnAnswer) {
  struct Fall {
    QStringList def;
    bool fehler;  // answered with FEHLER: (else only logged, "OK")
  };
  // A count of zero, a negative count, one beyond the int range or a non-number is refused with
  // FEHLER:; missing items or a row with no group open are only logged.
  const Fall faelle[] = {
      {{"F1", "ELEMENTGRUPPE", "a", "0", "", ""}, true},
      {{"F1", "ELEMENTGRUPPE", "b", "-3", "", ""}, true},
      {{"F1", "ELEMENTGRUPPE", "c", "99999999999", "", ""}, true},
      {{"F1", "ELEMENTGRUPPE", "d", "zwei", "", ""}, true},
      {{"F1", "ELEMENTGRUPPE", "e", "2"}, false},                // items missing
      {{"F1", "ELEMENTGRUPPE_NEUE_ZEILE", "", "A;"}, false},     // no grid open
      {{"F1", "ELEMENTGRUPPE", "f", "2", "-10;500;", ""}, false},  // widths clamped: fine
      {{"F1", "ELEMENTGRUPPE_NEUE_ZEILE", "", "A;B;C;"}, true},  // part count
      {{"F1", "GRID_ZEILE_DEF", "", "A;Join;Join;", "1"}, true},
      {{"F1", "GRID_ZEILE_DEF", "", "A;Join;"}, false},          // row item missing
      {{"F1", "GRID_ZEILE_DEF", "", "A;Join;", "1"}, false},
  };
  // The cases run in order: "f" leaves a two-column group open, so the three-part row after it is
  // refused, and the GRID_ZEILE_DEF cases apply to it.
  for (const Fall& f : faelle) {
    const QString antwort = Def(f.def);
    if (f.fehler)
      EXPECT_TRUE(antwort.startsWith("FEHLER:")) << f.def.join('|').toStdString() << " -> " << antwort.toStdString();
    else
      EXPECT_EQ(antwort, "OK") << f.def.join('|').toStdString();
  }
  auto* g = Obj<QZ_ElGruppe>("F1_f");
  ASSERT_NE(g, nullptr);
  // The widths -10 and 500 come back as 0 and 100.
  EXPECT_EQ(g->SpaltenBreiten(), (QVector<double>{0, 100}));
  // The accepted "A;Join;" with row item "1" joined both columns of row 1.
  EXPECT_EQ(g->QZ_GetZelle(1, 1)->ColumnSpan(), 2);
  // Rows up to the cell limit, then refused.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Def({"F1", "ELEMENTGRUPPE_NEUE_ZEILE", "", "A;B;"}), "OK");
  // The first row plus the three added gives 4.
  EXPECT_EQ(g->AnzRows(), 4);
}

TEST_F(GridTypenTest, GridWithFixedRowAndColumnRoutesCellsAndTheirEvents) {
  // Four rows by three columns, first row and column fixed: k1 goes to the corner, k2 and k3 to
  // the top, and each data row puts n into the left part and b and o into the content.
  ASSERT_EQ(Def({"F1", "GRID", "g", "20;40;40;", "ROWS=4;COLUMNS=3;FIXROWS=1;FIXCOLUMNS=1;RESIZABLE;OBJBREITE=3"}), "OK");
  const QStringList namen{"k1", "k2", "k3"};
  for (const QString& n : namen) ASSERT_EQ(Def(Text(n, "Kopf " + n)), "OK");
  for (int r = 2; r <= 4; ++r) {
    ASSERT_EQ(Def(Text(QStringLiteral("n%1").arg(r), QStringLiteral("Name %1").arg(r))), "OK");
    ASSERT_EQ(Def(Button(QStringLiteral("b%1").arg(r), "Öffnen")), "OK");
    ASSERT_EQ(Def(Text(QStringLiteral("o%1").arg(r), "Ort")), "OK");
  }
  // The row types do not apply to a table; a refused row says so.
  EXPECT_TRUE(Def({"F1", "ELEMENTGRUPPE_NEUE_ZEILE", "", "A;B;C;"}).startsWith("FEHLER:"));
  ASSERT_EQ(Def({"F1", "GRID_ENDE"}), "OK");
  ASSERT_EQ(Def(Text("danach", "y")), "OK");
  Anzeigen();
  auto* g = Obj<QZ_Grid>("F1_g");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->GridCorner()->isAncestorOf(Obj("F1_k1")));
  EXPECT_TRUE(g->GridTop()->isAncestorOf(Obj("F1_k3")));
  EXPECT_TRUE(g->GridLeft()->isAncestorOf(Obj("F1_n3")));
  EXPECT_TRUE(g->GridInhalt()->isAncestorOf(Obj("F1_b4")));
  EXPECT_FALSE(g->isAncestorOf(Obj("F1_danach")));
  EXPECT_EQ(g->property("TabOrder").toInt(), 6);
  EXPECT_GT(g->width(), 1000);  // three standard widths in a row of three
  // A click on a cell's button sends the button's event.
  Klick(Obj("F1_b3"));
  EXPECT_EQ(WarteAuf(1).at(0), QStringLiteral("OC\x02" "F1_b3\x02\x02"));
  // A change of a cell's text shows at once, the row grows with it.
  const int vorher = g->GridInhalt()->Grid()->ZeilenHoehe(2);
  // 0x05 parts name and value and 0x03 ends the property; the replace turns the 40 x's into 40
  // copies of "Ein langer Ort ".
  ASSERT_EQ(Funk("OBJEKT_AENDERN", {"F1", "o3", QStringLiteral("INHALT\x05") + QString(40, u'x').replace("x", "Ein langer Ort ") + "\x03"}), "OK");
  // Flush first so the layout has run before the heights are read.
  QZCtrl_Flush();
  auto* o3 = Obj<CQZText>("F1_o3");
  EXPECT_TRUE(o3->QZ_Text()->Text().startsWith("Ein langer Ort"));
  EXPECT_GT(g->GridInhalt()->Grid()->ZeilenHoehe(2), vorher);
  // The fixed left column takes the content row's new height, so the rows stay aligned.
  EXPECT_EQ(g->GridLeft()->Grid()->ZeilenHoehe(2), g->GridInhalt()->Grid()->ZeilenHoehe(2));
}

TEST_F(GridTypenTest, GridBoxAndBadTableSizes) {
  // With one fixed row and no fixed column the corner stays hidden and the first object goes into
  // the top part; OHNE_RAND reads back as "NONE".
  ASSERT_EQ(Def({"F1", "GRIDBOX", "gb", "1", "Kunden", "50;50;", "ROWS=2;COLUMNS=2;FIXROWS=1;OHNE_RAND"}), "OK");
  ASSERT_EQ(Def(Text("a", "A")), "OK");
  auto* box = Obj<QZ_GridBox>("F1_gb");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->QZ_Text()->Text(), "Kunden");
  EXPECT_TRUE(box->Grid()->GridCorner()->isHidden());
  EXPECT_TRUE(box->Grid()->GridTop()->isAncestorOf(Obj("F1_a")));
  EXPECT_EQ(box->Grid()->GetZellenRand(), "NONE");
  // INHALT folds the box.
  ASSERT_EQ(Funk("OBJEKT_AENDERN", {"F1", "gb", QStringLiteral("INHALT\x05" "0\x03")}), "OK");
  EXPECT_EQ(box->QZ_Value(), "0");
  const QString zu_gross[] = {"ROWS=100000;COLUMNS=100000", "ROWS=1;COLUMNS=5000", "ROWS=30000;COLUMNS=1",
                              "ROWS=2000;COLUMNS=20"};
  int i = 0;
  for (const QString& o : zu_gross) {
    const QString name = QStringLiteral("x%1").arg(i++);
    // A refused table must leave no object under its name.
    EXPECT_TRUE(Def({"F1", "GRID", name, "", o}).startsWith("FEHLER:")) << o.toStdString();
    EXPECT_EQ(Obj(QStringLiteral("F1_") + name), nullptr);
  }
  // Negative and nonsense counts are no table, but no failure either.
  EXPECT_EQ(Def({"F1", "GRID", "neg", "", "ROWS=-5;COLUMNS=-1;FIXROWS=-3"}), "OK");
  // Nine fixed rows out of three give no fixed row, as the next check shows.
  EXPECT_EQ(Def({"F1", "GRID", "leer", "0;0;", "ROWS=3;COLUMNS=2;FIXROWS=9;FIXCOLUMNS=2"}), "OK");
  EXPECT_EQ(Obj<QZ_Grid>("F1_leer")->AnzFixZeilen(), 0);
  // Showing the window last checks that these odd tables still lay out.
  Anzeigen();
}

}  // namespace
