#pragma once
// What the demo application shows. Each screen is a run of function calls
// inside one exchange; object definitions are argument lists of the form
// window, type, name, type-specific items.
//
// The start window has a title, texts, a clickable picture, a foldable group
// box with a counter text and a switch, a frameless group with two buttons
// and a text field. "Ändern" changes the counter text's text and colours and
// the button's badge; "Weiter" opens the second window, whose button and
// back navigation return to the start window.
#include "peer/channel.h"
#include "peer/demo_bestellung.h"
#include "peer/demo_datei.h"
#include "peer/demo_kunden.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vsrv {

struct CDemoSession;

// Window names.
inline constexpr char kStartFenster[] = "START";
inline constexpr char kZweitesFenster[] = "ZWEITES";

// What a session's screens remember between events.
struct CDemoScreenState {
  int klicks = 0;               // presses of the change button
  bool schalter = false;        // the switch
  bool zweites_erstellt = false;
  std::function<void(const std::string&)> log;  // the server's log, if any
  CDemoBestellung bestellung;   // the order form
  CDemoKunden kunden;           // the customer list and the customer shown
  CDemoDatei datei;             // the file window
};

// With VINDRA_DEMO_FENSTER=BESTELLUNG (or KUNDEN, DATEI) in the server's
// environment the order form (or the customer list, the file window)
// follows at once (screenshots, tests).
bool ShowStartWindow(CExchange& x, CDemoSession& s);

// Reacts to one user action (the data of an "OC" message, as the client
// built it: full name + "\x02" [+ value + "\x02"], or "FENSTER:" + window +
// ":" + key). False when the client went away meanwhile; an event the demo
// does not know does nothing.
bool HandleDemoEvent(CExchange& x, CDemoSession& s, const std::string& event);

// One user action, read from the event data.
struct CDemoEvent {
  std::string fenster;  // window name (empty: not readable)
  std::string objekt;   // object name without the window; empty for window events
  std::string wert;     // value of a value event
  bool hat_wert = false;
  std::string taste;    // window events: what follows "FENSTER:" + window + ":"
};
// Object events name an object of one of the demo's windows.
CDemoEvent ParseDemoEvent(const std::string& event);

// OBJEKT_ERSTELLEN with one definition.
bool CreateObject(CExchange& x, const std::vector<std::string>& definition);
// FENSTER_OBJEKTE_ERSTELLEN: each definition is a list of its own, ended by
// the info separator (the argument list itself ends its items with 0x03).
bool CreateObjects(CExchange& x, const std::vector<std::vector<std::string>>& definitions);
// OBJEKT_AENDERN: window, object and the property list ("NAME" 0x05 value,
// each ended by the info separator).
bool ChangeObject(CExchange& x, std::string_view fenster, std::string_view objekt,
                  const std::vector<std::pair<std::string, std::string>>& eigenschaften);

// The 8-bit wire form of a UTF-8 text (characters up to U+00FF; others
// become "?").
std::string Latin1(std::string_view utf8);

}  // namespace vsrv
