/*
 * Tests the TCP message path: the list rule that splits fields and items, the byte and text
 * receivers that cut a stream into messages at 0x01, and CQZDispatcher::tcp_process, which sorts
 * each message into a function call, an end of exchange, an ignored or an unknown message. The
 * Dispatch fixture gives the dispatcher callbacks that only record what they are asked, and
 * registers handlers that answer with their own slot name, so each test sees which handler ran,
 * with which arguments, and what was reported. Reports reach `berichte` through the session-end
 * hook and land as files in a temporary folder.
 */
#include "comm/dispatcher.h"
#include "comm/compression.h"
#include "comm/tcp_nachricht.h"
#include "comm/tcp_vindra_empfang.h"

#include "base/error.h"
#include "bombe.h"
#include "base/text_utils.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Field and item separators; QZTcp_Dump writes them as $02$ and $03$.
const QString F = QString(QChar(kTcpFeld));
const QString I = QString(QChar(kTcpItem));

// Builds a function message, FUNK, name and arguments, each ended by F as the list rule needs.
QString Funk(const QString& name, const QString& args) { return "FUNK" + F + name + F + args + F; }

struct Vorgang : IQZSendeVorgang {
  explicit Vorgang(CTCP_vindra_Send_Typ t) : typ(t) {}
  CTCP_vindra_Send_Typ SendeTyp() const override { return typ; }
  void stream_reset() override { ++resets; }
  CTCP_vindra_Send_Typ typ;
  int resets = 0;
};

// Records what the dispatcher asks of the session client, the ping timer and
// the main form; error reports land in a temporary folder and in `berichte`.
class Dispatch : public ::testing::Test {
 protected:
  // Error and debug files go into the temporary folder so the report-size test can find and
  // measure them.
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    QZDiag_SetErrorDir(tmp_.path());
    QZDiag_SetDebugDir(tmp_.path());
    QZMain_Callbacks::SetBeenden([] { return false; });
    QZDiag_SetTestUmgebung([] { return QStringLiteral("TEST"); });
    // The text of each report is collected in berichte; the session-end callback records title,
    // text and restart flag joined by |.
    QZDiag_SetSessionEnd([this](const QString&, const QString& text, bool) { berichte << text; });
    QZMain_Callbacks::SetBeendeSession([this](const QString& t, const QString& x, bool restart) {
      sessionende << (t + "|" + x + "|" + (restart ? "restart" : "ende"));
    });
    // Each callback only reads or writes the fixture fields, so a test steers the dispatcher by
    // setting kommuniziert, funk_laeuft or dialog_offen and reads the counters afterwards.
    RQZDispatchRueckrufe r;
    r.KommuniziertGerade = [this] { return kommuniziert; };
    r.GetIsTCPFunkProcessing = [this] { return funk_laeuft; };
    r.SetIsTCPFunkProcessing = [this](bool an) {
      funk_laeuft = an;
      if (an) ++funk_starts;
    };
    r.SetReconnect = [this](const QString& id) { reconnect << id; };
    r.PingResetTimer = [this] { ++ping_resets; };
    r.PingSendResizeAgain = [this] { ++resize_again; };
    r.OnChangeReset = [this] { ++onchange_resets; };
    r.DialogOffen = [this] { return dialog_offen; };
    d.SetRueckrufe(r);
    d.SetEndeWartezeit(0);
    QZMain_SetStatus(QStringLiteral("*"));
  }
  // The global callbacks capture this, so they are cleared before the fixture is gone; the status
  // is reset for the next test.
  void TearDown() override {
    QZMain_SetStatus(QStringLiteral("*"));
    QZMain_Callbacks::Clear();
    QZDiag_SetEndingTest({});
    QZDiag_SetTestUmgebung({});
    QZDiag_SetSessionEnd({});
    QZDiag_SetErrorDir(QString());
    QZDiag_SetDebugDir(QString());
  }

  // Every slot answers with its own name and remembers its arguments.
  void AlleRegistrieren() {
    for (const char* n : {"AUSWAHL", "EINGABE", "MELDUNG", "GET_SETTINGS", "SET_SETTINGS", "CLIPBOARD",
                          "PRUEF_RESOURCES", "ORDNER_PRUEFEN", "ORDNER_LOESCHEN", "ORDNER_INHALT",
                          "FILE_CHECK", "FILE_DOWNLOAD", "FILE_CHOOSE", "FILE_OPEN", "FILE_UPLOAD",
                          "FILE_DELETE", "FILE_COPY", "DEBUG", "TESTFUNC", "LOCATION", "NOTIFICATION",
                          "HAUPTMENUE", "FINGERAUTH"})
      d.Registriere(n, Echo(n));
    // A prefix handler matches any name that starts with the prefix, underscore included.
    for (const char* p : {"FENSTER_", "OBJEKT_", "OBJEKTCTRL_", "BT_"}) d.RegistrierePrefix(p, Echo(p));
  }
  // Answers with the slot it was registered under, not the name called, so a prefix match shows as
  // the prefix itself.
  PQZFunkHandler Echo(const QString& slot) {
    return [this, slot](const QStringList& args, IQZSendeVorgang*) {
      letzte_args = args;
      return slot;
    };
  }
  PQZFunkHandler Fest(const QString& antwort) {
    return [antwort](const QStringList&, IQZSendeVorgang*) { return antwort; };
  }

  QTemporaryDir tmp_;
  CQZDispatcher d;
  QStringList berichte, sessionende, reconnect, letzte_args;
  bool kommuniziert = false, funk_laeuft = false, dialog_offen = false;
  int funk_starts = 0, ping_resets = 0, resize_again = 0, onchange_resets = 0;
};

