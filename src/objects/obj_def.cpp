// Reading object definitions into their values (no widgets involved).
#include "base/error.h"
#include "base/numbers.h"
#include "base/options.h"
#include "objects/obj_typ_registry.h"
#include "objects/obj_typen.h"

#include <QHash>

#include <cmath>

namespace {

// Letters, digits and "_", not starting with a digit.
bool IstBezeichner(const QString& name) {
  // QChar::isLetter and isDigit accept any Unicode letter or digit, not only ASCII ones.
  if (name.isEmpty() || name.front().isDigit()) return false;
  for (const QChar c : name)
    if (!(c.isLetter() || c.isDigit() || c == u'_')) return false;
  return true;
}

}  // namespace

TQZObjTyp QZObjTyp_Lesen(const QString& typ) {
  const RQZObjTyp* t = CQZObjTypen::Alle().Suche(typ);
  // A type name the registry does not know yields Unbekannt.
  return t ? t->typ : TQZObjTyp::Unbekannt;
}

bool QZObjTyp_Verfuegbar(TQZObjTyp typ) { return typ != TQZObjTyp::Unbekannt && CQZObjTypen::Alle().Hat(typ); }

int QZObj_OptObjBreite(const QString& optionen) {
  static const QString kSchluessel = QStringLiteral("OBJBREITE=");
  const qsizetype p = optionen.indexOf(kSchluessel);
  if (p < 0) return 0;
  const qsizetype von = p + kSchluessel.size();
  qsizetype bis = optionen.indexOf(u';', von);
  if (bis < 0) bis = optionen.size();
  bool ok = false;
  // The value runs from just after the first "OBJBREITE=" to the next ';' or the end, so
  // "A=1;OBJBREITE=420;B=2" gives 420, while "OBJBREITE=;" or a non-integer gives 0, the same as a
  // missing key.
  const int n = QStringView(optionen).sliced(von, bis - von).toInt(&ok);
  return ok ? n : 0;
}

double QZObj_KoordZahl(const QString& wert) {
  // Blank input and non-finite results both fall back to 1.
  if (wert.trimmed().isEmpty()) return 1;
  const double z = Zahl_Lesen(wert, 1, true);
  return std::isfinite(z) ? z : 1;
}

RQZObjDef QZObjDef_Lesen(const QStringList& def) {
  if (def.size() < 2) throw EQZFehler(QStringLiteral("Objekt-Definition ohne Fenster und Typ"));
  const CQZObjDefLeser l(def);
  RQZObjDef d;
  d.fenster = def.at(0);
  d.typ_name = def.at(1);
  d.items = def;
  const RQZObjTyp* t = CQZObjTypen::Alle().Suche(d.typ_name);
  // Unknown types and the markers that make no control read nothing more.
  if (!t) return d;
  d.typ = t->typ;
  if (!t->mit_name) return d;

  d.name = l.Item(2);
  // The window and name are checked joined by '_', so the window part must pass too: window "Main"
  // with name "Feld1" checks "Main_Feld1".
  if (!IstBezeichner(d.fenster + u'_' + d.name))
    throw EQZFehler(QStringLiteral("Ungültiger Objektname '%1'").arg(d.name));
  // The type's own reader fills the remaining fields.
  if (t->lesen) t->lesen(l, d);
  return d;
}
