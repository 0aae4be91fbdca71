// The object controller driven through the dispatcher as the server drives
// it: window registry, exact answers, layout metrics, object changes on
// screen, focus and content queries, and its lock.
#include "objects/obj_ctrl.h"

#include "base/texts.h"
#include "comm/dispatcher.h"
#include "diag/debug.h"
#include "objects/obj_typen.h"
#include "runtime/task.h"
#include "services/work_dirs.h"
#include "toolkit/ctrl_base.h"
#include "toolkit/styles.h"
#include "toolkit/ui_context.h"
#include "wait_until.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

const QChar kZm(kZeilenMarke);

// "FUNK" + name + the items, each ended by 0x03, through the dispatcher.
QString Funk(const QString& name, const QStringList& items) {
  QString liste;
  for (const QString& i : items) liste += i + QChar(0x03);
  const RQZTcpProzess r = CQZDispatcher::Instance().tcp_process("FUNK\x02" + name + "\x02" + liste + "\x02");
  return r.Funktion_Antwort;
}

// One definition as an item of a batch (its own terminator "|").
QString Def(const QStringList& items) { return items.join(u'|') + u'|'; }

QStringList Text(const QString& w, const QString& name, const QString& text) {
  return {w, "TEXT", name, text, "", "000 000 000", "TRANSP", "0", ""};
}
QStringList Button(const QString& w, const QString& name, const QString& opt = QStringLiteral("TAB")) {
  return {w, "BUTTON", name, "", "Knopf " + name, opt, "", "", "", "0"};
}

class ObjCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    QZDiag_SetErrorDir(tmp_.path());
    QZDiag_SetDebugDir(tmp_.path());
    QZDiag_SetProgramDir(tmp_.path());
    QZWorkDirs::SetHome(QString());
    QZStyle_Freigeben();
    QZStyle_Laden(QStringLiteral("STANDARD"));
    QZCtrl_SetFensterWerte(RQZFensterWerte());
    client_ = std::make_unique<QWidget>();
    client_->resize(800, 600);
    client_->show();
    client_->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return client_->isActiveWindow(); }, 3000));
    RQZObjCtrl_Rueckrufe rr;
    rr.NaviSetzen = [this](const RQZNaviZustand& z) { navi_ = z; };
    rr.SetCaption = [this](const QString& c) { caption_ = c; };
    ctrl_ = std::make_unique<CQZObjCtrl>(client_.get(), rr);
  }
  void TearDown() override {
    ctrl_.reset();
    client_.reset();
    QZCtrl_Flush();
    QZStyle_Freigeben();
  }

  QZ_Fenster* Fenster(const QString& name) const {
    const int i = ctrl_->Fenster_Index(name);
    return i < 0 ? nullptr : ctrl_->Window_Liste()[i];
  }
  QWidget* Objekt(const QString& w, const QString& o) const {
    return qobject_cast<QWidget*>(ctrl_->GetObjektByName(w + "_" + o, Fenster(w)));
  }
  void Erstellen(const QList<QStringList>& defs) {
    QStringList items;
    for (const QStringList& d : defs) items << Def(d);
    ASSERT_EQ(Funk("FENSTER_OBJEKTE_ERSTELLEN", items), "OK");
  }
  static QImage Bild(QWidget* w) {
    QZCtrl_Flush();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  static int Anteil(const QImage& img, QRgb farbe) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) == farbe) ++n;
    return img.isNull() ? 0 : n * 100 / (img.width() * img.height());
  }

  QTemporaryDir tmp_;
  std::unique_ptr<QWidget> client_;
  std::unique_ptr<CQZObjCtrl> ctrl_;
  RQZNaviZustand navi_;
  QString caption_;
};

// ------------------------------------------------------------------ answers

