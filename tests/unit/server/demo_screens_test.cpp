// The demo application's screens as the client meets them on the wire: the
// definitions it sends must be what the client's object types read, and each
// user action must bring the calls that change the screen.
#include "peer/demo_app.h"
#include "peer/wire.h"
#include "server_test_support.h"

#include <map>
#include <regex>
#include <set>

namespace {

using namespace vsrv;
using namespace vsrv_test;

// One FUNK call the server made during an exchange: its name and argument items.
struct Aufruf {
  std::string name;
  std::vector<std::string> items;  // the argument list
};

// Items of a nested list (a definition in a batch, a property list): the
// list's last byte is its separator.
std::vector<std::string> Liste(const std::string& s) { return SplitList(s); }

// Least number of definition items per type (items 0 and 1 included).
const std::map<std::string, std::size_t> kMinItems = {
    {"GRUPPE", 2},  {"GRUPPEBOX", 6},  {"GRUPPEBOX_ENDE", 2}, {"TEXT", 9}, {"TITEL", 9},
    {"TEXT_FELD", 9}, {"BUTTON", 10}, {"BILD", 5},           {"SWITCH", 9},
    {"AUSWAHL", 6},
};

// The window name joined with the object name must be an identifier: a letter or underscore, then
// letters, digits or underscores.
bool IstBezeichner(const std::string& n) {
  static const std::regex re("^[A-Za-z_][A-Za-z0-9_]*$");
  return std::regex_match(n, re);
}

// A UTF-8 sequence for a character in U+0080..U+00FF: the text was not put
// into the 8-bit wire form.
bool HatUtf8(const std::string& s) {
  // Looks for a lead byte 0xC2 or 0xC3 followed by a continuation byte 0x80..0xBF, the pair that
  // encodes U+0080..U+00FF in UTF-8.
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const auto d = static_cast<unsigned char>(s[i + 1]);
    if ((c == 0xC2 || c == 0xC3) && (d & 0xC0) == 0x80) return true;
  }
  return false;
}

// Checks a batch of definitions for one window as the client's object types
// read them; returns the definitions by object name.
std::map<std::string, std::vector<std::string>> PruefeDefinitionen(const Aufruf& batch,
                                                                   const std::string& fenster) {
  std::map<std::string, std::vector<std::string>> objekte;
  EXPECT_EQ(batch.name, "FENSTER_OBJEKTE_ERSTELLEN");
  // Tracks an open GRUPPEBOX so that each one is closed by GRUPPEBOX_ENDE before the next opens
  // and before the batch ends.
  bool gruppe_offen = false;
  for (const std::string& item : batch.items) {
    SCOPED_TRACE(Printable(item));
    // Each batch item is a list of its own with its last byte as separator: item 0 is the window,
    // 1 the type, 2 the object name.
    const std::vector<std::string> d = Liste(item);
    if (d.size() < 2) {
      ADD_FAILURE() << "definition without a type";
      continue;
    }
    EXPECT_EQ(d[0], fenster);
    const auto min = kMinItems.find(d[1]);
    if (min == kMinItems.end()) {
      ADD_FAILURE() << "unknown type " << d[1];
      continue;
    }
    // Definitions that are too short are reported and skipped, so the index checks below never
    // read past the end.
    if (d.size() < min->second) {
      ADD_FAILURE() << "too few items for " << d[1];
      continue;
    }
    for (const std::string& i : d) EXPECT_FALSE(HatUtf8(i)) << Printable(i);
    if (d[1] == "GRUPPEBOX") {
      EXPECT_FALSE(gruppe_offen) << "group boxes do not nest";
      gruppe_offen = true;
      // Item 5 of a group box must be "1" or "0".
      EXPECT_TRUE(d[5] == "1" || d[5] == "0");
    }
    if (d[1] == "GRUPPEBOX_ENDE") {
      EXPECT_TRUE(gruppe_offen);
      gruppe_offen = false;
    }
    // GRUPPE and GRUPPEBOX_ENDE need only two items and carry no name, so only the longer types
    // are checked for a valid, unrepeated name.
    if (min->second > 2) {
      EXPECT_TRUE(IstBezeichner(fenster + "_" + d[2])) << d[2];
      EXPECT_TRUE(objekte.emplace(d[2], d).second) << "duplicate " << d[2];
    }
  }
  EXPECT_FALSE(gruppe_offen);
  return objekte;
}

