// Object types with real widgets, a real object controller and its real
// OnChange queue; the queue's sender records the requests.
#include "objects/types/typ_auswahl.h"
#include "objects/qz_auswahlbox.h"
#include "toolkit/auswahl_liste.h"
#include "diag/sprache.h"
#include "runtime/task.h"
#include "toolkit/ui_context.h"
#include <atomic>
#include "toolkit/ctrl_button.h"
#include <QLineEdit>
#include "objects/obj_typen.h"
#include "obj_form_test.h"

#include "base/error.h"
#include "base/texts.h"
#include "objects/fenster.h"
#include "objects/obj_ctrl.h"
#include "runtime/main_callbacks.h"
#include "services/work_dirs.h"
#include "toolkit/styles.h"
#include "toolkit/ui_context.h"
#include "wait_until.h"

#include <QApplication>
#include <QDir>
#include <QSet>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

const QString kUnbekannt = QStringLiteral("Objekt-Typ unbekannt oder Fehler beim Erstellen!");

class ObjTypenTest : public ObjFormTest {
 protected:
  // Waits for n requests; the controls' pending work done.
  std::vector<QString> WarteAuf(size_t n) {
    ObjFormTest::WarteAuf(n);
    QZCtrl_Flush();
    return Gesendet();
  }
};

// Same shape as in the input tests: OC("F1_p\x02") gives "OC\x02F1_p\x02\x02".
QString OC(const QString& daten) { return "OC\x02" + daten + "\x02"; }

// ------------------------------------------------------------------ definitions

TEST(ObjDefTest, ItemsThatATypeReadsMustBeThereOptionalOnesMayNot) {
  // One definition and whether QZObjDef_Lesen accepts it; a refusal shows as a thrown EQZFehler.
  struct Fall {
    QStringList def;
    bool ok;
  };
  const QStringList text = {"F", "TEXT", "t", "Hallo", "B", "255 0 0", "", "1.5", "SINGLE_LINE;"};
  const QStringList button = {"F", "BUTTON", "b", "IP_32_OK", "Los", "TAB;BADGE=3", "", "", "", ""};
  const Fall faelle[] = {
      {{"F"}, false},
      {{"F", "GRUPPE"}, true},
      {{"F", "GRUPPEBOX_ENDE"}, true},
      {{"F", "GRUPPEBOX", "g", "", "Titel"}, false},  // fold state missing
      {{"F", "GRUPPEBOX", "g", "", "Titel", ""}, true},
      {{"F", "VERTGRUPPE", "v"}, false},
      {{"F", "VERTGRUPPE", "v", ""}, true},
      {text.mid(0, 8), false},  // options missing
      {text, true},
      {text + QStringList{"Tipp"}, true},
      {{"F", "TITEL", "t", "x", "", "", "", ""}, false},
      {button.mid(0, 9), false},  // text size missing
      {button, true},
      {{"F", "BILD", "p", "IW_TALMOR"}, false},
      {{"F", "BILD", "p", "IW_TALMOR", "KLICKBAR"}, true},
      {{"F", "KOORD_LAYOUT", "k", "1", "2", "3"}, false},
      {{"F", "KOORD_LAYOUT", "k", "1", "2", "3", "4"}, true},
      {{"F", "TEXT", "9a", "x", "", "", "", "", ""}, true},  // "F_9a" is a name
      {{"F", "TEXT", "a-b", "x", "", "", "", "", ""}, false},
      {{"F", "TEXT", "", "x", "", "", "", "", ""}, true},
      {{"F", "GRID"}, false},  // name missing
      {{"F", "GRID", "g", "", "ROWS=2"}, true},
      {{"F", "KEINTYP", "x"}, true},
  };
  // Each case is read on its own, and only whether it threw is compared. The case is printed with
  // '|' between its items.
  for (const Fall& f : faelle) {
    bool ok = true;
    try {
      QZObjDef_Lesen(f.def);
    } catch (const EQZFehler&) {
      ok = false;
    }
    EXPECT_EQ(ok, f.ok) << f.def.join('|').toStdString();
  }
}

