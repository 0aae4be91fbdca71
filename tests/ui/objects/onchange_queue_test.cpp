// The OnChange queue with real widgets, real pool tasks and a sender that
// records each request and blocks until the test lets its answer go.
#include "objects/onchange_queue.h"

#include "diag/sprache.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "wait_until.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Records what the queue sends; the n-th request (from 1) runs its action
// (the commands of the server's answer) and then waits until released.
class CTestSender {
 public:
  bool Senden(const QString& nachricht) {
    std::function<void()> aktion;
    int n;
    {
      std::lock_guard l(mu_);
      gesendet_.push_back(nachricht);
      status_.push_back(QZMain_GetStatus().text);
      n = static_cast<int>(gesendet_.size());
      if (auto it = aktionen_.find(n); it != aktionen_.end()) aktion = it->second;
    }
    if (aktion) aktion();
    std::unique_lock l(mu_);
    cv_.wait(l, [&] { return freigabe_ >= n; });
    return true;
  }
  void Aktion(int n, std::function<void()> a) {
    std::lock_guard l(mu_);
    aktionen_[n] = std::move(a);
  }
  void Freigeben(int bis) {
    {
      std::lock_guard l(mu_);
      freigabe_ = bis;
    }
    cv_.notify_all();
  }
  void AlleFreigeben() { Freigeben(INT_MAX); }
  std::vector<QString> Gesendet() const {
    std::lock_guard l(mu_);
    return gesendet_;
  }
  std::vector<QString> Status() const {
    std::lock_guard l(mu_);
    return status_;
  }
  int Anzahl() const {
    std::lock_guard l(mu_);
    return static_cast<int>(gesendet_.size());
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<QString> gesendet_;
  std::vector<QString> status_;
  std::map<int, std::function<void()>> aktionen_;
  int freigabe_ = 0;
};

QString Anfrage(const QString& daten) { return "OC\x02" + daten + "\x02"; }

class OnChangeQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sender_ = std::make_unique<CTestSender>();
    buttons_.clear();
    QZMain_Callbacks::SetBeenden([] { return false; });
    QZSprache_Laden(QStringLiteral("de"));
    QZMain_SetStatus(QStringLiteral("*"));
    fenster_ = std::make_unique<QWidget>();
    fenster_->setObjectName(QStringLiteral("W1"));
    for (int i = 1; i <= 6; ++i) {
      auto* b = new QPushButton(fenster_.get());
      b->setObjectName(QStringLiteral("W1_b%1").arg(i));
      buttons_.push_back(b);
    }
    fremd_ = std::make_unique<QPushButton>();
    fremd_->setObjectName(QStringLiteral("W2_x"));
    aktiv_ = fenster_.get();
    RQZOCQueue_Hooks h;
    h.aktives_fenster = [this] { return static_cast<QObject*>(aktiv_.data()); };
    h.maus_gedrueckt = [this] { return maus_.load(); };
    h.sender = [this](const QString& m) { return sender_->Senden(m); };
    queue_ = std::make_unique<CQZOCQueue>(h);
  }
  void TearDown() override {
    sender_->AlleFreigeben();
    EXPECT_TRUE(queue_->OC_Beenden(10000));
    queue_.reset();
    fenster_.reset();
    QZMain_SetStatus(QStringLiteral("*"));
    QZMain_Callbacks::SetBeenden({});
  }
  bool Klick(int i) {
    return queue_->Ctrl_SendOnChangeEvent(buttons_[i - 1], QStringLiteral("W1_b%1\x02").arg(i));
  }
  static QString Daten(int i) { return QStringLiteral("W1_b%1\x02").arg(i); }
  bool Leer() { return WaitUntil([&] { return queue_->OCE_Count() == 0; }, 10000); }
  // Runs on the main thread from the sender's task, as the answer's
  // commands do.
  static void AmMain(std::function<void()> f) {
    QZTask_SyncToMain(QStringLiteral("Test.Antwort"), std::move(f));
  }

  std::unique_ptr<CTestSender> sender_;
  std::unique_ptr<QWidget> fenster_;
  std::vector<QPushButton*> buttons_;
  std::unique_ptr<QPushButton> fremd_;
  QPointer<QWidget> aktiv_;
  std::atomic<bool> maus_{false};
  std::unique_ptr<CQZOCQueue> queue_;
};