// Item 2 of the call is a list of "key\x05value" entries; an entry without 0x05 goes under the
// empty key, and a repeated key keeps its last value.
std::map<std::string, std::string> Eigenschaften(const Aufruf& a) {
  std::map<std::string, std::string> out;
  if (a.items.size() < 3) return out;
  for (const std::string& p : Liste(a.items[2])) {
    const std::size_t t = p.find('\x05');
    if (t == std::string::npos) out[""] = p;
    else out[p.substr(0, t)] = p.substr(t + 1);
  }
  return out;
}

// A colour is "TRANSP" or three groups of three digits separated by spaces, e.g. "255 000 128".
bool IstFarbe(const std::string& f) {
  static const std::regex re("^\\d{3} \\d{3} \\d{3}$");
  return f == "TRANSP" || std::regex_match(f, re);
}

// Each test starts a server whose handler passes every connection to one CDemoApp, connects the
// client to session port 3 and records the INIT exchange in start_.
class DemoScreensTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // app_ must exist before the handler that calls it is installed.
    app_ = std::make_unique<CDemoApp>(*server_, CDemoOptions{});
    server_->SetHandler([this](std::shared_ptr<CPeerConnection> c) { app_->Serve(std::move(c)); });
    ASSERT_TRUE(c_.Connect(server_->SessionPort(3)));
    start_ = Austausch("INIT\x02vindra_app\x02");
  }
  // Teardown runs in reverse: the client closes, the server stops, and only then is the app the
  // handler refers to destroyed.
  void TearDown() override {
    c_.Close();
    server_->Stop();
    app_.reset();
  }
  // Sends a message and answers every call of the exchange with "OK" (or
  // the answer `antworten` holds for its name); returns the calls, the last
  // one named "END" with the end message. A download stream comes as one
  // call "FILESEND" whose items are the stream's messages.
  std::vector<Aufruf> Austausch(const std::string& nachricht,
                                const std::map<std::string, std::string>& antworten = {}) {
    // Reads until a message that is neither a FUNK call nor part of a download stream; that
    // message is returned as the "END" call.
    std::vector<Aufruf> calls;
    EXPECT_TRUE(c_.Send(nachricht));
    for (;;) {
      const auto m = c_.Read();
      if (!m) {
        ADD_FAILURE() << "no end of the exchange";
        return calls;
      }
      // FILESEND_START opens a new FILESEND entry, and every later FILESEND_ message is added to
      // the newest entry.
      if (m->rfind("FILESEND_", 0) == 0) {
        if (m->rfind("FILESEND_START", 0) == 0) calls.push_back({"FILESEND", {}});
        calls.back().items.push_back(*m);
        continue;
      }
      if (m->rfind("FUNK\x02", 0) != 0) {
        calls.push_back({"END", {*m}});
        return calls;
      }
      // A call reads "FUNK\x02name\x02args\x02", and its args are a nested list split by their own
      // last byte.
      const std::vector<std::string> f = SplitList(*m);
      Aufruf a;
      a.name = f.size() > 1 ? f[1] : "";
      if (f.size() > 2) a.items = SplitList(f[2]);
      calls.push_back(a);
      const auto antwort = antworten.find(a.name);
      // The app waits for the answer before it goes on, so the reply is sent before the next
      // message is read.
      EXPECT_TRUE(c_.Send("FUNK\x02" + a.name + "\x02" + (antwort == antworten.end() ? "OK" : antwort->second) +
                          "\x02"));
    }
  }
  // Wraps event data as an OC message ending in 0x02.
  std::vector<Aufruf> Ereignis(const std::string& daten, const std::map<std::string, std::string>& antworten = {}) {
    return Austausch("OC\x02" + daten + "\x02", antworten);
  }
  // Call names only, so whole sequences can be compared at once.
  static std::vector<std::string> Namen(const std::vector<Aufruf>& calls) {
    std::vector<std::string> n;
    for (const Aufruf& a : calls) n.push_back(a.name);
    return n;
  }

  std::unique_ptr<CDemoApp> app_;
  CTestClient c_;
  // The calls of the INIT exchange made in SetUp.
  std::vector<Aufruf> start_;
};