// The last character of the whole text is its separator; items inside a field keep their own
// separators, as the FUNK case shows.
TEST(ListenRegel, Examples) {
  const struct {
    QString text;
    QStringList items;
  } faelle[] = {
      {"a" + I + I + "b" + I, {"a", "", "b"}},
      {"a" + I + "b", {"a" + I}},  // not ended by its separator: the last piece is lost
      {I + I, {"", ""}},
      {I, {}},
      {"", {}},
      {"FUNK" + F + "X" + F + "a" + I + F, {"FUNK", "X", "a" + I}},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(ListeAufteilen(f.text), f.items) << QZTcp_Dump(f.text).toStdString();
    // The consuming form gives the same items and leaves nothing behind.
    QString text = f.text;
    // ListeAufteilenVerbrauchend takes its text by reference and must leave it empty.
    EXPECT_EQ(ListeAufteilenVerbrauchend(text), f.items) << QZTcp_Dump(f.text).toStdString();
    EXPECT_TRUE(text.isEmpty());
  }
  // A 1000-character item and an empty one check the consuming split beyond short pieces.
  QString gross = "x" + I + QString(1000, 'g') + I + "" + I + "y" + I;
  EXPECT_EQ(ListeAufteilenVerbrauchend(gross), QStringList({"x", QString(1000, 'g'), "", "y"}));
}

// A big message arrives whole as text, from bytes that are given up.
TEST(Empfang, BigMessageIsHandedOverWithoutACopy) {
  // 3 MiB arrive in 64 KiB pieces without an end mark; all of it must stay buffered until the 0x01
  // in the next read.
  CTCP_vindra_Empfang e;
  QByteArray gross(3 * 1024 * 1024, 'a');
  // A byte above 0x7F checks that the later conversion reads bytes as Latin-1.
  gross[5] = '\xE4';
  for (qsizetype p = 0; p < gross.size(); p += 65536) ASSERT_TRUE(e.Anhaengen(gross.mid(p, 65536)));
  ASSERT_TRUE(e.Anhaengen(QByteArray("\x01klein\x01", 7)));
  QByteArray roh;
  ASSERT_TRUE(e.Naechste(roh));
  EXPECT_EQ(roh, gross);
  ASSERT_TRUE(e.Naechste(roh));
  EXPECT_EQ(roh, "klein");
  // Nothing is left open once both messages are taken.
  EXPECT_EQ(e.Offen(), 0);
  // Alone in the buffer: moved out, then converted from the back.
  ASSERT_TRUE(e.Anhaengen(gross + '\x01'));
  ASSERT_TRUE(e.Naechste(roh));
  // QZTcp_TextVerbrauchend empties the byte array it converts.
  const QString text = QZTcp_TextVerbrauchend(roh);
  EXPECT_TRUE(roh.isEmpty());
  EXPECT_EQ(text, QString::fromLatin1(gross));
}