TEST_F(OnChangeQueueTest, SixQuickClicksSendFiveInClickOrderWithProcessingStatus) {
  const QString verarbeitung = QZSprache_Text(QStringLiteral("VERARBEITUNG"));
  std::vector<bool> angenommen;
  for (int i = 1; i <= 6; ++i) {
    angenommen.push_back(Klick(i));
    if (i == 3) {
      EXPECT_NE(QZMain_GetStatus().text, verarbeitung);
    }
  }
  EXPECT_EQ(angenommen, (std::vector<bool>{true, true, true, true, true, false}));
  EXPECT_EQ(queue_->OCE_Count(), 5);
  EXPECT_EQ(queue_->OCE_Lfd(), 5);
  EXPECT_EQ(QZMain_GetStatus().text, verarbeitung);  // from the 4th accepted event on

  // Only one request is in flight at a time.
  ASSERT_TRUE(WaitUntil([&] { return sender_->Anzahl() == 1; }));
  sender_->Freigeben(2);
  ASSERT_TRUE(WaitUntil([&] { return sender_->Anzahl() == 3; }));
  EXPECT_EQ(queue_->OCE_Count(), 3);
  sender_->AlleFreigeben();
  ASSERT_TRUE(Leer());

  std::vector<QString> erwartet;
  for (int i = 1; i <= 5; ++i) erwartet.push_back(Anfrage(Daten(i)));
  EXPECT_EQ(sender_->Gesendet(), erwartet);
  for (const QString& s : sender_->Status()) EXPECT_EQ(s, verarbeitung);
  // Cleared once the fifth has finished.
  EXPECT_TRUE(QZMain_GetStatus().text.isEmpty());
  EXPECT_EQ(queue_->OC_GetLastOC().Kennung, QString::number(queue_->OCE_Idx()) + "_5");
}

TEST_F(OnChangeQueueTest, SecondEventShowsProcessingWhenItTakesItsTurnAndClearsItAtTheEnd) {
  const QString verarbeitung = QZSprache_Text(QStringLiteral("VERARBEITUNG"));
  ASSERT_TRUE(Klick(1));
  ASSERT_TRUE(Klick(2));
  EXPECT_NE(QZMain_GetStatus().text, verarbeitung);
  sender_->AlleFreigeben();
  ASSERT_TRUE(Leer());
  ASSERT_EQ(sender_->Status().size(), 2u);
  EXPECT_NE(sender_->Status()[0], verarbeitung);
  EXPECT_EQ(sender_->Status()[1], verarbeitung);
  EXPECT_TRUE(QZMain_GetStatus().text.isEmpty());
}

TEST_F(OnChangeQueueTest, RefusedEventsAndTheWindowPrefix) {
  // No active window: nothing is queued.
  aktiv_ = nullptr;
  EXPECT_FALSE(Klick(1));
  aktiv_ = fenster_.get();
  // A control outside the active window, and empty data.
  EXPECT_FALSE(queue_->Ctrl_SendOnChangeEvent(fremd_.get(), QStringLiteral("W2_x\x02")));
  EXPECT_FALSE(queue_->Ctrl_SendOnChangeEvent(buttons_[0], QString()));
  EXPECT_FALSE(queue_->Ctrl_SendOnChangeEvent(nullptr, QStringLiteral("x\x02")));
  EXPECT_EQ(queue_->OCE_Count(), 0);
  EXPECT_EQ(queue_->OCE_Idx(), 0);

  // The window itself: function keys and navigation.
  EXPECT_TRUE(queue_->Ctrl_SendOnChangeEvent(fenster_.get(), QStringLiteral("*NAVI:BACK")));
  EXPECT_TRUE(queue_->Ctrl_SendOnChangeEvent(fenster_.get(), QStringLiteral("*FTASTE:F5@")));
  sender_->AlleFreigeben();
  ASSERT_TRUE(Leer());
  EXPECT_EQ(sender_->Gesendet(), (std::vector<QString>{Anfrage("FENSTER:W1:*NAVI:BACK"),
                                                      Anfrage("FENSTER:W1:*FTASTE:F5@")}));
}

TEST_F(OnChangeQueueTest, ResetInsideTheFirstAnswerDiscardsTheWaitingEvents) {
  std::atomic<int> klick_waehrend_drain{-1};
  sender_->Aktion(1, [&] {
    // FENSTER_ANZEIGEN inside the answer resets the queue; a click while the
    // old generation still drains is refused.
    AmMain([&] {
      queue_->OC_ResetQueue();
      klick_waehrend_drain = Klick(4) ? 1 : 0;
    });
  });
  ASSERT_TRUE(Klick(1));
  ASSERT_TRUE(Klick(2));
  ASSERT_TRUE(Klick(3));
  const int32_t idx = queue_->OCE_Idx();
  ASSERT_TRUE(WaitUntil([&] { return sender_->Anzahl() == 1; }));
  // The waiting events end without sending while the first is still in flight.
  ASSERT_TRUE(WaitUntil([&] { return queue_->OCE_Count() == 1; }));
  EXPECT_TRUE(queue_->IstZurueckgesetzt());
  EXPECT_EQ(klick_waehrend_drain.load(), 0);
  EXPECT_FALSE(Klick(5));
  sender_->AlleFreigeben();
  ASSERT_TRUE(Leer());
  EXPECT_EQ(sender_->Gesendet(), (std::vector<QString>{Anfrage(Daten(1))}));

  // Reset and idle: the next click starts a new generation with Lfd 1.
  ASSERT_TRUE(Klick(6));
  EXPECT_EQ(queue_->OCE_Idx(), idx + 1);
  EXPECT_EQ(queue_->OCE_Lfd(), 1);
  EXPECT_FALSE(queue_->IstZurueckgesetzt());
  ASSERT_TRUE(Leer());
  EXPECT_EQ(sender_->Gesendet().back(), Anfrage(Daten(6)));
}