TEST_F(ObjCtrlTest, CommandAnswersAreExact) {
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"W1", "Eins", ""}), "OK");
  ASSERT_EQ(Funk("OBJEKT_ERSTELLEN", Text("W1", "t1", "Hallo")), "OK");
  struct Fall {
    QString name;
    QStringList args;
    QString antwort;
  };
  const Fall faelle[] = {
      {"FENSTER_ERSTELLEN", {"W2"}, "FEHLER:Ungültige Übergabe"},
      {"FENSTER_ERSTELLEN", {}, "FEHLER:Ungültige Übergabe"},
      {"FENSTER_ERSTELLEN", {"W1", "Nochmal"}, "FEHLER:Fenster'W1' existiert bereits!"},
      // A name that is no identifier fails inside the main-thread run.
      {"FENSTER_ERSTELLEN", {"1W", "x"}, "FEHLER:Objekt-Steuerungsbefehl 'FENSTER_ERSTELLEN' nicht definiert!"},
      {"FENSTER_ERSTELLEN", {"W 2", "x"}, "FEHLER:Objekt-Steuerungsbefehl 'FENSTER_ERSTELLEN' nicht definiert!"},
      {"FENSTER_LOESCHEN", {"Nix"}, "FEHLER:Fenster 'Nix' existiert nicht!"},
      {"OBJEKT_ERSTELLEN", Text("Nix", "t", "x"), "FEHLER:Fenster 'Nix' nicht vorhanden!"},
      {"OBJEKT_ERSTELLEN", {"W1", "GIBTSNICHT", "x"}, "OK"},  // only logged
      {"OBJEKT_ERSTELLEN", {"W1", "GRUPPEBOX_ENDE"}, "OK"},
      {"FENSTER_UNBEKANNT", {"W1"}, "FEHLER:Objekt-Steuerungsbefehl 'FENSTER_UNBEKANNT' nicht definiert!"},
      {"OBJEKT_", {}, "FEHLER:Objekt-Steuerungsbefehl 'OBJEKT_' nicht definiert!"},
      {"OBJEKTCTRL_RESETOCQUEUE", {}, "OK"},
      {"OBJEKT_AENDERN", {"Nix", "t1", "INHALT\x05x|"}, "FEHLER:Fenster 'Nix' nicht vorhanden!"},
      {"OBJEKT_AENDERN", {"W1", "nix", "INHALT\x05x|"}, "FEHLER:Objekt 'nix' im Fenster W1 nicht vorhanden!"},
      {"OBJEKT_AENDERN", {"W1", "t1", "INHALT\x05Neu|"}, "OK"},  // hidden window: still changed
      {"OBJEKT_SET_FOKUS", {"W1", "t1"}, "FEHLER:Fenster 'W1' ist nicht aktiv!"},
      {"OBJEKT_GET_INHALT", {"W1", "t1"}, "!FEHLER!\x03" "Fenster 'W1' ist nicht aktiv!"},
      {"FENSTER_ANZEIGEN", {"W1"}, "OK"},
      {"OBJEKT_SET_FOKUS", {"W1", "nix"}, "FEHLER:Objekt'nix' im Fenster W1 nicht vorhanden!"},
      {"OBJEKT_SET_FOKUS", {"W1", "NEXT"}, "OK"},
      {"OBJEKT_GET_INHALT", {"W1", "nix"}, "!FEHLER!\x03" "Objekt nix nicht vorhanden!"},
      {"OBJEKT_GET_INHALT", {"W1", "t1"},
       "!FEHLER!\x03'Objekt_Get_Inhalt' für die Klasse 'QZ_Text' nicht definiert o. fehlgeschlagen!"},
      {"OBJEKT_GET_INHALT", {"W2", "t1"}, "!FEHLER!\x03" "Fenster 'W2' ist nicht aktiv!"},
      {"FENSTER_ANZEIGEN", {"Nix"}, "FEHLER:Fenster 'Nix' existiert nicht!"},
      {"FENSTER_LOESCHEN", {"W1"}, "OK"},
      {"FENSTER_LOESCHEN", {"W1"}, "FEHLER:Fenster 'W1' existiert nicht!"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(Funk(f.name, f.args), f.antwort) << f.name.toStdString() << " " << f.args.join(',').toStdString();
}

TEST_F(ObjCtrlTest, BatchAnswersOkOrListsFailures) {
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"W1", "Eins"}), "OK");
  // An unknown type in an existing window is only logged.
  EXPECT_EQ(Funk("FENSTER_OBJEKTE_ERSTELLEN", {Def(Text("W1", "a", "A")), Def({"W1", "UNSINN", "x"})}), "OK");
  EXPECT_EQ(Funk("FENSTER_OBJEKTE_ERSTELLEN",
                 {Def(Text("W1", "b", "B")), Def(Text("Weg", "c", "C")), Def(Text("Fort", "d", "D"))}),
            "Beim Erstellen folgender Objekte traten Fehler auf:" + QString(kZm) +
                "FEHLER:Fenster 'Weg' nicht vorhanden!" + kZm + "FEHLER:Fenster 'Fort' nicht vorhanden!" + kZm);
  EXPECT_NE(Objekt("W1", "a"), nullptr);
  EXPECT_NE(Objekt("W1", "b"), nullptr);
  // The progress interval is back at rest after a batch.
  EXPECT_EQ(ctrl_->CreateTickCheck(), 0.5);
}

