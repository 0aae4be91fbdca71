#pragma once
// The demo's customer list: a grid box with a fixed header row and a fixed
// first column, one row per customer, resizable columns. A click anywhere in
// a row opens that customer in a window of its own; its button and the back
// navigation return to the list.
#include "peer/channel.h"

#include <string>

namespace vsrv {

struct CDemoSession;
struct CDemoEvent;

inline constexpr char kKundenFenster[] = "KUNDEN";
inline constexpr char kKundeFenster[] = "KUNDE";
inline constexpr int kKundenAnzahl = 200;

struct CDemoKunden {
  bool liste_erstellt = false;
  bool kunde_erstellt = false;
  int gezeigt = 0;  // the customer the second window shows (1-based)
};

// One customer of the list (1-based); the same for every session.
struct CDemoKunde {
  std::string nummer, name, ort, telefon, umsatz;
};
CDemoKunde DemoKunde(int nr);

bool ShowCustomerList(CExchange& x, CDemoSession& s);
// An event of the list or the customer window (window already checked).
bool HandleCustomerEvent(CExchange& x, CDemoSession& s, const CDemoEvent& e);

}  // namespace vsrv
