// vindra-gallery [--screenshot FILE.png] [--zoom F] [--ratio R]
//
// Shows the toolkit's controls in their four interaction states (normal,
// focused, hovered, focused and hovered) and a few container arrangements.
// With --screenshot the window is rendered offscreen into FILE.png (at the
// device pixel ratio R, default 1) and the program ends.
#include "toolkit/containers.h"
#include "toolkit/ctrl_textfeld.h"
#include "toolkit/ctrl_tooltip.h"
#include "toolkit/fonts.h"
#include "toolkit/styles.h"
#include "toolkit/ui_context.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// The gallery's window: a scroll box that zooms with Ctrl and the wheel.
class GalerieFenster : public CQZScrollbox {
 public:
  // The window has no parent here and wraps the given content; zoom is switched on with a maximum
  // scale of 3, matching the 1..3 range named in the --zoom help text.
  explicit GalerieFenster(CQZCtrl_Base* inhalt) : CQZScrollbox(nullptr, inhalt) {
    SetZoomActive(true);
    Zoom().MaxScale = 3;
  }
  // main passes the --zoom value through this override, which applies it with QZ_ZoomAnwenden.
  void SetZoomScale(float s) override { QZ_ZoomAnwenden(s); }

 protected:
  // A window offers its own height to its content area.
  void QZ_PreResize() override { FQZBase.ResizeHoehe = static_cast<float>(height()); }
};

// Forces a look for the gallery: the flags that hover and focus would set.
void Zustand(CQZCtrl_Base* c, bool fokus, bool hover) {
  // Flags are only ORed in, never cleared, so this is meant for a freshly made control; a call
  // with both false only marks the control as changed.
  if (fokus) c->QZ_Base().State |= TQZBaseState::tqzbs_focussed;
  if (hover) c->QZ_Base().State |= TQZBaseState::tqzbs_hovered;
  // Marks the frame, and for text controls also the text, as changed, so the forced state is
  // picked up when main next calls QZCtrl_Flush.
  c->QZ_Frame()->SetChanged(true);
  if (auto* t = dynamic_cast<IQZCtrl_Text*>(c)) t->QZ_Text()->SetChanged(true);
}

// An empty group keeps the control's default style name; the format string goes to SchnellFormat
// even when empty.
CQZText* Text(const QString& text, const QString& format = QString(), const QString& gruppe = QString()) {
  auto* t = new CQZText;
  if (!gruppe.isEmpty()) t->QZ_SetStyleName(gruppe);
  t->QZ_Text()->SetText(text);
  t->QZ_Text()->SchnellFormat(format);
  return t;
}

CQZText* Ueberschrift(const QString& text) {
  // Headings use format "B", style group "Titel" and a margin of 6.
  auto* t = Text(text, QStringLiteral("B"), QStringLiteral("Titel"));
  t->QZ_Frame()->SetRandAbstand(6);
  return t;
}

using Fabrik = std::function<CQZCtrl_Base*()>;

// One row: a caption, then the control in the four states.
void Zeile(CQZContentFlow* flow, const QString& name, const Fabrik& neu) {
  // Each row starts on a new flow line; the caption plus four controls fill the five cells per row
  // set on the table, lining up under the five header cells.
  flow->FlowNeueZeile();
  flow->QZ_AddChild(Text(name, QStringLiteral("BM")));
  // Pairs of {focus, hover}, in the same order as the header columns normal, Fokus, Hover, Fokus +
  // Hover.
  const bool zustaende[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& z : zustaende) {
    // The factory is called four times, so it must return a new control on every call; each is
    // added to the flow before its state is forced.
    CQZCtrl_Base* c = neu();
    flow->QZ_AddChild(c);
    Zustand(c, z[0], z[1]);
  }
}

CQZButton* Knopf(const QString& wert) {
  auto* b = new CQZButton;
  b->SetQZ_Value(wert);
  return b;
}

// Text for the text field below, whose line limit is set to 4.
const QString kLang = QStringLiteral(
    "Ein Textfeld zeigt höchstens so viele Zeilen, wie seine Begrenzung erlaubt. Was darüber hinausgeht, "
    "rollt im Feld: Zeile um Zeile, ohne dass das Fenster selbst höher wird. So bleibt die Maske ruhig, "
    "auch wenn der Server lange Texte schickt, und der Anwender blättert nur dort, wo er liest.");

