// Lock files between processes: the other process is the lock_holder child,
// which takes its hold with the same operation.
#include "base/texts.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "services/file_lock.h"
#include "services/work_dirs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

namespace {

// Each test gets its own home in a temp folder, and callbacks feed the fixture's fields; children
// are kept so TearDown can end them.
class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    home_ = tmp_.path() + u'/';
    QZWorkDirs::SetHome(home_);
    QZMain_Callbacks::SetBeenden([this] { return endet_.load(); });
    // Counts session ends and keeps title plus text, so a quiet end, with empty text, can be told
    // from a reported one.
    QZMain_Callbacks::SetBeendeSession([this](const QString& t, const QString& x, bool) {
      ++session_enden_;
      ende_ = t + x;
    });
  }
  void TearDown() override {
    // Closing a child's input makes it let go and exit; waiting lets it finish before the temp
    // folder is removed.
    for (auto& p : kinder_) {
      p->closeWriteChannel();
      p->waitForFinished(5000);
    }
    // All main callbacks are reset, since the lambdas set in SetUp capture this.
    QZMain_Callbacks::Clear();
    QZDiag_SetSessionEnd(nullptr);
    QZWorkDirs::SetHome(QString());
  }

  // Starts a child that takes `datei` in `modus`; returns it once it said
  // whether it holds it.
  QProcess* Kind(const QString& datei, int modus, bool* gehalten = nullptr) {
    auto p = std::make_unique<QProcess>();
    // The child gets the home, the file name and the mode as its arguments.
    p->start(QStringLiteral(VINDRA_LOCK_HOLDER), {home_, datei, QString::number(modus)});
    EXPECT_TRUE(p->waitForStarted(5000));
    // The child's first line is "1" when it holds the file; anything else means it was refused.
    EXPECT_TRUE(p->waitForReadyRead(10000));
    const QByteArray zeile = p->readLine().trimmed();
    if (gehalten) *gehalten = zeile == "1";
    kinder_.push_back(std::move(p));
    return kinder_.back().get();
  }

  void Beenden(QProcess* p) {
    p->closeWriteChannel();
    ASSERT_TRUE(p->waitForFinished(5000));
  }

  QTemporaryDir tmp_;
  QString home_;
  std::atomic<bool> endet_{false};
  int session_enden_ = 0;
  QString ende_;
  std::vector<std::unique_ptr<QProcess>> kinder_;
};

TEST_F(FileLockTest, AnotherProcessesHoldDecidesWhatWeGet) {
  struct Fall {
    int kind, wir;
    bool erwartet;
  };
  // Only shared against shared succeeds; an exclusive hold on either side conflicts.
  const Fall faelle[] = {
      {kQZLock_Geteilt, kQZLock_Geteilt, true},
      {kQZLock_Geteilt, kQZLock_Exklusiv, false},
      {kQZLock_Exklusiv, kQZLock_Geteilt, false},
      {kQZLock_Exklusiv, kQZLock_Exklusiv, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << "kind " << f.kind << " wir " << f.wir);
    bool kind_haelt = false;
    QProcess* kind = Kind(kQZLock_Instanz, f.kind, &kind_haelt);
    ASSERT_TRUE(kind_haelt);
    CQZFileLock hold;
    // A refused attempt leaves the hold empty with mode 0.
    EXPECT_EQ(CheckFileLock(hold, kQZLock_Instanz, f.wir, QStringLiteral("x"), false), f.erwartet);
    EXPECT_EQ(hold.Gehalten(), f.erwartet);
    EXPECT_EQ(hold.Modus(), f.erwartet ? f.wir : 0);
    Beenden(kind);
    // Once the other process is gone every mode is ours.
    EXPECT_TRUE(CheckFileLock(hold, kQZLock_Instanz, f.wir, QStringLiteral("x"), false));
  }
  // A refused shared hold outside a test environment ends the program quietly.
  EXPECT_EQ(session_enden_, 1);
  // Exactly one case is a refused shared hold; it ends the session once, with no text, and the
  // lock file stays in place.
  EXPECT_TRUE(ende_.isEmpty());
  EXPECT_TRUE(QFile::exists(home_ + kQZLock_Instanz));
}

