// Position fixes: from an NMEA log replayed by QtPositioning, and from a
// scripted source for the states a desk has no hardware for. Requests run in
// pool tasks while the test's main thread serves their hand-overs.
#include "services/location.h"

#include "base/numbers.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

const QString kDaten = QStringLiteral(VINDRA_TESTDATA);

// A source the test steers; its counters outlive it.
struct RSkript {
  std::atomic<bool> hat_sensor{true};
  std::atomic<bool> berechtigt{true};
  std::atomic<int> einschalten{0};
  std::atomic<int> ausschalten{0};
  std::atomic<bool> werfen{false};
  QString zustand = QStringLiteral("Initializing");  // read on the main thread only
};

class CSkriptQuelle final : public IQZPositionsQuelle {
 public:
  CSkriptQuelle(std::shared_ptr<RSkript> s, std::vector<CSkriptQuelle*>* lebend) : s_(std::move(s)), lebend_(lebend) {
    lebend_->push_back(this);
  }
  ~CSkriptQuelle() override { std::erase(*lebend_, this); }
  bool HatSensor() const override { return s_->hat_sensor; }
  bool Berechtigt() const override { return s_->berechtigt; }
  void Aktivieren(bool an) override {
    if (s_->werfen) throw std::runtime_error("Sensor klemmt");
    if (an == aktiv_) return;
    aktiv_ = an;
    ++(an ? s_->einschalten : s_->ausschalten);
  }
  bool Aktiv() const override { return aktiv_; }
  QString Zustand() const override { return s_->zustand; }
  QString Beschreibung() const override { return QStringLiteral("Skript"); }
  void Melde(double b, double l) {
    if (BeiPosition) BeiPosition(b, l);
  }

 private:
  std::shared_ptr<RSkript> s_;
  std::vector<CSkriptQuelle*>* lebend_;
  bool aktiv_ = false;
};

class Location : public ::testing::Test {
 protected:
  void SetUp() override {
    QZMain_Callbacks::Clear();
    QZMain_Callbacks::SetBeenden([] { return false; });
    QZLoc_SetZeiten({2, 0, 1});
    QZLocale_Setzen(QLocale::c());
  }
  void TearDown() override {
    QZLoc_SetFabrik({});
    QZLoc_SetZeiten({});
    QZLocale_Setzen(QLocale::system());
    QZMain_SetStatus(QString());
    QZMain_Callbacks::Clear();
  }

  void Skript() {
    QZLoc_SetFabrik([this] { return std::make_unique<CSkriptQuelle>(skript, &lebend); });
  }
  void Nmea(const QString& datei) {
    QZLoc_SetFabrik([datei] { return QZPosition_NmeaQuelle(kDaten + u'/' + datei); });
  }

  // Starts a request in a pool task; its answer lands in `antwort`.
  IQZTask Anfrage(QString& antwort, std::atomic<bool>& fertig) {
    IQZTask t;
    QZTask_NeuerTask(t, QStringLiteral("Test.Location"), [&] {
      antwort = QZLoc_GetCurrentLocation();
      fertig = true;
    });
    return t;
  }
  QString Warte(int limit_ms = 15000) {
    QString antwort;
    std::atomic<bool> fertig{false};
    Anfrage(antwort, fertig);
    EXPECT_TRUE(WaitUntil([&] { return fertig.load(); }, limit_ms));
    return antwort;
  }

  std::shared_ptr<RSkript> skript = std::make_shared<RSkript>();
  std::vector<CSkriptQuelle*> lebend;  // main thread only
};