// Definitions that make no object keep the "OK" the server relies on, and
// leave one line in the always-on log (debug mode is off here): how many
// failed, and the first failure's text.
TEST_F(ObjCtrlTest, CreationFailuresLeaveOneAlwaysOnLogLine) {
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"W1", "Eins"}), "OK");
  const QString log = QDir(tmp_.path()).filePath("client.log");
  auto zeilen = [&] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                       : QStringList();
  };
  EXPECT_EQ(Funk("FENSTER_OBJEKTE_ERSTELLEN", {Def(Text("W1", "a", "A")), Def({"W1", "TEXT", "kurz", "x"}),
                                               Def(Text("W1", "a", "doppelt")), Def({"W1", "UNSINN", "x"})}),
            "OK");
  QStringList z = zeilen();
  ASSERT_EQ(z.size(), 1);
  EXPECT_TRUE(z[0].contains("3 von 4 Objektdefinitionen ohne Objekt; erster Fehler: "
                            "Fehler beim Erstellen eines Objektes | Typ: TEXT | Fehler: Eintrag 4"))
      << z[0].toStdString();
  EXPECT_NE(Objekt("W1", "a"), nullptr);

  // A whole batch that works writes nothing; a single failing definition one line.
  EXPECT_EQ(Funk("FENSTER_OBJEKTE_ERSTELLEN", {Def(Text("W1", "b", "B"))}), "OK");
  EXPECT_EQ(Funk("OBJEKT_ERSTELLEN", {"W1", "UNSINN", "y"}), "OK");
  z = zeilen();
  ASSERT_EQ(z.size(), 2);
  EXPECT_TRUE(z[1].contains("1 von 1 Objektdefinitionen ohne Objekt; erster Fehler: "
                            "Fehler beim Erstellen eines Objektes | Typ: UNSINN"))
      << z[1].toStdString();
}

// A send operation runs the handler on a pool task; the widget work goes to
// the main thread, which keeps its event loop.
TEST_F(ObjCtrlTest, HandlersRunFromATask) {
  std::atomic<bool> fertig{false};
  QString a1, a2, a3;
  IQZTask t;
  QZTask_NeuerTask(t, "ObjCtrlTest|Task", [&] {
    a1 = Funk("FENSTER_ERSTELLEN", {"T1", "Task"});
    a2 = Funk("OBJEKT_ERSTELLEN", Text("T1", "t", "x"));
    a3 = Funk("FENSTER_ANZEIGEN", {"T1"});
    fertig = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return fertig.load(); }));
  EXPECT_EQ(a1, "OK");
  EXPECT_EQ(a2, "OK");
  EXPECT_EQ(a3, "OK");
  EXPECT_EQ(ctrl_->Fenster_Aktiv_Name(), "T1");
  EXPECT_TRUE(Fenster("T1")->isVisible());
}

