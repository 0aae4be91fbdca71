// The on/off switch: mouse and keyboard toggling, key handler first, focus
// callbacks, glow and the painted state.
#include "toolkit/ctrl_switch.h"
#include "toolkit_test_util.h"

#include <QTest>

namespace {

using SwitchTest = ToolkitTest;

// Colour in the middle of the track's left or right end.
QRgb Farbe(QWidget* w, bool rechts) {
  const QImage bild = w->grab().toImage();
  return bild.pixel(rechts ? bild.width() - 9 : 8, bild.height() / 2);
}

TEST_F(SwitchTest, ClicksAndKeysToggleAndReport) {
  QWidget host;  // a plain parent: no layout resizes the switch
  host.resize(200, 60);
  auto* s = new CQZSwitch(&host);
  s->setGeometry(10, 10, static_cast<int>(CQZSwitch::kStdBreite), static_cast<int>(CQZSwitch::kStdHoehe));
  Zeigen(&host);
  int gemeldet = 0;
  s->SetOnSwitch([&](CQZSwitch*) { ++gemeldet; });

  QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, s->rect().center());
  EXPECT_TRUE(s->IsChecked());
  EXPECT_EQ(gemeldet, 1);
  EXPECT_TRUE(s->hasFocus());

  struct Fall {
    int key;
    QString text;
    bool vorher, nachher;
  };
  const Fall faelle[] = {
      {Qt::Key_Right, {}, true, true},    // already on
      {Qt::Key_Left, {}, true, false},
      {Qt::Key_Left, {}, false, false},   // already off
      {Qt::Key_Right, {}, false, true},
      {Qt::Key_Space, " ", true, false},
      {0, " ", false, true},              // Space as a character only
      {Qt::Key_A, "a", true, true},
  };
  for (const Fall& f : faelle) {
    s->SetIsChecked(f.vorher);
    QKeyEvent ev(QEvent::KeyPress, f.key, Qt::NoModifier, f.text);
    QApplication::sendEvent(s, &ev);
    EXPECT_EQ(s->IsChecked(), f.nachher) << f.key;
  }
  EXPECT_EQ(gemeldet, 5);

  // SetIsChecked does not report; a key handler that takes the key wins.
  s->SetIsChecked(false);
  EXPECT_EQ(gemeldet, 5);
  int genommen = 0;
  s->SetOnKey([&](CQZSwitch*, int key, const QString&) { return key == Qt::Key_Space && ++genommen; });
  QTest::keyClick(s, Qt::Key_Space);
  EXPECT_FALSE(s->IsChecked());
  EXPECT_EQ(genommen, 1);
  QTest::keyClick(s, Qt::Key_Right);  // not taken: the switch's own rule
  EXPECT_TRUE(s->IsChecked());
}

TEST_F(SwitchTest, FocusIsReportedAndTheStateIsPainted) {
  QWidget host;  // a plain parent: no layout resizes the switch
  host.resize(200, 60);
  auto* s = new CQZSwitch(&host);
  s->setGeometry(10, 10, static_cast<int>(CQZSwitch::kStdBreite), static_cast<int>(CQZSwitch::kStdHoehe));
  auto* anderer = new CQZSwitch(&host);
  anderer->setGeometry(100, 10, 46, 26);
  Zeigen(&host);
  anderer->setFocus(Qt::TabFocusReason);
  std::vector<bool> fokus;
  s->SetOnFokus([&](CQZSwitch*, bool f) { fokus.push_back(f); });
  s->setFocus(Qt::TabFocusReason);
  anderer->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(fokus, (std::vector<bool>{true, false}));

  // Off: the knob (white) on the left, the grey track on the right; on: the
  // teal track on the left, the knob on the right.
  s->SetIsChecked(false);
  EXPECT_EQ(QColor(Farbe(s, false)), QColor(Qt::white));
  EXPECT_EQ(QColor(Farbe(s, true)), QColor(190, 190, 190));
  s->SetIsChecked(true);
  EXPECT_EQ(QColor(Farbe(s, false)), QColor(31, 187, 166));
  EXPECT_EQ(QColor(Farbe(s, true)), QColor(Qt::white));

  // The glow tints the room around the track.
  const QImage ohne = s->grab().toImage();
  s->SetGlowAn(true);
  const QImage mit = s->grab().toImage();
  EXPECT_NE(ohne.pixel(3, ohne.height() / 2), mit.pixel(3, mit.height() / 2));
  EXPECT_EQ(s->QZ_Resize(46, -1), CQZSwitch::kStdHoehe);
}

}  // namespace