TEST_F(Location, AFixFromTheNmeaLogIsAnsweredInTheUsersNotation) {
  Nmea(QStringLiteral("fix.nmea"));
  EXPECT_EQ(Warte(), "48.1173|11.5166666666667");
  QZLocale_Setzen(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(Warte(), "48,1173|11,5166666666667");
  EXPECT_FALSE(QZMain_HasStatusAction());  // the status line is cleared again
}

TEST_F(Location, ALogWithoutAFixTimesOutAndTheNextRequestIsServed) {
  Nmea(QStringLiteral("ohne_fix.nmea"));
  EXPECT_EQ(Warte(), "!*F*!TIMEOUT");
  Nmea(QStringLiteral("fix.nmea"));
  EXPECT_EQ(Warte(), "48.1173|11.5166666666667");
}

TEST_F(Location, FailuresOfTheSourceAreAnsweredWithTheirWords) {
  // No sensor at all, or a file that cannot be read.
  skript->hat_sensor = false;
  Skript();
  EXPECT_EQ(Warte(), "!*F*!NO_SENSOR");
  Nmea(QStringLiteral("fehlt.nmea"));
  EXPECT_EQ(Warte(), "!*F*!NO_SENSOR");

  // Refused when switched on: at once.
  skript = std::make_shared<RSkript>();
  skript->berechtigt = false;
  Skript();
  EXPECT_EQ(Warte(), "!*F*!NO_AUTH");

  // Access denied or a sensor error later: only after the grace period.
  for (const char* zustand : {"AccessDenied", "Error"}) {
    skript = std::make_shared<RSkript>();
    skript->zustand = QLatin1String(zustand);
    Skript();
    EXPECT_EQ(Warte(), QLatin1String(zustand) == QLatin1String("Error") ? "!*F*!ERROR-SENSOR" : "!*F*!NO_AUTH");
  }

  // Switching raises.
  skript = std::make_shared<RSkript>();
  skript->werfen = true;
  Skript();
  EXPECT_EQ(Warte(), "!*F*!ERROR-std::runtime_error-Sensor klemmt");

  // A source that cannot be made; the next request is served normally.
  QZLoc_SetFabrik([] { return std::unique_ptr<IQZPositionsQuelle>(); });
  EXPECT_EQ(Warte(), "!*F*!ERROR-CREATE_SENSOR");
  skript = std::make_shared<RSkript>();
  Skript();
  QString antwort;
  std::atomic<bool> fertig{false};
  Anfrage(antwort, fertig);
  ASSERT_TRUE(WaitUntil([&] { return !lebend.empty() && skript->einschalten > 0; }));
  lebend.front()->Melde(-33.5, 151.25);
  ASSERT_TRUE(WaitUntil([&] { return fertig.load(); }));
  EXPECT_EQ(antwort, "-33.5|151.25");
  EXPECT_TRUE(lebend.empty());  // freed on the main thread
}

TEST_F(Location, TheSensorIsRestartedWhileNothingArrives) {
  QZLoc_SetZeiten({4, 1, 1});
  Skript();
  EXPECT_EQ(Warte(), "!*F*!TIMEOUT");
  EXPECT_GE(skript->ausschalten.load(), 2);  // restarts, plus the final switch-off
  EXPECT_EQ(skript->einschalten.load(), skript->ausschalten.load());
}

TEST_F(Location, OneRequestAtATimeAndACancelEndsIt) {
  QZLoc_SetZeiten({20, 0, 10});
  Skript();
  QString erste;
  std::atomic<bool> erste_fertig{false};
  Anfrage(erste, erste_fertig);
  ASSERT_TRUE(WaitUntil([&] { return skript->einschalten > 0; }));

  // Several more at once: each is turned away at once, the first runs on.
  constexpr int kWeitere = 6;
  QString weitere[kWeitere];
  std::atomic<bool> weitere_fertig[kWeitere] = {};
  for (int i = 0; i < kWeitere; ++i) Anfrage(weitere[i], weitere_fertig[i]);
  ASSERT_TRUE(WaitUntil([&] {
    for (auto& f : weitere_fertig)
      if (!f) return false;
    return true;
  }));
  for (const QString& w : weitere) EXPECT_EQ(w, "!*F*!UNKNOWN");
  EXPECT_FALSE(erste_fertig.load());

  // The status action cancels; kept past the request's end, it does no harm.
  ASSERT_TRUE(QZMain_HasStatusAction());
  const RQZM_StatusData status = QZMain_GetStatus();
  QZMain_StatusAction();
  ASSERT_TRUE(WaitUntil([&] { return erste_fertig.load(); }, 3000));
  EXPECT_EQ(erste, "!*F*!USER_CANCEL");
  status.action_cb();
  EXPECT_TRUE(lebend.empty());
}

}  // namespace
