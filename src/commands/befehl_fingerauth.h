#pragma once
// "FINGERAUTH": device authentication. "FunctionCheck" answers whether it is
// available ("OK" or a failure text), "DoAuth" the challenge's digest or
// "USE_PASSWORD"; an unknown action "Funktion 'x' nicht definiert!".
#include "comm/dispatcher.h"

// Puts the handler into the dispatcher (null: the session's) / takes it out.
void Befehl_FingerAuth_Registrieren(CQZDispatcher* dispatcher = nullptr);
void Befehl_FingerAuth_Entfernen(CQZDispatcher* dispatcher = nullptr);
