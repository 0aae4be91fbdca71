/*
 * Holds on lock files in the home directory: Versuchen opens the file and tries a non-blocking
 * flock, CheckFileLock repeats that by mode and hands a won descriptor to the hold object, which
 * closes it when released or destroyed. Shared attempts are retried every 10 ms until
 * kQZLock_GeteiltWarteMs, then end the session or report the error; exclusive attempts fail at
 * once or wait in pauses that keep the main thread's events running. WartungAnstehend only looks
 * for the maintenance files and takes no lock.
 */
#include "services/file_lock.h"

#include "base/os_error.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/work_dirs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPauseMs = 10;

// Opens the lock file (created when missing; a link in its place is not
// followed) and tries the flock without blocking. Returns the descriptor,
// or -1 with errno: EWOULDBLOCK when another hold is in the way.
int Versuchen(const QByteArray& pfad, int modus) {
  // Read-only access is enough for flock.
  const int fd = ::open(pfad.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  const int op = (modus == kQZLock_Exklusiv ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int rc;
  // A call interrupted by a signal is repeated.
  do rc = ::flock(fd, op);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return fd;
  // Saved because close may change errno, which the caller reads.
  const int fehler = errno;
  ::close(fd);
  errno = fehler;
  return -1;
}

bool HomeVorhanden(const QString& home) { return !home.isEmpty() && QFileInfo(home).isDir(); }

// One pause of a wait; false when the program ends meanwhile.
bool Pause() {
  if (QZMain_Beenden()) return false;
  if (IstMainThread() && QCoreApplication::instance()) {
    const auto bis = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPauseMs);
    // On the main thread events are handled for up to 10 ms, then the rest is slept, so each pause
    // lasts at least 10 ms.
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPauseMs);
    std::this_thread::sleep_until(bis);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
  }
  // Checked again: handled events may have started the shutdown.
  return !QZMain_Beenden();
}

void GeteiltFehlgeschlagen(const QString& datei, const QString& ursache) {
  QZDebug_Immer(QStringLiteral("DATEI"), QStringLiteral("CFileCtrl.CheckFileLock"),
                "Sperrdatei " + datei + " nicht geteilt belegbar: " + ursache);
  // Outside a test environment the program ends quietly; in one the error is reported instead.
  if (QZMain_TestUmgebung().isEmpty()) {
    QZMain_BeendeSession(QString(), QString(), false);
    return;
  }
  QZFehlerbehandlung(QStringLiteral("CFileCtrl.CheckFileLock"), QString(),
                     "Fehler bei der Überprüfung der SperrDatei " + datei + QChar(kZeilenMarke) + ursache);
}

}  // namespace

CQZFileLock::~CQZFileLock() { Freigeben(); }

bool CQZFileLock::Gehalten() const {
  std::lock_guard g(lock_);
  return fd_ >= 0;
}

int CQZFileLock::Modus() const {
  std::lock_guard g(lock_);
  return modus_;
}

void CQZFileLock::Freigeben() {
  std::lock_guard g(lock_);
  // Closing the last descriptor of the open file drops the flock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  modus_ = 0;
}

void CQZFileLock::Uebernehmen(int fd, int modus) {
  std::lock_guard g(lock_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  modus_ = modus;
}

bool CheckFileLock(CQZFileLock& lock, const QString& datei, int modus, const QString& meldung,
                   bool warten) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.CheckFileLock"));
  // Released first for every mode, also one that then fails.
  lock.Freigeben();
  const QString home = QZWorkDirs::Home();
  if (home.isEmpty()) return false;
  if (modus == kQZLock_Freigeben) return true;
  if (modus != kQZLock_Geteilt && modus != kQZLock_Exklusiv) return false;
  const QString pfad = (home.endsWith(u'/') ? home : home + u'/') + datei;
  const QByteArray pfad_os = QFile::encodeName(pfad);

  if (modus == kQZLock_Geteilt) {
    const auto bis = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQZLock_GeteiltWarteMs);
    for (;;) {
      const int fd = Versuchen(pfad_os, modus);
      if (fd >= 0) {
        lock.Uebernehmen(fd, modus);
        return true;
      }
      const int fehler = errno;
      // Only another instance's short exclusive step is worth waiting for.
      if (fehler != EWOULDBLOCK || std::chrono::steady_clock::now() >= bis || QZMain_Beenden()) {
        GeteiltFehlgeschlagen(datei, OS_Fehlertext(QStringLiteral("flock"), fehler));
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    }
  }

  bool status_gezeigt = false;
  bool ergebnis = false;
  // A home directory that disappears ends the wait with false.
  while (HomeVorhanden(home)) {
    const int fd = Versuchen(pfad_os, modus);
    if (fd >= 0) {
      lock.Uebernehmen(fd, modus);
      ergebnis = true;
      break;
    }
    // Without waiting there is one attempt.
    if (!warten) break;
    if (!status_gezeigt) {
      // Said once: the text does not change while we wait.
      QZMain_SetStatus(QStringLiteral("Warte bis andere Prozesse beendet sind...") + QChar(kZeilenMarke) + meldung);
      QZDebug_Log(QStringLiteral("DATEI"), QStringLiteral("CFileCtrl.CheckFileLock"),
                  "Warte auf exklusive Sperre " + datei);
      status_gezeigt = true;
    }
    if (!Pause()) break;
  }
  return ergebnis;
}

bool WartungAnstehend() {
  const QString home = QZWorkDirs::Home();
  // A missing home counts as pending, so a push service ends too.
  if (!HomeVorhanden(home)) return true;
  const QString basis = home.endsWith(u'/') ? home : home + u'/';
  for (const char* name : {kQZMarker_Deinstallation, kQZMarker_Bereinigung, kQZUpdater_Name})
    if (QFileInfo::exists(basis + QLatin1String(name))) return true;
  return false;
}
