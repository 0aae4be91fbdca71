/*
 * Provides the customer list and detail windows over generated data. DemoKunde derives every field
 * of a customer from its number alone, so the list and the detail window agree without anything
 * being stored. ShowCustomerList builds a grid once, with a header row and one row of clickable
 * cells per customer. Zeile maps a click back to its row number, and ShowCustomer then creates the
 * detail window once and later only rewrites its title and text when another customer is shown.
 * CDemoKunden in the session records which windows exist and which customer is shown.
 */
#include "peer/demo_kunden.h"

#include "peer/demo_app.h"
#include "peer/demo_screens.h"
#include "peer/wire.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace vsrv {

namespace {

using Def = std::vector<std::string>;

const std::string kListe = kKundenFenster;
const std::string kKunde = kKundeFenster;

constexpr std::array<const char*, 16> kVornamen = {"Anna",  "Bernd",  "Clara", "Dieter", "Eva",   "Frank",
                                                   "Gisela", "Hans",  "Ines",  "Jörg",   "Karin", "Lukas",
                                                   "Maria", "Niklas", "Olga",  "Peter"};
constexpr std::array<const char*, 13> kNachnamen = {"Bauer",  "Fischer", "Hoffmann", "Keller", "Krüger",
                                                    "Lehmann", "Meyer",  "Neumann",  "Richter", "Schäfer",
                                                    "Schulz", "Wagner",  "Zimmermann"};
constexpr std::array<const char*, 11> kOrte = {"Berlin",   "Bremen", "Dresden", "Erfurt",  "Freiburg", "Hamburg",
                                               "Kiel",     "Köln",   "Leipzig", "München", "Nürnberg"};

// Columns: customer number (fixed), name, place, telephone, turnover.
constexpr int kSpalten = 5;
// One width per column, each ended by ";", five in all to match kSpalten.
constexpr char kSpaltenBreiten[] = "14;30;22;18;16;";

// Every cell of a row is a flat button, so a click anywhere in the row
// reaches the server; "k" + row + "_" + column.
Def Zelle(int nr, const char* spalte, const std::string& text, const char* format, const std::string& tooltip) {
  // Object names take the form "k17_name"; Zeile depends on this shape.
  return {kListe, "BUTTON", "k" + std::to_string(nr) + "_" + spalte, "", text,
          "SINGLE_LINE;RANDFARBE=NONE;RANDABSTAND=2", format, "", "TRANSP", "", tooltip};
}

Def Kopf(const char* name, const char* text, const char* format = "BL") {
  return {kListe, "TEXT", name, text, format, "", "225 232 245", "", "SINGLE_LINE;RANDABSTAND=2"};
}

// The row number of a cell's object name ("k17_name" -> 17), 0 when it is
// none.
int Zeile(const std::string& objekt) {
  // Only names of the form "k<number>_" with the number in 1..kKundenAnzahl give a row; "kunden",
  // "h_nr" or "k0_x" give 0.
  if (objekt.size() < 3 || objekt[0] != 'k') return 0;
  char* ende = nullptr;
  const long nr = std::strtol(objekt.c_str() + 1, &ende, 10);
  if (ende == objekt.c_str() + 1 || *ende != '_' || nr < 1 || nr > kKundenAnzahl) return 0;
  return static_cast<int>(nr);
}

std::string KundeText(const CDemoKunde& k) {
  return Latin1("Name: ") + k.name + kZeile + "Ort: " + k.ort + kZeile + "Telefon: " + k.telefon + kZeile +
         Latin1("Umsatz dieses Jahr: ") + k.umsatz;
}

std::string KundeTitel(const CDemoKunde& k) { return "Kunde " + k.nummer; }

bool ShowCustomer(CExchange& x, CDemoSession& s, int nr) {
  CDemoKunden& st = s.screens.kunden;
  // Derived anew on each call, so the window can be updated from the number alone.
  const CDemoKunde k = DemoKunde(nr);
  if (!st.kunde_erstellt) {
    // Without "NOCLOSE": the navigation bar offers "back" (to the list).
    if (!x.Call("FENSTER_ERSTELLEN", {kKunde, "Kunde", ""}).ok) return false;
    const std::vector<Def> defs = {
        {kKunde, "TITEL", "titel", KundeTitel(k), "", "", "", "", ""},
        {kKunde, "TEXT_FELD", "daten", KundeText(k), "", "", "245 248 255", "",
         "MAXZEILEN=6;RANDFARBE=150 150 150;RANDABSTAND=8"},
        {kKunde, "GRUPPE"},
        {kKunde, "BUTTON", "btn_liste", "ip_32_resultset_up", Latin1("Zurück zur Liste"), "TAB", "", "", "", "",
         Latin1("Zeigt wieder die Kundenliste")},
    };
    if (!CreateObjects(x, defs)) return false;
    st.kunde_erstellt = true;
  } else if (st.gezeigt != nr) {
    if (!ChangeObject(x, kKunde, "titel", {{"INHALT", KundeTitel(k)}}) ||
        !ChangeObject(x, kKunde, "daten", {{"INHALT", KundeText(k)}}))
      return false;
  }
  // Recorded before the window is shown, so it holds even if showing fails.
  st.gezeigt = nr;
  if (s.screens.log) s.screens.log("customer " + k.nummer + " shown");
  return x.Call("FENSTER_ANZEIGEN", std::vector<std::string>{kKunde}).ok;
}

}  // namespace

