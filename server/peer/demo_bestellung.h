#pragma once
// The demo's order form: customer number with a mask, quantity and price as
// numbers, a delivery date, a notes memo and a release password. Every value
// the client sends is echoed into a summary text; the password only by its
// length.
#include "peer/channel.h"

#include <string>

namespace vsrv {

struct CDemoSession;
struct CDemoEvent;

inline constexpr char kBestellFenster[] = "BESTELLUNG";

// What the form knows of the values sent so far (server forms).
struct CDemoBestellung {
  bool erstellt = false;
  std::string kunde, menge, preis, datum, notiz;
  std::size_t kennwort_laenge = 0;
  bool kennwort = false;
};

bool ShowOrderWindow(CExchange& x, CDemoSession& s);
// An event of the order window (window already checked).
bool HandleOrderEvent(CExchange& x, CDemoSession& s, const CDemoEvent& e);
// The summary the form shows for these values.
std::string OrderSummary(const CDemoBestellung& b);
// An event as the server's log may show it: a password's value masked.
std::string OrderEventLogText(const std::string& event);

}  // namespace vsrv