// ------------------------------------------------------------------ registry

TEST_F(ObjCtrlTest, RegistryCreatesHiddenShowsOneDeletesInOrder) {
  for (const char* n : {"A", "B", "C"}) ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {n, QString("Titel ") + n, ""}), "OK");
  EXPECT_EQ(ctrl_->GetActiveWindow(), nullptr);
  EXPECT_EQ(ctrl_->Fenster_Aktiv_Name(), "- kein aktives Fenster -");
  for (const char* n : {"A", "B", "C"}) EXPECT_FALSE(Fenster(n)->isVisible()) << n;

  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"B"}), "OK");
  EXPECT_EQ(ctrl_->GetActiveWindow(), Fenster("B"));
  EXPECT_TRUE(Fenster("B")->isVisible());
  EXPECT_EQ(Fenster("B")->geometry(), client_->rect().adjusted(0, 3, 0, -3));
  EXPECT_TRUE(navi_.Sichtbar);
  EXPECT_EQ(navi_.Titel, "Titel B");
  EXPECT_EQ(caption_, "vindra (Titel B)");

  // Deleting a hidden window leaves the active one; order of the rest kept.
  ASSERT_EQ(Funk("FENSTER_LOESCHEN", {"A"}), "OK");
  EXPECT_EQ(ctrl_->GetActiveWindow(), Fenster("B"));
  ASSERT_EQ(ctrl_->Window_Anz(), 2);
  EXPECT_EQ(ctrl_->Window_Liste()[0]->Name(), "B");
  EXPECT_EQ(ctrl_->Window_Liste()[1]->Name(), "C");

  // Showing a name no window has hides the current one: none active.
  EXPECT_EQ(Funk("FENSTER_ANZEIGEN", {"X"}), "FEHLER:Fenster 'X' existiert nicht!");
  EXPECT_EQ(ctrl_->GetActiveWindow(), nullptr);
  EXPECT_FALSE(Fenster("B")->isVisible());
  EXPECT_FALSE(navi_.Sichtbar);
  EXPECT_EQ(navi_.Titel, "!FEHLER!");

  // Deleting the second of three keeps first and third.
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"D", "Titel D"}), "OK");
  ASSERT_EQ(Funk("FENSTER_LOESCHEN", {"C"}), "OK");
  ASSERT_EQ(ctrl_->Window_Anz(), 2);
  EXPECT_EQ(ctrl_->Window_Liste()[0]->Name(), "B");
  EXPECT_EQ(ctrl_->Window_Liste()[1]->Name(), "D");

  // Deleting the active window leaves none active.
  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"D"}), "OK");
  ASSERT_EQ(Funk("FENSTER_LOESCHEN", {"D"}), "OK");
  EXPECT_EQ(ctrl_->GetActiveWindow(), nullptr);
  EXPECT_EQ(ctrl_->Fenster_Zuvor_Name(), "D");

  ctrl_->Reset();
  EXPECT_EQ(ctrl_->Window_Anz(), 0);
  EXPECT_EQ(caption_, "vindra");
}

