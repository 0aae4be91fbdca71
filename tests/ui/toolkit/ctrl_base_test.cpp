// Control base: frame painting and looks, the apply pass from posted events,
// the width-driven layout, focus states, routing and right-click copying.
#include "toolkit/ctrl_text.h"
#include "toolkit/ui_utils.h"
#include "toolkit_test_util.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>

namespace {

using BaseTest = ToolkitTest;

// Counts layouts and keeps what was offered.
class Zaehler : public CQZFrame {
 public:
  using CQZFrame::CQZFrame;
  // Number of QZ_DoResize calls. Tests read it before and after a resize to tell a layout that was
  // computed from one that was served from the cache.
  int layouts = 0;
  // The ResizeHoehe seen by the most recent layout. It stays -1 until the first layout runs.
  float angeboten_hoehe = -1;
  // Counts mouse-ups that arrive here, including those a child does not handle and passes on.
  int mouse_ups = 0;

 protected:
  // Records first and then delegates, so the base layout's result is returned unchanged.
  float QZ_DoResize() override {
    ++layouts;
    angeboten_hoehe = FQZBase.ResizeHoehe;
    return CQZFrame::QZ_DoResize();
  }

 public:
  // Counts first and then forwards, so the base handling still runs.
  void QZ_OnMouseUp(QObject* sender, QMouseEvent* ev) override {
    ++mouse_ups;
    CQZFrame::QZ_OnMouseUp(sender, ev);
  }
};

// Centre pixel. For the 60 by 40 controls below that is (30, 20), well away from the border.
QColor Mitte(const QImage& i) { return i.pixelColor(i.width() / 2, i.height() / 2); }

// Sends the enter event directly, so the hover look is applied at once without a real pointer. The
// point (1, 1) lies inside any control at least 2 pixels wide.
void Enter(QWidget* w) {
  QEnterEvent ev(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(w, &ev);
}
void Leave(QWidget* w) {
  QEvent ev(QEvent::Leave);
  QApplication::sendEvent(w, &ev);
}

// A fill set on the control beats the sheet's normal fill. While the control is hovered, the
// sheet's hover variant replaces that fill, and leaving brings the own red back.
TEST_F(BaseTest, OwnRedFillTurnsToTheSheetsHoverLookAndBack) {
  CQZFrame c;
  c.SetQZ_Align(TQZAlign::Client);  // a window: its height is its own
  c.resize(60, 40);
  c.QZ_SetStyleName(QStringLiteral("Button"));
  c.QZ_Frame()->SetFuellFarbe(QStringLiteral("255 000 000"));
  c.QZ_Frame()->SetFuellFarbeVerlauf(QStringLiteral("NONE"));
  Zeigen(&c);
  QImage bild = Bild(&c);
  EXPECT_EQ(Mitte(bild), QColor(255, 0, 0));
  EXPECT_EQ(bild.pixelColor(0, 0), QColor(150, 150, 150)) << "border from the sheet";

  Enter(&c);
  EXPECT_EQ(Mitte(Bild(&c)), QColor(255, 255, 255)) << "a hover variant is in force: the sheet's fill";
  Leave(&c);
  EXPECT_EQ(Mitte(Bild(&c)), QColor(255, 0, 0));
}

TEST_F(BaseTest, HoveredButtonRunsIntoTheHoverGradient) {
  CQZFrame c;
  c.SetQZ_Align(TQZAlign::Client);  // a window: its height is its own
  c.resize(60, 40);
  c.QZ_SetStyleName(QStringLiteral("Button"));
  Zeigen(&c);
  QImage bild = Bild(&c);
  // (30, 38) is two pixels above the bottom edge. At rest the test only checks that red equals
  // green there.
  EXPECT_EQ(bild.pixelColor(30, 38).red(), bild.pixelColor(30, 38).green()) << "grey gradient at rest";
  Enter(&c);
  bild = Bild(&c);
  const QColor oben = bild.pixelColor(30, 2);
  const QColor unten = bild.pixelColor(30, 37);
  // When hovered, the top stays near white while the bottom runs towards teal, both checked with
  // tolerances.
  EXPECT_GT(oben.red(), 230);
  EXPECT_NEAR(unten.red(), 34, 16);
  EXPECT_NEAR(unten.green(), 187, 10);
  EXPECT_NEAR(unten.blue(), 170, 10);
}

// Each case gives a style group, a fill, a border and a margin (-1 means not set), plus the
// expected left padding. A fill or a border alone gives 2, an explicit margin of 5 wins, and on
// Button a TRANSP fill with no border drops the padding to 0.
TEST_F(BaseTest, PaddingFollowsFillBorderAndMargin) {
  struct Fall {
    const char* gruppe;
    const char* fuell;
    const char* rand;
    int abstand;
    double erwartet;
  } faelle[] = {
      {"Basis", "NONE", "NONE", -1, 0}, {"Basis", "1 2 3", "NONE", -1, 2}, {"Basis", "NONE", "1 2 3", -1, 2},
      {"Basis", "NONE", "NONE", 5, 5},  {"Button", "", "", -1, 2},         {"Button", "TRANSP", "NONE", -1, 0},
  };
  for (const Fall& f : faelle) {
    CQZFrame c;
    c.QZ_SetStyleName(QLatin1String(f.gruppe));
    c.QZ_Frame()->SetFuellFarbe(QLatin1String(f.fuell));
    c.QZ_Frame()->SetRandFarbe(QLatin1String(f.rand));
    c.QZ_Frame()->SetRandAbstand(f.abstand);
    // The setters only mark the control, so the flush runs the apply pass before the padding is
    // read.
    QZCtrl_Flush();
    EXPECT_EQ(c.QZ_Padding().left(), f.erwartet) << f.gruppe << " " << f.fuell << " " << f.rand << " " << f.abstand;
  }
}

TEST_F(BaseTest, TranspRemovesFillGradientAndTransparency) {
  CQZFrame c;
  c.QZ_SetStyleName(QStringLiteral("Box_Overlayed"));  // black, 70 % transparent in the sheet
  QZCtrl_Flush();
  EXPECT_EQ(c.QZ_FuellFarbe(), QColor(0, 0, 0));
  // 70 % transparency gives an opacity of 1 - 0.7 = 0.3.
  EXPECT_NEAR(c.QZ_Opazitaet(), 0.3, 1e-9);
  c.QZ_Frame()->SetFuellFarbe(QStringLiteral("TRANSP"));
  QZCtrl_Flush();
  EXPECT_FALSE(c.QZ_FuellFarbe().isValid());
  EXPECT_FALSE(c.QZ_VerlaufFarbe().isValid());
  EXPECT_EQ(c.QZ_Opazitaet(), 1.0);
}

// The setter only raises tqzbs_NeedApplyChanges. Handling posted events clears the flag and
// applies "010 020 030" as the decimal colour 10, 20, 30.
TEST_F(BaseTest, ApplyPassRunsFromAPostedEventWithoutPainting) {
  CQZFrame c;  // never shown, so never painted
  c.QZ_Frame()->SetFuellFarbe(QStringLiteral("010 020 030"));
  EXPECT_TRUE(c.QZ_Base().State.testFlag(TQZBaseState::tqzbs_NeedApplyChanges));
  QCoreApplication::processEvents();
  EXPECT_FALSE(c.QZ_Base().State.testFlag(TQZBaseState::tqzbs_NeedApplyChanges));
  EXPECT_EQ(c.QZ_FuellFarbe(), QColor(10, 20, 30));
}

TEST_F(BaseTest, ResizeProtocol) {
  RQZFensterWerte werte;
  werte.InhaltHoehe = 500;
  QZCtrl_SetFensterWerte(werte);
  Zaehler c;
  QZCtrl_Flush();
  const int vorher = c.layouts;
  c.resize(0, 0);
  // Setting -1 drops the cached width. The zero-width call below must therefore lay out once, even
  // though it repeats the current width.
  c.QZ_Base().ResizeLastCalcBreite = -1;
  c.QZ_Resize(0, 0);
  EXPECT_EQ(c.width(), 0) << "no width to take";
  // With no height given, the offered height is expected to be 150 for a content height of 500.
  EXPECT_FLOAT_EQ(c.angeboten_hoehe, 150);
  EXPECT_EQ(c.layouts, vorher + 1);

  // The same width twice without a change in between: computed once.
  const float h1 = c.QZ_Resize(200, -1);
  const int nach_erstem = c.layouts;
  EXPECT_EQ(c.QZ_Resize(200, -1), h1);
  EXPECT_EQ(c.layouts, nach_erstem);
  // No visible children: 10 plus the paddings.
  c.QZ_Frame()->SetRandAbstand(7);
  // SetRandAbstand(7) invalidates the cache. The result is 10 plus 7 on top and 7 below, which
  // gives 24; that is also the new widget height.
  EXPECT_EQ(c.QZ_Resize(200, -1), 10 + 14);
  EXPECT_EQ(c.height(), 24);
  EXPECT_EQ(c.width(), 200);
}

// With a root margin of 10, a top-aligned child gets 300 - 2 * 10 = 280 pixels of width at (10,
// 10).
TEST_F(BaseTest, ChildLayoutIsWidthDrivenAndTheMarkClimbs) {
  CQZFrame wurzel;
  wurzel.resize(300, 100);
  wurzel.QZ_Frame()->SetRandAbstand(10);
  auto* kind = new CQZText;
  kind->SetQZ_Align(TQZAlign::Top);
  wurzel.QZ_AddChild(kind);
  kind->QZ_Text()->SetText(QStringLiteral("Hallo"));
  Zeigen(&wurzel);
  EXPECT_EQ(kind->width(), 280);
  EXPECT_EQ(kind->pos(), QPoint(10, 10));
  EXPECT_EQ(wurzel.height(), 10 + kind->height() + 10);

  // A change deep inside marks the outermost control; the delayed layout
  // follows without a flush.
  kind->QZ_Text()->SetText(QStringLiteral("Hallo\r\nWelt"));
  const int alt = wurzel.height();
  // WaitUntil polls for up to 3000 ms. No flush is called, so only the posted layout can change
  // the height.
  ASSERT_TRUE(WaitUntil([&] { return wurzel.height() != alt; }, 3000));
  EXPECT_EQ(wurzel.height(), 10 + kind->height() + 10);
  // The window's new width reaches the children.
  wurzel.resize(200, wurzel.height());
  // The new width minus both margins: 200 - 2 * 10 = 180.
  ASSERT_TRUE(WaitUntil([&] { return kind->width() == 180; }, 3000));
}

// With RK_Export off, the click is not handled and reaches aussen. With it on, the text is copied,
// the event stops at the text control and a message box opens.
TEST_F(BaseTest, RightClickCopiesTextOrPassesTheEventOn) {
  Zaehler aussen;
  aussen.resize(200, 50);
  auto* t = new CQZText;
  aussen.QZ_AddChild(t);
  t->resize(100, 20);
  t->QZ_Text()->SetText(QStringLiteral("Zeile1") + QChar(0x008A) + QStringLiteral("Zeile2"));
  Zeigen(&aussen);
  // A known clipboard value shows whether the first click left the clipboard untouched.
  QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));