TEST_F(DemoScreensTest, StartWindowIsBuiltFromWellFormedDefinitionsAndShown) {
  std::vector<Aufruf> fenster;
  // Calls in the INIT exchange that do not start with FENSTER_ are ignored here.
  for (const Aufruf& a : start_)
    if (a.name.rfind("FENSTER_", 0) == 0) fenster.push_back(a);
  ASSERT_EQ(Namen(fenster), (std::vector<std::string>{"FENSTER_ERSTELLEN", "FENSTER_OBJEKTE_ERSTELLEN",
                                                      "FENSTER_ANZEIGEN"}));
  EXPECT_EQ(fenster[0].items, (std::vector<std::string>{"START", "vindra Demo", "NOCLOSE"}));
  EXPECT_EQ(fenster[2].items, (std::vector<std::string>{"START"}));
  // The exchange ends with the end message "Ign" followed by 0x02.
  EXPECT_EQ(start_.back().items[0], "Ign\x02");

  const auto objekte = PruefeDefinitionen(fenster[1], "START");
  std::multiset<std::string> typen;
  for (const auto& [name, d] : objekte) typen.insert(d[1]);
  for (const char* t : {"TITEL", "TEXT", "BILD", "GRUPPEBOX", "SWITCH", "BUTTON", "TEXT_FELD"})
    EXPECT_TRUE(typen.count(t)) << t;
  // Two of the window, three questions, order form, customer list, files.
  EXPECT_EQ(typen.count("BUTTON"), 8u);
  // Item 4 of the picture is KLICKBAR, the status group's item 4 is its title, the switch's item 8
  // is "N", and the counter text holds the 8-bit byte 0xFC, not UTF-8.
  EXPECT_EQ(objekte.at("logo")[4], "KLICKBAR");
  EXPECT_EQ(objekte.at("gruppe_status")[4], "Status");  // a title with a fold button
  EXPECT_EQ(objekte.at("schalter")[8], "N");
  EXPECT_NE(objekte.at("zaehler")[3].find("gedr\xFC" "ckt"), std::string::npos);
}

TEST_F(DemoScreensTest, ChangeButtonChangesTextColoursAndBadgeOnEveryPress) {
  std::vector<std::map<std::string, std::string>> texte;
  for (int n = 1; n <= 2; ++n) {
    // Each press sends two calls: the counter text gets INHALT, TEXTFARBE and BACKFARBE, and the
    // button gets BADGE set to the press count.
    const auto calls = Ereignis("START_btn_aendern\x02");
    ASSERT_EQ(Namen(calls), (std::vector<std::string>{"OBJEKT_AENDERN", "OBJEKT_AENDERN", "END"}));
    EXPECT_EQ(calls[0].items[0], "START");
    EXPECT_EQ(calls[0].items[1], "zaehler");
    const auto p = Eigenschaften(calls[0]);
    EXPECT_EQ(p.size(), 3u);
    EXPECT_TRUE(IstFarbe(p.at("TEXTFARBE"))) << p.at("TEXTFARBE");
    EXPECT_TRUE(IstFarbe(p.at("BACKFARBE"))) << p.at("BACKFARBE");
    texte.push_back(p);
    EXPECT_EQ(calls[1].items[1], "btn_aendern");
    // The badge counts presses on this connection: 1, then 2.
    EXPECT_EQ(Eigenschaften(calls[1]), (std::map<std::string, std::string>{{"BADGE", std::to_string(n)}}));
  }
  // Both the text and the two colours change between presses, and the second text names the count.
  EXPECT_NE(texte[0].at("INHALT"), texte[1].at("INHALT"));
  EXPECT_NE(texte[1].at("INHALT").find("2-mal"), std::string::npos);
  EXPECT_NE(texte[0].at("TEXTFARBE"), texte[1].at("TEXTFARBE"));
  EXPECT_NE(texte[0].at("BACKFARBE"), texte[1].at("BACKFARBE"));
}