// With every slot registered, each name must reach its own handler; STATUS is answered by the
// dispatcher itself, and names matching nothing answer kAntwortKeinErgebnis.
TEST_F(Dispatch, DispatchOrderWithEveryHandlerRegistered) {
  AlleRegistrieren();
  const struct {
    QString name;
    QString antwort;
  } faelle[] = {
      {"AUSWAHL", "AUSWAHL"},          {"EINGABE", "EINGABE"},
      {"FENSTER_NEU", "FENSTER_"},     {"OBJEKT_AENDERN", "OBJEKT_"},
      {"OBJEKTCTRL_FOCUS", "OBJEKTCTRL_"}, {"GET_SETTINGS", "GET_SETTINGS"},
      {"SET_SETTINGS", "SET_SETTINGS"}, {"CLIPBOARD", "CLIPBOARD"},
      {"PRUEF_RESOURCES", "PRUEF_RESOURCES"}, {"ORDNER_INHALT", "ORDNER_INHALT"},
      {"FILE_COPY", "FILE_COPY"},      {"DEBUG", "DEBUG"},
      {"TESTFUNC", "TESTFUNC"},        {"BT_SCAN", "BT_"},
      {"LOCATION", "LOCATION"},        {"NOTIFICATION", "NOTIFICATION"},
      {"HAUPTMENUE", "HAUPTMENUE"},    {"FINGERAUTH", "FINGERAUTH"},
      {"STATUS", kAntwortLeseErneut},
      // Exact names, letter case included; prefixes need their "_".
      {"auswahl", kAntwortKeinErgebnis}, {"OBJEKTX", kAntwortKeinErgebnis},
      {"BT", kAntwortKeinErgebnis},    {"FILE_", kAntwortKeinErgebnis},
      {"UNBEKANNT", kAntwortKeinErgebnis}, {"", ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name.toStdString());
    const RQZTcpProzess r = d.tcp_process(Funk(f.name, "a" + I));
    EXPECT_EQ(r.art, RQZTcpProzess::Art::Funktion);
    EXPECT_EQ(r.Funktion, f.name);
    EXPECT_EQ(r.Funktion_Antwort, f.antwort);
  }
  // The processing flag must be off after every call, and the number of starts must equal the
  // number of cases.
  EXPECT_FALSE(funk_laeuft);
  EXPECT_EQ(funk_starts, int(std::size(faelle)));
}

TEST_F(Dispatch, FailureAnswersAndUnregisteredNames) {
  // With no handler registered, every name falls through like an unknown one.
  const struct {
    const char* name;
    const char* antwort;
  } leer[] = {{"MELDUNG", kAntwortKeinErgebnis},   {"GET_SETTINGS", kAntwortKeinErgebnis},
              {"FENSTER_NEU", kAntwortKeinErgebnis}, {"FILE_CHECK", kAntwortKeinErgebnis},
              {"BT_SCAN", kAntwortKeinErgebnis},   {"HAUPTMENUE", kAntwortKeinErgebnis},
              {"LOCATION", kAntwortFehler},        {"NOTIFICATION", kAntwortFehler}};
  // Without a handler, LOCATION and NOTIFICATION answer kAntwortFehler and the other names
  // kAntwortKeinErgebnis.
  for (const auto& f : leer) EXPECT_EQ(d.tcp_process(Funk(f.name, "")).Funktion_Antwort, f.antwort) << f.name;

  // A handler's "!FEHLER!" stays in the first table and for LOCATION and
  // NOTIFICATION; further down it ends as "no result".
  for (const char* n : {"GET_SETTINGS", "FILE_CHECK", "LOCATION", "HAUPTMENUE"})
    d.Registriere(n, Fest(kAntwortFehler));
  d.RegistrierePrefix("BT_", Fest(kAntwortFehler));
  EXPECT_EQ(d.tcp_process(Funk("GET_SETTINGS", "")).Funktion_Antwort, kAntwortFehler);
  EXPECT_EQ(d.tcp_process(Funk("LOCATION", "")).Funktion_Antwort, kAntwortFehler);
  EXPECT_EQ(d.tcp_process(Funk("FILE_CHECK", "")).Funktion_Antwort, kAntwortKeinErgebnis);
  EXPECT_EQ(d.tcp_process(Funk("BT_SCAN", "")).Funktion_Antwort, kAntwortKeinErgebnis);
  // The main-menu handler runs with an empty answer and may give "!FEHLER!".
  EXPECT_EQ(d.tcp_process(Funk("HAUPTMENUE", "")).Funktion_Antwort, kAntwortFehler);

  // An empty handler answer counts as no result here.
  d.Registriere("GET_SETTINGS", Fest(""));
  EXPECT_EQ(d.tcp_process(Funk("GET_SETTINGS", "")).Funktion_Antwort, kAntwortKeinErgebnis);
  // Registering an empty handler removes the registration.
  d.Registriere("GET_SETTINGS", {});
  EXPECT_FALSE(d.Registriert("GET_SETTINGS"));

  // STATUS is refused as a name, BT_ as an exact name while it is a prefix, and FILE_ as a prefix;
  // each refusal throws without writing a report.
  EXPECT_THROW(d.Registriere("STATUS", Fest("x")), EQZFehler);
  EXPECT_THROW(d.Registriere("BT_", Fest("x")), EQZFehler);
  EXPECT_THROW(d.RegistrierePrefix("FILE_", Fest("x")), EQZFehler);
  EXPECT_TRUE(berichte.isEmpty());
}