TEST_F(ObjCtrlTest, SwitchingKeepsScrollPositionAndFocus) {
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"A", "A"}), "OK");
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"B", "B"}), "OK");
  QList<QStringList> defs;
  for (int i = 0; i < 60; ++i) defs << QStringList{"A", "GRUPPE"} << Button("A", "b" + QString::number(i));
  Erstellen(defs);
  Erstellen({Button("B", "x")});
  // Objects wait in the update state until the window is shown.
  EXPECT_TRUE(Fenster("A")->IsUpdating());
  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"A"}), "OK");
  EXPECT_FALSE(Fenster("A")->IsUpdating());
  QZCtrl_Flush();
  QZ_Fenster* a = Fenster("A");
  ASSERT_GT(a->Scrollbox()->ContentSize().height(), a->height() + 400.0);
  QWidget* b40 = Objekt("A", "b40");
  ASSERT_NE(b40, nullptr);
  ASSERT_EQ(Funk("OBJEKT_SET_FOKUS", {"A", "b40"}), "OK");
  EXPECT_TRUE(b40->hasFocus());
  // Scrolled on with the focused control still in view.
  const double pos = a->ScrollPosition().y() + 30;
  a->ScrollToY(static_cast<float>(pos));
  ASSERT_EQ(a->ScrollPosition().y(), pos);

  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"B"}), "OK");
  EXPECT_FALSE(a->isVisible());
  EXPECT_FALSE(b40->hasFocus());
  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"A"}), "OK");
  EXPECT_EQ(a->ScrollPosition().y(), pos);
  EXPECT_TRUE(b40->hasFocus());

  // Showing the active window again hides, saves and restores it.
  a->ScrollToY(static_cast<float>(pos + 20));
  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"A"}), "OK");
  EXPECT_EQ(a->ScrollPosition().y(), pos + 20);
  EXPECT_TRUE(b40->hasFocus());

  // NEXT leaves the focus where it is.
  ASSERT_EQ(Funk("OBJEKT_SET_FOKUS", {"A", "NEXT"}), "OK");
  EXPECT_TRUE(b40->hasFocus());
}

TEST_F(ObjCtrlTest, LayoutMetrics) {
  struct Fall {
    int breite;
    int n;
    float def;
  };
  for (const Fall f : {Fall{220, 1, 200}, Fall{740, 2, 350}, Fall{720, 1, 350}, Fall{1100, 3, 350}}) {
    RQZObjCtrl_Rueckrufe rr;
    rr.ClientGroesse = [&] { return QSize(f.breite, 500); };
    rr.NaviHoehe = [] { return 40; };
    rr.BottomInfoHoehe = [] { return 20; };
    ctrl_->SetRueckrufe(rr);
    ctrl_->Ctrl_CalcDimensions();
    EXPECT_EQ(QZObj_Metriken().ObjProZeile, f.n) << f.breite;
    EXPECT_EQ(QZObj_Metriken().ObjDefWidth, f.def) << f.breite;
    EXPECT_EQ(QZObj_Metriken().VerfHoehe, 500 - 40 - 20 - 4);
    EXPECT_EQ(QZObj_Metriken().NaviHoehe, 43);
    EXPECT_EQ(QZCtrl_FensterWerte().ObjProZeile, f.n);
    EXPECT_EQ(ctrl_->Obj_Pro_Zeile(), f.n);
  }
}

// ------------------------------------------------------------------ changes

