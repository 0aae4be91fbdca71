// The group types: GRUPPE (a new row), the titled foldable GRUPPEBOX and
// VERTGRUPPEBOX, the plain VERTGRUPPE, and the markers that close them.
#include "objects/types/typ_familien.h"
#include "objects/types/typ_hilfe.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <algorithm>

namespace {

// Items 3..5 of the two fold-box group types.
void BoxLesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  // Flags are matched with their trailing semicolon, so "NO_SPACE" only counts as "NO_SPACE;".
  d.optionen = l.Item(3);
  d.obj_breite = QZObj_OptObjBreite(d.optionen);
  d.no_headerspace = d.optionen.contains(QLatin1String("NO_HEADERSPACE;"));
  d.no_space = d.optionen.contains(QLatin1String("NO_SPACE;"));
  d.titel = l.Item(4);
  // "**CONTAINER**" hides both the frame and the fold button; "**NO_BUTTON**" hides only the
  // button. Either way the text is still used as the title.
  d.container = d.titel == QLatin1String("**CONTAINER**");
  d.no_button = d.container || d.titel == QLatin1String("**NO_BUTTON**");
  d.klapp_zustand = l.Item(5);
  // An empty fold state counts as "1", the state a box without a fold button is held in.
  if (d.klapp_zustand.isEmpty()) d.klapp_zustand = QStringLiteral("1");
}

void VertGruppeLesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  d.optionen = l.Item(3);
  d.no_space = d.optionen.contains(QLatin1String("NO_SPACE;"));
}

// Each fold change sends name + "\x02" + value + "\x02". Nothing is sent once the object's window
// is no longer valid.
void FoldEventHaken(CQZKlappbox* box, QZ_Objekt* obj) {
  box->SetOnKlappChanged([obj](CQZKlappbox* b) {
    if (!obj->FensterGueltig()) return;
    QZObj_OCSenden(b, b->objectName() + u'\x02' + b->QZ_Value() + u'\x02');
  });
}

// Title, fold state and the title-less forms of the two group boxes.
void BoxEinrichten(CQZKlappbox* box, const RQZObjDef& d) {
  box->QZ_Text()->SetText(d.titel);
  box->SetQZ_Value(d.klapp_zustand);
  // This runs after the item's state is set, so a buttonless box given "0" is opened again.
  if (d.no_button) {
    box->KlappButton()->SetQZ_Sichtbar(false);
    box->SetQZ_Value(QStringLiteral("1"));  // a box without fold button stays open
  }
  if (d.container) box->QZ_Frame()->Hide();
}

// GRUPPE only starts a new row; a window placed by coordinates fails as an unknown type would.
void GruppeErstellen(QZ_Fenster* fenster, const RQZObjDef&) { QZObjTyp_FlowOderFehler(fenster)->FlowNeueZeile(); }

// An end with no open group box fails like an unknown type, so a stray end marker is reported.
void GruppeBoxEndeErstellen(QZ_Fenster* fenster, const RQZObjDef&) {
  CQZContentFlow* flow = QZObjTyp_FlowOderFehler(fenster);
  if (!flow->ContentFlow()) throw EQZFehler(QZObjTyp_UnbekanntText());
  flow->SetContentFlow(nullptr);
}

void VertGruppeEndeErstellen(QZ_Fenster* fenster, const RQZObjDef&) {
  CQZContentFlow* flow = QZObjTyp_FlowOderFehler(fenster);
  if (!flow->ContentVert()) throw EQZFehler(QZObjTyp_UnbekanntText());
  flow->SetContentVert(nullptr);
}

void GruppeBoxErstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  // Any open group box is closed and a new row begun first; a window without a flow still gets the
  // box, just with nothing made current.
  if (CQZContentFlow* flow = fenster->ContentFlow()) {
    flow->SetContentFlow(nullptr);
    flow->FlowNeueZeile();
  }
  auto* box = QZObjTyp_Neu<QZ_GruppeBox>(fenster, d);
  // Added before it is current, so it lands in the enclosing flow, not inside itself.
  fenster->QZ_AddChild(box);
  box->QZ_SetStyleName(QStringLiteral("GruppeBox"));
  box->ObjBreite = d.obj_breite;
  box->IsContainer = d.container;
  // NO_HEADERSPACE has no effect on a container box.
  box->NoHeaderSpace = !d.container && d.no_headerspace;
  BoxEinrichten(box, d);
  if (d.no_space) box->Flow()->Abstand = 0;
  FoldEventHaken(box, box);
  // The box's inner flow becomes current: the following objects fill it until GRUPPEBOX_ENDE.
  if (CQZContentFlow* flow = fenster->ContentFlow()) flow->SetContentFlow(box->Flow());
}

void VertGruppeBoxErstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  // Only an open vertical group is closed; unlike GRUPPEBOX, no new row is started.
  if (CQZContentFlow* flow = fenster->ContentFlow()) flow->SetContentVert(nullptr);
  auto* box = QZObjTyp_Neu<QZ_VertGruppeBox>(fenster, d);
  fenster->QZ_AddChild(box);
  box->QZ_SetStyleName(QStringLiteral("VertGruppeBox"));
  box->ObjBreite = d.obj_breite;
  box->IsContainer = d.container;
  box->NoHeaderSpace = !d.container && d.no_headerspace;
  BoxEinrichten(box, d);
  if (d.no_space) box->Vertikal()->VerticalCap = 0;
  FoldEventHaken(box, box);
  if (CQZContentFlow* flow = fenster->ContentFlow()) flow->SetContentVert(box->Vertikal());
}

void VertGruppeErstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  auto* v = QZObjTyp_Neu<QZ_VertGruppe>(fenster, d);
  // Current first: the group then lands in the enclosing group or flow,
  // not in a vertical group that was open before.
  if (CQZContentFlow* flow = fenster->ContentFlow()) flow->SetContentVert(v);
  fenster->QZ_AddChild(v);
  if (d.no_space) v->VerticalCap = 0;
  v->resize(100, v->height());
}

}  // namespace

// Both vertical end markers share one type and one handler, which closes whichever vertical group
// is open.
void QZObjTypen_Gruppen_Registrieren(CQZObjTypen& t) {
  t.Registriere(QStringLiteral("GRUPPE"), {TQZObjTyp::Gruppe, false, {}, GruppeErstellen});
  t.Registriere(QStringLiteral("GRUPPEBOX"), {TQZObjTyp::GruppeBox, true, BoxLesen, GruppeBoxErstellen});
  t.Registriere(QStringLiteral("GRUPPEBOX_ENDE"), {TQZObjTyp::GruppeBoxEnde, false, {}, GruppeBoxEndeErstellen});
  t.Registriere(QStringLiteral("VERTGRUPPE"), {TQZObjTyp::VertGruppe, true, VertGruppeLesen, VertGruppeErstellen});
  t.Registriere(QStringLiteral("VERTGRUPPEBOX"),
                {TQZObjTyp::VertGruppeBox, true, BoxLesen, VertGruppeBoxErstellen});
  t.Registriere(QStringLiteral("VERTGRUPPE_ENDE"), {TQZObjTyp::VertGruppeEnde, false, {}, VertGruppeEndeErstellen});
  t.Registriere(QStringLiteral("VERTGRUPPEBOX_ENDE"),
                {TQZObjTyp::VertGruppeEnde, false, {}, VertGruppeEndeErstellen});
}

// ------------------------------------------------------------------ classes

QZ_GruppeBox::QZ_GruppeBox(QWidget* parent) : CQZKlappbox(parent, new CQZContentFlow) {}
QZ_GruppeBox::~QZ_GruppeBox() = default;

CQZContentFlow* QZ_GruppeBox::Flow() const { return static_cast<CQZContentFlow*>(Content()); }

// The margins are cleared after the base call, so what the base sets does not bring them back.
void QZ_GruppeBox::QZ_ApplyChanges() {
  CQZKlappbox::QZ_ApplyChanges();
  if (NoHeaderSpace) KlappButton()->SetQZ_Margins(QMarginsF());
}

// ObjBreite 2 with 4 objects per row gives the span of two widths, and the inner flow puts 2
// controls per row. ObjBreite 6 takes the full available width and 4 per row. ObjBreite 0 sets no
// count.
void QZ_GruppeBox::QZ_PreResize() {
  const double zoom = QZ_Zoom();
  const int p = std::max(1, QZCtrl_FensterWerte().ObjProZeile);
  double w = EU_Ctrl_VerfuegbareBreite(this, 0);
  if (ObjBreite > 0 && ObjBreite < p) w = QZObjTyp_SpanBreite(ObjBreite, zoom);
  FQZBase.ResizeBreite = static_cast<float>(std::max(1.0, w));
  const int n = ObjBreite > 0 ? std::min(ObjBreite, p) : 0;
  // The flow is laid out again only when the count per row changes, not on every resize.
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

// Without OBJBREITE the resize width is left as the box has it.
void QZ_VertGruppeBox::QZ_PreResize() {
  if (ObjBreite <= 0) return;
  const double verfuegbar = EU_Ctrl_VerfuegbareBreite(this, 0);
  FQZBase.ResizeBreite =
      static_cast<float>(std::max(1.0, std::min(verfuegbar, QZObjTyp_SpanBreite(ObjBreite, QZ_Zoom()))));
}