TEST_F(Dispatch, ArgumentsAndAnswerForm) {
  AlleRegistrieren();
  // Unknown name with an empty argument field.
  const RQZTcpProzess r = d.tcp_process(Funk("X", ""));
  EXPECT_TRUE(r.AntwortSenden());
  // The answer message repeats the name and carries the answer in the third field, each field
  // ended by F.
  EXPECT_EQ(QZTcp_FunkAntwort(r.Funktion, r.Funktion_Antwort), "FUNK" + F + "X" + F + "!FEHLER_NO_RESULT!" + F);

  const struct {
    QString nachricht;
    QStringList args;
  } faelle[] = {
      {Funk("DEBUG", "a" + I + I + "b" + I), {"a", "", "b"}},
      {Funk("DEBUG", ""), {""}},
      {"FUNK" + F + "DEBUG" + F, {""}},
      {Funk("DEBUG", "a" + I) + "b" + F, {""}},   // four fields: one empty argument
      {Funk("DEBUG", "x"), {""}},                  // one character: no items
      {Funk("DEBUG", QZTcp_Komprimieren("k1" + I + "k2" + I)), {"k1", "k2"}},
      {Funk("DEBUG", QZTcp_Komprimieren(QString(100000, u'z') + I)), {QString(100000, u'z')}},
  };
  // In these cases an empty, missing or unusable argument field reaches the handler as one empty
  // argument, while compressed arguments are unpacked before they are split, 100000 characters
  // included.
  for (const auto& f : faelle) {
    letzte_args.clear();
    EXPECT_EQ(d.tcp_process(f.nachricht).Funktion_Antwort, QStringLiteral("DEBUG"));
    EXPECT_EQ(letzte_args, f.args) << QZTcp_Dump(f.nachricht).left(80).toStdString();
  }
}

// MELDUNG needs four items: with three its handler is not called and the answer is kAntwortFehler;
// OnChangeReset is called for each MELDUNG, accepted or not.
TEST_F(Dispatch, Boxes) {
  QStringList gesehen;
  d.Registriere("MELDUNG", [&](const QStringList& a, IQZSendeVorgang*) {
    gesehen = a;
    return QStringLiteral("1");
  });
  d.Registriere("EINGABE", Fest(""));
  const RQZTcpProzess m = d.tcp_process(Funk("MELDUNG", "Titel" + I + "Text" + I + "OK" + I + "0" + I));
  EXPECT_EQ(m.Funktion_Antwort, QStringLiteral("1"));
  EXPECT_EQ(gesehen, QStringList({"Titel", "Text", "OK", "0"}));
  EXPECT_EQ(onchange_resets, 1);
  EXPECT_EQ(ping_resets, 1);

  gesehen.clear();
  EXPECT_EQ(d.tcp_process(Funk("MELDUNG", "Titel" + I + "Text" + I + "OK" + I)).Funktion_Antwort, kAntwortFehler);
  EXPECT_TRUE(gesehen.isEmpty());
  EXPECT_EQ(onchange_resets, 2);

  // For EINGABE an empty handler answer becomes kAntwortLeer, unlike GET_SETTINGS, where it became
  // kAntwortKeinErgebnis.
  EXPECT_EQ(d.tcp_process(Funk("EINGABE", "a" + I + "b" + I + "c" + I + "d" + I + "e" + I)).Funktion_Antwort,
            kAntwortLeer);
}

