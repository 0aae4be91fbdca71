// The terminal as a person meets it: the main form in this process connects
// over TLS to a scripted reference server, which builds a window inside the
// INIT exchange; clicks go out as OnChange events and the server's answers
// change the screen.
#include "form_e2e.h"

#include "objects/obj_typen.h"
#include "objects/types/typ_elementgruppe.h"
#include "objects/types/typ_grid.h"
#include "peer/demo_app.h"
#include "peer/demo_screens.h"
#include "peer/wire.h"
#include "toolkit/auswahl_liste.h"
#include "toolkit/auswahl_modell.h"
#include "toolkit/ctrl_auswahl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Def = std::vector<std::string>;

const std::string F = "\x02";
const std::string I = "\x03";

// A definition list of FENSTER_OBJEKTE_ERSTELLEN: each definition ended by
// the info separator, each of those ended by the item separator.
std::string Defs(const std::vector<Def>& defs) {
  std::vector<std::string> items;
  for (const Def& d : defs) items.push_back(vsrv::JoinList(d, vsrv::kInfo));
  return vsrv::JoinList(items);
}

// OBJEKT_AENDERN arguments: window, object, "NAME" 0x05 value per property.
std::string Aendern(const std::string& w, const std::string& o,
                    const std::vector<std::pair<std::string, std::string>>& props) {
  std::vector<std::string> p;
  for (const auto& [n, v] : props) p.push_back(n + vsrv::kAenderung + v);
  return vsrv::JoinList({w, o, vsrv::JoinList(p, vsrv::kInfo)});
}

// The exact event message of a click on a button of window W.
std::string Klick(const std::string& objekt) { return "OC" + F + "W_" + objekt + F + F; }

Def Text(const char* typ, const char* name, const std::string& text, const char* farbe = "",
         const char* fuellung = "", const char* optionen = "") {
  return {"W", typ, name, text, "", farbe, fuellung, "", optionen};
}
Def Button(const char* name, const std::string& text) {
  return {"W", "BUTTON", name, "ip_32_ok", text, "TAB", "", "", "", "", "Tipp"};
}

class ObjectsE2E : public FormE2E {
 protected:
  // A held event is let go, so the client can close.
  void VorDemEnde() override { gate = true; }

  // Cluster selection, INIT with the demo's settings, window W with `defs`
  // shown, end of the exchange; the client's keep-alive is answered from
  // here on.
  void Oeffnen(const std::vector<Def>& defs) {
    s.Timeout(60000)
        .AcceptConnection()
        .ClusterSelect(vsrv::CClusterChoice::Stay())
        .Expect("^INIT" + F + "vindra_app" + F + "$")
        .Call("SET_SETTINGS", "QZ_SESSION_ID" + I + "E2E1" + I, "^OK$")
        .Call("SET_SETTINGS", "LOGIN" + I + "tester" + I, "^OK$")
        .Call("FENSTER_ERSTELLEN", "W" + I + "Alle Typen" + I + "NOCLOSE" + I, "^OK$")
        .Call("FENSTER_OBJEKTE_ERSTELLEN", Defs(defs), "^OK$")
        .Call("FENSTER_ANZEIGEN", "W" + I, "^OK$")
        .EndExchange()
        .AutoAnswer("^\\*" + F, vsrv::EndExchange());
  }

  // Ends the script (the client closes when the form goes), starts the
  // scenario and the form, and waits for window W on screen.
  QZ_Fenster* Starten() {
    s.ExpectClosed();
    s.Start(*server);
    gestartet = true;
    form = std::make_unique<TMain>(QStringList{});
    form->resize(900, 700);
    form->show();
    const bool da = WaitUntil(
        [&] {
          CQZObjCtrl* c = CQZObjCtrl::Instance();
          return c && c->Fenster_Aktiv_Name() == "W" && c->GetActiveWindow()->isVisible() &&
                 !form->StartScreenVisible();  // it goes when the INIT exchange has ended
        },
        60000);
    EXPECT_TRUE(da) << s.Trace();
    return da ? CQZObjCtrl::Instance()->GetActiveWindow() : nullptr;
  }

  template <class T>
  T* Feld(const char* name) {
    return qobject_cast<T*>(Obj(QString("W_") + name));
  }