  t->QZ_Text()->SetRK_Export(false);
  QTest::mouseClick(t, Qt::RightButton);
  EXPECT_EQ(aussen.mouse_ups, 1) << "not handled: the enclosing control gets the mouse-up";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "vorher");

  t->QZ_Text()->SetRK_Export(true);
  QTest::mouseClick(t, Qt::RightButton);
  EXPECT_EQ(aussen.mouse_ups, 1);
  // The separator character inside the text is expected back as \r\n.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Zeile1\r\nZeile2");
  // findChild searches all descendants of aussen for the box by its object name.
  auto* box = aussen.findChild<QMessageBox*>(QStringLiteral("QZ_RechtsklickMeldung"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().startsWith(QStringLiteral("Text wurde in Zwischenspeicher kopiert:\r\n")));
  box->close();
}

// A control made of two plain edits, like the input control with its query button.
class ZweiTeile : public CQZFrame {
 public:
  // b is moved 30 pixels down so the two edits do not overlap.
  ZweiTeile() {
    a = new QLineEdit;
    b = new QLineEdit;
    QZ_AddChild(a);
    QZ_AddChild(b);
    b->move(0, 30);
    QZ_FocusDaten().NoInternFocusOnEnter = true;
  }
  // Public, so the test can put the focus into each part directly.
  QLineEdit* a;
  QLineEdit* b;
};

