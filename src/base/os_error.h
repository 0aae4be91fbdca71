#pragma once
// Texts for failed operating-system calls.
#include <QString>

// "Technischer OS-Fehlercode = <code> (<api>):" + line mark + the system's
// message for the code. `api` names the failed call ("GetUserName@advapi32.dll");
// two file helpers are reported under the names of their system calls.
QString OS_Fehlertext(const QString& api, int code);
// The same for the calling thread's errno; call it straight after the failure.
QString OS_Fehlertext(const QString& api);