  // A left click at the widget's centre, as the platform delivers it, at
  // once (the queue tests click while an event is in flight).
  static void Klicken(QWidget* w) {
    const QPointF p = QRectF(w->rect()).center();
    const QPointF g = w->mapToGlobal(p);
    QMouseEvent druck(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &druck);
    QMouseEvent los(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &los);
  }

  // The OnChange events the server received, in order.
  std::vector<std::string> Ereignisse() const {
    std::vector<std::string> oc;
    for (const std::string& m : s.ReceivedMessages(0))
      if (m.rfind("OC" + F, 0) == 0) oc.push_back(m);
    return oc;
  }

  // A step that takes the event `erwartet` and holds the answer until the
  // test opens the gate.
  void ExpectGehalten(const std::string& erwartet) {
    s.Expect(
        [this, erwartet](const std::string& m) {
          if (m != erwartet) return false;
          for (int i = 0; i < 6000 && !gate; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return true;
        },
        "the event " + erwartet.substr(3) + ", held until the test's clicks are done");
  }

  // Fill colour as painted: the pixel at three quarters of the width (the
  // text sits left) and half the height of the widget.
  static QColor Fuellung(QWidget* w) {
    const QImage bild = w->grab().toImage();
    return bild.pixelColor(bild.width() * 3 / 4, bild.height() / 2);
  }

  std::atomic<bool> gate{false};
};

// ------------------------------------------------------------------ every type

TEST_F(ObjectsE2E, ServerBuildsAWindowWithEveryType) {
  Oeffnen({
      Text("TITEL", "titel", "Alle Typen"),
      Text("TEXT", "rot", "Rot", "255 255 255", "220 030 030"),
      {"W", "GRUPPE"},
      {"W", "GRUPPEBOX", "gb", "", "Gruppe", "1"},
      Text("TEXT_FELD", "tf", "Ein Textfeld mit zwei Zeilen", "", "", "MAXZEILEN=2"),
      {"W", "SWITCH", "sw", "Schalter", "", "", "", "", "J"},
      {"W", "GRUPPEBOX_ENDE"},
      {"W", "VERTGRUPPE", "vg", ""},
      Text("TEXT", "oben", "Oben"),
      Text("TEXT", "unten", "Unten"),
      {"W", "VERTGRUPPE_ENDE"},
      {"W", "VERTGRUPPEBOX", "vb", "", "Vertikal", "1"},
      Button("btn", vsrv::Latin1("Drück mich")),
      {"W", "BILD", "bild", "logo", "KLICKBAR"},
      {"W", "VERTGRUPPEBOX_ENDE"},
      {"W", "KOORD_LAYOUT", "k", "0", "0", "10", "10"},
  });
  QZ_Fenster* w = Starten();
  ASSERT_NE(w, nullptr);

  struct Fall {
    const char* name;
    const char* klasse;
  };
  const Fall faelle[] = {
      {"titel", "QZ_Text"},      {"rot", "QZ_Text"},         {"gb", "QZ_GruppeBox"},
      {"tf", "QZ_TextFeld"},     {"sw", "QZ_Switch"},        {"vg", "QZ_VertGruppe"},
      {"oben", "QZ_Text"},       {"unten", "QZ_Text"},       {"vb", "QZ_VertGruppeBox"},
      {"btn", "QZ_Button"},      {"bild", "QZ_Bild"},        {"k", "QZ_KoordLayout"},
  };
  for (const Fall& f : faelle) {
    QWidget* o = Feld<QWidget>(f.name);
    ASSERT_NE(o, nullptr) << f.name;
    EXPECT_STREQ(o->metaObject()->className(), f.klasse) << f.name;
    EXPECT_TRUE(w->isAncestorOf(o)) << f.name;
    EXPECT_TRUE(o->isVisible()) << f.name;
  }
  EXPECT_EQ(Feld<QZ_Text>("titel")->TextProps()->Text(), "Alle Typen");
  EXPECT_TRUE(Feld<QZ_Text>("titel")->IsTitel);
  EXPECT_EQ(Feld<QZ_Text>("rot")->TextProps()->Text(), "Rot");
  EXPECT_EQ(Feld<QZ_TextFeld>("tf")->QZ_Text()->Text(), "Ein Textfeld mit zwei Zeilen");
  EXPECT_EQ(Feld<QZ_Switch>("sw")->Value(), "1");
  EXPECT_EQ(Feld<QZ_Button>("btn")->QZ_Value(), QString::fromUtf8("{ip_32_ok}Drück mich"));
  EXPECT_TRUE(Feld<QZ_Bild>("bild")->FSendClick);

  // Nesting: the boxes hold what came between their start and end.
  auto* gb = Feld<QWidget>("gb");
  auto* vg = Feld<QWidget>("vg");
  auto* vb = Feld<QWidget>("vb");
  EXPECT_TRUE(gb->isAncestorOf(Feld<QWidget>("tf")));
  EXPECT_TRUE(gb->isAncestorOf(Feld<QWidget>("sw")));
  EXPECT_TRUE(vg->isAncestorOf(Feld<QWidget>("oben")));
  EXPECT_TRUE(vg->isAncestorOf(Feld<QWidget>("unten")));
  EXPECT_TRUE(vb->isAncestorOf(Feld<QWidget>("btn")));
  EXPECT_TRUE(vb->isAncestorOf(Feld<QWidget>("bild")));
  EXPECT_FALSE(gb->isAncestorOf(vg));
  EXPECT_FALSE(gb->isAncestorOf(Feld<QWidget>("rot")));
  // The vertical group stacks: "unten" lies below "oben".
  EXPECT_GT(Feld<QWidget>("unten")->mapTo(w, QPoint(0, 0)).y(), Feld<QWidget>("oben")->mapTo(w, QPoint(0, 0)).y());

  const QImage bild = form->grab().toImage();
  ASSERT_FALSE(bild.isNull());
  bild.save(QDir::temp().filePath("vindra_e2e_objects.png"));
  // The server's fill colour is painted behind the red text.
  EXPECT_EQ(Fuellung(Feld<QWidget>("rot")), QColor(220, 30, 30));
  // And it is inside the window's picture where the object sits.
  QWidget* rot = Feld<QWidget>("rot");
  const QPoint mitte = rot->mapTo(form.get(), QPoint(rot->width() * 3 / 4, rot->height() / 2));
  EXPECT_EQ(bild.pixelColor(mitte), QColor(220, 30, 30));
}

// ------------------------------------------------------------------ click and answer

TEST_F(ObjectsE2E, AClickGoesToTheServerAndItsAnswerChangesTheScreen) {
  Oeffnen({Text("TEXT", "rot", "Rot", "255 255 255", "220 030 030"), {"W", "GRUPPE"}, Button("btn", "Los")});
  s.Expect("^OC" + F + "W_btn" + F + F + "$")
      .Call("OBJEKT_AENDERN",
            Aendern("W", "rot", {{"INHALT", vsrv::Latin1("Geändert")}, {"BACKFARBE", "030 160 030"}}), "^OK$")
      .EndExchange();
  ASSERT_NE(Starten(), nullptr);
  auto* rot = Feld<QZ_Text>("rot");
  ASSERT_NE(rot, nullptr);
  EXPECT_EQ(Fuellung(rot), QColor(220, 30, 30));

  Klicken(Feld<QWidget>("btn"));
  ASSERT_TRUE(WaitUntil([&] { return rot->TextProps()->Text() == QString::fromUtf8("Geändert"); }, 60000))
      << s.Trace();
  EXPECT_TRUE(WaitUntil([&] { return Fuellung(rot) == QColor(30, 160, 30); }, 10000));
  form->grab().toImage().save(QDir::temp().filePath("vindra_e2e_objects_changed.png"));
  // The form goes while the event's task may still be finishing its
  // exchange: the task ends before the session client is freed.
  EXPECT_EQ(Ereignisse(), std::vector<std::string>{Klick("btn")});
}

// ------------------------------------------------------------------ queued clicks

// Six buttons clicked while the first event's exchange is held by the
// server; then, once the queue is idle, a last button marks the end of what
// was sent.
struct QueueFall {
  const char* name;
  bool anzeigen_in_erster_antwort;  // FENSTER_ANZEIGEN in the first answer
  std::vector<std::string> gesendet;
};

class ObjectsE2EQueue : public ObjectsE2E, public ::testing::WithParamInterface<QueueFall> {};

TEST_P(ObjectsE2EQueue, QuickClicksWhileTheFirstIsInFlight) {
  const QueueFall& fall = GetParam();
  std::vector<Def> defs = {Text("TEXT", "zaehler", "0")};
  for (const char* b : {"b1", "b2", "b3", "b4", "b5", "b6", "ende"}) defs.push_back(Button(b, b));
  Oeffnen(defs);
  int n = 0;
  for (const std::string& oc : fall.gesendet) {
    if (n == 0) {
      ExpectGehalten(oc);
    } else {
      s.Expect("^" + oc + "$");
    }
    ++n;
    s.Call("OBJEKT_AENDERN", Aendern("W", "zaehler", {{"INHALT", std::to_string(n)}}), "^OK$");
    if (n == 1 && fall.anzeigen_in_erster_antwort) s.Call("FENSTER_ANZEIGEN", "W" + I, "^OK$");
    s.EndExchange();
  }
  ASSERT_NE(Starten(), nullptr);
  CQZOCQueue& queue = CQZObjCtrl::Instance()->OCQueue();

  for (const char* b : {"b1", "b2", "b3", "b4", "b5", "b6"}) Klicken(Feld<QWidget>(b));
  gate = true;
  // Every event task has ended: the last answer has been processed.
  ASSERT_TRUE(WaitUntil([&] { return queue.OC_WarteAufLeer(0); }, 60000)) << s.Trace();
  const int zuletzt = static_cast<int>(fall.gesendet.size()) - 1;  // the marker is not counted
  EXPECT_EQ(Feld<QZ_Text>("zaehler")->TextProps()->Text(), QString::number(zuletzt));

  Klicken(Feld<QWidget>("ende"));
  ASSERT_TRUE(WaitUntil([&] { return Ereignisse().size() >= fall.gesendet.size(); }, 60000)) << s.Trace();
  ASSERT_TRUE(WaitUntil([&] { return queue.OC_WarteAufLeer(0); }, 60000));
  EXPECT_EQ(Ereignisse(), fall.gesendet);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, ObjectsE2EQueue,
    ::testing::Values(
        // Five per generation: the sixth is refused, the five go in click order.
        QueueFall{"FiveSentInOrderTheSixthRefused", false,
                  {Klick("b1"), Klick("b2"), Klick("b3"), Klick("b4"), Klick("b5"), Klick("ende")}},
        // Showing a window discards the events still waiting.
        QueueFall{"ShowingAWindowDiscardsTheWaiting", true, {Klick("b1"), Klick("ende")}}),
    [](const ::testing::TestParamInfo<QueueFall>& i) { return std::string(i.param.name); });

}  // namespace

