/*
 * Builds and drives the demo's start and second windows inside one exchange. Each screen is a list
 * of object definitions sent in a single FENSTER_OBJEKTE_ERSTELLEN call and then shown with
 * FENSTER_ANZEIGEN. HandleDemoEvent reads each client event with ParseDemoEvent and either passes
 * it to the order, customer or file screens by window name or answers it here with OBJEKT_AENDERN
 * calls. Per-session state lives in s.screens: the press counter, the switch and whether the
 * second window exists. Every text sent on the wire passes through Latin1 first, including the
 * payment list, which the server rebuilds to answer a search.
 */
#include "peer/demo_screens.h"

#include "peer/demo_fragen.h"

#include "peer/demo_app.h"
#include "peer/wire.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace vsrv {

namespace {

using Def = std::vector<std::string>;

// Choice-list separators on the wire (U+009C key/text, U+009B entry end).
const std::string kListenTrennerWire = "\x9c";
const std::string kListenEndeWire = "\x9b";

// Colours of the counter text, one pair (text, fill) per press.
constexpr std::array<std::pair<const char*, const char*>, 4> kFarben = {{
    {"180 020 020", "255 230 230"},
    {"020 070 170", "225 235 255"},
    {"010 110 040", "225 245 225"},
    {"150 080 000", "255 240 210"},
}};

// TEXT / TITEL / TEXT_FELD: name, text, quick format, text colour, fill
// colour, size, options. Empty colours and size come from the style.
Def Text(const std::string& w, const char* typ, const char* name, const std::string& text,
         const char* format = "", const char* optionen = "") {
  // Items five to seven (text colour, fill colour, size) stay empty so the style supplies them,
  // and the options come ninth.
  return {w, typ, name, text, format, "", "", "", optionen};
}

// BUTTON: name, picture, text, options, quick format, text colour, fill
// colour, size, tooltip.
Def Button(const std::string& w, const char* name, const char* bild, const std::string& text,
           const std::string& tooltip) {
  // Eleven items: the options are fixed to "TAB" and quick format, colours and size stay empty, so
  // only name, picture, text and tooltip vary.
  return {w, "BUTTON", name, bild, text, "TAB", "", "", "", "", tooltip};
}

// Only a count of exactly 1 gets the singular wording; a count of 3 gives "Der Knopf wurde 3-mal
// gedrückt.", converted by Latin1 as a whole.
std::string Zaehlertext(int klicks) {
  if (klicks == 1) return Latin1("Der Knopf wurde einmal gedrückt.");
  return Latin1("Der Knopf wurde " + std::to_string(klicks) + "-mal gedrückt.");
}

bool ShowWindow(CExchange& x, const std::string& w) {
  return x.Call("FENSTER_ANZEIGEN", std::vector<std::string>{w}).ok;
}

// Creates the window and its objects once per session. The flag is set only after both calls
// succeed, so a failure part-way leads to a fresh FENSTER_ERSTELLEN on the next press. Later calls
// only show the window.
bool ShowSecondWindow(CExchange& x, CDemoSession& s) {
  const std::string w = kZweitesFenster;
  if (!s.screens.zweites_erstellt) {
    // Without "NOCLOSE": the navigation bar offers "back".
    if (!x.Call("FENSTER_ERSTELLEN", {w, Latin1("Zweites Fenster"), ""}).ok) return false;
    const std::vector<Def> defs = {
        Text(w, "TITEL", "titel", Latin1("Zweites Fenster")),
        Text(w, "TEXT", "text",
             Latin1("Dieses Fenster hat der Server eben erst gebaut.") + kZeile +
                 Latin1("Der Knopf unten oder \"Zurück\" in der Leiste führt zum Start."),
             "", "TEXT_BREIT"),
        {w, "GRUPPE"},
        Button(w, "btn_zurueck", "ip_32_resultset_up", Latin1("Zurück zum Start"),
               Latin1("Zeigt wieder das Startfenster")),
    };
    if (!CreateObjects(x, defs)) return false;
    s.screens.zweites_erstellt = true;
  }
  return ShowWindow(x, w);
}

// ---- payment choice: a choice list with server-side search; the chosen key
// is echoed into a text.

struct CZahlart {
  const char* key;
  const char* text;
  const char* bild;
};
// Rows keyed "*AC_HEADER*" are group headings, not choices; Zahlarten emits each heading only in
// front of a kept entry below it.
constexpr std::array<CZahlart, 9> kZahlarten = {{
    {"*AC_HEADER*", "Sofort", ""},
    {"bar", "Barzahlung", "ip_32_ok"},
    {"karte", "Kreditkarte", ""},
    {"giro", "Girokarte", ""},
    {"*AC_HEADER*", "Später", ""},
    {"rech", "Rechnung", ""},
    {"rate", "Ratenkauf", ""},
    {"last", "Lastschrift", ""},
    {"vorkasse", "Vorkasse per Überweisung", "ip_32_resultset_down"},
}};

// Goes through unsigned char so that bytes above 0x7F never reach tolower as negative values.
std::string Kleinbuchstaben(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The payment entries whose text contains `suche` (any case; headers stay
// when an entry below them stays), as choice-list data.
std::string Zahlarten(const std::string& suche) {
  // Both sides of the comparison are lower-cased, so the match ignores case; an empty search keeps
  // every entry.
  const std::string s = Kleinbuchstaben(suche);
  std::string liste = kListenTrennerWire + Latin1("Zahlart wählen") + kListenEndeWire;
  std::string kopf;
  bool treffer = false;
  for (const CZahlart& z : kZahlarten) {
    // Entry form: key, separator, optional picture in braces, text, entry end. For example, bar's
    // entry is "bar", separator, "{ip_32_ok}Barzahlung", end.
    std::string eintrag = std::string(z.key) + kListenTrennerWire;
    if (*z.bild) eintrag += std::string("{") + z.bild + "}";
    eintrag += Latin1(z.text) + kListenEndeWire;
    // A heading is held back in kopf; the next heading replaces one whose entries all dropped out.
    if (std::string(z.key) == "*AC_HEADER*") {
      kopf = eintrag;
      continue;
    }
    if (!s.empty() && Kleinbuchstaben(Latin1(z.text)).find(s) == std::string::npos) continue;
    // The held heading goes out once, in front of the first kept entry under it. For "karte",
    // Sofort, Kreditkarte and Girokarte are kept, while Später is dropped because none of its four
    // entries contains the search.
    liste += kopf + eintrag;
    kopf.clear();
    treffer = true;
  }
  // When nothing is kept, a single no-results entry follows the prompt.
  if (!treffer) liste += std::string("*AC_NO_RESULTS*") + kListenTrennerWire + Latin1("Keine Zahlart gefunden") + kListenEndeWire;
  return liste;
}

// Group box, choice list, echo text and group end, in the order the start window inserts them. The
// choice list starts with the full, unfiltered list.
std::vector<Def> ZahlartDefs(const std::string& w) {
  return {
      {w, "GRUPPEBOX", "gruppe_zahlung", "", "Zahlung", "1"},
      // AUSWAHL: name, value, list data, options.
      {w, "AUSWAHL", "zahlart", "", Zahlarten(""), "ART=LISTE;SEARCHLIST;QUERY_TEXT=Zahlart"},
      Text(w, "TEXT", "zahlart_echo", Latin1("Noch keine Zahlart gewählt.")),
      {w, "GRUPPEBOX_ENDE"},
  };
}

// "**ACSEARCH**" 0x02 full name 0x03 text 0x02: the list narrowed on the server.
bool ZahlartSuche(CExchange& x, const std::string& event) {
  // Only a search on START_zahlart is answered; other searches return true and send nothing.
  const std::string kopf = std::string("**ACSEARCH**") + kFeld + kStartFenster + "_zahlart" + kItem;
  if (event.rfind(kopf, 0) != 0) return true;
  std::string suche = event.substr(kopf.size());
  // The trailing field separator is dropped if present, and the narrowed list replaces the choice
  // list's values through AC_WERTE.
  if (!suche.empty() && suche.back() == kFeld) suche.pop_back();
  return ChangeObject(x, kStartFenster, "zahlart", {{"AC_WERTE", Zahlarten(suche)}});
}

}  // namespace

// Walks the bytes once. ASCII is copied. A pair led by 0xC2 or 0xC3 becomes one byte: for example
// "ü" (C3 BC) gives ((0xC3 & 3) << 6) | (0xBC & 0x3F) = 0xFC. Anything else, including such a lead
// byte at the very end, becomes "?", and the continuation bytes that follow it are skipped.
std::string Latin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      const auto d = static_cast<unsigned char>(utf8[i + 1]);
      out += static_cast<char>(((c & 0x03) << 6) | (d & 0x3F));
      ++i;
    } else {
      // A character beyond U+00FF: skip its continuation bytes.
      out += '?';
      while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

bool CreateObject(CExchange& x, const std::vector<std::string>& definition) {
  return x.Call("OBJEKT_ERSTELLEN", definition).ok;
}

// All definitions go in one call. Each is joined with the info separator into one argument, so the
// window gets its objects in the vector's order.
bool CreateObjects(CExchange& x, const std::vector<std::vector<std::string>>& definitions) {
  std::vector<std::string> items;
  items.reserve(definitions.size());
  for (const auto& d : definitions) items.push_back(JoinList(d, kInfo));
  const CExchange::Answer a = x.Call("FENSTER_OBJEKTE_ERSTELLEN", items);
  return a.ok;
}

// Each property is its name, the change separator and its value; all properties travel joined in
// the third argument, so one call carries every change to an object.
bool ChangeObject(CExchange& x, std::string_view fenster, std::string_view objekt,
                  const std::vector<std::pair<std::string, std::string>>& eigenschaften) {
  std::vector<std::string> props;
  props.reserve(eigenschaften.size());
  for (const auto& [name, wert] : eigenschaften) props.push_back(name + kAenderung + wert);
  return x.Call("OBJEKT_AENDERN", {std::string(fenster), std::string(objekt), JoinList(props, kInfo)}).ok;
}

// Unlike the second window, this window is created on every call. Its objects, the main menu and
// optionally the screen named by VINDRA_DEMO_FENSTER follow.
bool ShowStartWindow(CExchange& x, CDemoSession& s) {
  const std::string w = kStartFenster;
  // The start window has nothing to go back to.
  if (!x.Call("FENSTER_ERSTELLEN", {w, "vindra Demo", "NOCLOSE"}).ok) return false;
  const std::string info = Latin1("Verbunden mit dem Referenzserver.") + kZeile + "Benutzer: " + s.user +
                           kZeile + "Sitzung: " + s.id;
  std::vector<Def> defs = {
      Text(w, "TITEL", "titel", "Willkommen"),
      Text(w, "TEXT", "info", info),
      // BILD: name, picture, options.
      {w, "BILD", "logo", "logo", "KLICKBAR"},
      // GRUPPEBOX: name, options, title, fold state ("1" open).
      {w, "GRUPPEBOX", "gruppe_status", "", "Status", "1"},
      Text(w, "TEXT", "zaehler", Latin1("Der Knopf wurde noch nicht gedrückt."), "B",
           "RANDFARBE=150 150 150;RANDABSTAND=6"),
      Text(w, "TEXT", "schalter_info", Latin1("Der Schalter ist aus.")),
      // SWITCH: label items as TEXT; item 8 is also the initial value.
      {w, "SWITCH", "schalter", Latin1("Schalter"), "", "", "", "", "N"},
      {w, "GRUPPEBOX_ENDE"},
      // A group without title bar or frame for the buttons.
      {w, "GRUPPEBOX", "gruppe_aktionen", "NO_SPACE;", "**CONTAINER**", "1"},
      Button(w, "btn_aendern", "ip_32_ok", Latin1("Text und Farbe ändern"),
             Latin1("Der Server ändert den Zählertext")),
      Button(w, "btn_weiter", "ip_32_resultset_down", Latin1("Zweites Fenster öffnen"),
             Latin1("Der Server zeigt ein weiteres Fenster")),
      {w, "GRUPPEBOX_ENDE"},
  };
  const std::vector<Def> zahlung = ZahlartDefs(w);
  defs.insert(defs.end(), zahlung.begin(), zahlung.end());
  defs.push_back(
      // TEXT_FELD: as TEXT, with the line limit in the options.
      Text(w, "TEXT_FELD", "hinweis",
           Latin1("Jede Aktion geht als Ereignis an den Server.") + kZeile +
               Latin1("Seine Antwort ändert die Anzeige: Texte, Farben, Fenster.") + kZeile +
               Latin1("Ein Klick auf das Bild oder die Gruppe \"Status\" wird ebenfalls gemeldet."),
           "", "MAXZEILEN=3"));
  for (Def& d : DemoFragenObjekte(w)) defs.push_back(std::move(d));
  // Last, so that nothing above it moves.
  defs.push_back({w, "GRUPPE"});
  defs.push_back(Button(w, "btn_bestellung", "ip_32_search", Latin1("Bestellformular"),
                        Latin1("Eingaben: Maske, Zahlen, Datum, Notiz, Kennwort")));
  defs.push_back(Button(w, "btn_kunden", "ip_32_resultset_down", Latin1("Kundenliste"),
                        Latin1("200 Kunden in einer Tabelle; ein Klick auf eine Zeile öffnet den Kunden")));
  defs.push_back(Button(w, "btn_datei", "ip_32_resultset_up", "Dateien",
                        Latin1("Dateien laden, hochladen und öffnen; Geräteinformationen")));
  // One call creates every object; if it fails, the function stops before the window is shown.
  if (!CreateObjects(x, defs)) return false;
  if (!ShowWindow(x, w) || !DemoHauptmenue(x)) return false;
  // Checked only after the start window and the menu are up, so the chosen screen opens over it.
  // An unset or unknown value leaves the start window in front.
  const char* erstes = std::getenv("VINDRA_DEMO_FENSTER");
  if (erstes && std::string(erstes) == kBestellFenster) return ShowOrderWindow(x, s);
  if (erstes && std::string(erstes) == kKundenFenster) return ShowCustomerList(x, s);
  if (erstes && std::string(erstes) == kDateiFenster) return ShowFileWindow(x, s);
  return true;
}

// Returns an empty fenster when the event fits neither form; HandleDemoEvent treats that as
// unknown.
CDemoEvent ParseDemoEvent(const std::string& event) {
  CDemoEvent e;
  // Navigation and function keys of a window: "FENSTER:" + window + ":" + key.
  if (event.rfind("FENSTER:", 0) == 0) {
    // The search starts past "FENSTER:" (8 characters), and only the first colon after the window
    // name splits. So "FENSTER:ZWEITES:*NAVI:BACK" gives window ZWEITES and key "*NAVI:BACK".
    const std::size_t doppelpunkt = event.find(':', 8);
    if (doppelpunkt == std::string::npos) return e;
    e.fenster = event.substr(8, doppelpunkt - 8);
    e.taste = event.substr(doppelpunkt + 1);
    return e;
  }
  // Full name 0x02 [value 0x02].
  if (event.empty() || event.back() != kFeld) return e;
  const std::vector<std::string> teile = SplitList(event);
  if (teile.empty()) return e;
  for (const char* fenster :
       {kStartFenster, kZweitesFenster, kBestellFenster, kKundenFenster, kKundeFenster, kDateiFenster}) {
    const std::string praefix = std::string(fenster) + "_";
    // The full name must be longer than the window prefix, so a bare "START_" names no object. The
    // first window in the list whose prefix fits wins.
    if (teile[0].size() <= praefix.size() || teile[0].compare(0, praefix.size(), praefix) != 0) continue;
    e.fenster = fenster;
    e.objekt = teile[0].substr(praefix.size());
    // An event with only the full name is an action; a second part, even an empty one, sets
    // hat_wert.
    e.hat_wert = teile.size() > 1;
    if (e.hat_wert) e.wert = teile[1];
    break;
  }
  return e;
}

bool HandleDemoEvent(CExchange& x, CDemoSession& s, const std::string& event) {
  // Search events are handled before parsing because their data starts with "**ACSEARCH**" rather
  // than a full name.
  if (event.rfind("**ACSEARCH**", 0) == 0) return ZahlartSuche(x, event);
  const CDemoEvent e = ParseDemoEvent(event);
  if (e.fenster == kZweitesFenster && (e.objekt == "btn_zurueck" || e.taste == "*NAVI:BACK"))
    return ShowWindow(x, kStartFenster);
  if (e.fenster == kBestellFenster) return HandleOrderEvent(x, s, e);
  if (e.fenster == kKundenFenster || e.fenster == kKundeFenster) return HandleCustomerEvent(x, s, e);
  if (e.fenster == kDateiFenster) return HandleFileEvent(x, s, e);
  // Events of other windows, and unreadable ones, end here with success.
  if (e.fenster != kStartFenster) return true;
  // DemoFragenEvent gets the first look at start-window events; when it takes one, its ok becomes
  // the result.
  if (bool ok = true; DemoFragenEvent(x, s, e, ok)) return ok;
  if (e.objekt == "btn_bestellung") return ShowOrderWindow(x, s);
  if (e.objekt == "btn_kunden") return ShowCustomerList(x, s);
  if (e.objekt == "btn_datei") return ShowFileWindow(x, s);
  // The count rises before use, so press 1 takes kFarben[0] and press 5 wraps back to it ((5 - 1)
  // % 4 = 0). The badge changes only when the text change succeeded.
  if (e.objekt == "btn_aendern") {
    ++s.screens.klicks;
    const auto& farbe = kFarben[static_cast<std::size_t>(s.screens.klicks - 1) % kFarben.size()];
    return ChangeObject(x, kStartFenster, "zaehler",
                        {{"INHALT", Zaehlertext(s.screens.klicks)},
                         {"TEXTFARBE", farbe.first},
                         {"BACKFARBE", farbe.second}}) &&
           ChangeObject(x, kStartFenster, "btn_aendern", {{"BADGE", std::to_string(s.screens.klicks)}});
  }
  if (e.objekt == "btn_weiter") return ShowSecondWindow(x, s);
  // An empty chosen key resets the echo to its initial text.
  if (e.objekt == "zahlart" && e.hat_wert)
    return ChangeObject(x, kStartFenster, "zahlart_echo",
                        {{"INHALT", e.wert.empty() ? Latin1("Noch keine Zahlart gewählt.") : "Zahlart: " + e.wert}});
  // Only "1" counts as on. Any other value switches off and sets the fill back to TRANSP.
  if (e.objekt == "schalter" && e.hat_wert) {
    s.screens.schalter = e.wert == "1";
    return ChangeObject(x, kStartFenster, "schalter_info",
                        {{"INHALT", Latin1(s.screens.schalter ? "Der Schalter ist an." : "Der Schalter ist aus.")},
                         {"BACKFARBE", s.screens.schalter ? "200 240 200" : "TRANSP"}});
  }
  // The click overwrites the session info text, and nothing here restores it.
  if (e.objekt == "logo")
    return ChangeObject(x, kStartFenster, "info", {{"INHALT", Latin1("Das Bild wurde angeklickt.")}});
  // Folding the status group, function keys and anything unknown need no
  // answer beyond the end of the exchange.
  return true;
}

}  // namespace vsrv
