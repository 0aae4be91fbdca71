// Choice-list data: splitting, reading entries, the default entry, keys,
// updates and the word filter.
#include "toolkit/auswahl_daten.h"
#include "toolkit/auswahl_modell.h"

#include <gtest/gtest.h>

namespace {

// Test notation: "|" ends an entry (U+009B), "^" splits key and text
// (U+009C), "~" starts a column (U+008B), "#" is a line mark (U+008A).
QString T(const char* s) {
  QString t = QString::fromUtf8(s);
  t.replace(u'|', QChar(0x009B));
  t.replace(u'^', QChar(0x009C));
  t.replace(u'~', QChar(0x008B));
  t.replace(u'#', QChar(0x008A));
  return t;
}

TEST(AuswahlDaten, SplitsAtTheLastCharacterAndShowsWhatIsReadableOfBrokenText) {
  struct Fall {
    const char* text;
    QStringList eintraege;
    bool warnung;
  } faelle[] = {
      {"a|b|c|", {"a", "b", "c"}, false},
      {"a;b;c;", {"a", "b", "c"}, false},          // any last character separates
      {"a|b|c", {"a", "b", "c"}, true},            // final separator lost: nothing lost
      {"a||b|", {"a", "b"}, true},                 // empty entry dropped
      {"|", {}, false},
      {"", {}, false},
      {"x", {}, false},
      {"k1^Eins|k2^Zwei|", {T("k1^Eins"), T("k2^Zwei")}, false},
  };
  for (const Fall& f : faelle) {
    QString warnung;
    EXPECT_EQ(QZAuswahl_Aufteilen(T(f.text), &warnung), f.eintraege) << f.text;
    EXPECT_EQ(!warnung.isEmpty(), f.warnung) << f.text << " " << warnung.toStdString();
  }
}

// The server's text is taken as it is (entries are places in it); that must
// give what splitting it into a list gives, flags included, also where the
// separator is one of the characters the flags look for.
TEST(AuswahlDaten, TextAndListGiveTheSameEntriesAndFlags) {
  const char* faelle[] = {
      "a|b|c|",
      "a|b|c",                      // final separator lost
      "a||b|",                      // empty entry
      "|", "", "x", "||",
      "^{IP_32_LIST}Wählen|k1^Eins~Zwei|k2^{BADGE:2}Drei#Vier#|",
      "a^b~c^d~",                   // "~" (a column mark) separates: no columns
      "k^A{b}{",                    // "{" separates
      "k~A^b^",                     // the key separator separates: no keys
      "Zeile\neins|zwei|",
      "eins\nzwei\n",               // a line break separates: one line each
  };
  for (const char* f : faelle) {
    const QString text = T(f);
    QString w_liste, w_text;
    CQZAuswahlDaten aus_liste, aus_text;
    aus_liste.Setzen(QZAuswahl_Aufteilen(text, &w_liste));
    aus_text.SetzenText(text, &w_text);
    EXPECT_EQ(aus_text.Liste(), aus_liste.Liste()) << f;
    EXPECT_EQ(w_text, w_liste) << f;
    EXPECT_EQ(aus_text.HasKey(), aus_liste.HasKey()) << f;
    EXPECT_EQ(aus_text.Mehrspaltig(), aus_liste.Mehrspaltig()) << f;
    EXPECT_EQ(aus_text.MitBild(), aus_liste.MitBild()) << f;
    EXPECT_EQ(aus_text.MaxZeilen(), aus_liste.MaxZeilen()) << f;
    EXPECT_EQ(aus_text.DefaultInAuswahl(), aus_liste.DefaultInAuswahl()) << f;
    EXPECT_EQ(aus_text.Text(), aus_liste.Text()) << f;
  }
  CQZAuswahlDaten d;
  d.SetzenText(T("^Wählen|k1^Eins~Zwei|k2^{IP_32_OK}Drei#Vier#|"));
  EXPECT_TRUE(d.DefaultInAuswahl());
  EXPECT_EQ(d.Eintrag(0).key, "*AC_NO_VALUE*");
  EXPECT_TRUE(d.HasKey());
  EXPECT_TRUE(d.Mehrspaltig());
  EXPECT_TRUE(d.MitBild());
  EXPECT_EQ(d.MaxZeilen(), 2);
}

TEST(AuswahlDaten, ReadsKeysTextsPicturesBadgesHeadersAndColumns) {
  struct Fall {
    const char* roh;
    const char* key;
    const char* anzeige;
    const char* bild;
    int badge;
    bool header;
    bool waehlbar;
    int zeilen;
  } faelle[] = {
      {"k1^Eins", "k1", "Eins", "", 0, false, true, 1},
      {"Nur Text", "Nur Text", "Nur Text", "", 0, false, true, 1},
      {"k^{BADGE:12}{IP_32_HELP}Hilfe", "k", "Hilfe", "IP_32_HELP", 10, false, true, 1},
      {"k^{IP_32_OK}{BADGE:3}Ok", "k", "Ok", "IP_32_OK", 3, false, true, 1},
      {"k^{BADGE:x}Text", "k", "Text", "", 0, false, true, 1},
      {"k^{offen Text", "k", "{offen Text", "", 0, false, true, 1},  // no closing brace: text
      {"*AC_HEADER*^Obst", "*AC_HEADER*", "Obst", "", 0, true, false, 1},
      // The marker anywhere in the text makes a header; the text around it stays.
      {"*AC_HEADER*Gemüse", "*AC_HEADER*", "Gemüse", "", 0, true, false, 1},
      {"h^Südfrüchte *AC_HEADER*", "*AC_HEADER*", "Südfrüchte ", "", 0, true, false, 1},
      {"*AC_NO_RESULTS*^Nichts gefunden", "*AC_NO_RESULTS*", "Nichts gefunden", "", 0, false, false, 1},
      {"k^Name~Straße~Ort", "k", "Name\nStraße\nOrt", "", 0, false, true, 3},
      {"k^Zwei#Zeilen##", "k", "Zwei\nZeilen", "", 0, false, true, 2},  // trailing breaks go
      {"k^a^b", "k", "a^b", "", 0, false, true, 1},  // a second splitter is text
  };
  for (const Fall& f : faelle) {
    const RQZAuswahlEintrag e = QZAuswahl_EintragLesen(T(f.roh));
    EXPECT_EQ(e.key, T(f.key)) << f.roh;
    EXPECT_EQ(e.anzeige, T(f.anzeige)) << f.roh;
    EXPECT_EQ(e.bild, f.bild) << f.roh;
    EXPECT_EQ(e.badge, f.badge) << f.roh;
    EXPECT_EQ(e.header, f.header) << f.roh;
    EXPECT_EQ(e.Waehlbar(), f.waehlbar) << f.roh;
    EXPECT_EQ(e.zeilen, f.zeilen) << f.roh;
    EXPECT_EQ(e.roh, T(f.roh)) << f.roh;
  }
}

TEST(AuswahlDaten, DefaultEntryKeysFromTheWholeListAndCaseFreeLookup) {
  CQZAuswahlDaten d;
  QStringList l;
  l << T("^{IP_32_LIST}Bitte wählen");
  for (int i = 0; i < 20; ++i) l << QString("Eintrag %1").arg(i);  // no keys in the first twelve
  l << T("Bank^Überweisung~IBAN");                                  // a key and a column later on
  d.Setzen(l);
  EXPECT_TRUE(d.DefaultInAuswahl());
  EXPECT_EQ(d.DefaultBild(), "IP_32_LIST");
  EXPECT_EQ(d.DefaultText(), QString::fromUtf8("Bitte wählen"));
  EXPECT_EQ(d.Eintrag(0).key, "*AC_NO_VALUE*");
  EXPECT_EQ(d.Eintrag(0).anzeige, QString::fromUtf8("Bitte wählen"));
  EXPECT_TRUE(d.HasKey());
  EXPECT_TRUE(d.Mehrspaltig());
  EXPECT_TRUE(d.MitBild());
  EXPECT_EQ(d.MaxZeilen(), 2);
  EXPECT_EQ(d.Suche("BANK"), 21);
  EXPECT_EQ(d.Suche("eintrag 3"), 4);
  EXPECT_EQ(d.Suche("*ac_no_value*"), 0);
  EXPECT_EQ(d.Suche("fehlt"), -1);
  // Read back: every entry followed by U+009B, the default entry with its key.
  EXPECT_TRUE(d.Text().startsWith(T("*AC_NO_VALUE*^{IP_32_LIST}Bitte wählen|Eintrag 0|")));
  EXPECT_TRUE(d.Text().endsWith(T("Bank^Überweisung~IBAN|")));

  CQZAuswahlDaten ohne;
  ohne.Setzen({"a", "b"});
  EXPECT_FALSE(ohne.DefaultInAuswahl());
  EXPECT_FALSE(ohne.HasKey());
  EXPECT_EQ(ohne.Suche("A"), 0);
}

TEST(AuswahlDaten, UpdateReplacesByKeyAndAppendsNewKeys) {
  CQZAuswahlDaten d;
  d.Setzen(QZAuswahl_Aufteilen(T("a^Alpha|b^Beta|")));
  EXPECT_EQ(d.Suche("b"), 1);  // builds the index before the update
  const std::vector<int> g = d.Update(QZAuswahl_Aufteilen(T("B^Bravo|c^Charlie|")));
  EXPECT_EQ(g, (std::vector<int>{1, 2}));
  ASSERT_EQ(d.Anzahl(), 3);
  EXPECT_EQ(d.Eintrag(1).anzeige, "Bravo");
  EXPECT_EQ(d.Eintrag(2).key, "c");
  EXPECT_EQ(d.Suche("C"), 2);
  // An update that turns an entry into a header moves it off its key.
  d.Update({T("a^*AC_HEADER*Kopf")});
  EXPECT_TRUE(d.Eintrag(0).header);
  EXPECT_EQ(d.Suche("a"), -1);

  // Many updates of a list taken from the server's text: every entry keeps
  // its newest text, also when the replaced texts are tidied away, and the
  // search sees the new texts.
  CQZAuswahlDaten v;
  v.SetzenText(T("x^Alt|y^Auch alt|"));
  CQZAuswahlModell m(&v);
  m.Filtern(QZAuswahl_SuchWoerter("alt"));
  EXPECT_EQ(m.rowCount(), 2);
  for (int i = 0; i < 2000; ++i)
    v.Update({T("x^Neu %1").arg(i), T("z%1^Dazu %1").arg(i % 3)});
  ASSERT_EQ(v.Anzahl(), 5);
  EXPECT_EQ(v.Roh(0), T("x^Neu 1999"));
  EXPECT_EQ(v.Roh(1), T("y^Auch alt"));
  EXPECT_EQ(v.Text(), T("x^Neu 1999|y^Auch alt|z0^Dazu 0|z1^Dazu 1|z2^Dazu 2|"));
  m.Filtern(QZAuswahl_SuchWoerter("neu 1999"));
  EXPECT_EQ(m.rowCount(), 1);
  m.Filtern(QZAuswahl_SuchWoerter("alt"));
  EXPECT_EQ(m.rowCount(), 1);
}

TEST(AuswahlDaten, FilterNeedsEveryWordInAnyOrderAndCase) {
  CQZAuswahlDaten d;
  d.Setzen(QZAuswahl_Aufteilen(T("1^Rote Äpfel aus Tirol|2^Grüne Äpfel|3^Rote Beete|4^{IP_32_OK}Tirol rot|")));
  CQZAuswahlModell m(&d);
  m.Neu();
  EXPECT_EQ(m.rowCount(), 4);
  struct Fall {
    const char* suche;
    std::vector<int> eintraege;
  } faelle[] = {
      {"rot", {0, 2, 3}},
      {"rot tirol", {0, 3}},
      {"TIROL  ROT ", {0, 3}},  // case, order and extra blanks do not matter
      {"äpfel", {0, 1}},
      {"ÄPFEL grün", {1}},
      {"ip_32", {}},            // picture names are not text
      {"", {0, 1, 2, 3}},
      {"x", {}},
  };
  for (const Fall& f : faelle) {
    m.Filtern(QZAuswahl_SuchWoerter(QString::fromUtf8(f.suche)));
    std::vector<int> ist;
    for (int z = 0; z < m.rowCount(); ++z) ist.push_back(m.Eintrag(z));
    EXPECT_EQ(ist, f.eintraege) << f.suche;
    for (int z = 0; z < m.rowCount(); ++z) EXPECT_EQ(m.Zeile(m.Eintrag(z)), z);
  }
  // Narrowing step by step gives what a fresh filter gives.
  m.Filtern({});
  for (const char* s : {"r", "ro", "rot", "rot t", "rot ti"}) m.Filtern(QZAuswahl_SuchWoerter(s));
  std::vector<int> ist;
  for (int z = 0; z < m.rowCount(); ++z) ist.push_back(m.Eintrag(z));
  EXPECT_EQ(ist, (std::vector<int>{0, 3}));
  // Headers and informational rows cannot be chosen.
  CQZAuswahlDaten k;
  k.Setzen(QZAuswahl_Aufteilen(T("*AC_HEADER*^Kopf|a^A|")));
  CQZAuswahlModell mk(&k);
  mk.Neu();
  EXPECT_EQ(mk.flags(mk.index(0)), Qt::NoItemFlags);
  EXPECT_TRUE(mk.flags(mk.index(1)).testFlag(Qt::ItemIsSelectable));
  EXPECT_EQ(mk.data(mk.index(1), CQZAuswahlModell::KeyRolle).toString(), "a");
}

}  // namespace
