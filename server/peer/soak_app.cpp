/*
 * Adds extra load to the demo's handling of the start window's change button, counting presses in
 * two atomic counters. gesehen_ counts every press that arrives, cut ones included, and decides
 * the cuts; klicks_ counts only presses that are handled and gives the round number that picks the
 * extra steps. Each step returns false as soon as a call gets no answer, and OnChange passes that
 * false on.
 */
#include "peer/soak_app.h"

#include "peer/demo_screens.h"

#include <string>
#include <vector>

namespace vsrv {

namespace {

constexpr char kSoakFenster[] = "SOAK";

// Bytes of every value, so that a transfer that changes one shows.
std::string Muster(long nummer, std::size_t laenge) {
  std::string out(laenge, '\0');
  unsigned x = static_cast<unsigned>(nummer) * 2654435761u + 1u;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return out;
}

}  // namespace

CSoakApp::CSoakApp(const CServer& server, CDemoOptions options)
    : CDemoApp(server, options), log_(options.log) {}

void CSoakApp::SoakLog(const std::string& text) const {
  if (log_) log_(text);
}

bool CSoakApp::OnChange(CExchange& x, CDemoSession& s, const std::string& event) {
  const CDemoEvent e = ParseDemoEvent(event);
  // Any other event goes to the demo unchanged and is not counted.
  if (e.fenster != kStartFenster || e.objekt != "btn_aendern") return CDemoApp::OnChange(x, s, event);

  // Cut before handling: the press must come again after the reconnect.
  if (++gesehen_ % kTrennenAlle == 0) {
    SoakLog("soak cut");
    return false;
  }
  // Round 35, for example, writes settings (35 % 5 == 0) and transfers a file (35 % 7 == 0).
  const long nummer = ++klicks_;
  SoakLog("soak click " + std::to_string(nummer));
  if (!CDemoApp::OnChange(x, s, event)) return false;
  if (!FensterAufUndAb(x, nummer)) return false;
  if (nummer % kSchreibenAlle == 0 && !Schreiben(x, nummer)) return false;
  if (nummer % kTransferAlle == 0 && !Transfer(x, nummer)) return false;
  SoakLog("soak done " + std::to_string(nummer));
  return true;
}

bool CSoakApp::FensterAufUndAb(CExchange& x, long nummer) {
  if (!x.Call("FENSTER_ERSTELLEN", {kSoakFenster, "Soak", ""}).ok) return false;
  std::vector<std::vector<std::string>> defs;
  defs.reserve(kObjekteJeFenster);
  for (int i = 0; i < kObjekteJeFenster; ++i) {
    const std::string n = std::to_string(i);
    // Every fourth object (i = 3, 7, ...) is a button, giving 50 buttons and 150 text lines out of
    // 200.
    if (i % 4 == 3)
      defs.push_back({kSoakFenster, "BUTTON", "b" + n, "", "Knopf " + n, "", "", "", "", "", ""});
    else
      defs.push_back({kSoakFenster, "TEXT", "t" + n, "Zeile " + n + " von Runde " + std::to_string(nummer), "B",
                      "", "", "", ""});
  }
  if (!CreateObjects(x, defs)) return false;
  return x.Call("FENSTER_LOESCHEN", {kSoakFenster}).ok;
}

bool CSoakApp::Schreiben(CExchange& x, long nummer) {
  const CExchange::Answer a =
      x.Call("SET_SETTINGS", {"DB_SYSTEM", "SOAK_" + std::to_string(nummer % 10), std::to_string(nummer)});
  if (a.ok && a.text != "OK") SoakLog("soak settings answer " + a.text.substr(0, 80));
  return a.ok;
}

bool CSoakApp::Transfer(CExchange& x, long nummer) {
  // The length is 64 KiB plus nummer % 1000, e.g. 65543 bytes in round 7, so the size varies from
  // round to round.
  const std::string inhalt = Muster(nummer, 64 * 1024 + static_cast<std::size_t>(nummer % 1000));
  const CExchange::Answer ab = x.Download("*Download*/soak.bin", inhalt);
  // The upload runs only when the download got an answer.
  const CExchange::Answer auf = ab.ok ? x.Upload("*Download*/soak.bin") : CExchange::Answer{};
  if (!ab.ok || !auf.ok) {
    SoakLog("soak transfer mismatch at " + std::to_string(nummer) + " (no answer)");
    return false;
  }
  // A content mismatch is only logged and true is returned, so the press is still logged as done.
  if (ab.text != "OK" || !auf.uploaded || auf.upload != inhalt)
    SoakLog("soak transfer mismatch at " + std::to_string(nummer) + " (download " + ab.text.substr(0, 60) +
            ", upload " + std::to_string(auf.upload.size()) + " bytes)");
  return true;
}

}  // namespace vsrv
