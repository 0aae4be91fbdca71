/*
 * Holds the table from type name to RQZObjTyp, filled once on first use by the families'
 * registration call, and reads definition items with a bounds check that names the missing item.
 */
#include "objects/obj_typ_registry.h"

#include "base/error.h"
#include "objects/types/typ_familien.h"

QString CQZObjDefLeser::Item(int i) const {
  if (!Hat(i))
    throw EQZFehler(QStringLiteral("Eintrag %1 der Objekt-Definition fehlt (%2 Einträge)").arg(i).arg(def_.size()));
  return def_.at(i);
}

const CQZObjTypen& CQZObjTypen::Alle() {
  // A function-local static, so the lambda runs only once, thread-safely, on the first call; each
  // later call returns the same table.
  static const CQZObjTypen alle = [] {
    CQZObjTypen t;
    QZObjTypen_AlleRegistrieren(t);
    return t;
  }();
  return alle;
}

void CQZObjTypen::Registriere(const QString& typ_name, RQZObjTyp typ) { typen_.insert(typ_name, std::move(typ)); }

const RQZObjTyp* CQZObjTypen::Suche(const QString& typ_name) const {
  auto it = typen_.constFind(typ_name);
  return it == typen_.cend() ? nullptr : &it.value();
}

bool CQZObjTypen::Hat(TQZObjTyp typ) const {
  // Scans every entry in turn, because the hash is keyed by name and not by type.
  for (const RQZObjTyp& t : typen_)
    if (t.typ == typ) return true;
  return false;
}
