/*
 * Adds a questions group and two server menu entries, and handles their events. Each handler asks
 * the client something through the exchange and writes the outcome into the start window's
 * "fragen_antwort" text, whichever window the group was built for. DemoFragenEvent returns whether
 * it recognised the event, and ok carries whether the client kept answering.
 */
#include "peer/demo_fragen.h"

#include "peer/demo_app.h"
#include "peer/demo_screens.h"
#include "peer/wire.h"

#include <chrono>
#include <thread>

namespace vsrv {

namespace {

const char kZ = '\x8A';  // line mark

std::vector<std::string> Knopf(const std::string& w, const char* name, const char* bild, const std::string& text) {
  return {w, "BUTTON", name, bild, text, "TAB", "", "", "", "", ""};
}

// A menu entry is the key, byte 0x9C, the text, and a closing 0x9B.
std::string Eintrag(const std::string& schluessel, const std::string& text) {
  return schluessel + "\x9C" + text + "\x9B";
}

bool Antwort(CExchange& x, const std::string& text) {
  return ChangeObject(x, kStartFenster, "fragen_antwort", {{"INHALT", text}});
}

}  // namespace

std::vector<std::vector<std::string>> DemoFragenObjekte(const std::string& w) {
  return {
      {w, "GRUPPEBOX", "gruppe_fragen", "", "Fragen", "1"},
      Knopf(w, "btn_frage", "ip_32_help", Latin1("Ja/Nein-Frage stellen")),
      Knopf(w, "btn_eingabe", "ip_32_ok", Latin1("Text eingeben")),
      Knopf(w, "btn_langsam", "ip_32_search", Latin1("Langsamer Schritt")),
      {w, "TEXT", "fragen_antwort", Latin1("Noch keine Antwort."), "", "", "", "", ""},
      {w, "GRUPPEBOX_ENDE"},
  };
}

bool DemoHauptmenue(CExchange& x) {
  // The two groups are sent in order; if the first call fails, the second is not attempted.
  return x.Call("HAUPTMENUE", {"NOT_VERT_PUNKTE", Eintrag("KUNDEN", Latin1("{IP_32_SEARCH}Kunden suchen"))}).ok &&
         x.Call("HAUPTMENUE", {"FAV_VERT_PUNKTE", Eintrag("HILFE", Latin1("{IP_32_HELP}Hilfe zur Demo"))}).ok;
}

bool DemoFragenEvent(CExchange& x, CDemoSession& s, const CDemoEvent& e, bool& ok) {
  auto log = [&s](const std::string& t) {
    if (s.screens.log) s.screens.log(t);
  };
  if (e.taste == "*NAVI:KUNDEN" || e.taste == "*NAVI:HILFE") {
    // substr(6) drops "*NAVI:", so only the key "KUNDEN" or "HILFE" is shown.
    ok = Antwort(x, Latin1("Menüeintrag gewählt: ") + e.taste.substr(6));
    return true;
  }
  // F2 in the start window asks the same question (keyboard-only use).
  if (e.objekt == "btn_frage" || e.taste.rfind("*FTASTE:F2@", 0) == 0) {
    // MELDUNG: title, text, buttons, default button, picture.
    const CExchange::Answer a =
        x.Call("MELDUNG", {Latin1("Frage"), Latin1("Gefällt Ihnen die Demo?") + kZ + Latin1("(J = Ja, N = Nein)"),
                           "YESNO", "1", "?"});
    log("question answered " + a.text);
    // Answers other than "YES" and "NO" are shown as the client sent them; a failed exchange makes
    // ok false and skips the update.
    ok = a.ok && Antwort(x, Latin1("Ihre Antwort: ") + (a.text == "YES"  ? Latin1("Ja")
                                                        : a.text == "NO" ? Latin1("Nein")
                                                                         : a.text));
    return true;
  }
  if (e.objekt == "btn_eingabe") {
    // EINGABE: title, text, format, initial value, prompt.
    const CExchange::Answer a =
        x.Call("EINGABE", {Latin1("Eingabe"), Latin1("Ihr Name:"), "", "", Latin1("Vorname Nachname")});
    if (!a.ok) {
      ok = false;
      return true;
    }
    log("input answered");
    // Both spellings of the empty marker are treated alike.
    std::string text = a.text == "CANCEL"                        ? Latin1("Eingabe abgebrochen.")
                       : a.text == "<leer>" || a.text == "<LEER>" ? Latin1("Sie haben nichts eingegeben.")
                                                                  : Latin1("Hallo, ") + a.text + "!";
    ok = Antwort(x, text);
    return true;
  }
  if (e.objekt == "btn_langsam") {
    // A slow step: the client shows the status while the server works.
    ok = x.Status(Latin1("Der Server rechnet... bitte warten"));
    // Blocks the calling thread for 1.5 seconds while the client shows the status.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The result is written only if the status call succeeded.
    ok = ok && Antwort(x, Latin1("Der langsame Schritt ist fertig."));
    return true;
  }
  // Not an event of this group; ok stays as the caller set it.
  return false;
}

}  // namespace vsrv