TEST_F(DemoScreensTest, SecondWindowOpensOnceAndBothWaysBackReturnToStart) {
  // The first press creates the ZWEITES window, defines its objects and shows it.
  auto calls = Ereignis("START_btn_weiter\x02");
  ASSERT_EQ(Namen(calls), (std::vector<std::string>{"FENSTER_ERSTELLEN", "FENSTER_OBJEKTE_ERSTELLEN",
                                                    "FENSTER_ANZEIGEN", "END"}));
  ASSERT_GE(calls[0].items.size(), 2u);
  EXPECT_EQ(calls[0].items[0], "ZWEITES");
  // The back button of the navigation bar is allowed.
  EXPECT_TRUE(calls[0].items.size() < 3 || calls[0].items[2].find("NOCLOSE") == std::string::npos);
  const auto objekte = PruefeDefinitionen(calls[1], "ZWEITES");
  ASSERT_TRUE(objekte.count("btn_zurueck"));
  EXPECT_EQ(objekte.at("btn_zurueck")[1], "BUTTON");
  EXPECT_EQ(calls[2].items, (std::vector<std::string>{"ZWEITES"}));

  const std::vector<std::string> zum_start{"FENSTER_ANZEIGEN", "END"};
  calls = Ereignis("ZWEITES_btn_zurueck\x02");
  // Going back only shows START again; ZWEITES is not destroyed.
  EXPECT_EQ(Namen(calls), zum_start);
  EXPECT_EQ(calls[0].items, (std::vector<std::string>{"START"}));

  // The window exists now: it is only shown again.
  calls = Ereignis("START_btn_weiter\x02");
  // The window already exists, so it is only shown, with no new definitions.
  EXPECT_EQ(Namen(calls), (std::vector<std::string>{"FENSTER_ANZEIGEN", "END"}));
  EXPECT_EQ(calls[0].items, (std::vector<std::string>{"ZWEITES"}));

  // Back from the navigation bar, also when sent again after a reconnect.
  calls = Ereignis("FENSTER:ZWEITES:*NAVI:BACK");
  EXPECT_EQ(Namen(calls), zum_start);
  EXPECT_EQ(calls[0].items, (std::vector<std::string>{"START"}));
  // A REPEAT prefix marks a resent message, and the app handles it like the first one.
  calls = Austausch("REPEAT\x02OC\x02" "FENSTER:ZWEITES:*NAVI:BACK\x02");
  EXPECT_EQ(Namen(calls), zum_start);
}