TEST(ObjDefTest, ValuesOfTheDefinition) {
  // Ten items: the options turn on TEXT_BREIT and NOHEIGHTLIMIT, SINGLE_LINE is absent, and the
  // tenth item becomes the tooltip.
  RQZObjDef t = QZObjDef_Lesen({"F", "TEXT", "t", "Hallo", "CB", "255 0 0", "TRANSP", "1.5",
                                "TEXT_BREIT;NOHEIGHTLIMIT;RANDABSTAND=4", "Tipp"});
  EXPECT_EQ(t.typ, TQZObjTyp::Text);
  EXPECT_EQ(t.name, "t");
  EXPECT_TRUE(t.text_breit);
  EXPECT_TRUE(t.no_height_limit);
  EXPECT_FALSE(t.single_line);
  EXPECT_TRUE(t.hat_tooltip);
  EXPECT_EQ(t.tooltip, "Tipp");

  RQZObjDef b = QZObjDef_Lesen({"F", "BUTTON", "b", "IP_32_OK", "Los", "XTAB;TAB2;BADGE=\"7\";BILD_RECHTS", "",
                                "", "", ""});
  EXPECT_FALSE(b.tab);  // only XTAB and TAB2
  EXPECT_TRUE(b.bild_rechts);
  EXPECT_EQ(b.badge, "7");
  EXPECT_FALSE(b.hat_tooltip);

  // MAXZEILEN in the options item sets the line limit.
  EXPECT_EQ(QZObjDef_Lesen({"F", "TEXT_FELD", "f", "x", "", "", "", "", "MAXZEILEN=3"}).max_zeilen, 3);

  // The switch state is item 8. "J", "j" and "1" turn it on, while "N", empty and even "JA" leave
  // it off.
  for (const auto& [wert, an] : std::vector<std::pair<QString, bool>>{
           {"J", true}, {"j", true}, {"1", true}, {"N", false}, {"", false}, {"JA", false}})
    EXPECT_EQ(QZObjDef_Lesen({"F", "SWITCH", "s", "Licht", "", "", "", "", wert}).switch_an, an) << wert.toStdString();

  // For a vertical group box, item 3 holds the options and item 4 the title. NO_SPACE does not
  // also set no_headerspace, and the title "**NO_BUTTON**" sets no_button.
  RQZObjDef g = QZObjDef_Lesen({"F", "VERTGRUPPEBOX", "g", "OBJBREITE=2;NO_SPACE;", "**NO_BUTTON**", "0"});
  EXPECT_EQ(g.obj_breite, 2);
  EXPECT_TRUE(g.no_space);
  EXPECT_FALSE(g.no_headerspace);
  EXPECT_TRUE(g.no_button);
  EXPECT_FALSE(g.container);
  // An empty fold state item reads as "1".
  EXPECT_EQ(QZObjDef_Lesen({"F", "GRUPPEBOX", "g", "", "T", ""}).klapp_zustand, "1");

  // Coordinates are read as numbers: "1,000" gives 1000, while "abc" and the empty item both give
  // 1.
  RQZObjDef k = QZObjDef_Lesen({"F", "KOORD_LAYOUT", "k", "10.5", "1,000", "abc", ""});
  EXPECT_DOUBLE_EQ(k.x, 10.5);
  EXPECT_DOUBLE_EQ(k.y, 1000);
  EXPECT_DOUBLE_EQ(k.breite, 1);
  EXPECT_DOUBLE_EQ(k.hoehe, 1);
}

TEST(ObjDefTest, GroupOptionsAreFoundBySubstring) {
  // The key may sit anywhere among other options. A value that is not a number, and an empty
  // string, both give 0.
  EXPECT_EQ(QZObj_OptObjBreite("OBJBREITE=3"), 3);
  EXPECT_EQ(QZObj_OptObjBreite("NO_SPACE;OBJBREITE=2;X"), 2);
  EXPECT_EQ(QZObj_OptObjBreite("OBJBREITE=zwei;"), 0);
  EXPECT_EQ(QZObj_OptObjBreite("MAXOBJBREITE=4"), 4);  // plain search, as the groups read it
  EXPECT_EQ(QZObj_OptObjBreite(""), 0);
}

// ------------------------------------------------------------------ creation

