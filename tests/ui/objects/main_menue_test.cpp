// The main menu drawer and the navigation bar, offscreen: which entries the
// drawer lists for the window's flags and the server's groups, choosing by
// keys, clicks beside it, the zoom display, and menu data that is partly
// broken.
#include "base/texts.h"
#include "diag/sprache.h"
#include "objects/main_menue.h"
#include "objects/main_menue_daten.h"
#include "objects/navi_top.h"
#include "objects/obj_ctrl.h"
#include "toolkit/ctrl_button.h"
#include "wait_until.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString E(const QString& k, const QString& t) { return QZMainMenue_Eintrag(k, t); }

void Taste(QWidget* ziel, int key, const QString& text = QString()) {
  QKeyEvent druck(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(ziel, &druck);
  QKeyEvent los(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(ziel, &los);
}

class Menue : public ::testing::Test {
 protected:
  void SetUp() override {
    QZSprache_Laden(QStringLiteral("de"));
    form = std::make_unique<QWidget>();
    form->resize(800, 600);
    form->show();
    form->activateWindow();
    WaitUntil([&] { return form->isActiveWindow(); }, 2000);
    knopf = new CQZButton(form.get());
    QZMainMenue_SetMenuButton(knopf);
    QZMainMenue_SetNaviCallback([this](const QString& w) { gewaehlt << w; });
    menue = new CQZMainMenue(form.get(), "vindra");
    menue->SetAnimationDauer(0);
    QZMainMenue_SetActive(menue);
  }
  void TearDown() override {
    QZMainMenue_SetActive(nullptr);
    QZMainMenue_SetMenuButton(nullptr);
    QZMainMenue_SetNaviCallback(nullptr);
    QZMainMenue_SetButtons(false, false, false);
    QZMainMenue_SetFavVertPkt(QString());
    QZMainMenue_SetNotVertPkt(QString());
    form.reset();
  }
  QStringList Schluessel() const {
    QStringList r;
    for (int i = 0; i < menue->MenueListe()->count(); ++i)
      r << menue->MenueListe()->item(i)->data(Qt::UserRole).toString();
    return r;
  }

  std::unique_ptr<QWidget> form;
  CQZButton* knopf = nullptr;
  CQZMainMenue* menue = nullptr;
  QStringList gewaehlt;
};

TEST_F(Menue, EntriesFollowTheWindowFlagsAndTheServerGroups) {
  QZMainMenue_SetFavVertPkt(E("X", "Favorit X"));
  QZMainMenue_SetNotVertPkt(E("N", "{IP_32_HELP}Notfall"));
  // Server entries alone do not make the menu available.
  EXPECT_TRUE(knopf->isHidden());
  QZMainMenue_SetButtons(true, false, true);
  EXPECT_FALSE(knopf->isHidden());
  menue->ShowMenue();
  EXPECT_EQ(Schluessel(), QStringList({"*AC_HEADER*", "LOGOUT", "CONFIG", "N", "X"}));
  EXPECT_EQ(menue->MenueListe()->item(0)->text(), QString::fromUtf8("vindra - Menü"));
  EXPECT_EQ(menue->MenueListe()->item(2)->text(), "Einstellungen");
  EXPECT_EQ(menue->MenueListe()->item(3)->text(), "Notfall");
  EXPECT_FALSE(menue->MenueListe()->item(0)->flags() & Qt::ItemIsSelectable);
  // The drawer lies at the right edge.
  EXPECT_TRUE(WaitUntil([&] { return menue->Schublade()->geometry().right() == form->width() - 1; }, 2000));
  EXPECT_LE(menue->Schublade()->width(), 320);

  // The same flags again do not rebuild the list.
  const QListWidgetItem* vorher = menue->MenueListe()->item(1);
  QZMainMenue_SetButtons(true, false, true);
  EXPECT_EQ(menue->MenueListe()->item(1), vorher);

  // A window without the three entries: no button, the drawer closes.
  QZMainMenue_SetButtons(false, false, false);
  EXPECT_TRUE(knopf->isHidden());
  EXPECT_FALSE(menue->Offen());
}

TEST_F(Menue, AnEntryIsChosenByKeysAndTheDrawerCloses) {
  QZMainMenue_SetButtons(true, true, true);
  QZMainMenue_SetFavVertPkt(E("X", "Favorit X"));
  QZMainMenue_ShowHide_Switch();
  ASSERT_TRUE(menue->Offen());
  QListWidget* liste = menue->MenueListe();
  EXPECT_EQ(QApplication::focusWidget(), liste);
  EXPECT_EQ(liste->currentItem()->data(Qt::UserRole).toString(), "LOGOUT");
  // The focus stays in the drawer: Tab goes to the search field and back.
  Taste(liste, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), menue->Suche());
  Taste(menue->Suche(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), liste);
  Taste(liste, Qt::Key_Down);
  Taste(liste, Qt::Key_Down);
  Taste(liste, Qt::Key_Return, "\r");
  EXPECT_FALSE(menue->Offen());
  EXPECT_EQ(gewaehlt, QStringList({"CONFIG"}));
  // Escape closes without choosing.
  menue->ShowMenue();
  Taste(menue->MenueListe(), Qt::Key_Escape);
  EXPECT_FALSE(menue->Offen());
  EXPECT_EQ(gewaehlt.size(), 1);
}

// Counts the pointer presses and releases that reach it.
class Zaehler : public QWidget {
 public:
  using QWidget::QWidget;
  int gedrueckt = 0, losgelassen = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++gedrueckt; }
  void mouseReleaseEvent(QMouseEvent*) override { ++losgelassen; }
};

