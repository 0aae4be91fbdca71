#pragma once
// The demo's questions: a group on the start window whose buttons make the
// server ask back (a yes/no box, an input box), a slow step that shows the
// client's status box, and two entries of the main menu.
#include "peer/channel.h"

#include <string>
#include <vector>

namespace vsrv {

struct CDemoSession;
struct CDemoEvent;

// Object definitions of the group, for window `w`.
std::vector<std::vector<std::string>> DemoFragenObjekte(const std::string& w);
// The two server groups of the main menu.
bool DemoHauptmenue(CExchange& x);
// Handles the group's buttons and the menu entries; false when it is not one
// of them (`ok` then untouched), else `ok` tells whether the client stayed.
bool DemoFragenEvent(CExchange& x, CDemoSession& s, const CDemoEvent& e, bool& ok);

}  // namespace vsrv
