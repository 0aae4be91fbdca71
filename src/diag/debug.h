#pragma once
// Debug log, jump history and error handling entry points.
//
// The categorised log file, the per-thread jump history and the crash-report
// files are not built yet: QZDebug_Log and the jump calls are accepted and
// dropped, so that every caller already uses its final call. The error path
// (QZLogException -> QZFehlerbehandlung -> session end) works, because the
// task framework and the main form rely on it; it writes the report to the
// process's standard error stream until crash-report files exist.
#include <QString>
#include <exception>
#include <functional>

// Category-tagged log line. Dropped until the debug controller exists.
void QZDebug_Log(const QString& kategorie, const QString& aufruf, const QString& text,
                 bool to_screen = false);

// Jump history: routine entry/exit and notes. Dropped until the history exists.
void QZJump_Enter(const QString& name, bool ohne_historie = false);
void QZJump_Leave(const QString& name, bool ohne_historie = false);
void QZJump_Info(const QString& text);

// Enters a jump mark for the lifetime of the object (also on exceptions).
class QZJumpMark {
 public:
  explicit QZJumpMark(QString name, bool ohne_historie = false);
  ~QZJumpMark();
  QZJumpMark(const QZJumpMark&) = delete;
  QZJumpMark& operator=(const QZJumpMark&) = delete;

 private:
  QString name_;
  bool ohne_historie_;
};

// Class name and message of the exception currently being handled
// (call only inside a catch block).
struct QZExceptionInfo {
  QString klasse;
  QString meldung;
};
QZExceptionInfo QZException_Aktuell();

// Raised where an operation is abandoned without any report ("silent abort").
class EQZAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation abgebrochen"; }
};

// Logs a caught exception; with show it is reported through QZFehlerbehandlung.
void QZLogException(const QString& kategorie, const QString& routine, const QZExceptionInfo& e,
                    bool show);

// Report of an error the user must see: builds the user message and hands it
// to the error-handler session end. Does nothing while the program is ending.
void QZFehlerbehandlung(const QString& routine, const QString& titel, const QString& text);

// Hooks the upper layers fill (the diagnostics layer knows nothing above it).
using QZDiag_EndingTest = std::function<bool()>;
using QZDiag_SessionEnd = std::function<void(const QString& titel, const QString& text, bool critical)>;
using QZDiag_TestUmgebung = std::function<QString()>;
void QZDiag_SetEndingTest(QZDiag_EndingTest test);       // QZMain_Beenden
void QZDiag_SetSessionEnd(QZDiag_SessionEnd end);        // error-handler session end of the main form
void QZDiag_SetTestUmgebung(QZDiag_TestUmgebung getter); // test-environment text of the bottom line