TEST_F(FileLockTest, RefusedSharedHoldInATestEnvironmentIsReportedWithTheFileName) {
  QString titel, text;
  QZDiag_SetSessionEnd([&](const QString& t, const QString& x, bool) { titel = t, text = x; });
  // In a test environment the refusal goes to the diagnostic session end, with the file name,
  // instead of the quiet end.
  QZMain_SetTestUmgebung(QStringLiteral("TEST"));
  bool kind_haelt = false;
  Kind(QStringLiteral("NotService.lock"), kQZLock_Exklusiv, &kind_haelt);
  ASSERT_TRUE(kind_haelt);
  CQZFileLock hold;
  EXPECT_FALSE(CheckFileLock(hold, QStringLiteral("NotService.lock"), kQZLock_Geteilt, QString(), false));
  // Reset before the checks so nothing that runs later sees a test environment.
  QZMain_SetTestUmgebung(QString());
  EXPECT_EQ(session_enden_, 0);
  EXPECT_TRUE(titel.contains(QStringLiteral("CFileCtrl.CheckFileLock"))) << titel.toStdString();
  EXPECT_TRUE(text.contains("Fehler bei der Überprüfung der SperrDatei NotService.lock\r\nTechnischer OS-Fehlercode"))
      << text.toStdString();
}

TEST_F(FileLockTest, AKilledHolderLeavesNoHold) {
  bool kind_haelt = false;
  QProcess* kind = Kind(kQZLock_Instanz, kQZLock_Exklusiv, &kind_haelt);
  ASSERT_TRUE(kind_haelt);
  CQZFileLock hold;
  EXPECT_FALSE(CheckFileLock(hold, kQZLock_Instanz, kQZLock_Exklusiv, QString(), false));
  // The child is killed with no chance to release anything; our next attempt must still succeed.
  kind->kill();
  ASSERT_TRUE(kind->waitForFinished(5000));
  EXPECT_TRUE(CheckFileLock(hold, kQZLock_Instanz, kQZLock_Exklusiv, QString(), false));
  // and the next process is refused by ours
  bool zweites = true;
  // Our exclusive hold must now refuse the new child.
  Kind(kQZLock_Instanz, kQZLock_Exklusiv, &zweites);
  EXPECT_FALSE(zweites);
}

// The wait shows why on the status line and ends when the holder is gone, or
// without the hold when the program ends meanwhile.
TEST_F(FileLockTest, ExclusiveWaitShowsWhyAndEndsWithTheHolderOrTheProgram) {
  for (const bool programm_endet : {false, true}) {
    SCOPED_TRACE(programm_endet);
    endet_ = false;
    bool kind_haelt = false;
    QProcess* kind = Kind(kQZLock_Instanz, kQZLock_Geteilt, &kind_haelt);
    ASSERT_TRUE(kind_haelt);
    const qint64 pid = kind->processId();
    // The status shows the wait message, the line mark, then the reason passed to CheckFileLock.
    const QString erwartet =
        "Warte bis andere Prozesse beendet sind..." + QString(QChar(kZeilenMarke)) + "Bitte schließen";
    std::atomic<bool> gesehen{false};
    // Waits for the status, then flags the program end or kills the child, while CheckFileLock
    // blocks on the test thread.
    std::thread helfer([&] {
      while (QZMain_GetStatus().text != erwartet) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      gesehen = true;
      if (programm_endet)
        endet_ = true;
      else
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    });
    CQZFileLock hold;
    const bool ok = CheckFileLock(hold, kQZLock_Instanz, kQZLock_Exklusiv, QStringLiteral("Bitte schließen"), true);
    helfer.join();
    EXPECT_TRUE(gesehen);
    EXPECT_EQ(ok, !programm_endet);
    EXPECT_EQ(hold.Gehalten(), !programm_endet);
    // Reset so the next round's helper does not find the old message at once.
    QZMain_SetStatus(QStringLiteral("*"));
    // After a program end the child still holds and is ended normally; after SIGKILL only the wait
    // remains.
    if (programm_endet) Beenden(kind);
    else kind->waitForFinished(5000);
  }
}

