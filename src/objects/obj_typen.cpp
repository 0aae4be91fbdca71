// Object type classes and the creation of objects from their definitions.
#include "objects/obj_typen.h"

#include "base/error.h"
#include "base/options.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "objects/fenster.h"
#include "objects/obj_ctrl.h"
#include "objects/obj_typen_intern.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QHash>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

const QString kUnbekannt = QStringLiteral("Objekt-Typ unbekannt oder Fehler beim Erstellen!");

void OC_Senden(QObject* ctrl, const QString& daten) { QZObj_OCSenden(ctrl, daten); }

// Span of n standard object widths (n capped at the objects per row).
double SpanBreite(int n, double zoom) {
  const RQZFensterWerte& w = QZCtrl_FensterWerte();
  const int m = std::min(n, std::max(1, w.ObjProZeile));
  return (w.ObjDefWidth * m + (m - 1) * kQZObjAbstand) * zoom;
}

// Names of the objects made in one window, so that a second object of the
// same name fails (the parts of controls are named after their control and
// do not count). Lives as a child of the window's content.
class CQZObjNamen : public QObject {
 public:
  explicit CQZObjNamen(QObject* parent) : QObject(parent) {}
  QHash<QString, QPointer<QObject>> namen;
};

CQZObjNamen* Namen(QZ_Fenster* fenster) {
  QObject* inhalt = fenster->Inhalt() ? static_cast<QObject*>(fenster->Inhalt()) : fenster;
  // Kept as a property: a lookup among the content's children would cost a
  // walk over every object of a window placed by coordinates.
  auto* n = dynamic_cast<CQZObjNamen*>(inhalt->property("qz_objnamen").value<QObject*>());
  if (!n) {
    n = new CQZObjNamen(inhalt);
    inhalt->setProperty("qz_objnamen", QVariant::fromValue<QObject*>(n));
  }
  return n;
}

// A new object of class T with its window and full name; fails before
// anything is made when another object of the window has that name.
template <typename T>
T* Neu(QZ_Fenster* fenster, const RQZObjDef& d) {
  const QString voll = d.fenster + u'_' + d.name;
  CQZObjNamen* namen = Namen(fenster);
  auto it = namen->namen.constFind(voll);
  if (it != namen->namen.cend() && it.value())
    throw EQZFehler(QStringLiteral("Objektname '%1' ist im Fenster bereits vergeben").arg(voll));
  auto* c = new T;
  c->SetFenster(fenster);
  c->setObjectName(voll);
  namen->namen.insert(voll, c);
  return c;
}

CQZContentFlow* FlowOderFehler(QZ_Fenster* fenster) {
  CQZContentFlow* flow = fenster->ContentFlow();
  if (!flow) throw EQZFehler(kUnbekannt);
  return flow;
}

// Text, format, colours, size, tooltip and frame keys of TEXT-like objects.
void TextSetzen(CQZCtrl_Base* ctrl, CQZCtrl_Text_Props* t, const RQZObjDef& d) {
  t->SetText(d.text);
  t->SchnellFormat(d.format);
  t->SetFarbe(d.farbe);
  t->SetGroesse(d.groesse);
  // The fill colour item first: an empty item must not clear a fill that the
  // option list's frame keys give.
  ctrl->QZ_Frame()->SetFuellFarbe(d.fuell_farbe);
  ctrl->QZ_Frame()->AssignPropString(d.optionen, false);
  if (d.hat_tooltip) ctrl->QZ_Tooltip()->SetText(d.tooltip);
}

QZ_Text* TextErstellen(QZ_Fenster* fenster, const RQZObjDef& d, bool fuer_switch) {
  QZ_Text* t = nullptr;
  if (fuer_switch) {
    t = new QZ_Text;
    t->SetFenster(fenster);
    t->setObjectName(d.fenster + u'_' + d.name);
  } else {
    t = Neu<QZ_Text>(fenster, d);
  }
  if (d.typ == TQZObjTyp::Titel) t->QZ_SetStyleName(QStringLiteral("Titel"));
  TextSetzen(t, t->TextProps(), d);
  t->NoHeightLimit = d.no_height_limit;
  if (d.single_line) t->TextProps()->SetZeilenBegrenzung(1);
  if (d.text_breit) {
    t->IstTextBreit = true;
    t->TextProps()->SetAusrichtung(QStringLiteral("C"));
  }
  if (d.typ == TQZObjTyp::Titel) {
    t->IstTextBreit = true;
    t->IsTitel = true;
  }
  if (fuer_switch)
    t->InSwitchFeld = true;
  else
    fenster->QZ_AddChild(t);
  return t;
}