TEST_F(ObjTypenTest, EachTypeMakesItsControl) {
  // Each case pairs a definition with the class its control must have. nullptr marks the end
  // markers, which close the group opened just before them and leave no control to look up.
  struct Fall {
    QStringList def;
    const char* klasse;
  };
  const Fall faelle[] = {
      {{"F1", "TEXT", "t", "Kundennummer", "B", "", "", "", "", "Die Nummer"}, "QZ_Text"},
      {{"F1", "TITEL", "ti", "Überschrift", "", "", "", "", ""}, "QZ_Text"},
      {{"F1", "TEXT", "t2", "gelb", "", "", "", "", "HINTERGRUNDFARBE=255 255 160;RANDABSTAND=4"}, "QZ_Text"},
      {{"F1", "TEXT", "t3", "ohne", "", "", "TRANSP", "", ""}, "QZ_Text"},
      {{"F1", "TEXT_FELD", "tf", "Ein langer Text", "", "", "", "", "MAXZEILEN=2"}, "QZ_TextFeld"},
      {{"F1", "BUTTON", "b", "IP_32_OK", "Los", "TAB;BADGE=3;BILD_RECHTS;SINGLE_LINE", "", "0 0 255", "", "",
        "Tipp"},
       "QZ_Button"},
      {{"F1", "BILD", "p", "IW_TALMOR", "KLICKBAR"}, "QZ_Bild"},
      {{"F1", "SWITCH", "s", "Licht", "", "", "", "", "J"}, "QZ_Switch"},
      {{"F1", "GRUPPEBOX", "g", "", "Gruppe", "1"}, "QZ_GruppeBox"},
      {{"F1", "GRUPPEBOX_ENDE"}, nullptr},
      {{"F1", "VERTGRUPPE", "v", ""}, "QZ_VertGruppe"},
      {{"F1", "VERTGRUPPE_ENDE"}, nullptr},
      {{"F1", "VERTGRUPPEBOX", "vb", "", "Vertikal", "0"}, "QZ_VertGruppeBox"},
      {{"F1", "VERTGRUPPEBOX_ENDE"}, nullptr},
      {{"F1", "KOORD_LAYOUT", "k", "10", "20", "30", "40"}, "QZ_KoordLayout"},  // placed by the flow here
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(Def(f.def), "") << f.def.join('|').toStdString();
    if (!f.klasse) continue;
    // Objects are found by "F1_" plus item 2, the name.
    QObject* o = Obj<QObject>("F1_" + f.def.at(2));
    ASSERT_NE(o, nullptr) << f.def.at(2).toStdString();
    EXPECT_STREQ(o->metaObject()->className(), f.klasse);
    EXPECT_EQ(dynamic_cast<QZ_Objekt*>(o)->Fenster(), Fenster());
  }
  // Until Anzeigen shows it, the window is still updating.
  EXPECT_TRUE(Fenster()->IsUpdating());
  Anzeigen();

  auto* t = Obj<QZ_Text>("F1_t");
  EXPECT_EQ(t->TextProps()->Text(), "Kundennummer");
  // Item 4 "B" made the text bold.
  EXPECT_TRUE(t->TextProps()->Fett());
  EXPECT_EQ(t->QZ_Tooltip()->Text(), "Die Nummer");
  auto* ti = Obj<QZ_Text>("F1_ti");
  // TITEL makes a row-wide text with the "Titel" style.
  EXPECT_TRUE(ti->IsTitel && ti->IstTextBreit);
  EXPECT_EQ(ti->QZ_Base().StyleName, "Titel");
  EXPECT_EQ(Obj<QZ_TextFeld>("F1_tf")->QZ_Text()->ZeilenBegrenzung(), 2);

  auto* b = Obj<QZ_Button>("F1_b");
  // The value joins the picture item in braces with the text item, so "IP_32_OK" and "Los" give
  // "{IP_32_OK}Los".
  EXPECT_EQ(b->QZ_Value(), "{IP_32_OK}Los");
  EXPECT_EQ(b->BadgeAnzahl(), 3);
  // BILD_RECHTS aligns the picture right, SINGLE_LINE limits the text to one line, and item 7 is
  // the text colour.
  EXPECT_EQ(b->QZ_Bild()->Ausrichtung(), "R");
  EXPECT_EQ(b->QZ_Text()->ZeilenBegrenzung(), 1);
  EXPECT_EQ(b->QZ_Text()->Farbe(), "0 0 255");
  EXPECT_EQ(Obj<QZ_Text>("F1_t2")->QZ_Frame()->FuellFarbe(), "255 255 160");  // frame key, empty fill item
  EXPECT_EQ(Obj<QZ_Text>("F1_t3")->QZ_Frame()->FuellFarbe(), "NONE");         // "TRANSP" fill item
  // StrongFocus lets the button take focus both by Tab and by click.
  EXPECT_EQ(b->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(b->QZ_Tooltip()->Text(), "Tipp");

  auto* p = Obj<QZ_Bild>("F1_p");
  EXPECT_TRUE(p->FSendClick);
  EXPECT_FALSE(p->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(p->BildProps()->Transparent());

  auto* s = Obj<QZ_Switch>("F1_s");
  // "J" is stored as "1", and LastValue starts equal to it, so the switch's state counts as
  // already known.
  EXPECT_EQ(s->Value(), "1");
  EXPECT_EQ(s->LastValue(), "1");
  ASSERT_NE(s->Label(), nullptr);
  // The label and the switch parts are named after the object with the suffixes "_txt", "_switch"
  // and "_swlayout".
  EXPECT_EQ(s->Label()->objectName(), "F1_s_txt");
  EXPECT_TRUE(s->Label()->InSwitchFeld);
  EXPECT_EQ(s->Label()->TextProps()->Text(), "Licht");
  EXPECT_EQ(s->SwitchCtrl()->objectName(), "F1_s_switch");
  EXPECT_EQ(s->SwitchLayout()->objectName(), "F1_s_swlayout");
  EXPECT_EQ(s->property("TabOrder").toInt(), 6);
  EXPECT_GE(s->height(), CQZSwitch::kStdHoehe);

  // The vertical box's fold state "0" becomes its value.
  EXPECT_EQ(Obj<QZ_VertGruppeBox>("F1_vb")->QZ_Value(), "0");
}

TEST_F(ObjTypenTest, FailuresAreLoggedAndAnsweredOK) {
  // A definition that must fail and a text its log must contain.
  struct Fall {
    QStringList def;
    QString teil;  // part of the logged text
  };
  const Fall faelle[] = {
      {{"F1", "GRUPPEBOX_ENDE"}, kUnbekannt},
      {{"F1", "VERTGRUPPE_ENDE"}, kUnbekannt},
      {{"F1", "GRID_ENDE"}, kUnbekannt},
      {{"F1", "KEINTYP", "x"}, kUnbekannt},
      {{"F1", "text", "x", "a", "", "", "", "", ""}, kUnbekannt},  // names are case-sensitive
      {{"F1", "EINGABE", "e", ""}, "Eintrag 4"},
      {{"F1", "AUSWAHL", "a", "", ""}, "Eintrag 5"},
      {{"F1", "TEXT", "t", "nur Text"}, "Eintrag 4"},
      {{"F1", "TEXT", "t-x", "a", "", "", "", "", ""}, "Ungültiger Objektname"},
  };
  for (const Fall& f : faelle) {
    // Def already expects "OK" from creation, so each failure shows only in the returned log text.
    const QString fehler = Def(f.def);
    // The log starts with a fixed heading, the type and "Fehler: ", joined by kZeilenMarke. It
    // also lists the definition's items, with the type after "[1] ".
    EXPECT_TRUE(fehler.startsWith(QStringLiteral("Fehler beim Erstellen eines Objektes") + QChar(kZeilenMarke) +
                                  "Typ: " + f.def.at(1) + QChar(kZeilenMarke) + "Fehler: "))
        << fehler.toStdString();
    EXPECT_TRUE(fehler.contains(f.teil)) << fehler.toStdString();
    EXPECT_TRUE(fehler.contains("[1] " + f.def.at(1))) << fehler.toStdString();
  }
  // Nothing pretends to work: no control of those types exists.
  for (const char* n : {"F1_a", "F1_x", "F1_t"}) EXPECT_EQ(Obj<QObject>(n), nullptr) << n;

  // A second object of the same name fails; the first stays.
  EXPECT_EQ(Def({"F1", "TEXT", "d", "eins", "", "", "", "", ""}), "");
  EXPECT_TRUE(Def({"F1", "BUTTON", "d", "", "zwei", "", "", "", "", ""}).contains("bereits vergeben"));
  EXPECT_STREQ(Obj<QObject>("F1_d")->metaObject()->className(), "QZ_Text");

  // Through the controller: the server still gets "OK".
  EXPECT_EQ(ctrl_->TCPFunctions("FENSTER_OBJEKTE_ERSTELLEN", {"F1\x03GRUPPEBOX_ENDE\x03",
                                                               "F1\x03TEXT\x03ok\x03x\x03\x03\x03\x03\x03\x03"}),
            "OK");
  EXPECT_NE(Obj<QObject>("F1_ok"), nullptr);
  // The single-object request also answers "OK" for a failure.
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_ERSTELLEN", {"F1", "GRUPPEBOX_ENDE"}), "OK");

  // A window placed by coordinates has no rows or groups.
  ASSERT_EQ(ctrl_->TCPFunctions("FENSTER_ERSTELLEN", {"FK", "Fix", "FIXKOORD"}), "OK");
  EXPECT_TRUE(Def({"FK", "GRUPPE"}, "FK").contains(kUnbekannt));
  // The group box is allowed there, while GRUPPE and the box's end marker are not.
  EXPECT_TRUE(Def({"FK", "GRUPPEBOX", "g", "", "T", "1"}, "FK").isEmpty());  // the box itself is placed
  EXPECT_TRUE(Def({"FK", "GRUPPEBOX_ENDE"}, "FK").contains(kUnbekannt));
  EXPECT_EQ(Def({"FK", "KOORD_LAYOUT", "k", "5.4", "6", "70", "1,080"}, "FK"), "");
  Anzeigen("FK");
  auto* k = qobject_cast<QWidget*>(ctrl_->GetObjektByName("FK_k", Fenster("FK")));
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->geometry(), QRect(5, 6, 70, 1080));
}

TEST_F(ObjTypenTest, GroupsNestUntilTheirEnd) {
  // Creates a text object whose name and text are both n.
  auto text = [&](const QString& n) { return Def({"F1", "TEXT", n, n, "", "", "", "", ""}); };
  // Is the object (by full name) inside the container?
  auto in = [&](const QString& obj, QWidget* c) {
    QWidget* o = Obj<QWidget>("F1_" + obj);
    return o && c && c->isAncestorOf(o);
  };
  // Top-level objects sit on the FlowLayout widget of the window's flow, and a group's contents
  // sit on that of its own flow.
  CQZContentFlow* flow = Fenster()->ContentFlow();
  ASSERT_NE(flow, nullptr);

  text("a");
  Def({"F1", "GRUPPEBOX", "g1", "", "Eins", "1"});
  text("b");
  Def({"F1", "GRUPPEBOX", "g2", "", "Zwei", "1"});  // ends g1
  text("c");
  Def({"F1", "VERTGRUPPE", "v", ""});
  text("d");
  Def({"F1", "VERTGRUPPE_ENDE"});
  text("e");
  Def({"F1", "GRUPPE"});  // a new row inside g2
  text("f");
  Def({"F1", "GRUPPEBOX_ENDE"});
  text("h");
  Def({"F1", "VERTGRUPPEBOX", "vb", "", "Vert", "1"});
  text("i");
  Def({"F1", "VERTGRUPPEBOX_ENDE"});
  // A row break at the top level after "vb", so "j" starts a new row.
  Def({"F1", "GRUPPE"});
  text("j");

  auto* g1 = Obj<QZ_GruppeBox>("F1_g1");
  auto* g2 = Obj<QZ_GruppeBox>("F1_g2");
  auto* v = Obj<QZ_VertGruppe>("F1_v");
  auto* vb = Obj<QZ_VertGruppeBox>("F1_vb");
  ASSERT_TRUE(g1 && g2 && v && vb);
  EXPECT_EQ(Obj<QWidget>("F1_a")->parentWidget(), flow->FlowLayout());
  EXPECT_TRUE(in("b", g1->Flow()));
  EXPECT_EQ(g2->parentWidget(), flow->FlowLayout());  // group boxes do not nest
  EXPECT_TRUE(in("c", g2->Flow()));
  EXPECT_TRUE(in("v", g2->Flow()));
  // "v" itself is inside g2, but its content "d" is a direct child of v.
  EXPECT_EQ(Obj<QWidget>("F1_d")->parentWidget(), v);
  EXPECT_EQ(Obj<QWidget>("F1_e")->parentWidget(), g2->Flow()->FlowLayout());
  EXPECT_EQ(Obj<QWidget>("F1_f")->parentWidget(), g2->Flow()->FlowLayout());
  EXPECT_EQ(Obj<QWidget>("F1_h")->parentWidget(), flow->FlowLayout());
  EXPECT_EQ(vb->parentWidget(), flow->FlowLayout());
  EXPECT_EQ(Obj<QWidget>("F1_i")->parentWidget(), vb->Vertikal());
  EXPECT_EQ(Obj<QWidget>("F1_j")->parentWidget(), flow->FlowLayout());
  // Every group was closed, g1 by g2 and the rest by their end markers, so no content is active
  // any more.
  EXPECT_EQ(flow->ActiveContent(), nullptr);

  // The row break inside g2 puts f below e.
  Anzeigen();
  // Positions only exist once the window is shown.
  EXPECT_GT(Obj<QWidget>("F1_f")->y(), Obj<QWidget>("F1_e")->y());
  // j comes after a row break: below everything before it.
  EXPECT_GT(Obj<QWidget>("F1_j")->y(), vb->y());
}

TEST_F(ObjTypenTest, WidthsFollowObjBreite) {
  Def({"F1", "GRUPPEBOX", "g0", "", "Ganze Zeile", "1"});
  Def({"F1", "GRUPPEBOX", "g2", "OBJBREITE=2", "Zwei", "1"});
  Def({"F1", "TEXT", "t1", "x", "", "", "", "", ""});
  // OBJBREITE=9 is more than the three per row, NO_SPACE sets the spacing to 0, and the
  // "**CONTAINER**" title hides the fold button.
  Def({"F1", "GRUPPEBOX", "g9", "OBJBREITE=9;NO_SPACE;", "**CONTAINER**", "0"});
  Def({"F1", "GRUPPEBOX_ENDE"});
  Def({"F1", "VERTGRUPPEBOX", "v2", "OBJBREITE=2", "Vert", "1"});
  Def({"F1", "VERTGRUPPEBOX_ENDE"});
  Def({"F1", "TEXT", "n", "normal", "", "", "", "", ""});
  Def({"F1", "TEXT", "b", "breit", "", "", "", "", "TEXT_BREIT"});
  Def({"F1", "TITEL", "ti", "Titel", "", "", "", "", ""});
  Anzeigen();
  // Three per row and the width 350 follow from the 1100-wide form of the base fixture.
  ASSERT_EQ(QZCtrl_FensterWerte().ObjProZeile, 3);
  ASSERT_DOUBLE_EQ(QZCtrl_FensterWerte().ObjDefWidth, 350);
  // The width of a full row; the checks below allow 1 pixel either way.
  const int zeile = Fenster()->ContentFlow()->FlowLayout()->width();

  auto* g0 = Obj<QZ_GruppeBox>("F1_g0");
  auto* g2 = Obj<QZ_GruppeBox>("F1_g2");
  auto* g9 = Obj<QZ_GruppeBox>("F1_g9");
  EXPECT_NEAR(g0->width(), zeile, 1);
  EXPECT_EQ(g0->Flow()->AnzCtrlsProZeile, 0);
  // OBJBREITE=2 gives two widths plus 5, that is 2 x 350 + 5 = 705, with two objects per row
  // inside.
  EXPECT_EQ(g2->width(), 2 * 350 + 5);
  EXPECT_EQ(g2->Flow()->AnzCtrlsProZeile, 2);
  EXPECT_NEAR(g9->width(), zeile, 1);  // more than a row: the whole row
  // The nine asked for are capped at the three per row.
  EXPECT_EQ(g9->Flow()->AnzCtrlsProZeile, 3);
  EXPECT_EQ(g9->Flow()->Abstand, 0);
  EXPECT_FALSE(g9->KlappButton()->QZ_Sichtbar());
  EXPECT_EQ(g9->QZ_Value(), "1");  // a box without title stays open
  EXPECT_EQ(Obj<QWidget>("F1_v2")->width(), 2 * 350 + 5);
  // A plain text takes exactly one width, 350.
  EXPECT_EQ(Obj<QWidget>("F1_n")->width(), 350);
  // TEXT_BREIT takes the whole row and centres the text.
  EXPECT_NEAR(Obj<QWidget>("F1_b")->width(), zeile, 1);
  EXPECT_EQ(Obj<QZ_Text>("F1_b")->TextProps()->Ausrichtung(), "C");
  EXPECT_NEAR(Obj<QWidget>("F1_ti")->width(), zeile, 1);
}

// ------------------------------------------------------------------ events

TEST_F(ObjTypenTest, ClicksFoldsAndSwitchesSendTheirEvents) {
  Def({"F1", "BUTTON", "b", "", "Los", "", "", "", "", ""});
  Def({"F1", "BILD", "p", "IW_TALMOR", "KLICKBAR"});
  Def({"F1", "BILD", "q", "IW_TALMOR", ""});
  Def({"F1", "GRUPPEBOX", "g", "", "Gruppe", "1"});
  Def({"F1", "GRUPPEBOX_ENDE"});
  Def({"F1", "SWITCH", "s", "Licht", "", "", "", "", "j"});
  Anzeigen();
  // n counts the requests expected so far. Each WarteAuf(++n) waits for one more and checks that
  // it is the last.
  size_t n = 0;

  Klick(Obj<QWidget>("F1_b"));
  // A button click sends only the object's name.
  EXPECT_EQ(WarteAuf(++n).back(), OC("F1_b\x02"));
  Klick(Obj<QWidget>("F1_p"));
  EXPECT_EQ(WarteAuf(++n).back(), OC("F1_p\x02"));
  // A picture without KLICKBAR lets the mouse through and sends nothing.
  EXPECT_TRUE(Obj<QWidget>("F1_q")->testAttribute(Qt::WA_TransparentForMouseEvents));
  Obj<QZ_Bild>("F1_q")->Klick();

  auto* g = Obj<QZ_GruppeBox>("F1_g");
  Klick(g->KlappButton());
  // The fold button closes the open box, and the new state "0" goes out with the name.
  EXPECT_EQ(WarteAuf(++n).back(), OC("F1_g\x02" "0\x02"));
  EXPECT_EQ(g->QZ_Value(), "0");

  auto* s = Obj<QZ_Switch>("F1_s");
  CQZSwitch* sw = s->SwitchCtrl();
  EXPECT_EQ(s->LastValue(), "1");
  // A click turns the "j" switch off.
  Klick(sw);  // off
  EXPECT_EQ(WarteAuf(++n).back(), OC("F1_s\x02" "0\x02"));
  // Left on a switch that is already off changes nothing, so no request is counted.
  Taste(sw, Qt::Key_Left);  // already off: nothing
  // Key 0 with the text " " is recognised as Space by its text alone.
  Taste(sw, 0, " ");        // Space as a character only: on
  EXPECT_EQ(WarteAuf(++n).back(), OC("F1_s\x02" "1\x02"));
  // Return resends the value even though it did not change.
  Taste(sw, Qt::Key_Return);  // sends the current value again
  EXPECT_EQ(WarteAuf(++n).back(), OC("F1_s\x02" "1\x02"));
  Taste(sw, Qt::Key_Left);  // on: Left turns it off
  EXPECT_EQ(WarteAuf(++n).back(), OC("F1_s\x02" "0\x02"));
  // Leaving the switch sends nothing when the value is the one sent.
  s->FokusVerlassen();
  // A value set from outside counts as known to the server.
  s->SetValue("J");
  s->FokusVerlassen();
  EXPECT_EQ(s->LastValue(), "1");

  // A window being deleted: the handlers do nothing.
  Fenster()->SetWirdGeloescht(true);
  Taste(sw, Qt::Key_Space);
  EXPECT_TRUE(sw->IsChecked());
  Klick(Obj<QWidget>("F1_b"));
  Fenster()->SetWirdGeloescht(false);

  QZCtrl_Flush();
  // The predicate is never true, so the full 300 ms pass before the count.
  WaitUntil([] { return false; }, 300);  // give stray events time to show up
  EXPECT_EQ(Gesendet().size(), n);
}

// ------------------------------------------------------------------ picture

TEST_F(ObjTypenTest, WindowWithEveryTypeRenders) {
  // One definition of each type, including a vertical group nested in a group box and a closed
  // vertical box.
  const QList<QStringList> defs = {
      {"F1", "TITEL", "titel", "Alle Objekt-Typen", "", "", "", "", ""},
      {"F1", "TEXT", "t", "Ein Text in Fett", "B", "", "", "", "", "Tipp"},
      {"F1", "TEXT", "t2", "Roter Text auf Gelb", "C", "200 0 0", "", "", "HINTERGRUNDFARBE=255 255 160"},
      {"F1", "BUTTON", "b", "IP_32_OK", "Übernehmen", "BADGE=3", "", "", "", ""},
      {"F1", "GRUPPE"},
      {"F1", "TEXT_FELD", "tf",
       "Ein Textfeld mit mehr Text, als in zwei Zeilen passt. Der Rest rollt im Feld, das Fenster wird nicht höher.",
       "", "", "", "", "MAXZEILEN=2;RANDFARBE=120 120 120"},
      {"F1", "BILD", "p", "IW_TALMOR", "KLICKBAR"},
      {"F1", "SWITCH", "s", "Licht im Flur", "", "", "", "", "J"},
      {"F1", "GRUPPEBOX", "g", "OBJBREITE=2", "Gruppe (offen)", "1"},
      {"F1", "TEXT", "gt", "In der Gruppe", "", "", "", "", ""},
      {"F1", "BUTTON", "gb", "IP_32_HELP", "Hilfe", "BILD_RECHTS", "", "", "", ""},
      {"F1", "VERTGRUPPE", "v", ""},
      {"F1", "TEXT", "v1", "Vertikal 1", "", "", "", "", ""},
      {"F1", "SWITCH", "v2", "Aus", "", "", "", "", "N"},
      {"F1", "VERTGRUPPE_ENDE"},
      {"F1", "GRUPPEBOX_ENDE"},
      {"F1", "VERTGRUPPEBOX", "vb", "", "Vertikale Box (zu)", "0"},
      {"F1", "TEXT", "unsichtbar", "zu", "", "", "", "", ""},
      {"F1", "VERTGRUPPEBOX_ENDE"},
      {"F1", "KOORD_LAYOUT", "k", "0", "0", "10", "10"},
  };
  for (const QStringList& d : defs) EXPECT_EQ(Def(d), "") << d.join('|').toStdString();
  Anzeigen();
  // The window is rendered into an image and saved in the temp directory, where it can be viewed.
  const QImage bild = Fenster()->grab().toImage();
  ASSERT_FALSE(bild.isNull());
  bild.save(QDir::temp().filePath("vindra_objtypen.png"));
  // Something was painted: not one colour only.
  QSet<QRgb> farben;
  // Every 7th pixel in both directions is sampled. More than 10 distinct colours means more than a
  // plain background was painted.
  for (int y = 0; y < bild.height(); y += 7)
    for (int x = 0; x < bild.width(); x += 7) farben.insert(bild.pixel(x, y));
  EXPECT_GT(farben.size(), 10);
}

}  // namespace