CDemoKunde DemoKunde(int nr) {
  CDemoKunde k;
  // Number nr gives "K-" + (1000 + nr), e.g. 17 gives "K-1017".
  k.nummer = "K-" + std::to_string(1000 + nr);
  const auto i = static_cast<std::size_t>(nr);
  // Fixed multipliers modulo the table sizes pick the entries, e.g. nr 1 gives surname index 7 and
  // first name index 8, "Neumann, Ines", and place index 4, "Freiburg".
  k.name = Latin1(std::string(kNachnamen[(i * 7) % kNachnamen.size()]) + ", " + kVornamen[(i * 5 + 3) % kVornamen.size()]);
  k.ort = Latin1(kOrte[(i * 3 + 1) % kOrte.size()]);
  char puffer[64];
  // Area code 0 followed by 30..620 in steps of 10, then a six-digit number; nr 1 gives "0400
  // 107919".
  std::snprintf(puffer, sizeof puffer, "0%d %d", 30 + static_cast<int>((i * 37) % 60) * 10,
                100000 + static_cast<int>((i * 7919) % 900000));
  k.telefon = puffer;
  // Turnover in cents, from 25000 up to 9024999; nr 1 gives 129729 cents, 1297 euros and 29 cents.
  const long cent = static_cast<long>((i * 104729) % 9000000) + 25000;
  const long euro = cent / 100;
  std::string tausender = std::to_string(euro);
  // Inserts a dot every three digits from the right, e.g. 1297 becomes "1.297" and 90249 becomes
  // "90.249".
  for (int pos = static_cast<int>(tausender.size()) - 3; pos > 0; pos -= 3)
    tausender.insert(static_cast<std::size_t>(pos), ".");
  // The cents follow a comma with two digits, then a space before the currency byte.
  std::snprintf(puffer, sizeof puffer, ",%02ld ", cent % 100);
  // The euro sign travels as 0x80.
  k.umsatz = tausender + puffer + "\x80";
  return k;
}

bool ShowCustomerList(CExchange& x, CDemoSession& s) {
  CDemoKunden& st = s.screens.kunden;
  if (!st.liste_erstellt) {
    if (!x.Call("FENSTER_ERSTELLEN", {kListe, "Kunden", ""}).ok) return false;
    std::vector<Def> defs = {
        {kListe, "TITEL", "titel", "Kundenliste", "", "", "", "", ""},
        {kListe, "TEXT", "hinweis",
         Latin1("Ein Klick auf eine Zeile öffnet den Kunden. Die Spaltengrenzen im Kopf lassen sich ziehen."), "",
         "", "", "", "TEXT_BREIT"},
        // GRIDBOX: name, fold state, title, column widths, options.
        {kListe, "GRIDBOX", "kunden", "1", Latin1("Kunden (") + std::to_string(kKundenAnzahl) + ")",
         kSpaltenBreiten,
         "ROWS=" + std::to_string(kKundenAnzahl + 1) + ";COLUMNS=" + std::to_string(kSpalten) +
             ";FIXROWS=1;FIXCOLUMNS=1;RESIZABLE;OBJBREITE=99;OBJHOEHE=88"},
        Kopf("h_nr", "Nr."),
        Kopf("h_name", "Name"),
        Kopf("h_ort", "Ort"),
        Kopf("h_tel", "Telefon"),
        Kopf("h_umsatz", "Umsatz", "BR"),
    };
    // Room for five cells per customer plus the closing GRID_ENDE.
    defs.reserve(defs.size() + kKundenAnzahl * kSpalten + 1);
    // Rows follow customer numbers 1..kKundenAnzahl after the one fixed header row, matching ROWS
    // = kKundenAnzahl + 1.
    for (int nr = 1; nr <= kKundenAnzahl; ++nr) {
      const CDemoKunde k = DemoKunde(nr);
      // Every cell of a row shares the same tooltip.
      const std::string tip = Latin1("Öffnet ") + k.nummer;
      defs.push_back(Zelle(nr, "nr", k.nummer, "BL", tip));
      defs.push_back(Zelle(nr, "name", k.name, "L", tip));
      defs.push_back(Zelle(nr, "ort", k.ort, "L", tip));
      defs.push_back(Zelle(nr, "tel", k.telefon, "L", tip));
      defs.push_back(Zelle(nr, "umsatz", k.umsatz, "R", tip));
    }
    defs.push_back({kListe, "GRID_ENDE"});
    if (!CreateObjects(x, defs)) return false;
    st.liste_erstellt = true;
  }
  return x.Call("FENSTER_ANZEIGEN", std::vector<std::string>{kListe}).ok;
}

bool HandleCustomerEvent(CExchange& x, CDemoSession& s, const CDemoEvent& e) {
  // In the detail window, the list button or back reopens the list; every other event is ignored.
  if (e.fenster == kKundeFenster) {
    if (e.objekt == "btn_liste" || e.taste == "*NAVI:BACK") return ShowCustomerList(x, s);
    return true;
  }
  // In the list, back goes to the start window and a click on any cell opens that row's customer;
  // the header and other objects do nothing.
  if (e.taste == "*NAVI:BACK") return x.Call("FENSTER_ANZEIGEN", std::vector<std::string>{kStartFenster}).ok;
  if (const int nr = Zeile(e.objekt)) return ShowCustomer(x, s, nr);
  return true;
}

}  // namespace vsrv