void FoldEventHaken(CQZKlappbox* box, QZ_Objekt* obj) {
  box->SetOnKlappChanged([obj](CQZKlappbox* b) {
    if (!obj->FensterGueltig()) return;
    OC_Senden(b, b->objectName() + u'\x02' + b->QZ_Value() + u'\x02');
  });
}

// Title, fold state and the title-less forms of the two group boxes.
void BoxEinrichten(CQZKlappbox* box, const RQZObjDef& d) {
  box->QZ_Text()->SetText(d.titel);
  box->SetQZ_Value(d.klapp_zustand);
  if (d.no_button) {
    box->KlappButton()->SetQZ_Sichtbar(false);
    box->SetQZ_Value(QStringLiteral("1"));  // a box without fold button stays open
  }
  if (d.container) box->QZ_Frame()->Hide();
}

void Erstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  switch (d.typ) {
    case TQZObjTyp::Gruppe:
      FlowOderFehler(fenster)->FlowNeueZeile();
      return;

    case TQZObjTyp::GruppeBoxEnde: {
      CQZContentFlow* flow = FlowOderFehler(fenster);
      if (!flow->ContentFlow()) throw EQZFehler(kUnbekannt);
      flow->SetContentFlow(nullptr);
      return;
    }
    case TQZObjTyp::VertGruppeEnde: {
      CQZContentFlow* flow = FlowOderFehler(fenster);
      if (!flow->ContentVert()) throw EQZFehler(kUnbekannt);
      flow->SetContentVert(nullptr);
      return;
    }
    case TQZObjTyp::GridEnde: {
      CQZContentFlow* flow = FlowOderFehler(fenster);
      if (!flow->ContentGrid()) throw EQZFehler(kUnbekannt);
      flow->SetContentGrid(nullptr);
      return;
    }

    case TQZObjTyp::GruppeBox: {
      if (CQZContentFlow* flow = fenster->ContentFlow()) {
        flow->SetContentFlow(nullptr);
        flow->FlowNeueZeile();
      }
      auto* box = Neu<QZ_GruppeBox>(fenster, d);
      fenster->QZ_AddChild(box);
      box->QZ_SetStyleName(QStringLiteral("GruppeBox"));
      box->ObjBreite = d.obj_breite;
      box->IsContainer = d.container;
      box->NoHeaderSpace = !d.container && d.no_headerspace;
      BoxEinrichten(box, d);
      if (d.no_space) box->Flow()->Abstand = 0;
      FoldEventHaken(box, box);
      if (CQZContentFlow* flow = fenster->ContentFlow()) flow->SetContentFlow(box->Flow());
      return;
    }

    case TQZObjTyp::VertGruppeBox: {
      if (CQZContentFlow* flow = fenster->ContentFlow()) flow->SetContentVert(nullptr);
      auto* box = Neu<QZ_VertGruppeBox>(fenster, d);
      fenster->QZ_AddChild(box);
      box->QZ_SetStyleName(QStringLiteral("VertGruppeBox"));
      box->ObjBreite = d.obj_breite;
      box->IsContainer = d.container;
      box->NoHeaderSpace = !d.container && d.no_headerspace;
      BoxEinrichten(box, d);
      if (d.no_space) box->Vertikal()->VerticalCap = 0;
      FoldEventHaken(box, box);
      if (CQZContentFlow* flow = fenster->ContentFlow()) flow->SetContentVert(box->Vertikal());
      return;
    }

    case TQZObjTyp::VertGruppe: {
      auto* v = Neu<QZ_VertGruppe>(fenster, d);
      // Current first: the group then lands in the enclosing group or flow,
      // not in a vertical group that was open before.
      if (CQZContentFlow* flow = fenster->ContentFlow()) flow->SetContentVert(v);
      fenster->QZ_AddChild(v);
      if (d.no_space) v->VerticalCap = 0;
      v->resize(100, v->height());
      return;
    }

    case TQZObjTyp::Text:
    case TQZObjTyp::Titel:
      TextErstellen(fenster, d, false);
      return;

    case TQZObjTyp::TextFeld: {
      auto* t = Neu<QZ_TextFeld>(fenster, d);
      TextSetzen(t, t->QZ_Text(), d);
      t->QZ_Text()->SetZeilenBegrenzung(d.max_zeilen);
      fenster->QZ_AddChild(t);
      return;
    }

    case TQZObjTyp::Button: {
      auto* b = Neu<QZ_Button>(fenster, d);
      b->QZ_Bild()->SetBild(d.bild);
      TextSetzen(b, b->QZ_Text(), d);
      if (d.single_line) b->QZ_Text()->SetZeilenBegrenzung(1);
      if (d.bild_rechts) b->QZ_Bild()->SetAusrichtung(QStringLiteral("R"));
      b->SetBadge(d.badge);
      b->SetTabStop(d.tab);
      fenster->QZ_AddChild(b);
      return;
    }

    case TQZObjTyp::Bild: {
      auto* b = Neu<QZ_Bild>(fenster, d);
      fenster->QZ_AddChild(b);
      b->BildQuelle = d.bild;
      b->BildProps()->SetBild(d.bild);
      b->BildProps()->SetTransparent(!d.no_transp);
      b->SetSingleLine(d.single_line);
      b->SetKlickbar(d.klickbar);
      return;
    }

    case TQZObjTyp::Switch: {
      auto* s = Neu<QZ_Switch>(fenster, d);
      fenster->QZ_AddChild(s);
      // The label comes from the same definition, named after the switch.
      RQZObjDef ld = d;
      ld.name = d.name + QStringLiteral("_txt");
      QZ_Text* label = TextErstellen(fenster, ld, true);
      if (label->TextProps()->VertAusrichtung().isEmpty()) label->TextProps()->SetVertAusrichtung(QStringLiteral("M"));
      s->SetLabel(label);
      s->setProperty("TabOrder", ++fenster->TabOrder);
      s->SetValue(d.optionen);
      return;
    }

    case TQZObjTyp::KoordLayout: {
      auto* k = Neu<QZ_KoordLayout>(fenster, d);
      fenster->QZ_AddChild(k);
      // Garbage from outside must not overflow the widget geometry.
      auto pos = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -1.0e6, 1.0e6))); };
      auto mass = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0e6))); };
      k->setGeometry(pos(d.x), pos(d.y), mass(d.breite), mass(d.hoehe));
      return;
    }

    default:
      // Unknown, or a type whose control this build does not have.
      throw EQZFehler(kUnbekannt);
  }
}