TEST_F(ObjCtrlTest, ChangesShowOnScreen) {
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"W", "W"}), "OK");
  Erstellen({Text("W", "t", "Vorher"), Button("W", "b"),
                  {"W", "GRUPPEBOX", "g", "", "Gruppe", "1"},
                  Text("W", "inner", "In der Gruppe"),
                  {"W", "GRUPPEBOX_ENDE"},
                  {"W", "SWITCH", "s", "Schalter", "", "", "", "0", "N"}});
  // Changed while hidden: shows when the window is shown.
  ASSERT_EQ(Funk("OBJEKT_AENDERN", {"W", "t", "INHALT\x05Nachher|BACKFARBE\x05" "255 000 000|"}), "OK");
  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"W"}), "OK");
  auto* t = dynamic_cast<IQZCtrl_Text*>(Objekt("W", "t"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->QZ_Text()->Text(), "Nachher");
  EXPECT_GT(Anteil(Bild(Objekt("W", "t")), qRgb(255, 0, 0)), 50);

  ASSERT_EQ(Funk("OBJEKT_AENDERN", {"W", "t", "BACKFARBE\x05" "000 000 255|TEXTFARBE\x05" "000 255 000|"}), "OK");
  const QImage img = Bild(Objekt("W", "t"));
  EXPECT_GT(Anteil(img, qRgb(0, 0, 255)), 50);
  EXPECT_EQ(t->QZ_Text()->Farbe(), "000 255 000");

  ASSERT_EQ(Funk("OBJEKT_AENDERN", {"W", "b", "BADGE\x05" "3|"}), "OK");
  EXPECT_EQ(qobject_cast<QZ_Button*>(Objekt("W", "b"))->BadgeAnzahl(), 3);

  // A fold box closes with "0"; a switch turns on with "J".
  auto* g = dynamic_cast<IQZCtrl_Value*>(Objekt("W", "g"));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(Funk("OBJEKT_AENDERN", {"W", "g", "INHALT\x05" "0|"}), "OK");
  EXPECT_EQ(g->QZ_Value(), "0");
  QZCtrl_Flush();
  EXPECT_FALSE(Objekt("W", "inner")->isVisible());
  auto* s = qobject_cast<QZ_Switch*>(Objekt("W", "s"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Value(), "0");
  ASSERT_EQ(Funk("OBJEKT_AENDERN", {"W", "s", "INHALT\x05j|"}), "OK");
  EXPECT_EQ(s->Value(), "1");
  EXPECT_EQ(s->LastValue(), "1");
}

// The server's names reach only the objects it made. Parts of controls are
// named after their control ("W_b" + "_txt"), so a server name can collide
// with one; the later of the two is refused, and no change or query ever
// lands on a part.
TEST_F(ObjCtrlTest, NamesReachOnlyTheServersObjects) {
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"W", "W"}), "OK");
  Erstellen({Button("W", "a_txt"), Button("W", "a"),  // "a" would make a part "W_a_txt"
             Button("W", "b"), Button("W", "b_txt"),  // "b_txt" is b's text part
             Text("W", "scBox", "x"),                 // a part of the window itself
             Text("W", "b", "twice")});
  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"W"}), "OK");
  auto* a_txt = qobject_cast<QZ_Button*>(Objekt("W", "a_txt"));
  auto* b = qobject_cast<QZ_Button*>(Objekt("W", "b"));
  ASSERT_NE(a_txt, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Objekt("W", "a"), nullptr);
  EXPECT_EQ(Objekt("W", "b_txt"), nullptr);
  EXPECT_EQ(Objekt("W", "scBox"), nullptr);
  EXPECT_EQ(Fenster("W")->findChildren<QZ_Button*>().size(), 2);

  EXPECT_EQ(Funk("OBJEKT_AENDERN", {"W", "a_txt", "BADGE\x05" "5|"}), "OK");
  EXPECT_EQ(a_txt->BadgeAnzahl(), 5);
  struct Fall {
    QString name;
    QStringList args;
    QString antwort;
  };
  const Fall faelle[] = {
      {"OBJEKT_AENDERN", {"W", "b_txt", "INHALT\x05neu|"}, "FEHLER:Objekt 'b_txt' im Fenster W nicht vorhanden!"},
      {"OBJEKT_AENDERN", {"W", "scBox", "BACKFARBE\x05" "255 0 0|"},
       "FEHLER:Objekt 'scBox' im Fenster W nicht vorhanden!"},
      {"OBJEKT_GET_INHALT", {"W", "b_txt"}, "!FEHLER!\x03Objekt b_txt nicht vorhanden!"},
      {"OBJEKT_SET_FOKUS", {"W", "b_txt"}, "FEHLER:Objekt'b_txt' im Fenster W nicht vorhanden!"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(Funk(f.name, f.args), f.antwort) << f.args.join(' ').toStdString();
  EXPECT_EQ(b->QZ_Text()->Text(), "Knopf b");
}

// Where a change cannot be applied the command says so instead of "OK".
TEST_F(ObjCtrlTest, ChangesThatCannotApplyAreAnsweredAsFailures) {
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"W", "W"}), "OK");
  Erstellen({Text("W", "t", "Text"), {"W", "BILD", "p", "", ""}});
  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"W"}), "OK");
  struct Fall {
    QString objekt;
    QString props;
    QString antwort;
  };
  const Fall faelle[] = {
      {"t", "BADGE\x05" "2|", "FEHLER:Badge-Setzen für Obj nicht definiert: QZ_Text (W_t)"},
      {"t", "BILD\x05x|", "FEHLER:Bild-Setzen für Obj nicht definiert: QZ_Text (W_t)"},
      {"p", "TEXTFARBE\x05" "1 2 3|", "FEHLER:Textfarbe-Setzen für Obj nicht definiert: QZ_Bild (W_p)"},
      {"p", "INHALT\x05x|", "FEHLER:Wert-Setzen für Obj nicht definiert: QZ_Bild (W_p)"},
      // The value is set; the unknown name is listed once.
      {"t", "INHALT\x05Neu|FARBE\x05x|FARBE\x05y|",
       "FEHLER:Änderung folgender Eigenschaften unbekannt:" + QString(kZm) + "- FARBE" + kZm},
      // A choice-list change on a text is a type error: the preset answer.
      {"t", "INHALT\x05Vorher|AC_WERTE\x05x|INHALT\x05Nie|",
       "FEHLER:Objekt-Steuerungsbefehl 'OBJEKT_AENDERN' nicht definiert!"},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(Funk("OBJEKT_AENDERN", {"W", f.objekt, f.props}), f.antwort) << f.props.toStdString();
  // Properties before the failing one stay applied, later ones do not run.
  EXPECT_EQ(dynamic_cast<IQZCtrl_Text*>(Objekt("W", "t"))->QZ_Text()->Text(), "Vorher");
}