// ------------------------------------------------------------------ choice

namespace {

// Choice-list data on the wire: U+009B ends an entry, U+009C splits key and
// text (one byte each in the 8-bit transfer).
const std::string kEnde = "\x9b";
const std::string kKey = "\x9c";

std::string Liste(const std::vector<std::pair<std::string, std::string>>& eintraege) {
  std::string s;
  for (const auto& [k, t] : eintraege) s += k + kKey + vsrv::Latin1(t) + kEnde;
  return s;
}

// A key press and release as the platform delivers them to the focused widget.
void Taste(int key, const QString& text = QString()) {
  QWidget* w = QApplication::focusWidget();
  ASSERT_NE(w, nullptr);
  QKeyEvent druck(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &druck);
  QKeyEvent los(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(QApplication::focusWidget(), &los);
}

}  // namespace

TEST_F(ObjectsE2E, APersonPicksAChoiceByKeysAndTheServerGetsTheKey) {
  const std::string zahlarten =
      Liste({{"", "Zahlart wählen"}, {"bar", "Barzahlung"}, {"karte", "Kreditkarte"}, {"rech", "Rechnung"}});
  Oeffnen({Text("TEXT", "echo", "-"), {"W", "GRUPPE"},
           {"W", "AUSWAHL", "zahl", "", zahlarten, "ART=LISTE;QUERY_TEXT=Zahlart"}});
  // The server hears exactly the key, reads it back, echoes it and replaces
  // the list while it is open.
  s.Expect("^OC" + F + "W_zahl" + F + "rech" + F + F + "$")
      .Call("OBJEKT_GET_INHALT", vsrv::JoinList({"W", "zahl"}), "^rech$")
      .Call("OBJEKT_AENDERN", Aendern("W", "echo", {{"INHALT", "rech"}}), "^OK$")
      .Call("OBJEKT_AENDERN",
            Aendern("W", "zahl",
                    {{"AC_WERTE", Liste({{"rech", "Rechnung"}, {"vorkasse", "Vorkasse"}, {"paypal", "Online"}})},
                     {"AC_EINTRAG", Liste({{"paypal", "Online-Bezahldienst"}, {"nach", "Nachnahme"}})}}),
            "^OK$")
      .EndExchange();
  ASSERT_NE(Starten(), nullptr);
  auto* a = Feld<CQZAuswahl>("zahl");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->metaObject()->className(), "QZ_Auswahl");
  ASSERT_TRUE(WaitUntil([&] { return a->ListView()->isVisible(); }, 10000));
  ASSERT_EQ(a->Daten().Anzahl(), 4);
  EXPECT_TRUE(a->Daten().DefaultInAuswahl());