TEST_F(BaseTest, FocusMoveBetweenPartsKeepsTheFocusLookWithExitDelay) {
  QWidget fenster;
  fenster.resize(300, 200);
  auto* teile = new ZweiTeile;
  teile->setParent(&fenster);
  teile->setGeometry(0, 0, 200, 60);
  auto* draussen = new QLineEdit(&fenster);
  draussen->move(0, 100);
  teile->QZ_FocusDaten().NeedExitDelay = true;
  Zeigen(&fenster);
  auto fokussiert = [&] { return teile->QZ_Base().State.testFlag(TQZBaseState::tqzbs_focussed); };

  // Starting outside makes the move into a a real focus-in for the composite control.
  draussen->setFocus(Qt::TabFocusReason);
  teile->a->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(fokussiert());
  teile->b->setFocus(Qt::TabFocusReason);
  // The delayed exit checks after 50 ms that a part still has the focus.
  QTest::qWait(120);
  EXPECT_TRUE(fokussiert());
  draussen->setFocus(Qt::TabFocusReason);
  // The exit is delayed, so the flag is polled instead of read at once.
  EXPECT_TRUE(WaitUntil([&] { return !fokussiert(); }, 3000));

  // Without the delay the look goes at once.
  teile->QZ_FocusDaten().NeedExitDelay = false;
  teile->a->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(fokussiert());
  teile->b->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(fokussiert()) << "entering b sets it again";
  draussen->setFocus(Qt::TabFocusReason);
  // Without the delay, the flag is gone synchronously once the focus leaves.
  EXPECT_FALSE(fokussiert());
}

