/*
 * Tests the jump tracer. QZJump_Enter and QZJump_Leave keep a per-thread stack of routine names
 * with notes from QZJump_Info, and steps are written as numbered lines to the thread's history and
 * to a global one. QZJump_Dump renders one thread's stack or history, and QZJump_DumpAll renders
 * everything. Most tests run on a fresh thread, so the stack starts empty and is dropped when the
 * thread ends. History lines read "J<nr>-L<level>-T*<id> : <step>".
 */
#include "diag/debug.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// Runs `f` on a fresh thread, so that it starts with an empty stack.
template <typename F>
void AufNeuemThread(F f) {
  // Joining before returning keeps the lambda's references valid and makes the thread's end
  // visible to the checks after it.
  std::thread t(f);
  t.join();
}

QStringList Historie(const QString& name) {
  // With false, true only the history section is rendered; its first line is the title.
  QStringList zeilen = QZJump_Dump(name, false, true).split("\r\n", Qt::SkipEmptyParts);
  if (!zeilen.isEmpty()) zeilen.removeFirst();  // section title
  return zeilen;
}

// The step text follows the first " : " in a line.
QString Schritt(const QString& zeile) { return zeile.mid(zeile.indexOf(" : ") + 3); }

TEST(JumpTest, LeaveClosesForgottenLevels) {
  AufNeuemThread([] {
    const QString id = QZJump_ThreadIdText();
    QZJump_Enter("A");
    QZJump_Enter("B");
    QZJump_Enter("C");
    EXPECT_EQ(QZJump_Level(), 3);
    // Leaving A also closes B and C above it, so the level drops straight from 3 to 0.
    QZJump_Leave("A");
    EXPECT_EQ(QZJump_Level(), 0);
    // The outermost routine has ended: the thread's history starts afresh.
    const QStringList h = Historie(id);
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(Schritt(h[0]), "** << A !! A << B !! B << C");
    EXPECT_TRUE(QRegularExpression("^J[ \\d]{3}-L 0-T\\*" + id + " : ").match(h[0]).hasMatch()) << h[0].toStdString();

    struct Fall {
      QStringList enter;
      QString leave;
      int level;
      QString schritt;
    } faelle[] = {
        {{"X"}, "Y", 0, "!!! ** << X"},                       // no match: everything closes
        {{}, "Y", 0, "!!! "},                                  // nothing open
        {{"TMain.Main_Start_Queue"}, "TMain.Main", 0, "** << TMain.Main_Start_Queue"},  // prefix
        {{"P", "Q"}, "", 1, "P << Q"},                         // empty name: one level
    };
    for (const Fall& f : faelle) {
      while (QZJump_Level() > 0) QZJump_Leave("");
      for (const QString& n : f.enter) QZJump_Enter(n);
      QZJump_Leave(f.leave);
      EXPECT_EQ(QZJump_Level(), f.level) << f.leave.toStdString();
      EXPECT_EQ(Schritt(Historie(id).last()), f.schritt) << f.leave.toStdString();
    }
    // Closes the one level the last case left open.
    QZJump_Leave("");
  });
}

TEST(JumpTest, StackDumpNotesAndDepthLimit) {
  AufNeuemThread([] {
    const QString id = QZJump_ThreadIdText();
    QZJump_Enter("Aussen");
    QZJump_Info("datei=a.txt");
    QZJump_Enter("Innen", true);  // no history line
    QZJump_Info("x=1");
    // The stack dump lists level 0 as "**", then each routine with its note after " | ".
    EXPECT_EQ(QZJump_Dump(id, true, false),
              "*** Stack-Liste (" + id + ") ***\r\nLevel  0: **\r\nLevel  1: Aussen | datei=a.txt\r\n"
              "Level  2: Innen | x=1\r\n");
    const QStringList h = Historie(id);
    ASSERT_EQ(h.size(), 1);
    // Entering Innen silently adds no history line, so its note joins the line of the open history
    // step.
    EXPECT_EQ(Schritt(h[0]), "** >> Aussen   ***   datei=a.txt   ***   x=1");

    // Deeper than 99: counted, not stored; the dump stops at 99.
    for (int i = 3; i <= 105; ++i) QZJump_Enter("L" + QString::number(i), true);
    EXPECT_EQ(QZJump_Level(), 105);
    QZJump_Info("zu tief");
    const QStringList stack = QZJump_Dump(id, true, false).split("\r\n", Qt::SkipEmptyParts);
    // 101 lines are the title plus levels 0 to 99. Level 99 shows no name, and deeper levels are
    // only counted, so the note at level 105 is lost.
    EXPECT_EQ(stack.size(), 101);
    EXPECT_EQ(stack.last(), "Level 99: ");
    EXPECT_EQ(stack[99], "Level 98: L98");
    EXPECT_FALSE(QZJump_Dump(id, true, true).contains("zu tief"));
    // Leaving Innen also closes every level above it, from 105 back down to 1.
    QZJump_Leave("Innen", true);
    EXPECT_EQ(QZJump_Level(), 1);

    // A note that grows in a loop stays bounded.
    for (int i = 0; i < 2000; ++i) QZJump_Info("wiederholt " + QString::number(i));
    // 2000 growing notes on one level still give a dump under 12000 characters.
    EXPECT_LT(QZJump_Dump(id, true, true).size(), 12000);
    QZJump_Leave("Aussen");
  });
}