// ------------------------------------------------------------------ lock, typing

TEST_F(ObjCtrlTest, WriterReentersTheLock) {
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"A", "A"}), "OK");
  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"A"}), "OK");
  {
    CQZSchreibSperre w1(ctrl_->Lock());
    CQZSchreibSperre w2(ctrl_->Lock());
    EXPECT_EQ(ctrl_->GetActiveWindow(), Fenster("A"));  // read inside the write lock
    ctrl_->Reset();  // takes the write lock again and deletes under it
    EXPECT_EQ(ctrl_->GetActiveWindow(), nullptr);
  }
  // Other threads get the lock afterwards.
  std::atomic<bool> gelesen{false};
  IQZTask t;
  QZTask_NeuerTask(t, "ObjCtrlTest|Leser", [&] {
    ctrl_->GetActiveWindow();
    gelesen = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return gelesen.load(); }));
}

TEST_F(ObjCtrlTest, UserTypingRightAfterInput) {
  EXPECT_FALSE(ctrl_->IsUserTyping());
  ASSERT_EQ(Funk("FENSTER_ERSTELLEN", {"A", "A"}), "OK");
  Erstellen({Button("A", "b")});
  ctrl_->SetInputControl(Objekt("A", "b"));
  EXPECT_TRUE(ctrl_->IsUserTyping());
  // Window_Hide forgets the input control.
  ASSERT_EQ(Funk("FENSTER_ANZEIGEN", {"A"}), "OK");
  EXPECT_FALSE(ctrl_->IsUserTyping());
}

TEST_F(ObjCtrlTest, RegistersAndRemovesItsPrefixes) {
  EXPECT_TRUE(CQZDispatcher::Instance().Registriert("FENSTER_"));
  EXPECT_TRUE(CQZDispatcher::Instance().Registriert("OBJEKT_"));
  EXPECT_TRUE(CQZDispatcher::Instance().Registriert("OBJEKTCTRL_"));
  ctrl_.reset();
  EXPECT_FALSE(CQZDispatcher::Instance().Registriert("FENSTER_"));
  EXPECT_EQ(Funk("FENSTER_ERSTELLEN", {"A", "A"}), "!FEHLER_NO_RESULT!");
}

}  // namespace
