// Status record and the main form's callback slots.
#include "runtime_test_util.h"

#include "base/texts.h"

#include <vector>

using namespace vindra_test;

namespace {

// One call of the display slot: status text, action text, and whether it ran on the main thread.
struct Anzeige {
  QString stxt, atxt;
  bool on_main;
};

class StatusTest : public RuntimeFixture {
 protected:
  void RegisterDisplay() {
    // Every status change that reaches the display is recorded in shown.
    QZMain_Callbacks::SetStatus([this](const QString& stxt, const QString& atxt) {
      shown.push_back({stxt, atxt, OnMainThread()});
    });
  }
  std::vector<Anzeige> shown;  // written by the display slot, on the main thread
};

// The marker that joins status text and additional line in what the display receives.
const QString kMarke = QString(QChar(kZeilenMarke));

TEST_F(StatusTest, ClearingAnEmptyStatusDoesNotTouchTheDisplay) {
  RegisterDisplay();
  // Clearing with "*" while nothing is set makes no display call at all.
  QZMain_SetStatus("*");
  EXPECT_TRUE(shown.empty());

  QZMain_SetStatus("Verbinde", "Abbrechen");
  // After a real status, "*" empties both texts and the display is told so.
  QZMain_SetStatus("*");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].stxt, "") << "the marker itself is never shown";
  EXPECT_EQ(shown[1].atxt, "");
  EXPECT_EQ(QZMain_GetStatus().text, "");
}

TEST_F(StatusTest, StarAsAdditionalLineWithoutStatusTextTriggersNothing) {
  RegisterDisplay();
  QZMain_SetZusatz("*");
  EXPECT_TRUE(shown.empty());
}

TEST_F(StatusTest, NewStatusTextDropsTheAdditionalLine) {
  RegisterDisplay();
  QZMain_SetStatus("Lade");
  QZMain_SetZusatz("Datei 1 von 3");
  // A new status text discards the additional line, so the display gets only "Speichere".
  QZMain_SetStatus("Speichere");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().stxt, "Speichere");
  EXPECT_EQ(QZMain_GetStatus().zusatz, "");
}

TEST_F(StatusTest, DisplayGetsTextAndAdditionalLineJoinedByLineMark) {
  struct Fall {
    QString text, zusatz, erwartet;
  };
  // "T" and "Z" give "T", the marker, "Z"; an empty status text leaves the line alone; "*" as
  // additional line clears it and leaves "T".
  const Fall faelle[] = {
      {"T", "Z", "T" + kMarke + "Z"},
      {"", "Z", "Z"},
      {"T", "*", "T"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(("text='" + f.text + "' zusatz='" + f.zusatz + "'").toStdString());
    RegisterDisplay();
    QZMain_SetStatus(f.text, "Knopf");
    QZMain_SetZusatz(f.zusatz);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().stxt, f.erwartet);
    EXPECT_EQ(shown.back().atxt, "Knopf");
    EXPECT_TRUE(shown.back().on_main);
    // Callbacks are cleared before the reset, so resetting the status records nothing; the slot is
    // registered again at the top of the next case.
    QZMain_Callbacks::Clear();
    QZMain_SetStatus(QString());
    shown.clear();
  }
}

TEST_F(StatusTest, StatusFromTaskIsShownOnMainThreadBeforeTheTaskGoesOn) {
  RegisterDisplay();
  std::atomic<int> refreshes{0};
  QZMain_Callbacks::SetRefresh([&] { ++refreshes; });
  std::atomic<size_t> shown_when_returned{0};
  std::atomic<bool> started{false};
  IQZTask t;
  QZTask_NeuerTask(t, "StatusTest.FromTask", [&] {
    started = true;
    // From a task, setting the status waits until the main thread has shown it; the main thread
    // serves this while parked in QZTask_WarteAufEnde, so one display call exists before the task
    // goes on.
    QZMain_SetStatus("Bitte warten");
    shown_when_returned = shown.size();  // the main thread is parked in QZTask_WarteAufEnde
  });
  while (!started) SleepMs(1);  // the end flag must not catch it before it runs
  QZTask_WarteAufEnde(t, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown_when_returned.load(), 1u);
  EXPECT_TRUE(shown[0].on_main);
  EXPECT_EQ(shown[0].stxt, "Bitte warten");

  // Called on the main thread, the screen is refreshed right away as well.
  const int vorher = refreshes.load();
  QZMain_SetStatus("Fertig");
  EXPECT_GT(refreshes.load(), vorher);
}

TEST_F(StatusTest, StatusActionClearsStatusThenRunsCallback) {
  RegisterDisplay();
  int calls = 0;
  RQZM_StatusData seen;
  // The status is cleared before the callback runs, so the callback sees empty text, action text
  // and callback.
  QZMain_SetStatus("Bitte warten", "Abbrechen", [&] {
    ++calls;
    seen = QZMain_GetStatus();
  });
  EXPECT_TRUE(QZMain_HasStatusAction());
  QZMain_StatusAction();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.text, "");
  EXPECT_EQ(seen.action_text, "");
  EXPECT_FALSE(seen.action_cb);
  EXPECT_FALSE(QZMain_HasStatusAction());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().stxt, "");

  QZMain_StatusAction();  // nothing left to run
  EXPECT_EQ(calls, 1);
}

TEST_F(StatusTest, BeendenIsTrueUntilTheMainFormAnswers) {
  // With no slot registered the program counts as ending; with one, the slot's answer decides;
  // clearing the callbacks brings back true.
  EXPECT_TRUE(QZMain_Beenden());
  InstallBeenden();
  EXPECT_FALSE(QZMain_Beenden());
  ending = true;
  EXPECT_TRUE(QZMain_Beenden());
  QZMain_Callbacks::Clear();
  EXPECT_TRUE(QZMain_Beenden());
}

}  // namespace