QString Dump(const QStringList& def) {
  QString s;
  for (int i = 0; i < def.size(); ++i) {
    if (i > 0) s += QChar(kZeilenMarke);
    s += u'[' + QString::number(i) + QStringLiteral("] ") + def.at(i);
  }
  return s;
}

}  // namespace

// ------------------------------------------------------------------ entry

void QZObj_OCSenden(QObject* ctrl, const QString& daten) {
  if (CQZObjCtrl* c = CQZObjCtrl::Instance()) c->Ctrl_SendOnChangeEvent(ctrl, daten);
}

QString QZ_ObjektErstellen(QZ_Fenster* fenster, const QStringList& def, QString* fehler) {
  QZJumpMark mark(QStringLiteral("CQZObjCtrl.Objekt_Erstellen"), true);
  if (fehler) fehler->clear();
  const QString typ = def.size() > 1 ? def.at(1) : QString();
  try {
    if (!fenster) throw EQZFehler(QStringLiteral("Fenster nicht vorhanden"));
    if (!fenster->IsUpdating()) fenster->BeginUpdate();
    const RQZObjDef d = QZObjDef_Lesen(def);
    Erstellen(fenster, d);
  } catch (...) {
    QZExceptionInfo e = QZException_Aktuell();
    const QChar lm(kZeilenMarke);
    e.meldung = QStringLiteral("Fehler beim Erstellen eines Objektes") + lm + QStringLiteral("Typ: ") + typ + lm +
                QStringLiteral("Fehler: ") + e.meldung + lm + lm + Dump(def);
    QZLogException(QStringLiteral("EXCEPTION"), QStringLiteral("CQZObjCtrl.Objekt_Erstellen"), e, false);
    if (fehler) *fehler = e.meldung;
  }
  return QStringLiteral("OK");
}

// ------------------------------------------------------------------ classes

QZ_Fenster* QZ_Objekt::Fenster() const { return qobject_cast<QZ_Fenster*>(FFenster.data()); }
void QZ_Objekt::SetFenster(QZ_Fenster* fenster) { FFenster = fenster; }

bool QZ_Objekt::FensterGueltig() const {
  QZ_Fenster* f = Fenster();
  return f && EU_Ctrl_Gueltig(f) && !f->WirdGeloescht();
}

QZ_Text::QZ_Text(QWidget* parent) : CQZText(parent) {}
QZ_Text::~QZ_Text() = default;