TEST_F(FileLockTest, HoldsInsideOneProcessConflictAndEachModeReleasesFirst) {
  CQZFileLock a, b;
  ASSERT_TRUE(CheckFileLock(a, kQZLock_Instanz, kQZLock_Geteilt, QString(), false));
  // Two holds in one process conflict just as two processes do.
  EXPECT_FALSE(CheckFileLock(b, kQZLock_Instanz, kQZLock_Exklusiv, QString(), false));
  // The same hold upgrades: its shared hold goes first.
  EXPECT_TRUE(CheckFileLock(a, kQZLock_Instanz, kQZLock_Exklusiv, QString(), false));
  EXPECT_EQ(a.Modus(), kQZLock_Exklusiv);
  // The release mode gives back the hold and reports success.
  EXPECT_TRUE(CheckFileLock(a, kQZLock_Instanz, kQZLock_Freigeben, QString(), false));
  EXPECT_FALSE(a.Gehalten());
  EXPECT_TRUE(CheckFileLock(b, kQZLock_Instanz, kQZLock_Exklusiv, QString(), false));
  {
    CQZFileLock c;
    EXPECT_FALSE(CheckFileLock(c, kQZLock_Instanz, kQZLock_Exklusiv, QString(), false));
    b.Freigeben();
    EXPECT_TRUE(CheckFileLock(c, kQZLock_Instanz, kQZLock_Exklusiv, QString(), false));
  }  // destroyed: released
  EXPECT_TRUE(CheckFileLock(a, kQZLock_Instanz, kQZLock_Exklusiv, QString(), false));
  // An unknown mode takes nothing and drops what was held.
  EXPECT_FALSE(CheckFileLock(a, kQZLock_Instanz, 7, QString(), false));
  EXPECT_FALSE(a.Gehalten());
  // Without a home nothing is taken.
  QZWorkDirs::SetHome(QString());
  // Without a home, both the plain and the waiting call refuse at once instead of blocking.
  EXPECT_FALSE(CheckFileLock(a, kQZLock_Instanz, kQZLock_Geteilt, QString(), false));
  EXPECT_FALSE(CheckFileLock(a, kQZLock_Instanz, kQZLock_Exklusiv, QString(), true));
}

// A program started while we hold a lock does not inherit the hold.
TEST_F(FileLockTest, AProgramWeStartInheritsNoHold) {
  CQZFileLock hold;
  ASSERT_TRUE(CheckFileLock(hold, kQZLock_Instanz, kQZLock_Exklusiv, QString(), false));
  bool ok = false;
  // Started while our exclusive hold is on; had it inherited the hold, the later exclusive child
  // would be refused after we release.
  Kind(QStringLiteral("anderes.lock"), kQZLock_Geteilt, &ok);  // stays alive
  ASSERT_TRUE(ok);
  hold.Freigeben();
  Kind(kQZLock_Instanz, kQZLock_Exklusiv, &ok);
  EXPECT_TRUE(ok);
}

TEST_F(FileLockTest, MaintenanceIsPendingWithoutHomeOrWithAMarkerOrTheUpdater) {
  // With an existing home and none of the three marker files present, nothing is pending.
  EXPECT_FALSE(WartungAnstehend());
  for (const char* name : {kQZMarker_Deinstallation, kQZMarker_Bereinigung, kQZUpdater_Name}) {
    SCOPED_TRACE(name);
    QFile f(home_ + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(WartungAnstehend());
    ASSERT_TRUE(f.remove());
  }
  EXPECT_FALSE(WartungAnstehend());
  // A home that does not exist counts as pending, and so does having no home at all.
  QZWorkDirs::SetHome(home_ + "fehlt/");
  EXPECT_TRUE(WartungAnstehend());
  QZWorkDirs::SetHome(QString());
  EXPECT_TRUE(WartungAnstehend());
}

}  // namespace