TEST(JumpTest, HistoriesAreBoundedAndNumbered) {
  QStringList global = Historie("GLOBAL");
  // Characters 1 to 3 hold the line number; it counts 1 to 999 and then wraps back to 1.
  const int nr = global.isEmpty() ? 0 : global.last().mid(1, 3).trimmed().toInt();
  const int bis_eins = nr == 999 ? 1 : 1000 - nr;  // steps until the number wraps to 1
  // Example: if the last number is 990, wrapping takes 10 steps, and max(30, 41) gives 41 steps.
  // This fills both histories and forces a wrap.
  const int schritte = std::max(bis_eins + 20, 41);
  AufNeuemThread([&] {
    const QString id = QZJump_ThreadIdText();
    for (int i = 0; i < schritte; ++i) QZJump_Enter("S");
    // The thread's history keeps only its last 21 lines.
    EXPECT_EQ(Historie(id).size(), 21);
    QZJump_Leave("#", true);  // matches nothing: closes every level
    EXPECT_EQ(QZJump_Level(), 0);
  });
  global = Historie("");
  // The global history keeps only its last 41 lines.
  ASSERT_EQ(global.size(), 41);
  bool umlauf = false;
  for (int i = 1; i < global.size(); ++i) {
    const int a = global[i - 1].mid(1, 3).trimmed().toInt();
    const int b = global[i].mid(1, 3).trimmed().toInt();
    EXPECT_EQ(b, a == 999 ? 1 : a + 1);
    if (a == 999) umlauf = true;
  }
  EXPECT_TRUE(umlauf);
  EXPECT_TRUE(global.last().startsWith("J"));
}

TEST(JumpTest, MainThreadLinesAndStacksOfEndedThreads) {
  QZJump_Enter("HauptRoutine");
  const QStringList global = Historie("GLOBAL");
  // Main-thread lines are marked "-M*", where other threads use "-T*".
  EXPECT_TRUE(global.last().contains("-M*" + QZJump_ThreadIdText() + " : ** >> HauptRoutine"))
      << global.last().toStdString();

  QString beendet;
  AufNeuemThread([&] {
    beendet = QZJump_ThreadIdText();
    QZJump_Enter("VergessenOffen");
  });
  // The ended thread's stack is gone; its steps stay in the global history.
  EXPECT_TRUE(QZJump_Dump(beendet, true, true).isEmpty());
  EXPECT_TRUE(Historie("GLOBAL").last().contains("T*" + beendet + " : ** >> VergessenOffen"));
  const QString alles = QZJump_DumpAll();
  EXPECT_TRUE(alles.startsWith("****** DUMP ALL ******\r\n -> MainThread-ID: " + QZJump_ThreadIdText() +
                               "\r\n\r\n*** Jump-Historie (GLOBAL) ***\r\n"));
  EXPECT_TRUE(alles.contains("*** Stack-Liste (" + QZJump_ThreadIdText() + ") ***"));
  EXPECT_FALSE(alles.contains("*** Stack-Liste (" + beendet + ") ***"));
  // Closes the main thread's level so later tests start with an empty main stack.
  QZJump_Leave("HauptRoutine");
}

}  // namespace