TEST_F(DemoScreensTest, SwitchPictureAndOtherEvents) {
  struct Fall {
    std::string daten;
    std::string objekt;  // empty: the exchange only ends
    std::string inhalt_enthaelt;
  };
  // Rows with an empty object expect no change: a fold toggle, a function key, a bare window name,
  // unknown or empty object names, and data in list form.
  const std::vector<Fall> faelle = {
      {"START_schalter\x02" "1\x02", "schalter_info", " an."},
      {"START_schalter\x02" "0\x02", "schalter_info", " aus."},
      {"START_logo\x02", "info", "Bild"},
      {"START_gruppe_status\x02" "0\x02", "", ""},
      {"FENSTER:START:*FTASTE:F5@", "", ""},
      {"FENSTER:ZWEITES", "", ""},
      {"UNBEKANNT_x\x02", "", ""},
      {"START_\x02", "", ""},
      {"\x02", "", ""},
      {"START_info\x03" "CLICK\x03", "", ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(Printable(f.daten));
    const auto calls = Ereignis(f.daten);
    if (f.objekt.empty()) {
      EXPECT_EQ(Namen(calls), (std::vector<std::string>{"END"}));
      continue;
    }
    ASSERT_EQ(Namen(calls), (std::vector<std::string>{"OBJEKT_AENDERN", "END"}));
    EXPECT_EQ(calls[0].items[0], "START");
    EXPECT_EQ(calls[0].items[1], f.objekt);
    const auto p = Eigenschaften(calls[0]);
    EXPECT_NE(p.at("INHALT").find(f.inhalt_enthaelt), std::string::npos) << p.at("INHALT");
    // BACKFARBE is optional and checked only when present.
    if (p.count("BACKFARBE")) {
      EXPECT_TRUE(IstFarbe(p.at("BACKFARBE")));
    }
  }
}

// The payment choice: its key is echoed into a text; a search narrows the
// list on the server.
TEST_F(DemoScreensTest, PaymentChoiceEchoesTheKeyAndSearchesOnTheServer) {
  std::map<std::string, std::vector<std::string>> objekte;
  for (const Aufruf& a : start_)
    if (a.name == "FENSTER_OBJEKTE_ERSTELLEN") objekte = PruefeDefinitionen(a, "START");
  ASSERT_TRUE(objekte.count("zahlart"));
  EXPECT_EQ(objekte.at("zahlart")[1], "AUSWAHL");
  EXPECT_NE(objekte.at("zahlart")[5].find("SEARCHLIST"), std::string::npos);
  // Item 4 lists the choices as key, 0x9C, label, 0x9B.
  EXPECT_NE(objekte.at("zahlart")[4].find("rech\x9c" "Rechnung\x9b"), std::string::npos);

  // Picking a choice echoes its key, not its label, into zahlart_echo.
  auto calls = Ereignis("START_zahlart\x02" "rech\x02");
  ASSERT_EQ(Namen(calls), (std::vector<std::string>{"OBJEKT_AENDERN", "END"}));
  EXPECT_EQ(calls[0].items[1], "zahlart_echo");
  EXPECT_EQ(Eigenschaften(calls[0]).at("INHALT"), "Zahlart: rech");

  struct Fall {
    std::string suche;
    std::vector<std::string> enthaelt, fehlt;
  } faelle[] = {
      {"RECH", {"rech\x9c", "*AC_HEADER*\x9cSp\xe4ter"}, {"bar\x9c", "*AC_HEADER*\x9cSofort"}},
      {"", {"bar\x9c", "vorkasse\x9c"}, {"*AC_NO_RESULTS*"}},
      {"xyz", {"*AC_NO_RESULTS*"}, {"bar\x9c"}},
  };
  for (const Fall& f : faelle) {
    // An **ACSEARCH** message names the object and the search text joined by 0x03, and the reply
    // sets AC_WERTE of zahlart.
    calls = Ereignis("**ACSEARCH**\x02START_zahlart\x03" + f.suche + "\x02");
    ASSERT_EQ(Namen(calls), (std::vector<std::string>{"OBJEKT_AENDERN", "END"})) << f.suche;
    EXPECT_EQ(calls[0].items[1], "zahlart");
    const std::string liste = Eigenschaften(calls[0]).at("AC_WERTE");
    for (const std::string& t : f.enthaelt) EXPECT_NE(liste.find(t), std::string::npos) << f.suche << " " << t;
    for (const std::string& t : f.fehlt) EXPECT_EQ(liste.find(t), std::string::npos) << f.suche << " " << t;
  }
}

// The file window: built with the folder listing and the device lines the
// client answered, the sample files go down as streams before their
// FILE_DOWNLOAD, an upload starts with the person's pick, FILE_OPEN names
// the PDF.
TEST_F(DemoScreensTest, FileWindowListsDownloadsPicksUploadsAndOpens) {
  // In the folder answer fields are separated by 0x8A and entries end with 0x9B; in the device
  // answer each KEY=value entry ends with 0x04.
  const std::string liste = "vindra-demo.pdf\x8a" "F\x8a" "512 B\x8a" "20261213\x8a\x9b";
  const std::string geraet = "OS=Linux Debian 12\x04" "DEVID=0123456789abcdef0123\x04" "ENV_X=1\x04";
  // Opening the file window first asks for the folder listing and the device lines, then builds
  // the window from the two answers.
  auto calls = Ereignis("START_btn_datei\x02", {{"ORDNER_INHALT", liste}, {"GET_SETTINGS", geraet}});
  ASSERT_EQ(Namen(calls), (std::vector<std::string>{"ORDNER_INHALT", "GET_SETTINGS", "FENSTER_ERSTELLEN",
                                                    "FENSTER_OBJEKTE_ERSTELLEN", "FENSTER_ANZEIGEN", "END"}));
  EXPECT_EQ(calls[0].items, (std::vector<std::string>{"*Download*", "FILEINFO;"}));
  EXPECT_EQ(calls[1].items, (std::vector<std::string>{"DEVICE_INFOS"}));
  const auto objekte = PruefeDefinitionen(calls[3], "DATEI");
  EXPECT_EQ(objekte.at("ordner")[3], "vindra-demo.pdf (512 B)");
  // The 20-character device id is cut to 16 plus "...", and the count of 3 includes ENV_X, which
  // gets no line of its own.
  EXPECT_EQ(objekte.at("geraet")[3], "System: Linux Debian 12\x8aGer\xe4te-ID: 0123456789abcdef...\x8a"
                                     "3 Eintr\xe4ge insgesamt");
  for (const char* b : {"btn_laden", "btn_hochladen", "btn_oeffnen", "btn_zurueck"})
    EXPECT_EQ(objekte.at(b)[1], "BUTTON") << b;

  // Each sample file is streamed before its FILE_DOWNLOAD call; afterwards the listing is read
  // again and two texts are updated.
  calls = Ereignis("DATEI_btn_laden\x02");
  ASSERT_EQ(Namen(calls), (std::vector<std::string>{"FILESEND", "FILE_DOWNLOAD", "FILESEND", "FILE_DOWNLOAD",
                                                    "ORDNER_INHALT", "OBJEKT_AENDERN", "OBJEKT_AENDERN", "END"}));
  // Item 1 of a stream's first message is the file's size in bytes.
  EXPECT_EQ(SplitList(calls[0].items[0])[1], std::to_string(DemoPdf().size()));
  EXPECT_EQ(calls[1].items, (std::vector<std::string>{"*Download*/vindra-demo.pdf", "FILESTREAM"}));
  EXPECT_EQ(SplitList(calls[2].items[0])[1], std::to_string(DemoText().size()));
  EXPECT_EQ(calls[3].items, (std::vector<std::string>{"*Download*/vindra-demo.txt", "FILESTREAM"}));
  // The sample PDF begins with its version header and ends with "%%EOF" and a newline.
  EXPECT_EQ(DemoPdf().rfind("%PDF-1.4\n", 0), 0u);
  EXPECT_EQ(DemoPdf().substr(DemoPdf().size() - 6), "%%EOF\n");

  // A cancelled pick only says so; a refused upload shows the client's answer.
  calls = Ereignis("DATEI_btn_hochladen\x02", {{"FILE_CHOOSE", "!ABBRUCH!"}});
  // "!ABBRUCH!" as the pick answer ends the action before any FILE_UPLOAD.
  ASSERT_EQ(Namen(calls), (std::vector<std::string>{"FILE_CHOOSE", "OBJEKT_AENDERN", "END"}));
  EXPECT_EQ(calls[0].items[0], "READ");
  EXPECT_EQ(Eigenschaften(calls[1]).at("INHALT"), "Keine Datei gew\xe4hlt.");
  calls = Ereignis("DATEI_btn_hochladen\x02",
                   {{"FILE_CHOOSE", "/home/a/x.txt"}, {"FILE_UPLOAD", "FEHLER:Datei konnte nicht hochgeladen werden!"}});
  // The picked path goes to FILE_UPLOAD unchanged, and a refusal is shown after a fixed prefix.
  ASSERT_EQ(Namen(calls), (std::vector<std::string>{"FILE_CHOOSE", "FILE_UPLOAD", "OBJEKT_AENDERN", "END"}));
  EXPECT_EQ(calls[1].items, (std::vector<std::string>{"/home/a/x.txt"}));
  EXPECT_EQ(Eigenschaften(calls[2]).at("INHALT"), "Hochladen abgelehnt: FEHLER:Datei konnte nicht hochgeladen werden!");

  calls = Ereignis("DATEI_btn_oeffnen\x02");
  // FILE_OPEN names the PDF by its download path.
  ASSERT_EQ(Namen(calls), (std::vector<std::string>{"FILE_OPEN", "OBJEKT_AENDERN", "END"}));
  EXPECT_EQ(calls[0].items, (std::vector<std::string>{"*Download*/vindra-demo.pdf"}));

  // Shown again: only the listing is renewed.
  calls = Ereignis("FENSTER:DATEI:*NAVI:BACK");
  EXPECT_EQ(Namen(calls), (std::vector<std::string>{"FENSTER_ANZEIGEN", "END"}));
  calls = Ereignis("START_btn_datei\x02");
  // On a second opening the listing is fetched again and its text updated, with no GET_SETTINGS
  // and no new definitions.
  EXPECT_EQ(Namen(calls), (std::vector<std::string>{"ORDNER_INHALT", "OBJEKT_AENDERN", "FENSTER_ANZEIGEN", "END"}));
}

// What the client answers is shown as text whatever it holds.
TEST(DemoDateiTexte, ListingAndDeviceLinesFromAnyAnswer) {
  // 45 entries of size 1; the text shows at most 40, so it ends with f39 and "5 weitere" (45 −
  // 40).
  std::string viele;
  for (int i = 0; i < 45; ++i) viele += "f" + std::to_string(i) + "\x8a" "F\x8a" "1\x8a\x8a\x9b";
  const struct {
    std::string antwort, text;
  } ordner[] = {
      {"*EMPTY*", "Der Download-Ordner ist leer."},
      {"", "Der Download-Ordner ist leer."},
      {"\x9b\x9b\x8a\x8a", "Der Download-Ordner ist leer."},
      {"FEHLER:\x8aKein Zugriff", "Der Ordner lie\xdf sich nicht lesen: \x8aKein Zugriff"},
      {"a.pdf\x8a" "F\x8a" "12\x8a" "x\x8a\x9b" "sub\\\x8a" "D\x8a\x8a\x8a\x9b" "ohne", "a.pdf (12)\x8asub\\ (Ordner)\x8aohne"},
      {"a\x01\x02" "b\x8a" "F", "a  b"},
      {viele, "f39 (1)\x8a... und 5 weitere"},
  };
  // "*EMPTY*", an empty answer, or entries without names count as empty; a "FEHLER:" answer is
  // shown after a fixed prefix; type D adds "(Ordner)"; control bytes 0x01 and 0x02 become spaces;
  // an entry without a size shows just its name.
  for (const auto& f : ordner) {
    const std::string t = DemoOrdnerText(f.antwort);
    // For the long listing only the end of the text is compared.
    if (f.antwort == viele) {
      EXPECT_EQ(t.substr(t.size() - f.text.size()), f.text);
    } else {
      EXPECT_EQ(t, f.text) << Printable(f.antwort);
    }
  }
  const struct {
    std::string antwort, text;
  } geraet[] = {
      {"", "0 Eintr\xe4ge insgesamt"},
      {"=x\x04ohne\x04\x04", "0 Eintr\xe4ge insgesamt"},
      {"MEMORY_TOTAL_BYTES=8589934592\x04WHO=anna\x04", "Benutzer: anna\x8a" "Arbeitsspeicher: 8192 MB\x8a" "2 Eintr\xe4ge insgesamt"},
      {"MEMORY_TOTAL_BYTES=viel\x04", "Arbeitsspeicher: 0 MB\x8a" "1 Eintr\xe4ge insgesamt"},
      {"NID=" + std::string(200, 'x'), "Rechner: " + std::string(80, 'x') + "...\x8a" "1 Eintr\xe4ge insgesamt"},
  };
  // Entries with an empty key or no "=" are not counted; the lines come in a fixed order, whatever
  // order they are sent in; 8589934592 bytes / 1048576 = 8192 MB and a non-number gives 0; a name
  // over 80 characters is cut to 80 plus "...".
  for (const auto& f : geraet) EXPECT_EQ(DemoGeraetText(f.antwort), f.text) << Printable(f.antwort);
  // Only the part after the last backslash is shown, with the byte count and the first 16 hex
  // digits of the SHA-256, here the "abc" test vector.
  EXPECT_EQ(DemoUploadText("C:\\a\\b.txt", "abc"), "Hochgeladen: b.txt (3 Bytes, SHA-256 ba7816bf8f01cfea...)");
}

}  // namespace