void QZ_Text::QZ_PreResize() {
  if (IstTextBreit) FQZBase.ResizeBreite = static_cast<float>(EU_Ctrl_VerfuegbareBreite(this, 0));
}

QZ_TextFeld::QZ_TextFeld(QWidget* parent) : CQZTextFeld(parent) {}
QZ_TextFeld::~QZ_TextFeld() = default;

QZ_Button::QZ_Button(QWidget* parent) : CQZButton(parent) {
  SetOnButtonClick([this](CQZButton*) {
    if (!FensterGueltig()) return;
    const QString n = objectName();
    QZDebug_Log(QStringLiteral("OC"), QStringLiteral("QZ_Button.BTOnClick"),
                QStringLiteral("QZ_BUTTON(") + n + QStringLiteral(") *Click*"));
    QPointer<QZ_Button> self(this);
    if (CQZObjCtrl* c = CQZObjCtrl::Instance()) c->SetInputControl(this);
    if (self) OC_Senden(this, n + u'\x02');
  });
}
QZ_Button::~QZ_Button() = default;

QZ_Bild::QZ_Bild(QWidget* parent) : CQZBild(parent) {}

void QZ_Bild::SetKlickbar(bool klickbar) {
  FSendClick = klickbar;
  setAttribute(Qt::WA_TransparentForMouseEvents, !klickbar);
  if (klickbar)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void QZ_Bild::mousePressEvent(QMouseEvent* ev) {
  FGedrueckt = ev->button() == Qt::LeftButton;
  CQZBild::mousePressEvent(ev);
}

void QZ_Bild::mouseReleaseEvent(QMouseEvent* ev) {
  const bool klick = FGedrueckt && ev->button() == Qt::LeftButton && rect().contains(ev->position().toPoint());
  FGedrueckt = false;
  QPointer<QZ_Bild> self(this);
  CQZBild::mouseReleaseEvent(ev);
  if (!self || !klick || !FSendClick || QZ_CtrlGotMoved()) return;
  Klick();
}

void QZ_Bild::Klick() {
  if (!FSendClick || !FensterGueltig()) return;
  OC_Senden(this, objectName() + u'\x02');
}

// --- group boxes

QZ_GruppeBox::QZ_GruppeBox(QWidget* parent) : CQZKlappbox(parent, new CQZContentFlow) {}
QZ_GruppeBox::~QZ_GruppeBox() = default;

CQZContentFlow* QZ_GruppeBox::Flow() const { return static_cast<CQZContentFlow*>(Content()); }

void QZ_GruppeBox::QZ_ApplyChanges() {
  CQZKlappbox::QZ_ApplyChanges();
  if (NoHeaderSpace) KlappButton()->SetQZ_Margins(QMarginsF());
}

void QZ_GruppeBox::QZ_PreResize() {
  const double zoom = QZ_Zoom();
  const int p = std::max(1, QZCtrl_FensterWerte().ObjProZeile);
  double w = EU_Ctrl_VerfuegbareBreite(this, 0);
  if (ObjBreite > 0 && ObjBreite < p) w = SpanBreite(ObjBreite, zoom);
  FQZBase.ResizeBreite = static_cast<float>(std::max(1.0, w));
  const int n = ObjBreite > 0 ? std::min(ObjBreite, p) : 0;
  if (Flow()->AnzCtrlsProZeile != n) {
    Flow()->AnzCtrlsProZeile = n;
    Flow()->QZ_NeedResize();
  }
}

QZ_VertGruppe::QZ_VertGruppe(QWidget* parent) : CQZContentVertical(parent) {}

QZ_VertGruppeBox::QZ_VertGruppeBox(QWidget* parent) : CQZKlappbox(parent, new CQZContentVertical) {}

CQZContentVertical* QZ_VertGruppeBox::Vertikal() const { return static_cast<CQZContentVertical*>(Content()); }

void QZ_VertGruppeBox::QZ_ApplyChanges() {
  CQZKlappbox::QZ_ApplyChanges();
  if (NoHeaderSpace) KlappButton()->SetQZ_Margins(QMarginsF());
}

void QZ_VertGruppeBox::QZ_PreResize() {
  if (ObjBreite <= 0) return;
  const double verfuegbar = EU_Ctrl_VerfuegbareBreite(this, 0);
  FQZBase.ResizeBreite = static_cast<float>(std::max(1.0, std::min(verfuegbar, SpanBreite(ObjBreite, QZ_Zoom()))));
}

QZ_KoordLayout::QZ_KoordLayout(QWidget* parent) : QWidget(parent) {}
