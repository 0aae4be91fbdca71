#pragma once
// Debug log, jump history, error handling and crash reports: the module
// operations, callable from any thread. The debug controller itself is
// CQZDebug in diag/debug_ctrl.h.
//
// The diagnostics layer knows nothing above it: folders, the "program is
// ending" test, the test-environment text, the session end, the on-screen
// log writer and the values of a crash report come in through the
// QZDiag_Set* hooks that the upper layers fill.
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class QObject;
struct CQZDebug_Option;

// ------------------------------------------------------------------ log

// One line in a category: written when the debug controller exists, logging
// is on and the category is switched on (the empty category always is).
void QZDebug_Log(const QString& kategorie, const QString& aufruf, const QString& text,
                 bool to_screen = false);
// The same test once, then one line per entry.
void QZDebug_LogListe(const QString& kategorie, const QString& aufruf, const QStringList& texte,
                      bool to_screen = false);
// A line written whatever the debug mode (failures a person or an
// administrator must be able to find later): to standard error, into the
// debug log while it runs (whatever its categories), and appended to
// "client.log" in the errorlog folder (kept under 1 MiB, the previous part
// as "client.log.1"). The text is cut to 4096 characters.
void QZDebug_Immer(const QString& kategorie, const QString& aufruf, const QString& text);

// Whether QZDebug_Log would write a line of this category now; callers that
// build an expensive text test this first.
bool QZDebug_Aktiv(const QString& kategorie);

// "'" + label + "' = Hnd:" + address, then "Class:..." and "Name:..." of the
// object, ending with " || ".
QString QZDebug_ObjInfo(const QString& label, const QObject* objekt);
// "'" + label (or "Task") + "'(" + the task's description + ")".
QString QZDebug_TaskInfo(const QString& label, const QString& task_bezeichnung);

// ------------------------------------------------------------------ secrets

// Registers a secret (password, key, secure id): every log line, jump note
// and crash report written from now on shows "*****" in its place. Values
// shorter than 3 characters are not registered.
void QZDebug_RegisterSecret(const QString& geheimnis);
// For a password input or answer that a caller is about to log: registers
// the value as a secret and returns "*****" to log in its place.
QString QZDebug_Maskiert(const QString& wert);
// The text with every registered secret masked.
QString QZDebug_Schwaerzen(const QString& text);

// ------------------------------------------------------------------ jump history

// Jump history: routine entry/exit and notes, one stack per thread.
void QZJump_Enter(const QString& name, bool ohne_historie = false);
void QZJump_Leave(const QString& name, bool ohne_historie = false);
void QZJump_Info(const QString& text);
void QZJump_InfoObjekt(const QString& label, const QObject* objekt);
void QZJump_InfoTask(const QString& label, const QString& task_bezeichnung);
// One section of the dump: "GLOBAL" (or empty) for the process-wide history,
// else the thread whose id text is given.
QString QZJump_Dump(const QString& name, bool with_stack, bool with_history);
// The whole dump as printed into crash reports.
QString QZJump_DumpAll();
// The calling thread's id as the jump history prints it (8 hex digits).
QString QZJump_ThreadIdText();
// Nesting depth of the calling thread's open routines.
int QZJump_Level();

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

// ------------------------------------------------------------------ errors

// Class name and message of the exception currently being handled
// (call only inside a catch block); `innere` is the chain of nested
// exceptions (std::throw_with_nested), innermost last.
struct QZExceptionInner {
  QString klasse;
  QString meldung;
};
struct QZExceptionInfo {
  QString klasse;
  QString meldung;
  QList<QZExceptionInner> innere = {};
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

// Report of an error the user must see: writes a crash report, builds the
// user message and hands it to the error-handler session end. Does nothing
// while the program is ending.
void QZFehlerbehandlung(const QString& routine, const QString& titel, const QString& text);

// Writes the crash report kind + "_" + time stamp + ".txt" ("appcrash" into
// the errorlog folder, any other kind into the Debug folder, else the
// program folder). Never raises; returns the file written (empty: none).
QString QZAbsturzProtokoll(const QString& art, const QString& routine, const QString& titel,
                           const QString& text);

// ------------------------------------------------------------------ hooks

using QZDiag_EndingTest = std::function<bool()>;
using QZDiag_SessionEnd = std::function<void(const QString& titel, const QString& text, bool critical)>;
using QZDiag_TestUmgebung = std::function<QString()>;
using QZDiag_ScreenWriter = std::function<void(const QString& kategorie, const QString& text)>;
using QZDiag_OptionChanged = std::function<void(const CQZDebug_Option& option)>;
using QZDiag_PushServiceTest = std::function<bool()>;

void QZDiag_SetEndingTest(QZDiag_EndingTest test);       // QZMain_Beenden
void QZDiag_SetSessionEnd(QZDiag_SessionEnd end);        // error-handler session end of the main form
void QZDiag_SetTestUmgebung(QZDiag_TestUmgebung getter); // test-environment text of the bottom line
void QZDiag_SetScreenWriter(QZDiag_ScreenWriter writer); // debug panel; queues to the main thread
void QZDiag_SetOptionChanged(QZDiag_OptionChanged cb);   // debug panel's option list
// IsPushService; read when the debug controller is created.
void QZDiag_SetPushServiceTest(QZDiag_PushServiceTest test);

// Work folders, set by the file controller when it has made them (empty:
// not known).
void QZDiag_SetDebugDir(const QString& dir);
void QZDiag_SetErrorDir(const QString& dir);
void QZDiag_SetProgramDir(const QString& dir);
QString QZDiag_DebugDir();

// Values of a crash report. Each owner registers a source under its own
// name (a null source removes it); a source fills the fields it knows and
// must not block (it runs on the failing thread).
struct RQZAbsturzInfo {
  QString Verteiler;      // distribution program text
  QString OS;
  QString ClientVersion = QStringLiteral("1.5.20.18281");
  QString UserLoggedIn;
  QString DeviceID;
  QString SessionID;
  QString NID;            // computer name
  QString Who;            // operating-system user
  QString FensterAktiv;   // active window
  QString FensterZuvor;   // previously active window
};
using QZDiag_AbsturzInfoQuelle = std::function<void(RQZAbsturzInfo& info)>;
void QZDiag_SetAbsturzInfo(const QString& quelle, QZDiag_AbsturzInfoQuelle fuellen);
