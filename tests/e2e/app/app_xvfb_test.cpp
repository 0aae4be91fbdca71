#include "demo_run.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

// A person's path through a real X window: the demo's start window comes up,
// a mouse click on its first button and the Return key on the focused button
// each reach the server as that button's event.
TEST(AppXvfb, ClickAndKeyOnTheDemoWindowReachTheServer) {
  CXvfbDisplay x;
  QString fehler;
  if (!x.Start(&fehler)) GTEST_SKIP() << fehler.toStdString();
  CDemoRun run;
  ASSERT_TRUE(run.StartServer(&fehler)) << fehler.toStdString();
  ASSERT_TRUE(run.StartClient(x.Display(), &fehler)) << fehler.toStdString();
  ASSERT_FALSE(run.WaitServerLog(QRegularExpression("session \\S+ opened"), 60000).isEmpty())
      << run.ServerLog().toStdString() << run.ClientOutput().toStdString();

  QString fenster;
  ASSERT_TRUE(x.Xdotool({"search", "--sync", "--onlyvisible", "--name", "^vindra"}, &fenster));
  fenster = fenster.section('\n', 0, 0);
  ASSERT_FALSE(fenster.isEmpty());

  // The start window's first button ("Text und Farbe ändern"): the window
  // has no frame under a bare X server, so window and screen pixels agree.
  const QRegularExpression klick("event START_btn_aendern");
  for (int versuch = 0; versuch < 3 && run.ServerLog().count(klick) == 0; ++versuch) {
    ASSERT_TRUE(x.Xdotool({"mousemove", "--window", fenster, "225", "421", "click", "1"}));
    run.WaitServerLog(klick, 5000);
  }
  const int nach_klick = run.ServerLog().count(klick);
  ASSERT_GE(nach_klick, 1) << run.ServerLog().toStdString();

  // The clicked button has the focus: Return presses it again.
  ASSERT_TRUE(x.Xdotool({"key", "--window", fenster, "Return"}));
  for (int i = 0; i < 100 && run.ServerLog().count(klick) == nach_klick; ++i)
    run.WaitServerLog(QRegularExpression("(?!)"), 100);
  EXPECT_EQ(run.ServerLog().count(klick), nach_klick + 1) << run.ServerLog().toStdString();
}