// STATUS puts its first item into the status, resets the ping timer and answers
// kAntwortLeseErneut, which sends nothing back.
TEST_F(Dispatch, StatusShowsItsTextAndReadsAgain) {
  const RQZTcpProzess r = d.tcp_process(Funk("STATUS", "Bitte warten" + I));
  EXPECT_EQ(r.Funktion_Antwort, kAntwortLeseErneut);
  EXPECT_FALSE(r.AntwortSenden());
  EXPECT_EQ(QZMain_GetStatus().text, QStringLiteral("Bitte warten"));
  EXPECT_EQ(ping_resets, 1);
}

// RELEASE restarts when its third item is 0, MELDUNG_RELEASE ends with 1, and RELEASE_KILL ends
// with two items; each case calls SetReconnect once with an empty id and sends no answer.
TEST_F(Dispatch, ReleaseGroupEndsTheSession) {
  const struct {
    QString nachricht;
    QString ende;
  } faelle[] = {
      {Funk("RELEASE", "Tschuess" + I + "Text" + I + "0" + I), "Tschuess|Text|restart"},
      {Funk("MELDUNG_RELEASE", "T" + I + "X" + I + "1" + I), "T|X|ende"},
      {Funk("RELEASE_KILL", "T" + I + "X" + I), "T|X|ende"},
      {Funk("RELEASE", ""), "||restart"},  // missing items count as empty
  };
  for (const auto& f : faelle) {
    sessionende.clear();
    reconnect.clear();
    const RQZTcpProzess r = d.tcp_process(f.nachricht);
    EXPECT_TRUE(r.Release);
    EXPECT_FALSE(r.AntwortSenden());
    EXPECT_EQ(sessionende, QStringList{f.ende});
    EXPECT_EQ(reconnect, QStringList{QString()});
  }
}

// A message whose first field is Ign or * ends an exchange. In these cases the status is cleared
// only when no function runs, no dialog is open and nothing else communicates, yet for the ping
// exchange it is cleared with function and dialog set; stream_reset and PingSendResizeAgain run
// once each time, and the ping timer is reset for every type but the ping.
TEST_F(Dispatch, EndOfExchange) {
  Vorgang oc(CTCP_vindra_Send_Typ::tstOCDaten), ping(CTCP_vindra_Send_Typ::tstPing);
  const struct {
    QString nachricht;
    Vorgang* vorgang;
    bool funk, dialog, komm;
    bool geloescht;
    int ping_reset;
  } faelle[] = {
      {"Ign" + F, &oc, false, false, false, true, 1},
      {"*" + F, &oc, false, false, false, true, 1},
      {"Ign" + F + "rest" + F, &ping, true, true, false, true, 0},
      {"*" + F, &oc, true, false, false, false, 1},   // a function is running
      {"*" + F, &oc, false, true, false, false, 1},   // a dialog box is open
      {"Ign" + F, &oc, false, false, true, false, 1}, // another exchange holds the connection
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(QZTcp_Dump(f.nachricht).toStdString());
    QZMain_SetStatus(QStringLiteral("Status"));
    funk_laeuft = f.funk;
    dialog_offen = f.dialog;
    kommuniziert = f.komm;
    // The counters are zeroed per case because the two Vorgang objects are shared by all cases.
    ping_resets = resize_again = f.vorgang->resets = 0;
    const RQZTcpProzess r = d.tcp_process(f.nachricht, f.vorgang);
    EXPECT_EQ(r.art, RQZTcpProzess::Art::AustauschEnde);
    EXPECT_FALSE(r.AntwortSenden());
    EXPECT_EQ(QZMain_GetStatus().text.isEmpty(), f.geloescht);
    EXPECT_EQ(f.vorgang->resets, 1);
    EXPECT_EQ(ping_resets, f.ping_reset);
    EXPECT_EQ(resize_again, 1);
  }
  // A status with an action stays.
  QZMain_SetStatus(QStringLiteral("Status"), QStringLiteral("Abbrechen"), [] {});
  funk_laeuft = dialog_offen = kommuniziert = false;
  // Called without an exchange object; the status with an action must survive.
  d.tcp_process("Ign" + F);
  EXPECT_EQ(QZMain_GetStatus().text, QStringLiteral("Status"));
}

