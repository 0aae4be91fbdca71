/*
 * Builds and drives the order window. ShowOrderWindow creates the window's objects once per
 * session, tracked by the erstellt flag in the session's CDemoBestellung. On every visit it shows
 * the window and puts the focus in the customer field. HandleOrderEvent stores each value the
 * client sends for a known field into that same CDemoBestellung and replaces the summary text with
 * OrderSummary's rendering, so the summary always matches the values received so far. The password
 * is kept only as a flag and a length, and OrderEventLogText masks its value for logging.
 */
#include "peer/demo_bestellung.h"

#include "peer/demo_app.h"
#include "peer/demo_screens.h"
#include "peer/wire.h"

#include <cstdio>
#include <cstdlib>

namespace vsrv {

namespace {

using Def = std::vector<std::string>;

// Every definition and call in this file targets this window.
const std::string kW = kBestellFenster;

// A definition is a string vector that starts with the window; a label is a TEXT object with
// format "B" and empty trailing columns.
Def Label(const char* name, const std::string& text) { return {kW, "TEXT", name, text, "B", "", "", "", ""}; }

// EINGABE*: name, value, format, maximum length, prompt, -, text colour,
// fill colour, -, options, tooltip.
Def Eingabe(const char* typ, const char* name, const char* format, const std::string& prompt,
            const std::string& tooltip, const char* optionen = "") {
  // Fills the columns described above in order: the value starts empty, the maximum length is "0",
  // and the unused columns stay empty.
  return {kW, typ, name, "", format, "0", prompt, "", "", "", "", optionen, tooltip};
}

// "1,234.50" (server form) as a number; 0 when empty.
double Zahl(const std::string& server) {
  // Every comma is dropped before parsing, so "1,234.50" becomes "1234.50" and strtod gives
  // 1234.5; text that strtod cannot parse gives 0.
  std::string s;
  for (char c : server)
    if (c != ',') s += c;
  return s.empty() ? 0 : std::strtod(s.c_str(), nullptr);
}

// Two decimals with a point, e.g. 7.5 gives "7.50"; snprintf truncates to the buffer rather than
// overrunning it.
std::string Betrag(double v) {
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.2f", v);
  return puffer;
}

// A field the client has not sent yet shows as "-" in the summary.
std::string Oder(const std::string& wert, const char* leer = "-") { return wert.empty() ? leer : wert; }

}  // namespace

// Reads the date as eight digits, with digits 0-3 as the year, 4-5 as the month and 6-7 as the
// day, shown as day.month.year; any other length, or all zeros, shows "-".
std::string OrderSummary(const CDemoBestellung& b) {
  std::string datum = "-";
  if (b.datum.size() == 8 && b.datum != "00000000")
    datum = b.datum.substr(6, 2) + "." + b.datum.substr(4, 2) + "." + b.datum.substr(0, 4);
  // Line marks in the note become spaces, so the note stays on its own summary line.
  std::string notiz = b.notiz;
  for (char& c : notiz)
    if (c == kZeile) c = ' ';
  // The total comes from the parsed quantity and price, e.g. menge "1,000" and preis "2.50" give
  // "2500.00"; a missing value counts as 0. The password appears only as its length.
  return Latin1("Der Server hat erhalten:") + kZeile + "Kunde: " + Oder(b.kunde) + kZeile +
         "Menge: " + Oder(b.menge) + Latin1(" \xC3\x97 Preis: ") + Oder(b.preis) + " = " +
         Betrag(Zahl(b.menge) * Zahl(b.preis)) + kZeile + "Lieferdatum: " + datum + kZeile +
         "Bemerkung: " + Oder(notiz) + kZeile + "Kennwort: " +
         (b.kennwort ? std::to_string(b.kennwort_laenge) + " Zeichen" : std::string("-"));
}

// Events that begin with the window name + "_kennwort" + the field mark keep that prefix and get
// five stars after it, so neither the value nor its length reaches the log; all other events pass
// unchanged.
std::string OrderEventLogText(const std::string& event) {
  const std::string pw = kW + "_kennwort" + kFeld;
  if (event.rfind(pw, 0) != 0) return event;
  return pw + "*****" + kFeld;
}

bool ShowOrderWindow(CExchange& x, CDemoSession& s) {
  CDemoBestellung& b = s.screens.bestellung;
  if (!b.erstellt) {
    // Without "NOCLOSE": the navigation bar offers "back".
    if (!x.Call("FENSTER_ERSTELLEN", {kW, "Bestellung", ""}).ok) return false;
    const std::vector<Def> defs = {
        {kW, "TITEL", "titel", "Bestellung aufnehmen", "", "", "", "", ""},
        Label("l_kunde", "Kundennummer"),
        Eingabe("EINGABE", "kunde", "KD-00000", "KD-00000", Latin1("Fünf Ziffern")),
        {kW, "GRUPPE"},
        Label("l_menge", "Menge"),
        Eingabe("EINGABE", "menge", "#,##0", "0", "Ganze Stück"),
        {kW, "GRUPPE"},
        Label("l_preis", Latin1("Einzelpreis")),
        Eingabe("EINGABE", "preis", "#,##0.00", "0.00", "Preis je Stück"),
        {kW, "GRUPPE"},
        Label("l_datum", "Lieferdatum"),
        Eingabe("EINGABE", "datum", "DATUM", "", "Tag, Monat, Jahr"),
        {kW, "GRUPPE"},
        // The payment choice (AUSWAHL with search) goes here.
        Label("l_notiz", "Bemerkung"),
        Eingabe("EINGABE_FELD", "notiz", "", "Hinweise zur Lieferung", Latin1("Strg+Enter bestätigt")),
        {kW, "GRUPPE"},
        Label("l_kennwort", "Freigabe-Kennwort"),
        Eingabe("EINGABE_PW", "kennwort", "", "Kennwort", "Wird nie angezeigt"),
        {kW, "GRUPPE"},
        {kW, "TEXT_FELD", "zusammenfassung", OrderSummary(b), "", "", "235 245 255", "", "MAXZEILEN=8;RANDFARBE=150 150 150;RANDABSTAND=6"},
        {kW, "GRUPPE"},
        {kW, "BUTTON", "btn_zurueck", "ip_32_resultset_up", Latin1("Zurück zum Start"), "TAB", "", "", "", "",
         Latin1("Zeigt wieder das Startfenster")},
    };
    if (!CreateObjects(x, defs)) return false;
    // Set only after every object was created, so a failed creation is attempted again on the next
    // visit.
    b.erstellt = true;
  }
  if (!x.Call("FENSTER_ANZEIGEN", std::vector<std::string>{kW}).ok) return false;
  // Typing can start at once, in the first field.
  if (!x.Call("OBJEKT_SET_FOKUS", std::vector<std::string>{kW, "kunde"}).ok) return false;
  // The client answered: the form is on its screen.
  if (s.screens.log) s.screens.log("order form shown");
  return true;
}

bool HandleOrderEvent(CExchange& x, CDemoSession& s, const CDemoEvent& e) {
  // The back button and the navigation bar's back both return to the start window, whether or not
  // a value came with the event.
  if (e.objekt == "btn_zurueck" || e.taste == "*NAVI:BACK")
    return x.Call("FENSTER_ANZEIGEN", std::vector<std::string>{kStartFenster}).ok;
  // Events without a value leave the stored values and the summary as they are.
  if (!e.hat_wert) return true;
  CDemoBestellung& b = s.screens.bestellung;
  if (e.objekt == "kunde") b.kunde = e.wert;
  else if (e.objekt == "menge") b.menge = e.wert;
  else if (e.objekt == "preis") b.preis = e.wert;
  else if (e.objekt == "datum") b.datum = e.wert;
  else if (e.objekt == "notiz") b.notiz = e.wert;
  else if (e.objekt == "kennwort") {
    // Only the fact that a password was sent and its length are kept; the value itself is not
    // stored.
    b.kennwort = true;
    b.kennwort_laenge = e.wert.size();
  } else {
    // Values of objects this form does not know are ignored without a call to the client.
    return true;
  }
  // Each accepted value triggers one round trip that replaces the whole summary text.
  return ChangeObject(x, kW, "zusammenfassung", {{"INHALT", OrderSummary(b)}});
}

}  // namespace vsrv
