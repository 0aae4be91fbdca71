// The notification pop-up: where it slides to, how an update keeps the
// window and its display time, its height, closing by title, timer and
// click, and freeing it at any point of its animations.
#include "notify/qz_notpopup.h"
#include "wait_until.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

void Laufen(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class NotPopUp : public ::testing::Test {
 protected:
  void TearDown() override {
    QZNotPopUp_Close();
    QZNotPopUp_SetKlick({});
  }
  static QRect Arbeitsbereich() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(NotPopUp, SlidesUpAtTheCornerAndAnUpdateKeepsTheWindowAndItsDisplayTime) {
  QZNotPopUp_Show("vindra-Benachrichtigung", "Neue Benachrichtigung eingetroffen.", "3");
  TQZNotPopUp* p = QZNotPopUp_Instanz();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isVisible());
  EXPECT_TRUE(p->PopUp_Active());
  EXPECT_EQ(p->width(), TQZNotPopUp::kBreite);
  EXPECT_EQ(p->height(), TQZNotPopUp::kMinHoehe);  // a short text keeps the minimum
  EXPECT_EQ(p->Anzahl(), "3");
  EXPECT_FALSE(p->windowIcon().isNull());  // the program has none here, as in the service
  EXPECT_EQ(p->NotAni()->state(), QAbstractAnimation::Running);
  const QRect wa = Arbeitsbereich();
  const QPoint ziel(wa.right() + 1 - p->width(), wa.bottom() + 1 - p->height() - 5);
  EXPECT_EQ(p->NotAni()->endValue().toPoint(), ziel);
  EXPECT_GT(p->NotAni()->startValue().toPoint().y(), wa.bottom());  // starts out of view
  ASSERT_TRUE(WaitUntil([&] { return p->NotAni()->state() == QAbstractAnimation::Stopped; }, 3000));
  EXPECT_EQ(p->pos(), ziel);
  // The README's picture: VINDRA_SCREENSHOT=docs/notpopup.png unit_notify
  if (const QString bild = qEnvironmentVariable("VINDRA_SCREENSHOT"); !bild.isEmpty()) {
    EXPECT_TRUE(p->grab().save(bild));
  }

  const int rest = p->HideTimer()->remainingTime();
  Laufen(60);
  QZNotPopUp_Show("Zweite", QString(40, u'x').replace(u'x', QStringLiteral("Wort ")), "12");
  EXPECT_EQ(QZNotPopUp_Instanz(), p);
  EXPECT_EQ(p->Titel(), "Zweite");
  EXPECT_EQ(p->Anzahl(), "12");
  EXPECT_GT(p->height(), TQZNotPopUp::kMinHoehe);  // the long text makes it taller
  EXPECT_LT(p->HideTimer()->remainingTime(), rest);  // not restarted by the update
  ASSERT_TRUE(WaitUntil([&] { return p->NotAni()->state() == QAbstractAnimation::Stopped; }, 3000));
  EXPECT_EQ(p->y() + p->height() + 5, wa.bottom() + 1);

  QZNotPopUp_Show("<CLOSE>", QString());
  EXPECT_EQ(QZNotPopUp_Instanz(), nullptr);
}

TEST_F(NotPopUp, HidesByItselfAndOnAClickWhichRunsTheClickActionAfterwards) {
  QZNotPopUp_Show("T", "x");
  TQZNotPopUp* p = QZNotPopUp_Instanz();
  ASSERT_NE(p, nullptr);
  p->HideTimer()->setInterval(50);
  p->HideTimer()->start();
  ASSERT_TRUE(WaitUntil([&] { return !p->PopUp_Active() && !p->isVisible(); }, 4000));

  // A new show after it went replaces the hidden window.
  int klicks = 0;
  QZNotPopUp_SetKlick([&] {
    ++klicks;
    QZNotPopUp_Close();  // what a click handler may do: free the window
  });
  QZNotPopUp_Show("T", "y");
  p = QZNotPopUp_Instanz();
  ASSERT_NE(p, nullptr);
  QMouseEvent druck(QEvent::MouseButtonPress, QPointF(50, 40), QPointF(50, 40), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(p, &druck);
  EXPECT_FALSE(p->PopUp_Active());
  EXPECT_EQ(klicks, 0);  // not inside the window's own event handler
  ASSERT_TRUE(WaitUntil([&] { return klicks == 1; }, 2000));
  EXPECT_EQ(QZNotPopUp_Instanz(), nullptr);
}

// The window freed while an animation or its hide timer still runs: nothing
// of it may run afterwards (ASan sees any access to the freed window).
TEST_F(NotPopUp, FreedInTheMiddleOfItsAnimationsNothingRunsAgainstIt) {
  struct Fall {
    const char* name;
    std::function<void(TQZNotPopUp*)> vorher;
  };
  const std::vector<Fall> faelle = {
      {"sliding in", [](TQZNotPopUp*) { Laufen(150); }},
      {"sliding out", [](TQZNotPopUp* p) {
         p->ClosePopUp();
         Laufen(150);
       }},
      {"hide timer fired, sliding out", [](TQZNotPopUp* p) {
         p->HideTimer()->setInterval(10);
         p->HideTimer()->start();
         Laufen(100);
       }},
      {"shown again while sliding out", [](TQZNotPopUp* p) {
         p->ClosePopUp();
         Laufen(100);
         QZNotPopUp_Show("neu", "z");
         Laufen(100);
       }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    QZNotPopUp_Show("T", "x", "1");
    TQZNotPopUp* p = QZNotPopUp_Instanz();
    ASSERT_NE(p, nullptr);
    f.vorher(p);
    p = QZNotPopUp_Instanz();
    ASSERT_NE(p, nullptr);
    QPointer<QPropertyAnimation> ani(p->NotAni());
    QZNotPopUp_Close();
    EXPECT_TRUE(ani.isNull());  // the animation went with the window
    Laufen(1200);               // past the animation's and timers' ends
    EXPECT_EQ(QZNotPopUp_Instanz(), nullptr);
  }
}

}  // namespace