// "Eingabe" has no hover variant, so QZ_DoHover leaves no state. "Button" has one, and it is
// selected through the ".h" suffix in StyleZusatz.
TEST_F(BaseTest, HoverWithoutVariantLeavesNoHoverState) {
  CQZFrame c;
  c.QZ_SetStyleName(QStringLiteral("Eingabe"));  // focus variant only
  QZCtrl_Flush();
  c.QZ_DoHover();
  EXPECT_FALSE(c.QZ_Base().State.testFlag(TQZBaseState::tqzbs_hovered));
  c.QZ_SetStyleName(QStringLiteral("Button"));
  c.QZ_DoHover();
  EXPECT_TRUE(c.QZ_Base().State.testFlag(TQZBaseState::tqzbs_hovered));
  EXPECT_EQ(c.QZ_Base().StyleZusatz, ".h");
  c.QZ_LeaveHover();
  EXPECT_FALSE(c.QZ_Base().State.testFlag(TQZBaseState::tqzbs_hovered));
}

TEST_F(BaseTest, GarbageFromSheetOrServerGivesDefaults) {
  QTemporaryDir home;
  QDir().mkpath(home.path() + QStringLiteral("/Resources"));
  QZWorkDirs::SetHome(home.path());
  QFile f(home.path() + QStringLiteral("/Resources/qzstyle_kaputt.style"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Every Basis entry in this sheet is malformed: a colour with a non-number, a margin of
  // 99999999, a negative transparency and a colour with two parts.
  f.write("*STAND=kaputt_1\nBasis*..*.StyleAktiv=J\nBasis*..*Frame_FuellFarbe=999 abc\n"
          "Basis*..*Frame_RandAbstand=99999999\nBasis*..*Frame_Transparenz=-50\nBasis*..*Frame_RandFarbe=1 2\n");
  f.close();
  ASSERT_TRUE(QZStyle_Laden(QStringLiteral("kaputt")));
  CQZFrame c;
  c.QZ_Frame()->SetRandDicke(QStringLiteral("-3"));
  QZCtrl_Flush();
  EXPECT_EQ(c.QZ_FuellFarbe(), QColor(0, 0, 0)) << "a colour that does not split into three parts is black";
  EXPECT_EQ(c.QZ_Padding().top(), 2) << "an absurd margin counts as not set";
  EXPECT_EQ(c.QZ_Opazitaet(), 1.0);
  // The negative width is taken as 0. The height is 10 plus 2 of padding on top and 2 below, which
  // gives 14.
  EXPECT_EQ(c.QZ_Resize(-500, -1), 10 + 4);
  EXPECT_EQ(c.width(), 0);
  // Far outside any usable range, like the 99999999 in the sheet, so this margin is also expected
  // to count as not set.
  c.QZ_Frame()->SetRandAbstand(2000000000);
  QZCtrl_Flush();  // returns: no endless layout
  EXPECT_EQ(c.QZ_Padding().top(), 2);
  // Points the home away from the temporary directory, which is removed when home goes out of
  // scope.
  QZWorkDirs::SetHome(QString());
}

TEST_F(BaseTest, NamesOfChildren) {
  CQZFrame eltern;
  eltern.setObjectName(QStringLiteral("W_obj"));
  auto* kind = new CQZFrame;
  eltern.QZ_AddChild(kind);
  // A child added to a named parent gets the parent's name plus "_child".
  EXPECT_EQ(kind->objectName(), "W_obj_child");
  auto* text = new CQZText;
  text->setObjectName(QStringLiteral("T"));
  // The label control is named after its text control plus "_label".
  EXPECT_EQ(text->GetLabelCtrl().Name, "T_label");
  // No parent owns text, so it is deleted by hand.
  delete text;
}

}  // namespace
