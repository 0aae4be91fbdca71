// The text form of scenarios.
#include "peer/scenario_text.h"

#include <gtest/gtest.h>

namespace {

using namespace vsrv;

// Unescape turns \F, \I, \L, \E, \N and \C into single bytes, and treats \xHH, \\, \", \n and \t
// as usual. In regex mode, escapes that belong to regex syntax are passed through unchanged for
// the regex engine.
TEST(ServerScenarioText, EscapesForTextsAndRegexes) {
  struct Fall {
    std::string in;
    bool regex;
    std::string out;
  } faelle[] = {
      {"FUNK\\FX\\I\\F", false, "FUNK\x02X\x03\x02"},
      {"a\\Lb\\Ec\\Nd\\Ce", false, "a\x8A" "b\x01" "c\x04" "d\x05" "e"},
      {"\\x41\\xe4\\\\ \\\" \\n\\t", false, "A\xE4\\ \" \n\t"},
      {"^\\*\\F\\d+\\F$", true, "^\\*\x02\\d+\x02$"},
      {"\\x2a\\x41", true, "\\*A"},  // a regex operator from \x stays literal
      {"a\\\\b", true, "a\\\\b"},
  };
  // error is printed only when the output differs from the expected bytes.
  for (const Fall& f : faelle) {
    std::string error;
    EXPECT_EQ(Unescape(f.in, f.regex, &error), f.out) << f.in << " " << error;
  }
  // An unknown escape, a trailing backslash, and \x with fewer than two hex digits or a non-hex
  // digit must all fail and set an error text.
  for (const char* bad : {"\\q", "end\\", "\\x4", "\\xg0"}) {
    std::string error;
    EXPECT_FALSE(Unescape(bad, false, &error)) << bad;
    EXPECT_NE(error, "");
  }
}

// Each line becomes one step, except call, which becomes a send and an expect. A bare end becomes
// a send of Ign\F, end star a send of *\F, and frame defaults to encrypted. Describe prints
// control bytes as \xHH and doubles backslashes.
TEST(ServerScenarioText, AScriptBecomesSteps) {
  const char* text = R"(# a session with every kind of step
timeout 5000
accept session 0
cluster node 3
accept session 3
auto "^\*\F\d+\F$" Ign\F
expect ^INIT\Fvindra_app\F$
call SET_SETTINGS "QZ_SESSION_ID\IS1\I" ^OK$
call FENSTER_ERSTELLEN ""
send FUNK\FSTATUS\FBitte warten\I\F
end
expect-frame "^QZNotifRequest$" ^dev
frame QZNotif NEW_NOTIF
frame clear compress QZNotif "NO CHANGE"
together * "Ign\F"
split Ign\F
stalled 3 10 Ign\F
cut 4 FUNK\FX\F
garbage 100 9
sendraw CL_CONN\F\F0\F
drop reset
use 0
delay 10
stall 20
close
cluster address 10.1.1.1 4711
cluster stay
cluster empty
accept notif
expect-closed
end star
)";
  CServerScenario s;
  std::string error;
  // The error is printed only if parsing fails.
  ASSERT_TRUE(ParseScenarioText(text, s, &error)) << error;
  std::vector<std::string> steps;
  for (std::size_t i = 0; i < s.StepCount(); ++i) steps.push_back(s.Describe(i));
  const std::vector<std::string> expected = {
      "timeout 5000",
      "accept session 0",
      "cluster node 3",
      "accept session 3",
      "auto ^\\\\*\\x02\\\\d+\\x02$ => Ign\\x02",
      "expect ^INIT\\x02vindra_app\\x02$",
      "send FUNK\\x02SET_SETTINGS\\x02QZ_SESSION_ID\\x03S1\\x03\\x02",
      "expect answer to SET_SETTINGS matching ^OK$",
      "send FUNK\\x02FENSTER_ERSTELLEN\\x02\\x02",
      "expect answer to FENSTER_ERSTELLEN",
      "send FUNK\\x02STATUS\\x02" "Bitte warten\\x03\\x02",
      "send Ign\\x02",
      "expect frame ^QZNotifRequest$ ^dev",
      "frame QZNotif NEW_NOTIF encrypted",
      "frame QZNotif NO CHANGE compressed",
      "together * | Ign\\x02",
      "split Ign\\x02",
      "stalled 3 10 Ign\\x02",
      "cut 4 FUNK\\x02X\\x02",
      "garbage 100 9",
      "sendraw CL_CONN\\x02\\x02" "0\\x02",
      "drop reset",
      "use 0",
      "delay 10",
      "stall 20",
      "close",
      "cluster address 10.1.1.1 4711",
      "cluster stay",
      "cluster empty",
      "accept notification",
      "expect closed",
      "send *\\x02",
  };
  EXPECT_EQ(steps, expected);
}

TEST(ServerScenarioText, BadLinesAreNamed) {
  struct Fall {
    std::string text, error;
  } faelle[] = {
      {"send x\nbogus 1", "line 2: unknown step: bogus"},
      {"delay soon", "line 1: not a number: soon"},
      {"accept session 9", "line 1: index 0-6 expected"},
      {"accept remote", "line 1: accept session|notif [INDEX]"},
      {"expect (", "line 1: bad regex: "},
      {"send \"open", "line 1: missing closing quote"},
      {"\"send", "line 1: missing closing quote"},
      {"send \\q", "line 1: unknown escape \\q"},
      {"cluster node", "line 1: missing argument"},
      {"cluster far away", "line 1: cluster stay|empty|node N|address HOST PORT"},
      {"close now", "line 1: unexpected text: now"},
      {"call X", "line 1: missing argument"},
      {"\n\n# ok\ntimeout 1 2", "line 4: unexpected text: 2"},
  };
  for (const Fall& f : faelle) {
    CServerScenario s;
    std::string error;
    EXPECT_FALSE(ParseScenarioText(f.text, s, &error)) << f.text;
    EXPECT_EQ(error.substr(0, f.error.size()), f.error) << f.text;
  }
}

}  // namespace