  // The list is short (no search box): the focus goes into it with the
  // first entry marked; Down three times, Enter.
  a->QZ_Focus_Set();
  ASSERT_TRUE(WaitUntil([&] { return a->ListView()->hasFocus(); }, 5000));
  for (int i = 0; i < 3; ++i) Taste(Qt::Key_Down);
  Taste(Qt::Key_Return);

  auto* echo = Feld<QZ_Text>("echo");
  ASSERT_TRUE(WaitUntil([&] { return echo->TextProps()->Text() == "rech"; }, 60000)) << s.Trace();
  ASSERT_TRUE(WaitUntil([&] { return a->Daten().Suche("nach") >= 0; }, 10000)) << s.Trace();
  EXPECT_EQ(a->Daten().Anzahl(), 4);
  EXPECT_EQ(a->QZ_Value(), "rech");
  EXPECT_EQ(a->Daten().Eintrag(2).anzeige, "Online-Bezahldienst");
  EXPECT_EQ(a->Daten().Eintrag(3).key, "nach");
  // The new list is on screen with the chosen entry marked.
  EXPECT_TRUE(a->ListView()->isVisible());
  EXPECT_EQ(a->ListView()->Modell()->rowCount(), 4);
  EXPECT_EQ(a->ListView()->LV_Markiert(), 0);
  EXPECT_EQ(Ereignisse(), std::vector<std::string>{"OC" + F + "W_zahl" + F + "rech" + F + F});
}

