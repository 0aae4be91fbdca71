#include "objects/types/typ_hilfe.h"

#include "base/options.h"
#include "objects/obj_ctrl.h"
#include "toolkit/ui_context.h"

#include <algorithm>

const QString& QZObjTyp_UnbekanntText() {
  static const QString text = QStringLiteral("Objekt-Typ unbekannt oder Fehler beim Erstellen!");
  return text;
}

CQZObjNamen* QZObjTyp_Namen(QZ_Fenster* fenster) {
  QObject* inhalt = fenster->Inhalt() ? static_cast<QObject*>(fenster->Inhalt()) : fenster;
  // Kept as a property: a lookup among the content's children would cost a
  // walk over every object of a window placed by coordinates.
  auto* n = dynamic_cast<CQZObjNamen*>(inhalt->property("qz_objnamen").value<QObject*>());
  if (!n) {
    n = new CQZObjNamen(inhalt);
    inhalt->setProperty("qz_objnamen", QVariant::fromValue<QObject*>(n));
    // Made before the window's first object: what is named now is the
    // window's own.
    if (!fenster->objectName().isEmpty()) n->teile.insert(fenster->objectName(), fenster);
    for (QObject* teil : fenster->findChildren<QObject*>())
      if (!teil->objectName().isEmpty() && teil != n) n->teile.insert(teil->objectName(), teil);
  }
  return n;
}

void QZObjTyp_NamePruefen(CQZObjNamen* namen, const QString& voll) {
  if (namen->Objekt(voll))
    throw EQZFehler(QStringLiteral("Objektname '%1' ist im Fenster bereits vergeben").arg(voll));
  if (namen->teile.value(voll))
    throw EQZFehler(QStringLiteral("Objektname '%1' ist im Fenster bereits als Teil eines Objekts vergeben").arg(voll));
}

void QZObjTyp_NameEintragen(CQZObjNamen* namen, QObject* ctrl, const QString& voll) {
  // Parts are the named child objects and the parts a control paints itself
  // (those stand for the control).
  QList<QPair<QString, QObject*>> teile;
  for (QObject* teil : ctrl->findChildren<QObject*>())
    if (!teil->objectName().isEmpty()) teile.append({teil->objectName(), teil});
  if (auto* c = qobject_cast<CQZCtrl_Base*>(ctrl))
    for (const QString& n : c->QZ_TeilNamen()) teile.append({n, ctrl});
  for (const auto& [n, teil] : teile) {
    if (namen->Objekt(n)) {
      delete ctrl;
      throw EQZFehler(
          QStringLiteral("Objektname '%1' ist im Fenster bereits vergeben (Teil von '%2')").arg(n, voll));
    }
  }
  namen->namen.insert(voll, ctrl);
  for (const auto& [n, teil] : teile) namen->teile.insert(n, teil);
}

CQZContentFlow* QZObjTyp_FlowOderFehler(QZ_Fenster* fenster) {
  CQZContentFlow* flow = fenster->ContentFlow();
  if (!flow) throw EQZFehler(QZObjTyp_UnbekanntText());
  return flow;
}

double QZObjTyp_SpanBreite(int n, double zoom) {
  const RQZFensterWerte& w = QZCtrl_FensterWerte();
  const int m = std::min(n, std::max(1, w.ObjProZeile));
  return (w.ObjDefWidth * m + (m - 1) * kQZObjAbstand) * zoom;
}

void QZObjTyp_TextItems(const CQZObjDefLeser& l, RQZObjDef& d) {
  d.text = l.Item(3);
  d.format = l.Item(4);
  d.farbe = l.Item(5);
  d.fuell_farbe = l.Item(6);
  d.groesse = l.Item(7);
  d.optionen = l.Item(8);
  d.hat_tooltip = l.Hat(9);
  if (d.hat_tooltip) d.tooltip = l.Item(9);
  d.no_height_limit = Opt_Flag(d.optionen, QStringLiteral("NOHEIGHTLIMIT"));
  d.single_line = Opt_Flag(d.optionen, QStringLiteral("SINGLE_LINE"));
  d.text_breit = Opt_Flag(d.optionen, QStringLiteral("TEXT_BREIT"));
}

void QZObjTyp_TextSetzen(CQZCtrl_Base* ctrl, CQZCtrl_Text_Props* t, const RQZObjDef& d) {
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
