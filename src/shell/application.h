#pragma once
// Program entry: the application object, the main form and the event loop.
#include <QApplication>

// Routes exceptions that escape an event handler to the main form's
// application-wide handler instead of letting them end the process.
class CQZApplication : public QApplication {
 public:
  CQZApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Runs the program; returns the process exit code.
int VindraMain(int argc, char** argv);

// A start that cannot go on ends the process with this status instead of 0.
inline constexpr int kExitStartFehler = 3;
void VindraSetExitCode(int code);

// The program's icon for its windows.
void VindraFensterSymbol();