// An event whose control vanishes before its turn is dropped; the events
// behind it still go, in click order, without waiting for a reset.
TEST_F(OnChangeQueueTest, VanishedControlsAreDroppedAndTheRestProceedsInOrder) {
  struct Fall {
    std::set<int> geloescht;  // buttons the first answer deletes
    std::vector<int> gesendet;
  };
  const std::vector<Fall> faelle = {
      {{2}, {1, 3, 4, 5}},
      {{2, 3}, {1, 4, 5}},
      {{3}, {1, 2, 4, 5}},
      {{5}, {1, 2, 3, 4}},
      {{2, 3, 4, 5}, {1}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(::testing::PrintToString(f.gesendet));
    TearDown();
    SetUp();
    sender_->Aktion(1, [&] {
      AmMain([&] {
        for (int i : f.geloescht) delete buttons_[i - 1];
      });
    });
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(Klick(i));
    sender_->AlleFreigeben();
    ASSERT_TRUE(Leer()) << "events behind a dropped one stall";
    std::vector<QString> erwartet;
    for (int i : f.gesendet) erwartet.push_back(Anfrage(Daten(i)));
    EXPECT_EQ(sender_->Gesendet(), erwartet);
    // The queue goes on normally afterwards.
    ASSERT_TRUE(Klick(6));
    EXPECT_EQ(queue_->OCE_Lfd(), 1);
    ASSERT_TRUE(Leer());
    EXPECT_EQ(sender_->Gesendet().back(), Anfrage(Daten(6)));
  }
}

// Before any event has had its turn there is no active event; an event that
// ends then must still count as finished, or the queue stays busy for good.
TEST_F(OnChangeQueueTest, FirstEventEndingBeforeAnyTurnLeavesTheQueueUsable) {
  for (const bool per_reset : {false, true}) {
    SCOPED_TRACE(per_reset ? "reset" : "control deleted");
    TearDown();
    SetUp();
    ASSERT_TRUE(Klick(1));
    if (per_reset) {
      queue_->OC_ResetQueue();
    } else {
      delete buttons_[0];
    }
    ASSERT_TRUE(Leer());
    EXPECT_EQ(sender_->Anzahl(), 0);
    EXPECT_TRUE(queue_->OCE_Akt_OC().Kennung.isEmpty());
    ASSERT_TRUE(Klick(2));
    EXPECT_EQ(queue_->OCE_Lfd(), 1);
    sender_->AlleFreigeben();
    ASSERT_TRUE(Leer());
    EXPECT_EQ(sender_->Gesendet(), (std::vector<QString>{Anfrage(Daten(2))}));
  }
}

TEST_F(OnChangeQueueTest, HeldMouseButtonKeepsTheNextEventBack) {
  ASSERT_TRUE(Klick(1));
  ASSERT_TRUE(Klick(2));
  ASSERT_TRUE(WaitUntil([&] { return sender_->Anzahl() == 1; }));
  maus_ = true;
  sender_->Freigeben(1);
  ASSERT_TRUE(WaitUntil([&] { return queue_->OCE_Count() == 1; }));
  // Event 2 keeps re-checking while the button is held.
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(sender_->Anzahl(), 1);
  maus_ = false;
  sender_->AlleFreigeben();
  ASSERT_TRUE(Leer());
  EXPECT_EQ(sender_->Anzahl(), 2);
}

TEST_F(OnChangeQueueTest, EndingTheQueueStopsWaitingEventsAndLetsTheSendingOneFinish) {
  ASSERT_TRUE(Klick(1));
  ASSERT_TRUE(Klick(2));
  ASSERT_TRUE(Klick(3));
  ASSERT_TRUE(WaitUntil([&] { return sender_->Anzahl() == 1; }));
  EXPECT_FALSE(queue_->OC_Beenden(300));  // the first is still in its exchange
  ASSERT_TRUE(WaitUntil([&] { return queue_->OCE_Count() == 1; }));
  sender_->AlleFreigeben();
  EXPECT_TRUE(queue_->OC_WarteAufLeer(10000));
  EXPECT_EQ(queue_->OCE_Count(), 0);
  EXPECT_EQ(sender_->Gesendet(), (std::vector<QString>{Anfrage(Daten(1))}));
}

TEST_F(OnChangeQueueTest, GenerationNumbersWrapAfter100000) {
  queue_->SetOCE_Idx(99999);
  std::vector<int32_t> idx;
  for (int runde = 0; runde < 2; ++runde) {
    ASSERT_TRUE(Klick(1));
    idx.push_back(queue_->OCE_Idx());
    sender_->AlleFreigeben();
    ASSERT_TRUE(Leer());
  }
  EXPECT_EQ(idx, (std::vector<int32_t>{100000, 1}));
  EXPECT_EQ(sender_->Anzahl(), 2);
}

}  // namespace
