// The demo's customer list with the terminal in this process and the real
// demo application over TLS: opened from the start window, a click on a row
// opens that customer in a window of its own, and back again. With
// VINDRA_SCREENSHOT set the list is saved there (the README's picture).
#include "form_e2e.h"

#include "objects/obj_typen.h"
#include "objects/types/typ_grid.h"

namespace {

class KundenE2E : public FormE2E {
 protected:
  void SetUp() override {
    FormE2E::SetUp();
    DemoStarten();
  }
  QString KundenTitel() {
    auto* t = qobject_cast<QZ_Text*>(Obj("KUNDE_titel"));
    return t ? t->TextProps()->Text() : QString();
  }
  std::string Log() { return DemoLog(); }
};

TEST_F(KundenE2E, ARowClickOpensThatCustomerAndBackLeadsToTheList) {
  FormZeigen(900, 760);
  ASSERT_TRUE(Aktiv("START"));
  QWidget* knopf = Obj("START_btn_kunden");
  ASSERT_NE(knopf, nullptr);
  // The button lies below the fold.
  InSicht(knopf);
  Klicken(knopf);
  ASSERT_TRUE(Aktiv("KUNDEN")) << Log();

  auto* box = qobject_cast<QZ_GridBox*>(Obj("KUNDEN_kunden"));
  ASSERT_NE(box, nullptr);
  CQZGrid* g = box->Grid();
  // Header row and first column stay fixed; the rest is the scrolling body.
  EXPECT_TRUE(g->GridCorner()->isAncestorOf(Obj("KUNDEN_h_nr")));
  EXPECT_TRUE(g->GridTop()->isAncestorOf(Obj("KUNDEN_h_umsatz")));
  EXPECT_TRUE(g->GridLeft()->isAncestorOf(Obj("KUNDEN_k200_nr")));
  EXPECT_TRUE(g->GridInhalt()->isAncestorOf(Obj("KUNDEN_k200_umsatz")));
  EXPECT_TRUE(g->GridTop()->Grid()->Resizeable());

  Bildschirmfoto();

  // A cell in the middle of row 3 (the body, not the fixed column).
  QWidget* zelle = Obj("KUNDEN_k3_ort");
  ASSERT_NE(zelle, nullptr);
  ASSERT_TRUE(zelle->isVisible());
  Klicken(zelle);
  ASSERT_TRUE(Aktiv("KUNDE")) << Log();
  EXPECT_EQ(KundenTitel(), "Kunde K-1003");

  Klicken(Obj("KUNDE_btn_liste"));
  ASSERT_TRUE(Aktiv("KUNDEN")) << Log();
  // The fixed first column of another row: the same window shows that one.
  Klicken(Obj("KUNDEN_k5_nr"));
  ASSERT_TRUE(WaitUntil([&] { return AktivesFenster() == "KUNDE" && KundenTitel() == "Kunde K-1005"; }, 60000))
      << Log();
  const std::string l = Log();
  EXPECT_NE(l.find("customer K-1003 shown"), std::string::npos) << l;
  EXPECT_NE(l.find("customer K-1005 shown"), std::string::npos) << l;
}

}  // namespace
