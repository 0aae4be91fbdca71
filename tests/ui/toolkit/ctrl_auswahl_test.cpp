// The choice control as a person meets it: the query button with its prompt,
// the list with search, keys and choosing, server-side search, new data while
// the list is open, and the choice box opened by the query button.
#include "toolkit/ctrl_auswahl.h"
#include "toolkit/auswahl_liste.h"
#include "toolkit/auswahl_modell.h"
#include "toolkit/ctrl_button.h"
#include "toolkit_test_util.h"

#include <QLineEdit>
#include <QTest>

#include <atomic>

namespace {

// "|" ends an entry (U+009B), "^" splits key and text (U+009C).
QString T(const char* s) {
  QString t = QString::fromUtf8(s);
  t.replace(u'|', QChar(0x009B));
  t.replace(u'^', QChar(0x009C));
  return t;
}

const char* kZahlung = "^{IP_32_LIST}Zahlart wählen|*AC_HEADER*^Sofort|bar^Barzahlung|karte^Kreditkarte|"
                       "*AC_HEADER*^Später|rech^Rechnung|rate^Ratenkauf auf Rechnung|";

class AuswahlTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    RQZFensterWerte w;
    w.InhaltHoehe = 1000;
    QZCtrl_SetFensterWerte(w);
    host.resize(420, 520);
    a = new CQZAuswahl(&host);
    a->setObjectName("W_ausw");
    a->move(10, 10);
    a->SetQZ_OnValueChanged([this](QObject*, const QString& k) { gemeldet << k; });
  }
  void TearDown() override {
    QZAuswahl_SetAuswahlBox(nullptr);
    ToolkitTest::TearDown();
  }
  // Lays the control out as a window would and shows it.
  void Anzeigen() {
    Zeigen(&host);
    Layout();
  }
  void Layout() {
    QZCtrl_Flush();
    a->QZ_Resize(400, 0);
    QZCtrl_Flush();
  }
  std::vector<QString> Zeilen() const {
    std::vector<QString> z;
    CQZAuswahlModell* m = a->ListView()->Modell();
    for (int i = 0; i < m->rowCount(); ++i) z.push_back(m->data(m->index(i), CQZAuswahlModell::KeyRolle).toString());
    return z;
  }
  QString Markiert() const {
    const int z = a->ListView()->LV_Markiert();
    return z < 0 ? QString() : a->ListView()->Modell()->data(a->ListView()->Modell()->index(z), CQZAuswahlModell::KeyRolle).toString();
  }
  static void Taste(QWidget* w, Qt::Key key) { QTest::keyClick(w, key); }
  void Tippen(const char* text) {
    for (const char* p = text; *p; ++p) QTest::keyClick(a->SuchEingabe(), *p);
  }

  QWidget host;
  CQZAuswahl* a = nullptr;
  QStringList gemeldet;
};

TEST_F(AuswahlTest, QueryButtonShowsThePromptOrTheChosenEntry) {
  a->SetQZ_DataText(T(kZahlung));
  Anzeigen();
  ASSERT_EQ(a->AnzeigeCtrl(), a->QueryButton());
  EXPECT_TRUE(a->QueryButton()->isVisible());
  EXPECT_FALSE(a->ListView()->isVisible());
  EXPECT_EQ(a->QueryButton()->QZ_Value(), QString::fromUtf8("{IP_32_LIST}Zahlart wählen"));

  struct Fall {
    const char* wert;
    const char* knopf;
  } faelle[] = {
      {"KARTE", "{}Kreditkarte"},  // keys compare without case
      {"rech", "{}Rechnung"},
      {"gibtsnicht", "{}Unbekannter Eintrag 'gibtsnicht'"},
      {"", "{IP_32_LIST}Zahlart wählen"},
  };
  for (const Fall& f : faelle) {
    a->SetQZ_Value(QString::fromUtf8(f.wert));
    Layout();
    EXPECT_EQ(a->QueryButton()->QZ_Value(), QString::fromUtf8(f.knopf)) << f.wert;
  }
  // Without a default entry and without a value: the query text and picture.
  a->SetQZ_DataText(T("a^A|b^B|"));
  a->Auswahl().QueryText = "Bitte";
  Layout();
  EXPECT_EQ(a->QueryButton()->QZ_Value(), QString::fromUtf8("{IP_32_LIST}Bitte"));
}

