#pragma once
// The debug controller: categories that are switched on one by one, the log
// file in the Debug folder and the echo to the debug panel. One instance,
// owned by the main form; QZDebug_Log reaches it while it exists.
#include <QString>

#include <QList>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class QFile;

// A category as the debug panel shows it.
struct CQZDebug_Option {
  QString Kennung;
  QString Beschreibung;
  bool Aktiv = false;
};

class CQZDebug {
 public:
  // Off, with the categories of the table and only "EXCEPTION" switched on.
  CQZDebug();
  // Ends the log.
  ~CQZDebug();
  CQZDebug(const CQZDebug&) = delete;
  CQZDebug& operator=(const CQZDebug&) = delete;

  // Writes one line when logging is on and the category is switched on.
  void WriteToConsole(const QString& opt, const QString& aufruf, const QString& txt, bool SendToMain);
  // Opens the log file "datei_name" (default "DEBUG_Client_" + time stamp +
  // ".qzlog") in the Debug folder and switches logging on. The name must be
  // a plain file name. Raises EQZFehler when the name is refused or the file
  // cannot be created; logging stays off then.
  void Debug_Start(const QString& datei_name = QString());
  // Writes the end line, closes the file, switches logging off.
  void Debug_Ende();
  // The session has ended: the log ends with it.
  void SessionBeenden() { Debug_Ende(); }

  void OptionsReset();
  void Option_Add(const QString& kenn, const QString& beschr);
  void Option_Set(const QString& opt, bool val);
  bool Option_Get(const QString& opt) const;
  QList<CQZDebug_Option> Options() const;
  int Options_Anz() const { return anzahl_.load(std::memory_order_acquire); }

  bool Aktiv() const { return aktiv_.load(std::memory_order_acquire); }
  // The log file's path while logging is on, else empty.
  QString AktuelleDebugDatei() const;

 private:
  struct Option {
    QString kennung;
    QString beschreibung;
    std::atomic<bool> aktiv{false};
  };
  static constexpr int kMaxOptionen = 64;

  void Options_Init();
  int Option_Index(const QString& opt) const;
  void OptionMelden(int index) const;
  void Schreiben(const QString& opt, const QString& aufruf, const QString& txt, bool SendToMain);
  void DateiSchliessen();

  // Categories are appended under options_lock_ and published through
  // anzahl_; readers scan without a lock.
  std::array<Option, kMaxOptionen> options_;
  std::atomic<int> anzahl_{0};
  std::mutex options_lock_;

  bool push_service_ = false;
  std::atomic<bool> aktiv_{false};
  std::timed_mutex Dbg_Writing;       // the write flag
  std::unique_ptr<QFile> Dbg_Stream;  // under Dbg_Writing
  mutable std::mutex datei_lock_;     // Start/Ende and the names below
  QString Dbg_File;
  QString Dbg_File_Name;
};