// The demo application's payment choice: the typed text narrows the list on
// the server, the chosen key comes back as a text. VINDRA_SCREENSHOT names a
// file for a picture of the open list.
TEST_F(ObjectsE2E, TheDemoPaymentChoiceSearchesOnTheServerAndEchoesTheKey) {
  auto app = std::make_shared<vsrv::CDemoApp>(*server, vsrv::CDemoOptions{});
  server->SetHandler([app](std::shared_ptr<vsrv::CPeerConnection> c) { app->Serve(std::move(c)); });
  form = std::make_unique<TMain>(QStringList{});
  form->resize(420, 720);  // the program's own first size
  form->show();
  CQZAuswahl* a = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        CQZObjCtrl* c = CQZObjCtrl::Instance();
        if (!c || c->Fenster_Aktiv_Name() != "START" || form->StartScreenVisible()) return false;
        a = qobject_cast<CQZAuswahl*>(c->GetObjektByName("START_zahlart"));
        return a && a->isVisible();
      },
      60000));
  ASSERT_TRUE(a->QZ_Suche_Sichtbar());
  a->QZ_Focus_Set();
  ASSERT_TRUE(WaitUntil([&] { return a->SuchEingabe()->hasFocus(); }, 5000));
  const QString bild = qEnvironmentVariable("VINDRA_SCREENSHOT");
  if (!bild.isEmpty()) {
    a->ListView()->LV_EintragMarkieren(2);
    QZCtrl_Flush();
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(form->grab().save(bild));
    const QPoint suche = a->SuchEingabe()->mapTo(form.get(), a->SuchEingabe()->rect().center());
    std::printf("search box centre in the form: %d %d\n", suche.x(), suche.y());
  }
  for (const QChar c : QStringLiteral("rech")) Taste(Qt::Key_A + (c.unicode() - 'a'), c);
  // The server's narrowed list: the default entry, the header above, Rechnung.
  ASSERT_TRUE(WaitUntil([&] { return a->Daten().Anzahl() == 3; }, 20000));
  EXPECT_EQ(a->Daten().Eintrag(2).key, "rech");
  Taste(Qt::Key_Down);
  ASSERT_TRUE(WaitUntil([&] { return a->ListView()->hasFocus(); }, 5000));
  Taste(Qt::Key_Down);
  Taste(Qt::Key_Return);
  auto* echo = qobject_cast<QZ_Text*>(CQZObjCtrl::Instance()->GetObjektByName("START_zahlart_echo"));
  ASSERT_NE(echo, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return echo->TextProps()->Text() == "Zahlart: rech"; }, 20000));
  EXPECT_EQ(a->QZ_Value(), "rech");
  form.reset();
}

