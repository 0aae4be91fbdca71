#pragma once
// The object types by name. Every type family registers its types in its own
// file (src/objects/types/); reading a definition and creating its object only
// look the type name up here, as the dispatcher looks up commands.
#include "objects/obj_typen.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QZ_Fenster;

// Reads the items of one definition. A missing item the type needs raises
// EQZFehler with the item's number.
class CQZObjDefLeser {
 public:
  explicit CQZObjDefLeser(const QStringList& def) : def_(def) {}
  QString Item(int i) const;
  bool Hat(int i) const { return i >= 0 && i < def_.size(); }
  qsizetype Anzahl() const { return def_.size(); }

 private:
  const QStringList& def_;
};

// Reads the type's own items (from item 3 on) into the definition.
using PQZObjTypLesen = std::function<void(const CQZObjDefLeser&, RQZObjDef&)>;
// Makes the object in the window (main thread); raises EQZFehler on failure.
using PQZObjTypErstellen = std::function<void(QZ_Fenster*, const RQZObjDef&)>;

struct RQZObjTyp {
  TQZObjTyp typ = TQZObjTyp::Unbekannt;
  // Makes a control and so reads an object name (item 2); the markers that
  // only steer the layout (group ends, new row) read nothing.
  bool mit_name = true;
  PQZObjTypLesen lesen;        // may be empty: nothing beyond the name
  PQZObjTypErstellen erstellen;
};

class CQZObjTypen {
 public:
  // Every family registered (once, on first use).
  static const CQZObjTypen& Alle();

  // Also replaces an earlier entry of the same name.
  void Registriere(const QString& typ_name, RQZObjTyp typ);
  // nullptr for a name no family registered.
  const RQZObjTyp* Suche(const QString& typ_name) const;
  bool Hat(TQZObjTyp typ) const;

 private:
  QHash<QString, RQZObjTyp> typen_;
};