TEST_F(Menue, AClickBesideTheDrawerClosesItAndReachesNothingAClickOnItStays) {
  auto* darunter = new Zaehler(form.get());
  darunter->setGeometry(10, 10, 100, 40);
  darunter->show();
  QZMainMenue_SetButtons(true, true, true);
  menue->ShowMenue();
  ASSERT_TRUE(WaitUntil([&] { return menue->geometry().right() == form->width() - 1; }, 2000));
  // On the drawer itself (its search field): it stays open.
  QTest::mouseClick(menue->Suche(), Qt::LeftButton);
  EXPECT_TRUE(menue->Offen());
  // Beside it: it closes, and neither the press nor its release reaches the
  // control there (a control that acts on release would take it as a click).
  QTest::mouseClick(darunter, Qt::LeftButton);
  EXPECT_FALSE(menue->Offen());
  EXPECT_EQ(darunter->gedrueckt, 0);
  EXPECT_EQ(darunter->losgelassen, 0);
  // With the drawer closed, clicks arrive again.
  QTest::mouseClick(darunter, Qt::LeftButton);
  EXPECT_EQ(darunter->gedrueckt, 1);
  EXPECT_EQ(darunter->losgelassen, 1);
}

TEST_F(Menue, TypingInTheListSearchesAndEnterChoosesTheFirstEntryShown) {
  QZMainMenue_SetButtons(true, true, true);
  QZMainMenue_SetFavVertPkt(E("X", "Favorit Berlin") + E("Y", "Favorit Hamburg") + E("*AC_HEADER*", "Archiv") +
                            E("Z", "Alte Berichte"));
  menue->ShowMenue();
  QListWidget* liste = menue->MenueListe();
  auto gezeigt = [&] {
    QStringList r;
    for (int i = 0; i < liste->count(); ++i)
      if (!liste->item(i)->isHidden()) r << liste->item(i)->data(Qt::UserRole).toString();
    return r;
  };
  // Typed into the list, the characters land in the search field; every word
  // must match, in any case; a header without a match below it goes.
  Taste(liste, Qt::Key_F, "f");
  EXPECT_EQ(QApplication::focusWidget(), menue->Suche());
  for (const QChar c : QStringLiteral("av ham")) Taste(menue->Suche(), c == u' ' ? Qt::Key_Space : Qt::Key_A, c);
  EXPECT_EQ(menue->Suche()->text(), "fav ham");
  EXPECT_EQ(gezeigt(), QStringList({"*AC_HEADER*", "Y"}));
  menue->Suche()->setText("BER");
  EXPECT_EQ(gezeigt(), QStringList({"*AC_HEADER*", "X", "*AC_HEADER*", "Z"}));
  menue->Suche()->setText("nichts");
  EXPECT_EQ(gezeigt(), QStringList({"*AC_HEADER*"}));
  Taste(menue->Suche(), Qt::Key_Return, "\r");  // nothing to choose
  EXPECT_TRUE(gewaehlt.isEmpty());
  menue->Suche()->setText("hamb");
  Taste(menue->Suche(), Qt::Key_Return, "\r");
  EXPECT_EQ(gewaehlt, QStringList({"Y"}));
  EXPECT_FALSE(menue->Offen());
  // Opened again, the whole list shows.
  menue->ShowMenue();
  EXPECT_TRUE(menue->Suche()->text().isEmpty());
  EXPECT_EQ(gezeigt().size(), liste->count());
}