// ------------------------------------------------------------------ grids

TEST_F(ObjectsE2E, ServerBuildsAnElementGroupAndATableAndACellClickChangesACell) {
  std::vector<Def> defs = {
      {"W", "ELEMENTGRUPPE", "eg", "2", "30;70;", "MAXBREITE"},
      Text("TEXT", "eg_l", "Links"),
      Text("TEXT", "eg_r", "Rechts"),
      {"W", "ELEMENTGRUPPE_ENDE"},
      {"W", "GRID", "tab", "20;40;40;", "ROWS=4;COLUMNS=3;FIXROWS=1;FIXCOLUMNS=1;RESIZABLE;OBJBREITE=3"},
      Text("TEXT", "k_nr", "Nr"),
      Text("TEXT", "k_name", "Name"),
      Text("TEXT", "k_ort", "Ort"),
  };
  for (int r = 1; r <= 3; ++r) {
    const std::string n = std::to_string(r);
    defs.push_back(Button(("nr" + n).c_str(), n));
    defs.push_back(Text("TEXT", ("name" + n).c_str(), "Kunde " + n));
    defs.push_back(Text("TEXT", ("ort" + n).c_str(), "Ort " + n));
  }
  defs.push_back({"W", "GRID_ENDE"});
  Oeffnen(defs);
  s.Expect("^OC" + F + "W_nr2" + F + F + "$")
      .Call("OBJEKT_AENDERN", Aendern("W", "ort2", {{"INHALT", vsrv::Latin1("Zürich")}}), "^OK$")
      .EndExchange();
  ASSERT_NE(Starten(), nullptr);
  auto* eg = Feld<QZ_ElGruppe>("eg");
  auto* tab = Feld<QZ_Grid>("tab");
  ASSERT_NE(eg, nullptr);
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(eg->isAncestorOf(Feld<QWidget>("eg_r")));
  EXPECT_EQ(Feld<QWidget>("eg_l")->mapTo(eg, QPoint()).y(), Feld<QWidget>("eg_r")->mapTo(eg, QPoint()).y());
  EXPECT_TRUE(tab->GridCorner()->isAncestorOf(Feld<QWidget>("k_nr")));
  EXPECT_TRUE(tab->GridTop()->isAncestorOf(Feld<QWidget>("k_ort")));
  EXPECT_TRUE(tab->GridLeft()->isAncestorOf(Feld<QWidget>("nr2")));
  EXPECT_TRUE(tab->GridInhalt()->isAncestorOf(Feld<QWidget>("ort2")));
  EXPECT_TRUE(Feld<QWidget>("ort2")->isVisible());

  Klicken(Feld<QWidget>("nr2"));
  auto* ort = Feld<QZ_Text>("ort2");
  ASSERT_TRUE(WaitUntil([&] { return ort->TextProps()->Text() == QString::fromUtf8("Zürich"); }, 60000)) << s.Trace();
  form->grab().toImage().save(QDir::temp().filePath("vindra_e2e_grid.png"));
  EXPECT_EQ(Ereignisse(), std::vector<std::string>{Klick("nr2")});
  form.reset();
}
