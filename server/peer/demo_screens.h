#pragma once
// What the demo application shows. Each screen is a run of function calls
// inside one exchange; object definitions are argument lists of the form
// window, type, name, type-specific items.
#include "peer/channel.h"

#include <string>
#include <vector>

namespace vsrv {

struct CDemoSession;

// Window name of the start window.
inline constexpr char kStartFenster[] = "START";

bool ShowStartWindow(CExchange& x, const CDemoSession& s);

// OBJEKT_ERSTELLEN with one definition.
bool CreateObject(CExchange& x, const std::vector<std::string>& definition);

}  // namespace vsrv
