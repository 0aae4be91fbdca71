// QZ_Switch: an on/off switch with a label. The value the server knows is
// last_value; a toggle or leaving the switch sends the value when it differs,
// Return sends it always.
#include "objects/obj_typen.h"
#include "objects/obj_typen_intern.h"
#include "objects/types/typ_familien.h"
#include "objects/types/typ_hilfe.h"

#include <QEvent>

#include <algorithm>

namespace {
const QColor kGlowFarbe(31, 187, 166);
}

// The control takes no focus itself; the inner switch is set as its next focus child, and that
// switch's toggle, key and focus callbacks lead back into this class.
QZ_Switch::QZ_Switch(QWidget* parent) : CQZCtrl_Base(parent) {
  setFocusPolicy(Qt::NoFocus);
  switchlayout = new QWidget;
  QZ_AddChild(switchlayout);
  switchlayout->setFocusPolicy(Qt::NoFocus);
  EU_SetAlign(switchlayout, TQZAlign::Right);
  FSwitch = new CQZSwitch(switchlayout);
  FSwitch->SetGlow(kGlowFarbe, 0.4, 0.8);
  FSwitch->SetOnSwitch([this](CQZSwitch*) { Umgeschaltet(); });
  FSwitch->SetOnKey([this](CQZSwitch*, int key, const QString& zeichen) { return Taste(key, zeichen); });
  FSwitch->SetOnFokus([this](CQZSwitch*, bool fokus) {
    if (fokus)
      FokusBetreten();
    else
      FokusVerlassen();
  });
  FQZFocus.NextChildFocus = FSwitch;
  // The starting width is the standard switch width plus 10 pixels; QZ_DoResize later sets the
  // zoomed width.
  switchlayout->resize(static_cast<int>(CQZSwitch::kStdBreite + 10), static_cast<int>(CQZSwitch::kStdHoehe));
}

QZ_Switch::~QZ_Switch() = default;

// Gives the parts names derived from the control's name; an unnamed control leaves its parts
// unnamed.
void QZ_Switch::QZ_TeileBenennen() {
  if (objectName().isEmpty()) return;
  switchlayout->setObjectName(objectName() + QStringLiteral("_swlayout"));
  FSwitch->setObjectName(objectName() + QStringLiteral("_switch"));
}

// Takes ownership of the label: the old one is deleted, passing the current label again does
// nothing so it is not deleted under itself, and null only removes the label.
void QZ_Switch::SetLabel(QZ_Text* label) {
  if (qztxt == label) return;
  delete qztxt;
  qztxt = label;
  if (!qztxt) return;
  QZ_AddChild(qztxt);
  qztxt->SetQZ_Align(TQZAlign::Client);
  QZ_NeedResize();
}

void QZ_Switch::SetValue(const QString& wert) {
  // Only "J" in any case or "1" counts as on: "j" turns it on, "yes" or "" turn it off.
  const bool an = wert.compare(QLatin1String("J"), Qt::CaseInsensitive) == 0 || wert == QLatin1String("1");
  FSwitch->SetIsChecked(an);
  // last_value is set as well, so a later focus loss does not send back the value the server
  // already has.
  last_value = an ? QStringLiteral("1") : QStringLiteral("0");
}

QString QZ_Switch::Value() const { return FSwitch->IsChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

// Sends the object name and the value, each followed by the character 0x02.
void QZ_Switch::WertSenden(const QString& wert) { QZObj_OCSenden(this, objectName() + u'\x02' + wert + u'\x02'); }

// Sends only a change against last_value: with last_value "0" and the switch now on, it sends "1"
// and stores it, and a second call sends nothing.
void QZ_Switch::Umgeschaltet() {
  if (!FensterGueltig()) return;
  const QString wert = Value();
  if (wert == last_value) return;
  last_value = wert;
  WertSenden(wert);
}

void QZ_Switch::ReturnGedrueckt() {
  if (!FensterGueltig()) return;
  // Return sends the current value even when it has not changed.
  WertSenden(Value());
}

// Returns true when the key was handled. Space always flips the switch; Right only turns it on and
// Left only turns it off, so Right on a switch that is already on falls through and returns false.
bool QZ_Switch::Taste(int key, const QString&) {
  if (!FensterGueltig()) return true;  // a switch of a gone window does nothing
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ReturnGedrueckt();
    return true;
  }
  const bool an = FSwitch->IsChecked();
  if (key == Qt::Key_Space || (key == Qt::Key_Right && !an) || (key == Qt::Key_Left && an)) {
    FSwitch->SetIsChecked(!an);
    Umgeschaltet();
    return true;
  }
  return false;
}

