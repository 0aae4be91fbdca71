/*
 * Drives the file window. ShowFileWindow lists the client's download folder on every visit. On the
 * first visit it also reads the device information and creates the window's objects; later visits
 * only refresh the listing. HandleFileEvent maps each button to an action: Laden sends DemoPdf and
 * DemoText and relists the folder, Hochladen lets the user pick a file and fetches it, and Oeffnen
 * asks the client to open the PDF. Each action reports into the "ergebnis" text, and any failed
 * exchange returns false at once, skipping the later steps.
 */
#include "peer/demo_datei.h"

#include "peer/demo_app.h"
#include "peer/demo_screens.h"
#include "peer/wire.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vsrv {

namespace {

using Def = std::vector<std::string>;

const std::string kW = kDateiFenster;
constexpr std::size_t kMaxZeilen = 40;   // listing lines shown
constexpr std::size_t kMaxWert = 80;     // characters of one shown value

// A button definition for this window with a picture, a text and a tooltip; the unused columns
// stay empty.
Def Button(const char* name, const char* bild, const std::string& text, const std::string& tooltip) {
  return {kW, "BUTTON", name, bild, text, "TAB", "", "", "", "", tooltip};
}

// Control bytes of an answer ("!FEHLER!" 0x03 text) as spaces, cut short.
std::string Anzeige(std::string_view text, std::size_t max = 200) {
  std::string out;
  // Each byte below 0x20 becomes a space and at most max bytes are kept, with "..." appended when
  // text was cut, e.g. max 5 on "abcdefg" gives "abcde...".
  for (char c : text.substr(0, max)) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  if (text.size() > max) out += "...";
  return out;
}

// Splits at every separator and keeps empty pieces between two separators, but a trailing
// separator adds no empty last piece, e.g. "a;;b;" gives "a", "", "b", and "" gives nothing.
std::vector<std::string_view> Teile(std::string_view s, char trenner) {
  std::vector<std::string_view> out;
  std::size_t a = 0;
  for (std::size_t e; (e = s.find(trenner, a)) != std::string_view::npos; a = e + 1) out.push_back(s.substr(a, e - a));
  if (a < s.size()) out.push_back(s.substr(a));
  return out;
}

std::string Sha256Hex(std::string_view daten) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // An empty string when the digest fails; otherwise the 32 digest bytes become 64 hex digits,
  // high nibble first.
  if (EVP_Digest(daten.data(), daten.size(), md, &n, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

std::string DateiName(std::string_view pfad) {
  // Both slash kinds count as separators; a path without either is already the name.
  const std::size_t p = pfad.find_last_of("/\\");
  return std::string(p == std::string_view::npos ? pfad : pfad.substr(p + 1));
}

bool Ergebnis(CExchange& x, const std::string& text) {
  return ChangeObject(x, kW, "ergebnis", {{"INHALT", text}});
}

// The download folder as the window shows it.
bool Auflisten(CExchange& x, std::string& text) {
  // Asks for the "*Download*" folder with FILEINFO; a failed exchange returns false and leaves
  // text untouched.
  const CExchange::Answer a = x.Call("ORDNER_INHALT", {"*Download*", "FILEINFO;"});
  if (!a.ok) return false;
  text = DemoOrdnerText(a.text);
  return true;
}

bool Laden(CExchange& x, CDemoSession& s) {
  // The PDF goes first, and if its exchange fails the text file is never sent. A failed exchange
  // ends the action, while an answer other than "OK" is only reported.
  const CExchange::Answer pdf = x.Download(kDemoPdfZiel, DemoPdf());
  if (!pdf.ok) return false;
  const CExchange::Answer txt = x.Download(kDemoTextZiel, DemoText());
  if (!txt.ok) return false;
  if (s.screens.log) s.screens.log("files sent: pdf " + Printable(pdf.text, 80) + ", text " + Printable(txt.text, 80));
  std::string liste;
  if (!Auflisten(x, liste) || !ChangeObject(x, kW, "ordner", {{"INHALT", liste}})) return false;
  // Success only when both answers are "OK"; otherwise the shown error is the PDF's answer, unless
  // the PDF was the one that succeeded.
  if (pdf.text == "OK" && txt.text == "OK") return Ergebnis(x, Latin1("Zwei Dateien liegen im Download-Ordner."));
  return Ergebnis(x, "Fehler beim Laden: " + Anzeige(pdf.text == "OK" ? txt.text : pdf.text));
}

bool Hochladen(CExchange& x, CDemoSession& s) {
  const CExchange::Answer wahl = x.Call("FILE_CHOOSE", {"READ", Latin1("Datei zum Hochladen wählen"), ""});
  if (!wahl.ok) return false;
  std::string pfad = wahl.text;
  // A cancel or an empty answer only reports; only a failed exchange ends the action.
  if (pfad == "!ABBRUCH!" || pfad.empty()) return Ergebnis(x, Latin1("Keine Datei gewählt."));
  // Answers starting with "FEHLER:" are shown and no upload is attempted.
  if (pfad.rfind("FEHLER:", 0) == 0) return Ergebnis(x, Anzeige(pfad));
  // One file: no line mark after it; several: the first.
  pfad = pfad.substr(0, pfad.find(kZeile));
  const CExchange::Answer a = x.Upload(pfad);
  if (!a.ok) return false;
  // The upload counts only if the client answered "FILESTREAM" and bytes arrived; anything else is
  // reported as refused, with the client's text.
  if (a.text != "FILESTREAM" || !a.uploaded) return Ergebnis(x, "Hochladen abgelehnt: " + Anzeige(a.text));
  // The log gets the full hash, while the window shows only its first 16 digits.
  if (s.screens.log)
    s.screens.log("upload " + Printable(DateiName(pfad), 80) + " " + std::to_string(a.upload.size()) +
                  " bytes sha256 " + Sha256Hex(a.upload));
  return Ergebnis(x, DemoUploadText(pfad, a.upload));
}

bool Oeffnen(CExchange& x, CDemoSession& s) {
  // Refers to the PDF by the same download target that Laden writes to.
  const CExchange::Answer a = x.Call("FILE_OPEN", std::vector<std::string>{kDemoPdfZiel});
  if (!a.ok) return false;
  if (s.screens.log) s.screens.log("open: " + Printable(a.text, 120));
  if (a.text == "OK") return Ergebnis(x, Latin1("Die PDF-Datei ist zum Öffnen übergeben."));
  return Ergebnis(x, Latin1("Öffnen nicht möglich: ") + Anzeige(a.text));
}

// Builds a one-page PDF from five objects: catalog, page tree, page, font and content stream. The
// stream length is taken from the content string, so changing the text keeps the length entry
// right.
std::string BaueDemoPdf() {
  const std::string inhalt = "BT /F1 28 Tf 72 760 Td (vindra Demo) Tj 0 -40 Td /F1 14 Tf "
                             "(Diese Datei kam vom Server.) Tj ET\n";
  const std::vector<std::string> objekte = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(inhalt.size()) + " >>\nstream\n" + inhalt + "endstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> lagen;
  for (std::size_t i = 0; i < objekte.size(); ++i) {
    // Each object's byte offset is recorded before the object is appended, for the cross-reference
    // table.
    lagen.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objekte[i] + "\nendobj\n";
  }
  // startxref must point at this offset, where "xref" begins.
  const std::size_t xref = pdf.size();
  // Entry 0 is the free head entry, so the table has objects.size() + 1 entries, here 6.
  pdf += "xref\n0 " + std::to_string(objekte.size() + 1) + "\n0000000000 65535 f \n";
  char zeile[32];
  for (std::size_t lage : lagen) {
    // Each entry is exactly 20 bytes, e.g. the first object at offset 9 (after the 9-byte header)
    // becomes "0000000009 00000 n \n".
    std::snprintf(zeile, sizeof zeile, "%010zu 00000 n \n", lage);
    pdf += zeile;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objekte.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

const std::string& DemoPdf() {
  // Built once on first use; every later call returns the same string.
  static const std::string pdf = BaueDemoPdf();
  return pdf;
}

const std::string& DemoText() {
  static const std::string text =
      "vindra Demo\n\nDiese Textdatei hat der Referenzserver in den Download-Ordner gelegt.\n"
      "Gr\xC3\xBC\xC3\x9F" "e aus dem Server, 12,50 \xE2\x82\xAC.\n";
  return text;
}

std::string DemoOrdnerText(std::string_view antwort) {
  // The literal answer "*EMPTY*" and a listing with no named entries give the same text.
  if (antwort == "*EMPTY*") return Latin1("Der Download-Ordner ist leer.");
  // The seven characters of "FEHLER:" are dropped before the rest is shown.
  if (antwort.rfind("FEHLER:", 0) == 0)
    return Latin1("Der Ordner ließ sich nicht lesen: ") + Anzeige(antwort.substr(7));
  std::string text;
  std::size_t zeilen = 0, weitere = 0;
  // Entries are split at byte 0x9B and fields at the line mark. Field 0 is the name, field 1 "D"
  // marks a folder, and otherwise a non-empty field 2 is shown in brackets.
  for (std::string_view eintrag : Teile(antwort, '\x9B')) {
    const std::vector<std::string_view> f = Teile(eintrag, kZeile);
    if (f.empty() || f[0].empty()) continue;
    // After 40 shown lines, further entries are only counted, e.g. 45 named entries end in "...
    // und 5 weitere".
    if (zeilen == kMaxZeilen) {
      ++weitere;
      continue;
    }
    std::string zeile = Anzeige(f[0], kMaxWert);
    if (f.size() > 1 && f[1] == "D") zeile += " (Ordner)";
    else if (f.size() > 2 && !f[2].empty()) zeile += " (" + Anzeige(f[2], 20) + ")";
    if (!text.empty()) text += kZeile;
    text += zeile;
    ++zeilen;
  }
  if (weitere) text += kZeile + std::string("... und ") + std::to_string(weitere) + " weitere";
  // When no entry had a name, the folder is shown as empty.
  return text.empty() ? Latin1("Der Download-Ordner ist leer.") : text;
}

std::string DemoGeraetText(std::string_view antwort) {
  // Only these keys are shown, in this order, each at most once even if the answer repeats it.
  static const std::vector<std::pair<const char*, const char*>> kZeigen = {
      {"OS", "System"},           {"NID", "Rechner"},          {"WHO", "Benutzer"},
      {"Sprache_Dev", "Sprache"}, {"ScreenPixels", "Bildschirm"}, {"MEMORY_TOTAL_BYTES", "Arbeitsspeicher"},
      {"CLIENT_VERSION", "Programmversion"}, {"DEVID", "Geräte-ID"},
  };
  std::vector<std::pair<std::string_view, std::string_view>> eintraege;
  for (std::string_view e : Teile(antwort, kInfo)) {
    const std::size_t gleich = e.find('=');
    // Entries with no "=" or with an empty key are skipped and not counted in the total.
    if (gleich == std::string_view::npos || gleich == 0) continue;
    eintraege.emplace_back(e.substr(0, gleich), e.substr(gleich + 1));
  }
  std::string text;
  for (const auto& [name, titel] : kZeigen) {
    for (const auto& [n, wert] : eintraege) {
      if (n != name) continue;
      std::string w;
      if (n == "MEMORY_TOTAL_BYTES") {
        // At most 20 digits are parsed, and shifting right by 20 gives whole mebibytes, e.g.
        // 17179869184 gives "16384 MB"; an unparsable value gives "0 MB".
        w = std::to_string(std::strtoull(std::string(wert.substr(0, 20)).c_str(), nullptr, 10) >> 20) + " MB";
      } else if (n == "DEVID") {
        w = Anzeige(wert, 16);
      } else {
        w = Anzeige(wert, kMaxWert);
      }
      if (!text.empty()) text += kZeile;
      text += Latin1(titel) + ": " + w;
      break;
    }
  }
  if (!text.empty()) text += kZeile;
  // The total counts every well-formed entry, whether shown or not.
  text += std::to_string(eintraege.size()) + Latin1(" Einträge insgesamt");
  return text;
}

std::string DemoUploadText(std::string_view pfad, std::string_view daten) {
  // Only the file name is shown, not the client path, cut to 80 characters; the 16 hex digits are
  // the first 8 of the 32 digest bytes.
  return "Hochgeladen: " + Anzeige(DateiName(pfad), kMaxWert) + " (" + std::to_string(daten.size()) +
         " Bytes, SHA-256 " + Sha256Hex(daten).substr(0, 16) + "...)";
}

bool ShowFileWindow(CExchange& x, CDemoSession& s) {
  CDemoDatei& st = s.screens.datei;
  std::string liste;
  // The listing is read on every visit before anything is created, so a failed read leaves the
  // window uncreated.
  if (!Auflisten(x, liste)) return false;
  if (!st.erstellt) {
    // Device information is read only when the window is first built, so its lines are never
    // refreshed later.
    const CExchange::Answer info = x.Call("GET_SETTINGS", std::vector<std::string>{"DEVICE_INFOS"});
    if (!info.ok) return false;
    // Without "NOCLOSE": the navigation bar offers "back".
    if (!x.Call("FENSTER_ERSTELLEN", {kW, "Dateien", ""}).ok) return false;
    const std::vector<Def> defs = {
        {kW, "TITEL", "titel", "Dateien", "", "", "", "", ""},
        {kW, "TEXT", "hinweis",
         Latin1("Der Server legt Dateien in den Download-Ordner, liest ihn, holt eine Datei Ihrer Wahl "
                "und lässt die PDF-Datei öffnen."),
         "", "", "", "", "TEXT_BREIT"},
        {kW, "GRUPPEBOX", "gruppe_ordner", "", "Download-Ordner", "1"},
        {kW, "TEXT_FELD", "ordner", liste, "", "", "245 248 255", "", "MAXZEILEN=6;RANDFARBE=150 150 150;RANDABSTAND=6"},
        {kW, "GRUPPEBOX_ENDE"},
        {kW, "GRUPPEBOX", "gruppe_aktionen", "NO_SPACE;", "**CONTAINER**", "1"},
        Button("btn_laden", "ip_32_resultset_down", "Beispieldateien laden",
               Latin1("Der Server sendet eine PDF- und eine Textdatei")),
        Button("btn_hochladen", "ip_32_resultset_up", "Datei hochladen",
               Latin1("Sie wählen eine Datei, der Server holt sie")),
        Button("btn_oeffnen", "ip_32_search", Latin1("PDF öffnen"),
               Latin1("Öffnet die geladene PDF-Datei mit dem Programm des Desktops")),
        {kW, "GRUPPEBOX_ENDE"},
        {kW, "TEXT", "ergebnis", Latin1("Noch keine Aktion."), "B", "", "", "", "RANDFARBE=150 150 150;RANDABSTAND=6"},
        {kW, "GRUPPEBOX", "gruppe_geraet", "", Latin1("Geräteinformationen"), "1"},
        {kW, "TEXT_FELD", "geraet", DemoGeraetText(info.text), "", "", "245 248 255", "",
         "MAXZEILEN=13;RANDFARBE=150 150 150;RANDABSTAND=6"},
        {kW, "GRUPPEBOX_ENDE"},
        {kW, "GRUPPE"},
        Button("btn_zurueck", "ip_32_ok", Latin1("Zurück zum Start"), Latin1("Zeigt wieder das Startfenster")),
    };
    if (!CreateObjects(x, defs)) return false;
    // Set only after every object exists, so a failed creation is attempted again on the next
    // visit.
    st.erstellt = true;
  } else if (!ChangeObject(x, kW, "ordner", {{"INHALT", liste}})) {
    return false;
  }
  if (!x.Call("FENSTER_ANZEIGEN", std::vector<std::string>{kW}).ok) return false;
  if (s.screens.log) s.screens.log("file window shown");
  return true;
}

bool HandleFileEvent(CExchange& x, CDemoSession& s, const CDemoEvent& e) {
  // Back, from the button or the navigation bar, returns to the start window.
  if (e.objekt == "btn_zurueck" || e.taste == "*NAVI:BACK")
    return x.Call("FENSTER_ANZEIGEN", std::vector<std::string>{kStartFenster}).ok;
  if (e.objekt == "btn_laden") return Laden(x, s);
  if (e.objekt == "btn_hochladen") return Hochladen(x, s);
  if (e.objekt == "btn_oeffnen") return Oeffnen(x, s);
  // Other objects of this window need no action.
  return true;
}

}  // namespace vsrv
