#include "peer/demo_screens.h"

#include "peer/demo_app.h"
#include "peer/wire.h"

namespace vsrv {

bool CreateObject(CExchange& x, const std::vector<std::string>& definition) {
  return x.Call("OBJEKT_ERSTELLEN", definition).ok;
}

bool ShowStartWindow(CExchange& x, const CDemoSession& s) {
  const std::string w = kStartFenster;
  if (!x.Call("FENSTER_ERSTELLEN", {w, "vindra", ""}).ok) return false;
  // TITEL / TEXT: name, text, quick format, text colour, fill colour, size,
  // options.
  if (!CreateObject(x, {w, "TITEL", "titel", "Willkommen", "", "NONE", "TRANSP", "0", ""}))
    return false;
  const std::string info = std::string("Verbunden mit dem Referenzserver.") + kZeile +
                           "Benutzer: " + s.user + kZeile + "Sitzung: " + s.id;
  if (!CreateObject(x, {w, "TEXT", "info", info, "", "NONE", "TRANSP", "0", ""})) return false;
  return x.Call("FENSTER_ANZEIGEN", std::vector<std::string>{w}).ok;
}

}  // namespace vsrv
