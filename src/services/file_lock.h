#pragma once
// Lock files in the home directory: how running instances of the program
// (interactive clients and the push service) tell each other that they are
// there.
//
// A hold is an open descriptor of the lock file with an flock on it. The
// descriptor is opened close-on-exec, so a program we start inherits no
// hold, and the system drops the flock when the holding process ends in any
// way (also when it is killed): a dead instance never blocks the next one.
//
// As with share modes, two holds conflict even inside one process: a
// process that holds a file shared cannot take it exclusively through a
// second hold. CheckFileLock therefore releases the given hold first.
//
//   CQZFileLock hold;
//   if (!CheckFileLock(hold, "NotService.lock", kQZLock_Exklusiv, {}, false)) ... // another runs
//   CheckFileLock(hold, "NotService.lock", kQZLock_Freigeben, {}, false);
#include <QString>

#include <mutex>

// The modes of CheckFileLock.
inline constexpr int kQZLock_Geteilt = 1;    // take shared
inline constexpr int kQZLock_Exklusiv = 2;   // take exclusive
inline constexpr int kQZLock_Freigeben = 3;  // release

// The caller's hold on one lock file. Released when destroyed. One object
// may be used from several threads (the operations on it are serialised),
// though a hold is meant to have one owner.
class CQZFileLock {
 public:
  CQZFileLock() = default;
  ~CQZFileLock();
  CQZFileLock(const CQZFileLock&) = delete;
  CQZFileLock& operator=(const CQZFileLock&) = delete;

  // A lock is held through this object.
  bool Gehalten() const;
  // 1 shared, 2 exclusive, 0 nothing held.
  int Modus() const;
  // Releases the hold (nothing held is fine).
  void Freigeben();

 private:
  friend bool CheckFileLock(CQZFileLock&, const QString&, int, const QString&, bool);
  void Uebernehmen(int fd, int modus);

  mutable std::mutex lock_;
  int fd_ = -1;
  int modus_ = 0;
};

// Lock-file operation on `datei` (a file name in the home directory) with
// the hold `lock`. Every mode first releases what `lock` held; then
//   - without a known home directory: false;
//   - mode 3 (release): true;
//   - mode 1 (shared): the file is created when missing and held shared.
//     While another process holds it exclusively the attempt is repeated for
//     up to kQZLock_GeteiltWarteMs (instances hold it exclusively only for
//     short maintenance steps). When it still fails: false, and the program
//     ends quietly (QZMain_BeendeSession without texts); in a test
//     environment the error "Fehler bei der Überprüfung der SperrDatei " +
//     file + line mark + cause is reported under "CFileCtrl.CheckFileLock"
//     instead;
//   - mode 2 (exclusive): true when no other hold exists. Otherwise without
//     `warten` false at once; with `warten` the status line shows
//     "Warte bis andere Prozesse beendet sind..." + line mark + `meldung` and
//     the attempt is repeated every 10 ms for as long as it takes, ending
//     with false when the program ends or the home directory disappears. On
//     the main thread the window's events are handled meanwhile, so the
//     person can close the program while it waits.
//   - any other mode: false.
bool CheckFileLock(CQZFileLock& lock, const QString& datei, int modus, const QString& meldung,
                   bool warten);
inline constexpr int kQZLock_GeteiltWarteMs = 1500;

// Maintenance waits for the next start: true when the home directory is not
// known or missing, or when the marker "vindra_deinstall" or
// "vindra_bereinigung" or the updater "vindra_update" is in it. A running
// push service ends when this turns true, so that it does not keep the
// maintenance away.
bool WartungAnstehend();

// The names in the home directory.
inline constexpr char kQZLock_Instanz[] = "appprocess.lock";
inline constexpr char kQZMarker_Deinstallation[] = "vindra_deinstall";
inline constexpr char kQZMarker_Bereinigung[] = "vindra_bereinigung";
inline constexpr char kQZUpdater_Name[] = "vindra_update";
