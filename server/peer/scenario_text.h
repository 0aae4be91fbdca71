#pragma once
// The text form of a scenario for the command line (vindra-server
// --scenario FILE), one step per line; server/README.md describes it.
#include "peer/scenario.h"

#include <optional>
#include <string>
#include <string_view>

namespace vsrv {

// Adds the steps of `text` to `into`. False with "line N: why" in `error` at
// the first bad line (the steps before it stay added).
bool ParseScenarioText(std::string_view text, CServerScenario& into, std::string* error);

// Escapes of the text form: \xNN, \\, \", \n, \r, \t and the protocol bytes
// \E (0x01), \F (0x02), \I (0x03), \N (0x04), \C (0x05), \L (0x8A). In a
// regex, a byte from \xNN that is a regex operator is kept literal, and
// other escapes (\d, \*, \. ...) pass to the regex as written.
std::optional<std::string> Unescape(std::string_view text, bool regex, std::string* error);

}  // namespace vsrv
