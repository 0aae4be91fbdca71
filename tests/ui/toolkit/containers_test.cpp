// Scroll box, fold box, vertical and flow contents.
#include "toolkit/containers.h"
#include "toolkit/ctrl_textfeld.h"
#include "toolkit/ui_utils.h"
#include "toolkit_test_util.h"

#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

namespace {

using ContainerTest = ToolkitTest;

// A child of a chosen height.
class Block : public CQZFrame {
 public:
  // The layout asks QZ_DoResize for the wanted height, so changing hoehe and calling QZ_NeedResize
  // makes the block report a new height on the next flush.
  explicit Block(float h) : hoehe(h) {}
  float hoehe;

 protected:
  float QZ_DoResize() override { return hoehe; }
};

// A window-like box that zooms.
class ZoomBox : public CQZScrollbox {
 public:
  using CQZScrollbox::CQZScrollbox;
  // A plain CQZScrollbox ignores Ctrl+wheel zoom (see the zoom test); this subclass applies the
  // scale, as a window does.
  void SetZoomScale(float s) override { QZ_ZoomAnwenden(s); }
};

// An inner box that keeps its height, as a field with a fixed height does.
class FesteBox : public CQZScrollbox {
 public:
  using CQZScrollbox::CQZScrollbox;

 protected:
  // The base layout still places the content, but the box reports its current height rather than
  // the content's height, so it keeps the size given by resize and taller content needs a
  // scrollbar.
  float QZ_DoResize() override {
    CQZScrollbox::QZ_DoResize();
    return static_cast<float>(height());
  }
};

// Builds a client-aligned FesteBox of size b by h holding one Block of height block_h; the block
// is returned through block so tests can change its height, and the box belongs to parent or to
// the caller.
CQZScrollbox* NeueBox(int b, int h, Block** block, float block_h, QWidget* parent = nullptr) {
  auto* box = new FesteBox(parent);
  box->SetQZ_Align(TQZAlign::Client);
  box->resize(b, h);
  *block = new Block(block_h);
  box->QZ_AddChild(*block);
  return box;
}

// Sends a wheel event at local point (2, 2) with a vertical angle delta; 120 is one notch away
// from the user and -120 one notch towards the user.
void Rad(QWidget* w, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const QPointF p(2, 2);
  QWheelEvent ev(p, w->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &ev);
}

// The position is given in global coordinates and mapped into w; the left button is held for press
// and move and no longer held on release.
void Maus(QWidget* w, QEvent::Type typ, const QPointF& global) {
  QMouseEvent ev(typ, w->mapFromGlobal(global), global, Qt::LeftButton,
                 typ == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &ev);
}

// Content of 100 in a box of 100 fits; at 101 the vertical bar appears and takes 16 of the 200
// width (block 184); SetNeverScrollbars keeps the full 200 even with content of 1000.
TEST_F(ContainerTest, VerticalBarOnlyWhenTheContentIsHigher) {
  Block* block = nullptr;
  std::unique_ptr<CQZScrollbox> box(NeueBox(200, 100, &block, 100));
  QZCtrl_Flush();
  EXPECT_FALSE(box->NeedScrollbarVert());
  EXPECT_EQ(block->width(), 200);
  block->hoehe = 101;
  block->QZ_NeedResize();
  QZCtrl_Flush();
  EXPECT_TRUE(box->NeedScrollbarVert());
  EXPECT_EQ(block->width(), 184);

  box->SetNeverScrollbars(true);
  block->hoehe = 1000;
  block->QZ_NeedResize();
  QZCtrl_Flush();
  EXPECT_FALSE(box->NeedScrollbarVert());
  EXPECT_EQ(block->width(), 200);
}

// Content 1200 wide in an 800-wide box needs a horizontal bar, and the smallest zoom is 800 / 1200
// ≈ 0.667, the scale at which the content width fits the box.
TEST_F(ContainerTest, FixedContentWidthGivesHorizontalBarAndMinimumZoom) {
  Block* block = nullptr;
  std::unique_ptr<CQZScrollbox> box(NeueBox(800, 400, &block, 50));
  box->SetManuelleContentBreite(1200);
  QZCtrl_Flush();
  EXPECT_TRUE(box->NeedScrollbarHorz());
  EXPECT_FLOAT_EQ(box->Zoom().MinScale, 800.0f / 1200.0f);
  EXPECT_EQ(block->width(), 1200);
}

// One Ctrl+wheel notch leaves a plain box at 1.0 but raises the ZoomBox to 1.05; at scale 2 the
// padding of 4 becomes 8, the 9 pt font becomes 18 pt and the 300-wide text is laid out at 600.
TEST_F(ContainerTest, CtrlWheelZoomsWindowsOnlyAndZoomScalesMetrics) {
  Block* block = nullptr;
  std::unique_ptr<CQZScrollbox> box(NeueBox(300, 200, &block, 20));
  QZCtrl_Flush();
  Rad(block, 120, Qt::ControlModifier);
  EXPECT_EQ(box->ZoomScale(), 1.0f) << "a plain scroll box does not zoom";

  ZoomBox fenster;
  fenster.SetQZ_Align(TQZAlign::Client);
  fenster.resize(300, 200);
  auto* t = new CQZText;
  t->QZ_Frame()->SetRandAbstand(4);
  t->QZ_Text()->SetText(QStringLiteral("Zoom"));
  fenster.QZ_AddChild(t);
  QZCtrl_Flush();
  const int h1 = t->height();
  Rad(t, 120, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(fenster.ZoomScale(), 1.05f);
  fenster.SetZoomScale(2);
  QZCtrl_Flush();
  EXPECT_EQ(t->QZ_Padding().top(), 8);
  EXPECT_NEAR(t->GetLabelCtrl().Einstellungen.font.pointSizeF() / 9.0, 2.0, 0.01) << "12 px = 9 pt at 96 dpi";
  EXPECT_NEAR(t->height(), 2 * h1, 2) << "laid out again at twice the metrics, not scaled as a picture";
  EXPECT_EQ(t->width(), 600);
}

// Ten blocks of 30 in a 200 by 100 box; checking a block below, then above, then inside the
// visible area shows the three scroll outcomes.
TEST_F(ContainerTest, BringingAChildIntoView) {
  auto* box = new CQZScrollbox;
  std::unique_ptr<CQZScrollbox> halter(box);
  box->SetQZ_Align(TQZAlign::Client);
  box->resize(200, 100);
  auto* inhalt = new CQZContentVertical;
  box->QZ_AddChild(inhalt);
  // With no gap between children, block i sits at y = 30 * i, so block 6 starts at 180 and block 1
  // at 30.
  inhalt->VerticalCap = 0;
  QList<Block*> bloecke;
  for (int i = 0; i < 10; ++i) {
    bloecke << new Block(30);
    inhalt->QZ_AddChild(bloecke.last());
  }
  QZCtrl_Flush();
  ASSERT_EQ(bloecke[6]->y(), 180);
  // y 180..210 in a view of height 100: the bottom edge ends 5 points inside.
  box->QZ_CheckIfChildIsInView(bloecke[6]);
  EXPECT_EQ(box->ScrollPosition().y(), 210 - 100 + 5);
  // Above the view: its top at the view's top, no allowance.
  box->QZ_CheckIfChildIsInView(bloecke[1]);
  EXPECT_EQ(box->ScrollPosition().y(), 30);
  box->QZ_CheckIfChildIsInView(bloecke[1]);
  EXPECT_EQ(box->ScrollPosition().y(), 30) << "in view: no scrolling";
}

// The outer box (300 by 200, content 600 high and 500 wide) holds an inner box (200 by 100,
// content 300 high and 800 wide) at its origin; a wheel notch moves the inner box until it reaches
// a bound, and only then the outer box.
TEST_F(ContainerTest, WheelAtTheInnerBoxBoundMovesTheEnclosingBox) {
  Block* aussen_block = nullptr;
  std::unique_ptr<CQZScrollbox> aussen(NeueBox(300, 200, &aussen_block, 600));
  aussen->SetManuelleContentBreite(500);
  Block* innen_block = nullptr;
  auto* innen = NeueBox(200, 100, &innen_block, 300);
  innen->SetQZ_Align(TQZAlign::None);
  innen->SetManuelleContentBreite(800);
  aussen->QZ_AddChild(innen);
  innen->move(0, 0);
  Zeigen(aussen.get());

  Rad(innen_block, -120);
  EXPECT_GT(innen->ScrollPosition().y(), 0);
  EXPECT_EQ(aussen->ScrollPosition().y(), 0) << "the inner box had room";
  // Scrolling far past the end must leave the inner box at its bottom bound, as the next assertion
  // requires, so that the next notch is passed on.
  innen->ScrollToY(10000);
  ASSERT_TRUE(innen->GetScrollBounds().testFlag(TQZScrollBound::tqzsb_bottom));
  Rad(innen_block, -120);
  EXPECT_GT(aussen->ScrollPosition().y(), 0);

  // Shift: sideways, and at the right edge the enclosing box moves.
  aussen->ScrollToY(0);
  Rad(innen_block, -120, Qt::ShiftModifier);
  EXPECT_GT(innen->ScrollPosition().x(), 0);
  EXPECT_EQ(aussen->ScrollPosition().y(), 0);
  innen->ScrollToX(10000);
  Rad(innen_block, -120, Qt::ShiftModifier);
  EXPECT_GT(aussen->ScrollPosition().x(), 0);
}

// The inner box sits at y 100 with its content at the top, and the outer box is scrolled to 50.
// Dragging by (-10, +30) pulls the content down, which the inner box cannot follow, so the outer
// box takes that part (50 - 30 = 20). The leftward 10 scrolls the inner box to x 10.
TEST_F(ContainerTest, DragAtTheInnerTopMovesTheWindowSidewaysStillTheInnerBox) {
  Block* aussen_block = nullptr;
  std::unique_ptr<CQZScrollbox> aussen(NeueBox(300, 200, &aussen_block, 600));
  Block* innen_block = nullptr;
  auto* innen = NeueBox(200, 100, &innen_block, 300);
  innen->SetQZ_Align(TQZAlign::None);
  innen->SetManuelleContentBreite(400);
  aussen->QZ_AddChild(innen);
  innen->move(0, 100);
  Zeigen(aussen.get());
  aussen->ScrollToY(50);
  ASSERT_EQ(innen->ScrollPosition(), QPointF(0, 0));

  const QPointF start = innen_block->mapToGlobal(QPointF(50, 20));
  Maus(innen_block, QEvent::MouseButtonPress, start);
  Maus(innen_block, QEvent::MouseMove, start + QPointF(-10, 30));  // down and to the left
  Maus(innen_block, QEvent::MouseButtonRelease, start + QPointF(-10, 30));
  EXPECT_EQ(aussen->ScrollPosition(), QPointF(0, 20)) << "the window follows the blocked vertical part";
  EXPECT_EQ(innen->ScrollPosition(), QPointF(10, 0)) << "the sideways part scrolls the inner box";
  EXPECT_FALSE(CQZScrollbox::QZ_DragAktiv());
}

// With the inner box at its top and the outer box at 100, the move from y 10 to 40 goes down at
// the bound and opens a handed-on gesture at 40. The move to 70 pans the outer box by 30 (100 - 30
// = 70). The move back up to 50 scrolls the inner box by 20 and leaves the outer box alone.
TEST_F(ContainerTest, PanAtTheTopIsHandedToTheEnclosingBoxAsABracketedGesture) {
  Block* aussen_block = nullptr;
  std::unique_ptr<CQZScrollbox> aussen(NeueBox(300, 200, &aussen_block, 600));
  Block* innen_block = nullptr;
  auto* innen = NeueBox(200, 100, &innen_block, 300);
  innen->SetQZ_Align(TQZAlign::None);
  aussen->QZ_AddChild(innen);
  Zeigen(aussen.get());
  aussen->ScrollToY(100);

  bool handled = false;
  RQZGeste g;
  // A single RQZGeste is reused for every step; begin is true only for the first call, and handled
  // is the shared result flag.
  auto pan = [&](double y, bool begin = false) {
    g.begin = begin;
    g.location = QPointF(10, y);
    innen->QZ_OnGesture(innen_block, g, handled);
  };
  pan(10, true);
  pan(40);  // the finger moves down at the top bound: handed on, opened with a begin copy
  pan(70);
  EXPECT_EQ(innen->ScrollPosition().y(), 0);
  EXPECT_EQ(aussen->ScrollPosition().y(), 70) << "the enclosing box pans";
  pan(50);  // up again: the inner box keeps it
  EXPECT_EQ(innen->ScrollPosition().y(), 20);
  EXPECT_EQ(aussen->ScrollPosition().y(), 70);
}

// An empty value opens the fold box ("1"), and a child added to the box lands in Content(); open,
// it is the title height plus 5 above and below the 80-high content. A click on the title closes
// it, reports once, switches the picture and shrinks it to the title height.
TEST_F(ContainerTest, FoldBoxStatesClicksAndHeights) {
  CQZKlappbox box;
  box.QZ_SetStyleName(QStringLiteral("GruppeBox"));
  box.resize(300, 200);
  box.QZ_Text()->SetText(QStringLiteral("Gruppe"));
  auto* inhalt = new Block(80);
  box.QZ_AddChild(inhalt);
  EXPECT_EQ(inhalt->parentWidget(), box.Content());
  int meldungen = 0;
  box.SetOnKlappChanged([&](CQZKlappbox*) { ++meldungen; });
  box.SetQZ_Value(QString());
  EXPECT_EQ(box.QZ_Value(), "1");
  Zeigen(&box);
  const float offen = box.QZ_Resize(300, -1);
  const int titel = box.KlappButton()->height();
  EXPECT_EQ(offen, titel + 2 * 5 + 80);

  QTest::mouseClick(box.KlappButton(), Qt::LeftButton);
  EXPECT_EQ(box.QZ_Value(), "0");
  EXPECT_EQ(meldungen, 1);
  EXPECT_EQ(box.KlappButton()->QZ_Bild()->Bild(), "IP_32_RESULTSET_UP");
  EXPECT_TRUE(box.Content()->isHidden());
  EXPECT_EQ(box.height(), titel) << "closed: as high as its title";

  // Bringing a child into view opens the box.
  box.QZ_CheckIfChildIsInView(inhalt);
  EXPECT_EQ(box.QZ_Value(), "1");
  EXPECT_FALSE(box.Content()->isHidden());
  EXPECT_EQ(box.KlappButton()->QZ_Bild()->Bild(), "IP_32_RESULTSET_DOWN");

  // Without a title the box cannot be closed; empty and hidden it is 10 high.
  box.KlappButton()->SetQZ_Sichtbar(false);
  box.SetQZ_Value(QStringLiteral("0"));
  EXPECT_EQ(box.QZ_Value(), "1");
  inhalt->hide();
  EXPECT_EQ(box.QZ_Resize(301, -1), 10);
}

// QZ_AddChild already places the pre-sized children 8 apart (0, 28, 66); QZ_Resize then stacks
// them 3 apart, 20 + 3 + 30 + 3 + 40 = 96 high, which puts the third one at 56.
TEST_F(ContainerTest, VerticalContentStacksItsChildren) {
  CQZContentVertical v;
  v.resize(200, 10);
  Block* b[3] = {new Block(20), new Block(30), new Block(40)};
  const int hoehen[3] = {20, 30, 40};
  for (int i = 0; i < 3; ++i) {
    b[i]->resize(200, hoehen[i]);
    v.QZ_AddChild(b[i]);
  }
  EXPECT_EQ(b[0]->y(), 0);
  EXPECT_EQ(b[1]->y(), 20 + 8);
  EXPECT_EQ(b[2]->y(), 20 + 30 + 16);
  // Laid out: stacked with the gap below each.
  EXPECT_EQ(v.QZ_Resize(200, -1), 20 + 3 + 30 + 3 + 40);
  EXPECT_EQ(b[2]->y(), 56);
}

// With two objects per row and a default width of 350 at 720 wide, a row is 350 + 5 + 350 = 705,
// centred at (720 - 705) / 2 = 7.5, which becomes 8; the third block starts the next row at 20 + 5
// = 25.
TEST_F(ContainerTest, FlowObjectWidthsRowsAndBreaks) {
  RQZFensterWerte werte;
  werte.ObjProZeile = 2;
  werte.ObjDefWidth = 350;
  QZCtrl_SetFensterWerte(werte);
  CQZContentFlow flow;
  flow.setObjectName(QStringLiteral("W_inhalt"));
  flow.resize(720, 10);
  QList<Block*> bloecke;
  for (int i = 0; i < 3; ++i) {
    bloecke << new Block(20);
    flow.QZ_AddChild(bloecke.last());
  }
  flow.QZ_Resize(720, -1);
  EXPECT_EQ(flow.ObjBreite(), 350);
  EXPECT_EQ(bloecke[0]->width(), 350);
  EXPECT_EQ(bloecke[0]->y(), bloecke[1]->y());
  EXPECT_EQ(bloecke[2]->y(), 25) << "third object on the next row";
  EXPECT_EQ(bloecke[0]->x(), 8) << "rows are centred: (720 - 705) / 2, rounded";

  // A default width of 1000 does not fit two per row, so the width becomes trunc((721 - 5) / 2) =
  // 358; with AnzCtrlsProZeile 1 and 350 the default width is used again.
  werte.ObjDefWidth = 1000;
  QZCtrl_SetFensterWerte(werte);
  flow.QZ_Resize(721, -1);
  EXPECT_EQ(flow.ObjBreite(), 358) << "trunc((721 - 5) / 2)";
  flow.AnzCtrlsProZeile = 1;
  werte.ObjDefWidth = 350;
  QZCtrl_SetFensterWerte(werte);
  flow.QZ_Resize(720, -1);
  EXPECT_EQ(flow.ObjBreite(), 350);

  // Each FlowNeueZeile adds a row group whose name is the flow's name plus _grp and a running
  // number; the new block goes into the row after the breaks, at 20 + 5 + 20 + 5 = 50, for a total
  // height of 70.
  flow.AnzCtrlsProZeile = 0;
  flow.FlowNeueZeile();
  flow.FlowNeueZeile();
  const auto zeilen = flow.findChildren<CQZContentFlow_Zeile*>();
  ASSERT_EQ(zeilen.size(), 2);
  EXPECT_EQ(zeilen[0]->objectName(), "W_inhalt_grp1");
  EXPECT_EQ(zeilen[1]->objectName(), "W_inhalt_grp2");
  auto* neu = new Block(20);
  flow.QZ_AddChild(neu);
  EXPECT_EQ(flow.QZ_Resize(720, -1), 20 + 5 + 20 + 5 + 20);
  EXPECT_EQ(neu->y(), 50) << "after the break: a new row";

  // A current vertical group takes new objects; opening a group ends it.
  auto* gruppe = new CQZContentVertical;
  flow.QZ_AddChild(gruppe);
  // While a vertical group is the active content, added children go into it;
  // SetContentFlow(nullptr) clears the active content.
  flow.SetContentVert(gruppe);
  auto* drin = new Block(10);
  flow.QZ_AddChild(drin);
  EXPECT_EQ(drin->parentWidget(), gruppe);
  EXPECT_EQ(flow.ActiveContent(), gruppe);
  flow.SetContentFlow(nullptr);
  EXPECT_EQ(flow.ActiveContent(), nullptr);
}

}  // namespace