// ------------------------------------------------------------------ choice

namespace {

// "|" ends an entry (U+009B), "^" splits key and text (U+009C).
QString AL(const char* s) {
  QString t = QString::fromUtf8(s);
  t.replace(u'|', QChar(0x009B));
  t.replace(u'^', QChar(0x009C));
  return t;
}

TEST_F(ObjTypenTest, ChoiceOptionsEventsChangesAndContent) {
  // Six items. DontSnapPopUp comes after SnapPopUp in the options.
  ASSERT_EQ(Def({"F1", "AUSWAHL", "a", "karte", AL("bar^Bar|karte^Karte|"),
                 "ART=AUTO;AUTORESET;QUERY_TEXT=Zahlart;QUERY_BILD=IP_32_HELP;SnapPopUp;DontSnapPopUp"}),
            "");
  ASSERT_EQ(Def({"F1", "AUSWAHL", "s", "", AL("x^X|"), "ART=LISTE;SEARCHLIST"}), "");
  Anzeigen();
  auto* a = Obj<QZ_Auswahl>("F1_a");
  auto* s = Obj<QZ_Auswahl>("F1_s");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(a->Auswahl().AnzeigeArt, TQZAuswahl_AnzeigeArt::Automatic);
  EXPECT_TRUE(a->Auswahl().AutoReset);
  EXPECT_EQ(a->Auswahl().QueryText, "Zahlart");
  EXPECT_EQ(a->Auswahl().QueryBild, "IP_32_HELP");
  EXPECT_FALSE(a->Snap_AuswahlPopUp());  // "DontSnapPopUp" wins
  // Automatic with a value: the query button shows the chosen entry.
  EXPECT_EQ(a->AnzeigeCtrl(), static_cast<QWidget*>(a->QueryButton()));
  // There is no picture, so the braces are empty, and the text of the entry for "karte" follows.
  EXPECT_EQ(a->QueryButton()->QZ_Value(), "{}Karte");
  // ART=LISTE shows the list itself.
  EXPECT_TRUE(s->ListeAngezeigt());

  // AUTORESET: the key goes out, the value stays.
  a->AuswahlChange("bar");
  EXPECT_EQ(WarteAuf(1).back(), OC("F1_a\x02" "bar\x02"));
  // "bar" went out, but the value went back to "karte".
  EXPECT_EQ(a->QZ_Value(), "karte");
  // SEARCHLIST: the typed text goes out as a search.
  s->SuchEingabe()->setText("ab");
  EXPECT_TRUE(WaitUntil([&] { return Gesendet().size() >= 2; }, 5000));
  EXPECT_EQ(Gesendet().back(), OC("**ACSEARCH**\x02" "F1_s\x03" "ab\x02"));

  // Changes: INHALT, new entries, a new list; and the content query.
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_AENDERN", {"F1", "a", "INHALT\x05" "bar\x03"}), "OK");
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_AENDERN", {"F1", "a", "AC_EINTRAG\x05" + AL("bar^Bargeld|neu^Neu|") + "\x03"}),
            "OK");
  QZCtrl_Flush();
  EXPECT_EQ(a->QueryButton()->QZ_Value(), "{}Bargeld");
  EXPECT_EQ(a->Daten().Anzahl(), 3);
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "a"}), "bar");
  // AC_WERTE replaces the whole list with "q" alone, so there is 1 entry. The kept value "bar" is
  // no longer in the list, so the button shows it as unknown.
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_AENDERN", {"F1", "a", "AC_WERTE\x05" + AL("q^Q|") + "\x03"}), "OK");
  QZCtrl_Flush();
  EXPECT_EQ(a->Daten().Anzahl(), 1);
  EXPECT_EQ(a->QueryButton()->QZ_Value(), "{}Unbekannter Eintrag 'bar'");
  // "s" was never given a value.
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "s"}), "*\x03*");
}

}  // namespace