TEST_F(AuswahlTest, ListChoosesByKeysAndReportsTheKey) {
  a->SetQZ_AuswahlAnzeige("LISTE");
  a->SucheImmerSichtbar = true;
  a->SetQZ_DataText(T(kZahlung));
  Anzeigen();
  ASSERT_TRUE(a->ListView()->isVisible());
  ASSERT_TRUE(a->QZ_Suche_Sichtbar());
  EXPECT_EQ(Zeilen(), (std::vector<QString>{"*AC_NO_VALUE*", "*AC_HEADER*", "bar", "karte", "*AC_HEADER*", "rech",
                                            "rate"}));
  // Focus goes to the search box; two words in any order and case filter.
  a->QZ_Focus_Set();
  ASSERT_TRUE(a->SuchEingabe()->hasFocus());
  Tippen("RECHNUNG auf");
  EXPECT_EQ(Zeilen(), std::vector<QString>{"rate"});
  a->SuchEingabe()->clear();
  Tippen("rech");
  EXPECT_EQ(Zeilen(), (std::vector<QString>{"rech", "rate"}));
  // Down moves into the list and selects the first entry; Down moves on
  // without choosing; Enter chooses.
  Taste(a->SuchEingabe(), Qt::Key_Down);
  ASSERT_TRUE(a->ListView()->hasFocus());
  EXPECT_EQ(Markiert(), "rech");
  Taste(a->ListView(), Qt::Key_Down);
  EXPECT_EQ(Markiert(), "rate");
  EXPECT_TRUE(gemeldet.isEmpty());
  Taste(a->ListView(), Qt::Key_Return);
  EXPECT_EQ(gemeldet, QStringList{"rate"});
  EXPECT_EQ(a->QZ_Value(), "rate");

  // Up on the first entry goes back to the search box and selects nothing.
  a->ListView()->setFocus();
  Taste(a->ListView(), Qt::Key_Up);
  EXPECT_EQ(Markiert(), "rech");
  Taste(a->ListView(), Qt::Key_Up);
  EXPECT_TRUE(a->SuchEingabe()->hasFocus());
  EXPECT_EQ(Markiert(), "");

  // Space chooses too; headers are skipped by the keys.
  a->SuchEingabe()->clear();
  a->ListView()->setFocus();
  a->ListView()->LV_EintragMarkieren(0);
  Taste(a->ListView(), Qt::Key_Down);
  EXPECT_EQ(Markiert(), "bar");
  Taste(a->ListView(), Qt::Key_Space);
  EXPECT_EQ(gemeldet, (QStringList{"rate", "bar"}));

  // The default entry stands for no value: it reports the empty key.
  a->ListView()->setFocus();
  a->ListView()->LV_EintragMarkieren(0);
  Taste(a->ListView(), Qt::Key_Return);
  EXPECT_EQ(gemeldet.last(), "");
  EXPECT_EQ(a->QZ_Value(), "");

  // A mouse click chooses; a click on a header does not.
  const QRect kopf = a->ListView()->visualRect(a->ListView()->Modell()->index(1));
  QTest::mouseClick(a->ListView()->viewport(), Qt::LeftButton, Qt::NoModifier, kopf.center());
  EXPECT_EQ(gemeldet.size(), 3);
  const QRect karte = a->ListView()->visualRect(a->ListView()->Modell()->index(3));
  QTest::mouseClick(a->ListView()->viewport(), Qt::LeftButton, Qt::NoModifier, karte.center());
  EXPECT_EQ(gemeldet.last(), "karte");
}

TEST_F(AuswahlTest, AutoResetReportsButKeepsTheValue) {
  a->SetQZ_AuswahlAnzeige("LISTE");
  a->Auswahl().AutoReset = true;
  a->SetQZ_DataText(T("a^A|b^B|"));
  a->SetQZ_Value("a");
  Anzeigen();
  EXPECT_EQ(Markiert(), "a");
  a->AuswahlChange("b");
  EXPECT_EQ(gemeldet, QStringList{"b"});
  EXPECT_EQ(a->QZ_Value(), "a");
}