// The bare word, a message opening with an empty field, the empty text and a lone F are ignored
// without starting a function or writing a report.
TEST_F(Dispatch, IgnoredAndUnknownMessages) {
  AlleRegistrieren();
  for (const QString& m : {QStringLiteral("FUNK"), F + "FUNK" + F + "DEBUG" + F, QString(), F}) {
    EXPECT_EQ(d.tcp_process(m).art, RQZTcpProzess::Art::Ignoriert);
  }
  EXPECT_EQ(funk_starts, 0);
  EXPECT_TRUE(berichte.isEmpty());

  // An unknown first field is reported once with a dump of the message, and nothing is sent back.
  const RQZTcpProzess r = d.tcp_process("HALLO" + F + "x" + I + F);
  EXPECT_EQ(r.art, RQZTcpProzess::Art::UnbekannterBefehl);
  EXPECT_FALSE(r.AntwortSenden());
  ASSERT_EQ(berichte.size(), 1);
  EXPECT_TRUE(berichte[0].contains("Client hat einen unbekannten TCP-Befehl erhalten."));
  EXPECT_TRUE(berichte[0].contains("HALLO$02$x$03$$02$"));
  // Not ended by 0x02: the list rule takes the last character as separator.
  EXPECT_EQ(d.tcp_process("FUNK" + F + "DEBUG").art, RQZTcpProzess::Art::UnbekannterBefehl);
}

// A failing handler answers kAntwortFehler, the answer is sent and the processing flag is cleared.
// std::runtime_error texts and unpacking failures are reported under the function name; EQZAbort
// is not reported. Arguments starting with *QZCOMP* are Base64 of zlib data.
TEST_F(Dispatch, FailuresInsideAFunctionAnswerFehlerAndAreReported) {
  AlleRegistrieren();
  d.Registriere("CLIPBOARD", [](const QStringList&, IQZSendeVorgang*) -> QString {
    throw std::runtime_error("kaputt");
  });
  d.Registriere("DEBUG", [](const QStringList&, IQZSendeVorgang*) -> QString { throw EQZAbort(); });

  // Beyond the 64 MiB limit of decompressed arguments.
  const QByteArray bombe = ZipBombe(80);
  const struct {
    QString nachricht;
    const char* bericht;  // empty: no report
  } faelle[] = {
      {Funk("CLIPBOARD", "a" + I), "Funktion: CLIPBOARD\r\nkaputt"},
      {Funk("DEBUG", "a" + I), ""},  // abandoned silently: reported where it happened
      {Funk("TESTFUNC", "*QZCOMP*kein base64!"), "Funktion: TESTFUNC\r\nÜbergabe ist kein Base64-Code"},
      {Funk("TESTFUNC", "*QZCOMP*" + QString::fromLatin1(QByteArray("nozlib").toBase64())),
       "Funktion: TESTFUNC\r\nDekomprimieren fehlgeschlagen"},
      {Funk("TESTFUNC", "*QZCOMP*" + QString::fromLatin1(bombe.toBase64())),
       "Funktion: TESTFUNC\r\nDekomprimieren fehlgeschlagen: Ergebnis zu groß"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.bericht);
    berichte.clear();
    const RQZTcpProzess r = d.tcp_process(f.nachricht);
    EXPECT_EQ(r.Funktion_Antwort, kAntwortFehler);
    EXPECT_TRUE(r.AntwortSenden());
    EXPECT_FALSE(funk_laeuft);
    if (*f.bericht == 0) {
      EXPECT_TRUE(berichte.isEmpty());
    } else {
      ASSERT_EQ(berichte.size(), 1);
      EXPECT_TRUE(berichte[0].contains(QString::fromUtf8(f.bericht))) << berichte[0].left(300).toStdString();
      // Each report also carries the message after TCP-Daten:.
      EXPECT_TRUE(berichte[0].contains("TCP-Daten:"));
    }
  }
}