// ------------------------------------------------------------------ choice box

namespace {

// Asks from a pool task, as the dispatcher does; the answer lands in `antwort`.
IQZTask Fragen(std::shared_ptr<std::atomic<int>> fertig, std::shared_ptr<QString> antwort, QStringList a) {
  IQZTask t;
  QZTask_NeuerTask(t, QStringLiteral("test.QZBox_Auswahl"), [fertig, antwort, a] {
    *antwort = QZBox_Auswahl(a.value(0), a.value(1), a.value(2), a.value(3));
    fertig->store(1);
  });
  return t;
}

// Waits up to 5 s for a visible choice box under the form whose list has a focused child, so keys
// can be sent to it. It returns the last box found, or nullptr if none appeared.
CQZAuswahlBox* OffeneBox(QWidget* form) {
  CQZAuswahlBox* box = nullptr;
  WaitUntil(
      [&] {
        box = form->findChild<CQZAuswahlBox*>();
        return box && box->isVisible() && box->AuswahlListe()->QZ_Focussed_Child();
      },
      5000);
  return box;
}

TEST_F(ObjTypenTest, ChoiceBoxAnswersTheKeyCancelOrNoValue) {
  EU_SetHauptfenster(form_.get());
  EXPECT_THROW(QZBox_Auswahl("T", AL("a^A|"), "", ""), EQZFehler);  // never on the main thread
  struct Fall {
    const char* titel;
    const char* such;
    std::vector<int> tasten;
    const char* antwort;
  } faelle[] = {
      // The search preset narrows the list; Down into it, Return chooses.
      {"Zahlart", "karte", {Qt::Key_Down, Qt::Key_Return}, "karte"},
      // The value is marked; Up to the default entry answers "no value".
      {"", "", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, "*AC_NO_VALUE*"},
      {"Zahlart", "", {Qt::Key_Escape}, "CANCEL"},
      {"Zahlart", "", {Qt::Key_F4}, "CANCEL"},
  };
  for (const Fall& f : faelle) {
    auto fertig = std::make_shared<std::atomic<int>>(0);
    auto antwort = std::make_shared<QString>();
    // The list has a default entry with an empty key, then "bar" and "karte". "bar" is the preset
    // value, and the fourth argument is the search preset.
    IQZTask t = Fragen(fertig, antwort, {f.titel, AL("^Bitte wählen|bar^Bar|karte^Karte|"), "bar", f.such});
    CQZAuswahlBox* box = OffeneBox(form_.get());
    ASSERT_NE(box, nullptr) << f.antwort;
    // An empty title falls back to the language text CHOOSE_OPT followed by a colon.
    EXPECT_EQ(box->Titel(), *f.titel ? QString(f.titel) : QZSprache_Text("CHOOSE_OPT") + ":");
    EXPECT_EQ(box->AuswahlListe()->QZ_Value(), "bar");
    QZCtrl_Flush();
    // The search preset "karte" leaves one row of the three.
    if (*f.such) {
      EXPECT_EQ(box->AuswahlListe()->QZ_Suche_Text(), f.such);
      EXPECT_EQ(box->AuswahlListe()->ListView()->model()->rowCount(), 1);
    }
    // Keys go to whichever widget has focus. After Down, the test waits until the list has focus
    // so the next key reaches it.
    for (int k : f.tasten) {
      QWidget* w = QApplication::focusWidget();
      ASSERT_NE(w, nullptr);
      Taste(w, k);
      if (k == Qt::Key_Down) {
        EXPECT_TRUE(WaitUntil([&] { return box->AuswahlListe()->ListView()->hasFocus(); }, 3000))
            << w->objectName().toStdString();
      }
    }
    // The answer is read only after the task has set its flag. Then the task is awaited, and the
    // box must be gone before the next case opens a new one.
    ASSERT_TRUE(WaitUntil([&] { return fertig->load() == 1; }, 5000)) << f.antwort;
    EXPECT_EQ(*antwort, f.antwort);
    QZTask_WarteAufEnde(t, 1000);
    EXPECT_TRUE(WaitUntil([&] { return form_->findChild<CQZAuswahlBox*>() == nullptr; }, 3000));
  }
  // A query button opens the box; its answer becomes the value and the event.
  ASSERT_EQ(Def({"F1", "AUSWAHL", "q", "bar", AL("bar^Bar|karte^Karte|"), "QUERY_TEXT=Zahlart"}), "");
  Anzeigen();
  auto* q = Obj<QZ_Auswahl>("F1_q");
  const size_t vorher = Gesendet().size();
  Klick(q->QueryButton());
  CQZAuswahlBox* box = OffeneBox(form_.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Titel(), "Zahlart");
  Taste(QApplication::focusWidget(), Qt::Key_Down);
  Taste(QApplication::focusWidget(), Qt::Key_Down);
  Taste(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(WarteAuf(vorher + 1).back(), OC("F1_q\x02" "karte\x02"));
  EXPECT_EQ(q->QZ_Value(), "karte");
  EU_SetHauptfenster(nullptr);
}

}  // namespace
