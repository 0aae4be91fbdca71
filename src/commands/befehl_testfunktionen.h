#pragma once
// "TESTFUNC": test functions the server runs against the client.
#include "commands/lokale_ziele.h"

// Item 0 "GetConnProt": the connection log ("<EMPTY>" when empty).
// "ABSTURZ": an error report "Test-Absturz". "RECONNECT": drops the
// connection after 3 s so that the reconnect runs: "ERFOLG", or
// "Reconnect wurde nicht aktiviert!". "SENDRCVPINGPONG": 3 s of status
// steps, then "DatenFürFunktion nach 3 Sekunden:)". Others and "ABSTURZ":
// "!FEHLER!\x03Testfunktion '<name>' unbekannt.".
QString Befehl_Testfunktionen(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang,
                              const QStringList& test_data);