TEST_F(Menue, LogoutCountdownAndHauptmenueCommand) {
  QZMainMenue_SetButtons(true, false, false);
  EXPECT_TRUE(QZMainMenue_UpdateLogoutTimer(QString()));
  EXPECT_EQ(menue->LogoutText(), QString::fromUtf8("Sitzung wird autom. beendet in "));
  EXPECT_TRUE(menue->LogoutSichtbar());
  menue->ShowMenue();
  menue->HideMenue();
  EXPECT_FALSE(menue->LogoutSichtbar());

  EXPECT_EQ(QZMainMenue_Befehl({"FAV_VERT_PUNKTE", E("A", "Eins")}), "OK");
  EXPECT_EQ(QZMainMenue_Befehl({"NOT_VERT_PUNKTE", E("B", "Zwei")}), "OK");
  EXPECT_EQ(QZMainMenue_Befehl({"ANDERES", "x"}), "");
  EXPECT_EQ(QZMainMenue_Settings().FavVertPkt, E("A", "Eins"));
  // An empty value removes the group.
  EXPECT_EQ(QZMainMenue_Befehl({"FAV_VERT_PUNKTE", ""}), "OK");
  EXPECT_TRUE(QZMainMenue_Settings().FavVertPkt.isEmpty());
}

TEST(MenueDaten, BrokenSeparatorsShowWhatIsReadable) {
  const QChar ende(kListenEnde), trenner(kListenTrenner);
  QStringList unlesbar;
  const QString daten = "A" + QString(trenner) + "Eins" + ende + "ohneTrenner" + ende + QString(trenner) + "leer" +
                        ende + ende + "B" + trenner + "{BILD}Zwei" + ende + "C" + trenner + "offen";
  const QList<RQZMenueEintrag> e = QZMainMenue_DatenLesen(daten, &unlesbar);
  ASSERT_EQ(e.size(), 2);
  EXPECT_EQ(e[0].Schluessel, "A");
  EXPECT_EQ(e[1].Text, "Zwei");
  EXPECT_EQ(e[1].Bild, "BILD");
  EXPECT_EQ(unlesbar.size(), 3);
}

TEST(NaviTop, ZoomDisplayAndSliderCommands) {
  QZSprache_Laden(QStringLiteral("de"));
  QWidget form;
  form.resize(600, 400);
  CQZBox_Navi_Top navi(&form);
  std::vector<float> angewandt;
  navi.SetZoomLevelChangeProc([&](float w) { angewandt.push_back(w); });
  navi.SetZoomLevel(1);
  EXPECT_EQ(navi.ZoomText(), "Zoom: 100 %");
  navi.SetZoomLevel(-99);  // Shift+Down held: one step, nothing applied
  EXPECT_EQ(navi.ZoomText(), "Zoom: 95 %");
  EXPECT_TRUE(angewandt.empty());
  navi.SetZoomLevel(-100);  // released: applied once
  ASSERT_EQ(angewandt.size(), 1u);
  EXPECT_NEAR(angewandt[0], 0.95, 1e-6);
  navi.SetZoomLevel(0.5f);
  EXPECT_EQ(angewandt.size(), 1u);
  EXPECT_EQ(navi.ZoomText(), "Zoom: 50 %");
  navi.SetZoomLevel(-0.5f);
  ASSERT_EQ(angewandt.size(), 2u);
  EXPECT_NEAR(angewandt[1], 0.5, 1e-6);
  navi.SetZoomRange(0.5f, 1.5f);
  navi.SetZoomLevel(3);  // kept within the range
  EXPECT_EQ(navi.ZoomText(), "Zoom: 150 %");

  RQZNaviZustand z;
  z.Sichtbar = true;
  z.Titel = "Kunden";
  z.Back = true;
  navi.Setzen(z);
  EXPECT_FALSE(navi.isHidden());
  EXPECT_EQ(navi.Titel(), "Kunden");
  EXPECT_FALSE(navi.Back()->isHidden());
  EXPECT_TRUE(navi.Top()->isHidden());
  EXPECT_FALSE(navi.ZoomSichtbar());
  EXPECT_EQ(navi.Back()->objectName(), "Navi_Back");
}

}  // namespace
