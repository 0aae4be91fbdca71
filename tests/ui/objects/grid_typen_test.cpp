// Element groups and table grids as the server builds them: real widgets, a
// real object controller; the queue's sender records the events.
#include "objects/obj_typen.h"

#include "objects/fenster.h"
#include "objects/obj_ctrl.h"
#include "objects/types/typ_elementgruppe.h"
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

class GridTypenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    QZMain_Callbacks::SetBeenden([] { return false; });
    QZWorkDirs::SetHome(home_.path());
    QZStyle_Freigeben();
    QZStyle_Laden(QStringLiteral("STANDARD"));
    form_ = std::make_unique<QWidget>();
    form_->resize(1100, 800);
    RQZObjCtrl_Rueckrufe rr;
    rr.ClientGroesse = [this] { return form_->size(); };
    rr.OCSenden = [this](const QString& n) {
      std::lock_guard l(mu_);
      gesendet_.push_back(n);
      return true;
    };
    ctrl_ = std::make_unique<CQZObjCtrl>(form_.get(), rr);
    form_->show();
    ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"F1", "Test", ""}), "OK");
  }
  void TearDown() override {
    ctrl_.reset();
    form_.reset();
    QZCtrl_Flush();
    QZStyle_Freigeben();
    QZMain_Callbacks::SetBeenden({});
  }
  QString Funk(const QString& befehl, const QStringList& args) { return ctrl_->TCPFunctions(befehl, args); }
  QString Def(const QStringList& def) { return Funk("OBJEKT_ERSTELLEN", def); }
  QZ_Fenster* Fenster() { return ctrl_->Window_Liste()[ctrl_->Fenster_Index("F1")]; }
  template <typename T = QWidget>
  T* Obj(const QString& voll) {
    return qobject_cast<T*>(ctrl_->GetObjektByName(voll, Fenster()));
  }
  void Anzeigen() {
    ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"F1"}), "OK");
    QZCtrl_Flush();
  }
  static QStringList Text(const QString& name, const QString& text) {
    return {"F1", "TEXT", name, text, "", "", "", "", ""};
  }
  static QStringList Button(const QString& name, const QString& text) {
    return {"F1", "BUTTON", name, "", text, "TAB", "", "", "", ""};
  }
  static void Klick(QWidget* w) {
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    const QPointF g = w->mapToGlobal(p);
    QMouseEvent druck(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &druck);
    QMouseEvent los(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &los);
  }
  std::vector<QString> WarteAuf(size_t n) {
    EXPECT_TRUE(WaitUntil(
        [&] {
          std::lock_guard l(mu_);
          return gesendet_.size() >= n;
        },
        5000));
    std::lock_guard l(mu_);
    return gesendet_;
  }

  QTemporaryDir home_;
  std::unique_ptr<QWidget> form_;
  std::unique_ptr<CQZObjCtrl> ctrl_;
  std::mutex mu_;
  std::vector<QString> gesendet_;
};

TEST_F(GridTypenTest, ElementGroupPutsObjectsSideBySideAndTheServerAddsRows) {
  ASSERT_EQ(Def({"F1", "ELEMENTGRUPPE", "eg", "3", "50;25;25;", "MAXBREITE;RESIZABLE;BORDER"}), "OK");
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(Def(Text(QStringLiteral("t%1").arg(i), "x")), "OK");
  ASSERT_EQ(Def({"F1", "ELEMENTGRUPPE_NEUE_ZEILE", "", "A;Join;B;"}), "OK");
  ASSERT_EQ(Def(Text("t4", "lang")), "OK");
  ASSERT_EQ(Def(Button("b5", "Los")), "OK");
  ASSERT_EQ(Def({"F1", "ELEMENTGRUPPE_ENDE"}), "OK");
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
  EXPECT_NEAR(g->QZ_GetZelle(1, 1)->width(), 2 * g->QZ_GetZelle(1, 2)->width(), 2);
  EXPECT_GT(g->width(), 1000);
  EXPECT_EQ(g->QZ_GetZelle(1, 1)->Splitter(), TQZContentGridSplitter::tqzcgs_right);
  // A click on a cell's button sends the button's event.
  Klick(Obj("F1_b5"));
  EXPECT_EQ(WarteAuf(1).at(0), QStringLiteral("OC\x02" "F1_b5\x02\x02"));
}

TEST_F(GridTypenTest, BadElementGroupDefinitionsAreRefusedWithAnAnswer) {
  struct Fall {
    QStringList def;
    bool fehler;  // answered with FEHLER: (else only logged, "OK")
  };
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
  for (const Fall& f : faelle) {
    const QString antwort = Def(f.def);
    if (f.fehler)
      EXPECT_TRUE(antwort.startsWith("FEHLER:")) << f.def.join('|').toStdString() << " -> " << antwort.toStdString();
    else
      EXPECT_EQ(antwort, "OK") << f.def.join('|').toStdString();
  }
  auto* g = Obj<QZ_ElGruppe>("F1_f");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->SpaltenBreiten(), (QVector<double>{0, 100}));
  EXPECT_EQ(g->QZ_GetZelle(1, 1)->ColumnSpan(), 2);
  // Rows up to the cell limit, then refused.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Def({"F1", "ELEMENTGRUPPE_NEUE_ZEILE", "", "A;B;"}), "OK");
  EXPECT_EQ(g->AnzRows(), 4);
}

}  // namespace