void QZ_Switch::FokusBetreten() {
  if (!FensterGueltig()) return;
  GlowEffect = true;
  FSwitch->SetGlowAn(true);
  QZ_CheckIfChildIsInView(this);
}

void QZ_Switch::FokusVerlassen() {
  if (!FensterGueltig()) return;
  // Leaving first sends any change not yet sent, then switches the glow off.
  Umgeschaltet();
  GlowEffect = false;
  FSwitch->SetGlowAn(false);
}

void QZ_Switch::CheckResize() { QZ_ResizeNow(false); }

// Height is the larger of the label height plus its margins and 4·zoom, and the switch's standard
// height, plus the frame border. The switch column is at least 70·zoom wide: at zoom 1 with a
// switch 50 wide, lw = max(70, 60) = 70. Without label text the label is hidden and the switch
// aligns left.
float QZ_Switch::QZ_DoResize() {
  const double z = QZ_Zoom();
  const double lw = std::max(70.0 * z, double(FSwitch->StdBreite()) + 10 * z);
  if (switchlayout->width() != EU_Pixel(lw)) switchlayout->resize(EU_Pixel(lw), switchlayout->height());
  double h = 10 * z;
  if (qztxt && !qztxt->TextProps()->Text().isEmpty()) {
    qztxt->SetQZ_Sichtbar(true);
    EU_SetAlign(switchlayout, TQZAlign::Right);
    const double innen = EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite);
    // At least 1, so a narrow control never asks the label to wrap in zero or negative width.
    const double lh = qztxt->QZ_Resize(static_cast<float>(std::max(1.0, innen - lw)), -1);
    h = lh + qztxt->QZ_Margins().top() + qztxt->QZ_Margins().bottom() + 4 * z;
  } else {
    if (qztxt) qztxt->SetQZ_Sichtbar(false);
    EU_SetAlign(switchlayout, TQZAlign::Left);
  }
  h = std::max(h, double(FSwitch->StdHoehe()));
  return static_cast<float>(h + QZ_Frame_Rand());
}

bool QZ_Switch::eventFilter(QObject* watched, QEvent* ev) {
  if (watched == switchlayout && ev->type() == QEvent::Resize) {
    // The on/off switch sits centred in its layout.
    const int sw = EU_Pixel(FSwitch->StdBreite());
    const int sh = EU_Pixel(FSwitch->StdHoehe());
    // A 80×30 layout with a 50×20 switch places it at (15, 5).
    const QRect neu((switchlayout->width() - sw) / 2, (switchlayout->height() - sh) / 2, sw, sh);
    if (FSwitch->geometry() != neu) FSwitch->setGeometry(neu);
  }
  return CQZCtrl_Base::eventFilter(watched, ev);
}

// ------------------------------------------------------------------ type

namespace {

// The options text gives the initial state, by the same rule as SetValue.
void SwitchLesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  QZObjTyp_TextItems(l, d);
  const QString w = d.optionen;
  d.switch_an = w.compare(QLatin1String("J"), Qt::CaseInsensitive) == 0 || w == QLatin1String("1");
}

void SwitchErstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  auto* s = QZObjTyp_Neu<QZ_Switch>(fenster, d);
  fenster->QZ_AddChild(s);
  // The label comes from the same definition, named after the switch.
  RQZObjDef ld = d;
  ld.name = d.name + QStringLiteral("_txt");
  // Made with fuer_switch, so the window does not take the label as a child; SetLabel adds it to
  // the switch instead.
  QZ_Text* label = QZObjTyp_TextErstellen(fenster, ld, true);
  // An empty vertical alignment defaults to "M".
  if (label->TextProps()->VertAusrichtung().isEmpty()) label->TextProps()->SetVertAusrichtung(QStringLiteral("M"));
  s->SetLabel(label);
  // Each switch takes the window's next tab position.
  s->setProperty("TabOrder", ++fenster->TabOrder);
  // Set after the label exists; this also sets last_value, so the first focus loss sends nothing.
  s->SetValue(d.optionen);
}

}  // namespace

void QZObjTypen_Switch_Registrieren(CQZObjTypen& t) {
  t.Registriere(QStringLiteral("SWITCH"), {TQZObjTyp::Switch, true, SwitchLesen, SwitchErstellen});
}
