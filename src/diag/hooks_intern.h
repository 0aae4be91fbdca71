#pragma once
// Reading side of the hooks that the upper layers fill (diag/debug.h).
#include "diag/debug.h"

namespace QZDiagIntern {
// True while no ending test is registered (no main form yet).
bool ProgrammEndet();
QZDiag_SessionEnd SessionEnd();
QString TestUmgebung();
QZDiag_ScreenWriter ScreenWriter();
QZDiag_OptionChanged OptionChanged();
bool PushService();
QString ErrorDir();
QString ProgramDir();
RQZAbsturzInfo AbsturzInfo();

// Writes a line through the controller when it exists, logging is on and
// `pruef_kategorie` is switched on (QZLogException tests the exception's
// category but writes under "EXCEPTION").
void LogGeprueft(const QString& pruef_kategorie, const QString& kategorie, const QString& aufruf,
                 const QString& text, bool to_screen);
}  // namespace QZDiagIntern