// Whatever a server sends, its dump in a report, a log line or an error
// answer is cut to a fixed size with the total length named.
TEST_F(Dispatch, ReportsOfHugeMessagesStayBounded) {
  AlleRegistrieren();
  // 4 Mi characters 0x03, the same character as I, which is why the error answer below starts with
  // FEHLER: followed by I.
  const QString riesig(4 * 1024 * 1024, QChar(0x03));
  d.Registriere("CLIPBOARD", [&](const QStringList&, IQZSendeVorgang*) -> QString {
    throw EQZFehler("kaputt: " + riesig);
  });
  d.Registriere("DEBUG", [&](const QStringList&, IQZSendeVorgang*) { return "FEHLER:" + riesig; });
  const struct {
    QString nachricht;
    const char* bericht;  // part of the report; empty: none
  } faelle[] = {
      {"HALLO" + F + riesig + F, "unbekannten TCP-Befehl"},    // unknown first field
      {riesig + F, "unbekannten TCP-Befehl"},                  // ... that is itself huge
      {"X" + QString(2 * 1024 * 1024, QChar(kTcpFeld)), "(2097152 Felder)"},  // a field per byte
      {Funk("CLIPBOARD", "a" + I), "kaputt: "},                // an exception quoting the data
      {Funk("DEBUG", "a" + I), ""},                            // an error answer quoting it
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.bericht);
    berichte.clear();
    const RQZTcpProzess r = d.tcp_process(f.nachricht);
    // Even the error answer, which quotes riesig, is cut near kDumpMax.
    EXPECT_LT(r.Funktion_Antwort.size(), kDumpMax + 100);
    if (*f.bericht == 0) {
      EXPECT_TRUE(berichte.isEmpty());
      EXPECT_TRUE(r.Funktion_Antwort.startsWith("FEHLER:" + I));
      // 7 is the length of FEHLER:, so the total named is 4194304 + 7 = 4194311 characters.
      EXPECT_TRUE(r.Funktion_Antwort.endsWith("...(" + QString::number(riesig.size() + 7) + " Zeichen)"));
      continue;
    }
    ASSERT_EQ(berichte.size(), 1);
    EXPECT_TRUE(berichte[0].contains(QString::fromUtf8(f.bericht))) << berichte[0].left(300).toStdString();
    // Reports stay under 512 KiB and name the total length of what they cut.
    EXPECT_LT(berichte[0].size(), 512 * 1024);
    EXPECT_TRUE(berichte[0].contains(" Zeichen)"));
  }
  // Every crash report written stays under 1 MiB.
  const QFileInfoList dateien = QDir(tmp_.path()).entryInfoList({"appcrash_*"}, QDir::Files);
  EXPECT_FALSE(dateien.isEmpty());
  for (const QFileInfo& i : dateien) EXPECT_LT(i.size(), 1024 * 1024) << i.fileName().toStdString();
}

// CQZTcpEmpfang collects bytes and hands out text messages ended by 0x01; bytes after the last
// 0x01 wait for the next read.
TEST(Empfang, MessagesAcrossAndWithinReads) {
  CQZTcpEmpfang e;
  QString m;
  EXPECT_FALSE(e.Naechste(m));
  e.Anhaengen(QByteArray("FUNK\x02"));
  EXPECT_FALSE(e.Naechste(m));
  e.Anhaengen(QByteArray("A\x02\x01Ign\x02\x01*"));
  ASSERT_TRUE(e.Naechste(m));
  EXPECT_EQ(m, "FUNK" + F + "A" + F);
  ASSERT_TRUE(e.Naechste(m));
  EXPECT_EQ(m, "Ign" + F);
  EXPECT_FALSE(e.Naechste(m));
  // The trailing * is the one byte still open.
  EXPECT_EQ(e.Offen(), 1);
  // Two end marks in a row give an empty message, and byte 0xFF becomes U+00FF.
  e.Anhaengen(QByteArray("\x01\x01\xff\x01", 4));
  ASSERT_TRUE(e.Naechste(m));
  EXPECT_EQ(m, QStringLiteral("*"));
  ASSERT_TRUE(e.Naechste(m));
  EXPECT_EQ(m, QString());
  ASSERT_TRUE(e.Naechste(m));
  EXPECT_EQ(m, QString(QChar(0xFF)));
  EXPECT_EQ(e.Offen(), 0);

  // A message without its end beyond the limit is refused.
  CQZTcpEmpfang klein(8);
  EXPECT_TRUE(klein.Anhaengen(QByteArray("12345678")));
  EXPECT_FALSE(klein.Anhaengen(QByteArray("9")));
  CQZTcpEmpfang ok(8);
  // Only the open tail counts: two ended 8-byte messages plus 8 open bytes in one read are
  // accepted.
  EXPECT_TRUE(ok.Anhaengen(QByteArray("1234567\x01" "1234567\x01" "12345678")));
}

}  // namespace
