// BUTTON: a button with picture, text and badge; a click sends its name.
#include "base/options.h"
#include "diag/debug.h"
#include "objects/obj_ctrl.h"
#include "objects/types/typ_familien.h"
#include "objects/types/typ_hilfe.h"

namespace {

void Lesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  d.bild = l.Item(3);
  d.text = l.Item(4);
  d.optionen = l.Item(5);
  d.format = l.Item(6);
  d.farbe = l.Item(7);
  d.fuell_farbe = l.Item(8);
  d.groesse = l.Item(9);
  d.hat_tooltip = l.Hat(10);
  // The tooltip is set only when item 10 exists, so a missing tooltip can be told apart from an
  // empty one.
  if (d.hat_tooltip) d.tooltip = l.Item(10);
  d.single_line = Opt_Flag(d.optionen, QStringLiteral("SINGLE_LINE"));
  d.bild_rechts = Opt_Flag(d.optionen, QStringLiteral("BILD_RECHTS"));
  d.tab = Opt_Flag(d.optionen, QStringLiteral("TAB"));
  d.badge = Opt_Wert(d.optionen, QStringLiteral("BADGE"));
}

void Erstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  auto* b = QZObjTyp_Neu<QZ_Button>(fenster, d);
  b->QZ_Bild()->SetBild(d.bild);
  QZObjTyp_TextSetzen(b, b->QZ_Text(), d);
  if (d.single_line) b->QZ_Text()->SetZeilenBegrenzung(1);
  // BILD_RECHTS places the picture with alignment "R".
  if (d.bild_rechts) b->QZ_Bild()->SetAusrichtung(QStringLiteral("R"));
  b->SetBadge(d.badge);
  b->SetTabStop(d.tab);
  // The button becomes a child of the window only after all its properties are set.
  fenster->QZ_AddChild(b);
}

}  // namespace

void QZObjTypen_Button_Registrieren(CQZObjTypen& t) {
  t.Registriere(QStringLiteral("BUTTON"), {TQZObjTyp::Button, true, Lesen, Erstellen});
}

QZ_Button::QZ_Button(QWidget* parent) : CQZButton(parent) {
  SetOnButtonClick([this](CQZButton*) {
    if (!FensterGueltig()) return;
    const QString n = objectName();
    QZDebug_Log(QStringLiteral("OC"), QStringLiteral("QZ_Button.BTOnClick"),
                QStringLiteral("QZ_BUTTON(") + n + QStringLiteral(") *Click*"));
    // self guards the send: if the button is gone after SetInputControl, nothing is sent.
    QPointer<QZ_Button> self(this);
    if (CQZObjCtrl* c = CQZObjCtrl::Instance()) c->SetInputControl(this);
    // A click sends the object name followed by \x02, the same form as a clickable picture.
    if (self) QZObj_OCSenden(this, n + u'\x02');
  });
}
QZ_Button::~QZ_Button() = default;
