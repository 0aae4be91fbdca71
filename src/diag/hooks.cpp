/*
 * Keeps the hooks and folder names that the upper layers register and hands copies back to the
 * diagnostics code. All fields live in one Hooks object under one mutex. Readers copy a
 * std::function out under the lock and call it only after the lock is released, so a hook that
 * itself logs or registers does not deadlock. A replacement made meanwhile does not touch a call
 * already running. Crash-info sources are kept by name in a map.
 */
#include "diag/hooks_intern.h"

#include <QMap>

#include <mutex>

namespace {

struct Hooks {
  std::mutex lock;
  QZDiag_EndingTest ending;
  QZDiag_SessionEnd session_end;
  QZDiag_TestUmgebung test_umgebung;
  QZDiag_ScreenWriter screen_writer;
  QZDiag_OptionChanged option_changed;
  QZDiag_PushServiceTest push_service;
  QString debug_dir, error_dir, program_dir;
  QMap<QString, QZDiag_AbsturzInfoQuelle> absturz_quellen;
};

Hooks& hooks() {
  static Hooks* h = new Hooks;  // threads may still report while the process ends
  return *h;
}

template <typename T>
T lesen(T Hooks::*feld) {
  // Returns a copy of the field chosen by pointer-to-member, taken under the lock.
  std::lock_guard g(hooks().lock);
  return hooks().*feld;
}

template <typename T>
void setzen(T Hooks::*feld, T wert) {
  std::lock_guard g(hooks().lock);
  hooks().*feld = std::move(wert);
}

}  // namespace

void QZDiag_SetEndingTest(QZDiag_EndingTest test) { setzen(&Hooks::ending, std::move(test)); }
void QZDiag_SetSessionEnd(QZDiag_SessionEnd end) { setzen(&Hooks::session_end, std::move(end)); }
void QZDiag_SetTestUmgebung(QZDiag_TestUmgebung getter) {
  setzen(&Hooks::test_umgebung, std::move(getter));
}
void QZDiag_SetScreenWriter(QZDiag_ScreenWriter writer) {
  setzen(&Hooks::screen_writer, std::move(writer));
}
void QZDiag_SetOptionChanged(QZDiag_OptionChanged cb) { setzen(&Hooks::option_changed, std::move(cb)); }
void QZDiag_SetPushServiceTest(QZDiag_PushServiceTest test) {
  setzen(&Hooks::push_service, std::move(test));
}
void QZDiag_SetDebugDir(const QString& dir) { setzen(&Hooks::debug_dir, dir); }
void QZDiag_SetErrorDir(const QString& dir) { setzen(&Hooks::error_dir, dir); }
void QZDiag_SetProgramDir(const QString& dir) { setzen(&Hooks::program_dir, dir); }
QString QZDiag_DebugDir() { return lesen(&Hooks::debug_dir); }

void QZDiag_SetAbsturzInfo(const QString& quelle, QZDiag_AbsturzInfoQuelle fuellen) {
  std::lock_guard g(hooks().lock);
  // The same name replaces the earlier source; a null source removes it.
  if (fuellen)
    hooks().absturz_quellen.insert(quelle, std::move(fuellen));
  else
    hooks().absturz_quellen.remove(quelle);
}

namespace QZDiagIntern {

bool ProgrammEndet() {
  const auto test = lesen(&Hooks::ending);
  // With no ending test registered this answers true, so error reports stay silent until the main
  // form sets it.
  return test ? test() : true;
}
QZDiag_SessionEnd SessionEnd() { return lesen(&Hooks::session_end); }
QString TestUmgebung() {
  const auto getter = lesen(&Hooks::test_umgebung);
  return getter ? getter() : QString();
}
QZDiag_ScreenWriter ScreenWriter() { return lesen(&Hooks::screen_writer); }
QZDiag_OptionChanged OptionChanged() { return lesen(&Hooks::option_changed); }
bool PushService() {
  const auto test = lesen(&Hooks::push_service);
  // False while no test is registered.
  return test && test();
}
QString ErrorDir() { return lesen(&Hooks::error_dir); }
QString ProgramDir() { return lesen(&Hooks::program_dir); }

RQZAbsturzInfo AbsturzInfo() {
  const auto quellen = lesen(&Hooks::absturz_quellen);
  RQZAbsturzInfo info;
  // The sources run on a copy of the map made under the lock, in key order, so a later name
  // overwrites fields an earlier one filled.
  for (const auto& fuellen : quellen) fuellen(info);
  return info;
}

}  // namespace QZDiagIntern