TEST_F(AuswahlTest, ServerSearchReportsOnce400msAfterTheLastKey) {
  a->SetQZ_DataText(T("a^Alpha|"));
  QStringList suchen;
  a->SetQZ_OnSearchChanged([&](QObject*, const QString& t) { suchen << t; });
  Anzeigen();
  ASSERT_TRUE(a->ListView()->isVisible());  // server search always shows the list
  ASSERT_TRUE(a->QZ_Suche_Sichtbar());
  a->SuchEingabe()->setFocus();
  Tippen("abc");
  EXPECT_TRUE(suchen.isEmpty());
  // Every row passes: the server filters.
  EXPECT_EQ(Zeilen(), std::vector<QString>{"a"});
  ASSERT_TRUE(WaitUntil([&] { return !suchen.isEmpty(); }, 3000));
  QTest::qWait(700);
  EXPECT_EQ(suchen, QStringList{"abc"});
}

TEST_F(AuswahlTest, NewDataWhileTheListIsOpenKeepsTheSearchAndTheChoice) {
  a->SetQZ_AuswahlAnzeige("LISTE");
  a->SucheImmerSichtbar = true;
  a->SetQZ_DataText(T("a^Apfel|b^Birne|c^Apfelsine|"));
  a->SetQZ_Value("c");
  Anzeigen();
  a->QZ_Focus_Set();
  Tippen("apfel");
  EXPECT_EQ(Zeilen(), (std::vector<QString>{"a", "c"}));
  // Replaced while open: the words typed still filter, the value is marked.
  a->SetQZ_DataText(T("x^Apfelkuchen|c^Apfelsine|y^Banane|"));
  QZCtrl_Flush();
  EXPECT_EQ(Zeilen(), (std::vector<QString>{"x", "c"}));
  EXPECT_EQ(Markiert(), "c");
  EXPECT_EQ(a->QZ_Suche_Text(), "apfel");
  // Entry updates: a new key is appended, a known one changes its text.
  a->QZ_Data_Update(T("y^Apfelbanane|z^Apfelmus|"));
  QZCtrl_Flush();
  EXPECT_EQ(Zeilen(), (std::vector<QString>{"x", "c", "y", "z"}));
  EXPECT_EQ(a->Daten().Eintrag(2).anzeige, "Apfelbanane");
  EXPECT_EQ(a->QZ_DataText(), T("x^Apfelkuchen|c^Apfelsine|y^Apfelbanane|z^Apfelmus|"));
  // A long list makes the control use its offered height, not more.
  QStringList viele;
  for (int i = 0; i < 5000; ++i) viele << QString("k%1").arg(i) + QChar(0x009C) + QString("Eintrag %1").arg(i);
  a->QZ_Data_Set_Liste(viele);
  a->QZ_Resize(400, 300);
  EXPECT_LE(a->height(), 300);
  EXPECT_GT(a->ListView()->height(), 100);
}

TEST_F(AuswahlTest, QueryButtonOpensTheRegisteredBoxAndTakesItsAnswer) {
  std::atomic<int> geoeffnet{0};
  RQZAuswahlBoxAnfrage gefragt;
  QZAuswahl_SetAuswahlBox([&](const RQZAuswahlBoxAnfrage& an) {
    gefragt = an;
    ++geoeffnet;
    return geoeffnet == 1 ? QStringLiteral("KARTE") : QStringLiteral("CANCEL");
  });
  a->Auswahl().QueryText = "Zahlung";
  a->SetQZ_DataText(T("bar^Bar|karte^Karte|"));
  a->SetQZ_Value("bar");
  Anzeigen();
  QTest::mouseClick(a->QueryButton(), Qt::LeftButton, Qt::NoModifier, a->QueryButton()->rect().center());
  ASSERT_TRUE(WaitUntil([&] { return !gemeldet.isEmpty(); }, 5000));
  EXPECT_EQ(gefragt.titel, "Zahlung");
  EXPECT_EQ(gefragt.wert, "bar");
  EXPECT_EQ(gefragt.daten, T("bar^Bar|karte^Karte|"));
  EXPECT_EQ(gemeldet, QStringList{"KARTE"});
  ASSERT_TRUE(WaitUntil([&] { return !a->BoxOffen(); }, 5000));
  Layout();
  EXPECT_EQ(a->QueryButton()->QZ_Value(), "{}Karte");
  // Cancelled: nothing changes.
  QTest::mouseClick(a->QueryButton(), Qt::LeftButton, Qt::NoModifier, a->QueryButton()->rect().center());
  ASSERT_TRUE(WaitUntil([&] { return geoeffnet == 2 && !a->BoxOffen(); }, 5000));
  EXPECT_EQ(gemeldet, QStringList{"KARTE"});
  EXPECT_EQ(a->QZ_Value(), "KARTE");
}

}  // namespace