// Builds the page: a heading, a five-column table of control rows, a second heading, then a
// two-column flow of containers; the returned root goes to GalerieFenster.
CQZCtrl_Base* Inhalt() {
  auto* seite = new CQZContentVertical;
  seite->QZ_Frame()->SetRandAbstand(12);
  seite->VerticalCap = 8;

  seite->QZ_AddChild(Ueberschrift(QStringLiteral("Steuerelemente in vier Zuständen")));
  auto* tabelle = new CQZContentFlow;
  tabelle->AnzCtrlsProZeile = 5;
  seite->QZ_AddChild(tabelle);
  // Header row; the empty first cell sits above the row captions.
  for (const char* kopf : {"", "normal", "Fokus", "Hover", "Fokus + Hover"})
    tabelle->QZ_AddChild(Text(QString::fromUtf8(kopf), QStringLiteral("CB")));
  Zeile(tabelle, QStringLiteral("Text"), [] { return Text(QStringLiteral("Kundennummer 4711")); });
  Zeile(tabelle, QStringLiteral("Text, 2 Zeilen"), [] {
    auto* t = Text(QStringLiteral("Ein längerer Hinweis, der nach zwei Zeilen mit Auslassung endet, weil er zu lang ist."));
    // Limits this text to two lines.
    t->QZ_Text()->SetZeilenBegrenzung(2);
    return t;
  });
  Zeile(tabelle, QStringLiteral("Button"), [] { return Knopf(QStringLiteral("Speichern")); });
  // The value string carries brace tokens in front of the caption; the toolkit reads them, not
  // this code.
  Zeile(tabelle, QStringLiteral("Button mit Bild"), [] { return Knopf(QStringLiteral("{IP_32_OK}Übernehmen")); });
  Zeile(tabelle, QStringLiteral("Badge, Bild rechts"), [] {
    auto* b = Knopf(QStringLiteral("{BADGE:3}{IP_32_SEARCH}Suchen"));
    // Alignment code "R", for the row captioned as image on the right.
    b->QZ_Bild()->SetAusrichtung(QStringLiteral("R"));
    return b;
  });
  Zeile(tabelle, QStringLiteral("Nur Bild, Badge 12"), [] { return Knopf(QStringLiteral("{BADGE:12}{IP_32_HELP}")); });
  Zeile(tabelle, QStringLiteral("Klapp-Titel"), [] {
    auto* b = Knopf(QStringLiteral("{IP_32_RESULTSET_DOWN}Gruppe"));
    b->QZ_SetStyleName(QStringLiteral("GruppeBox_Button"));
    b->SetIgnoreMinHoehe(true);
    return b;
  });
  Zeile(tabelle, QStringLiteral("Bild"), [] {
    auto* b = new CQZBild;
    b->QZ_Bild()->SetBild(QStringLiteral("IW_TALMOR"));
    b->QZ_Bild()->SetTransparent(true);
    return b;
  });

  seite->QZ_AddChild(Ueberschrift(QStringLiteral("Behälter")));
  auto* behaelter = new CQZContentFlow;
  behaelter->AnzCtrlsProZeile = 2;
  seite->QZ_AddChild(behaelter);

  auto* offen = new CQZKlappbox;
  offen->QZ_SetStyleName(QStringLiteral("GruppeBox"));
  offen->QZ_Text()->SetText(QStringLiteral("Adresse (offen)"));
  // Value "1" for the box labelled open; the box below labelled closed gets "0".
  offen->SetQZ_Value(QStringLiteral("1"));
  auto* adresse = new CQZContentVertical;
  adresse->QZ_Frame()->SetRandAbstand(4);
  // The inner column is attached to the box before its three children are added to it.
  offen->QZ_AddChild(adresse);
  adresse->QZ_AddChild(Text(QStringLiteral("Musterweg 12"), QString()));
  adresse->QZ_AddChild(Text(QStringLiteral("12345 Beispielstadt"), QString()));
  adresse->QZ_AddChild(Knopf(QStringLiteral("{IP_32_OK}Übernehmen")));
  behaelter->QZ_AddChild(offen);

  auto* feld = new CQZTextFeld;
  feld->QZ_Text()->SetText(kLang);
  feld->QZ_Text()->SetZeilenBegrenzung(4);
  // Empty colour strings are passed for both fill and border of the field.
  feld->QZ_Frame()->SetFuellFarbe(QString());
  feld->QZ_Frame()->SetRandFarbe(QString());
  behaelter->QZ_AddChild(feld);

  auto* zu = new CQZKlappbox;
  zu->QZ_SetStyleName(QStringLiteral("VertGruppeBox"));
  zu->QZ_Text()->SetText(QStringLiteral("Weitere Angaben (geschlossen)"));
  zu->SetQZ_Value(QStringLiteral("0"));
  zu->QZ_AddChild(Text(QStringLiteral("unsichtbar")));
  behaelter->QZ_AddChild(zu);

  auto* titel = Text(QStringLiteral("Titel eines Fensters"), QString(), QStringLiteral("Titel"));
  behaelter->QZ_AddChild(titel);

  // Forces a new flow line, so the nested list starts its own row instead of sharing one with the
  // title text.
  behaelter->FlowNeueZeile();
  auto* liste = new CQZKlappbox;
  liste->QZ_SetStyleName(QStringLiteral("GridBox"));
  liste->QZ_Text()->SetText(QStringLiteral("Rollbereich im Rollbereich"));
  liste->SetQZ_Value(QStringLiteral("1"));
  behaelter->QZ_AddChild(liste);
  auto* innen = new CQZContentFlow;
  innen->AnzCtrlsProZeile = 3;
  // A scroll box nested in the page's scroll box; its content width is fixed at 560, and nine
  // buttons at three per row give three rows.
  auto* box = new CQZScrollbox(nullptr, innen);
  box->QZ_SetStyleName(QStringLiteral("TextFeld"));
  box->QZ_Frame()->SetRandAbstand(4);
  box->SetManuelleContentBreite(560);
  liste->QZ_AddChild(box);
  for (int i = 1; i <= 9; ++i) innen->QZ_AddChild(Knopf(QStringLiteral("Eintrag %1").arg(i)));

  auto* mit_tipp = Knopf(QStringLiteral("{IP_32_HELP}Mit Hinweis"));
  // main finds this button by this object name to show its tooltip.
  mit_tipp->setObjectName(QStringLiteral("mit_tipp"));
  mit_tipp->QZ_Tooltip()->SetText(QStringLiteral("Hinweis zum Button"));
  mit_tipp->QZ_Tooltip()->SetHinweis(QStringLiteral("Erscheint beim Überfahren mit der Maus"));
  behaelter->QZ_AddChild(mit_tipp);
  return seite;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vindra-gallery"));
  QCommandLineParser args;
  args.addHelpOption();
  args.addOption({QStringLiteral("screenshot"), QStringLiteral("Render offscreen into FILE.png and end."),
                  QStringLiteral("FILE.png")});
  args.addOption({QStringLiteral("zoom"), QStringLiteral("Zoom factor of the window (1..3)."), QStringLiteral("F"),
                  QStringLiteral("1")});
  args.addOption({QStringLiteral("ratio"), QStringLiteral("Device pixel ratio of the screenshot."),
                  QStringLiteral("R"), QStringLiteral("1")});
  // QCommandLineParser::process ends the program on --help or unknown options.
  args.process(app);

  // Fonts, style sheet and window values are set before Inhalt() builds any control further down.
  EU_Schriften_Registrieren();
  QZStyle_Laden(QStringLiteral("STANDARD"));
  RQZFensterWerte werte;
  werte.ObjProZeile = 5;
  werte.ObjDefWidth = 460;
  werte.InhaltHoehe = 700;
  QZCtrl_SetFensterWerte(werte);

  // form is declared before fenster, so fenster is destroyed first.
  QWidget form;
  form.setWindowTitle(QStringLiteral("vindra-gallery"));
  form.resize(960, 720);
  EU_SetHauptfenster(&form);
  GalerieFenster fenster(Inhalt());
  fenster.setParent(&form);
  fenster.SetQZ_Align(TQZAlign::Client);
  fenster.QZ_SetStyleName(QStringLiteral("Fenster"));
  fenster.QZ_Frame()->SetFuellFarbe(QString());  // the sheet's window fill
  fenster.setGeometry(form.rect());
  form.show();
  // One flush after showing at scale 1, then the zoom is applied and flushed again.
  QZCtrl_Flush();
  fenster.SetZoomScale(static_cast<float>(args.value(QStringLiteral("zoom")).toDouble()));
  QZCtrl_Flush();

  // The tooltip of one button, as the mouse would show it (unzoomed, where
  // the button is in view).
  if (fenster.ZoomScale() == 1)
    if (auto* b = fenster.findChild<CQZButton*>(QStringLiteral("mit_tipp"))) b->QZ_DoHover();
  // Flushes the hover so the tooltip is drawn before rendering or the event loop.
  QZCtrl_Flush();

  const QString datei = args.value(QStringLiteral("screenshot"));
  if (datei.isEmpty()) {
    // Without --screenshot the gallery stays interactive and runs the event loop.
    QObject::connect(&form, &QObject::destroyed, &app, &QApplication::quit);
    return app.exec();
  }
  // A ratio below 1, or 0 from unparsable text, becomes 1. Example: with a 960x720 form and ratio
  // 2 the image is 1920x1440, and setting the device pixel ratio to 2 lets render() draw at
  // logical size.
  const double ratio = std::max(1.0, args.value(QStringLiteral("ratio")).toDouble());
  QImage bild((QSizeF(form.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  bild.setDevicePixelRatio(ratio);
  // White fill so regions the form does not paint are not left transparent.
  bild.fill(Qt::white);
  form.render(&bild);
  // A failed save writes a message to stderr and exits with 1; success returns 0.
  if (!bild.save(datei)) {
    std::fprintf(stderr, "vindra-gallery: cannot write %s\n", qPrintable(datei));
    return 1;
  }
  return 0;
}
