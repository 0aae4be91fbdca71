#pragma once
// The server's box commands MELDUNG and EINGABE (and AUSWAHL once a content
// for the choice box is registered) at the dispatcher.
#include <QString>

#include <functional>

void QZBox_Registrieren();
void QZBox_Abmelden();
