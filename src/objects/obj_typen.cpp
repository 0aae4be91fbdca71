// The creation entry: looks the type up and lets its family make the object.
#include "objects/obj_typen.h"

#include "base/error.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "objects/fenster.h"
#include "objects/obj_ctrl.h"
#include "objects/obj_typ_registry.h"
#include "objects/obj_typen_intern.h"
#include "toolkit/ui_utils.h"

namespace {

// Renders every item as "[i] value", separated by kZeilenMarke, for the failure log; for example,
// the items W, TEXT, t1 give "[0] W", "[1] TEXT" and "[2] t1".
QString Dump(const QStringList& def) {
  // A password input's value never reaches the log.
  const bool passwort = def.size() > 3 && def.at(1) == QLatin1String("EINGABE_PW");
  QString s;
  for (int i = 0; i < def.size(); ++i) {
    if (i > 0) s += QChar(kZeilenMarke);
    s += u'[' + QString::number(i) + QStringLiteral("] ") + (passwort && i == 3 ? QStringLiteral("*****") : def.at(i));
  }
  return s;
}

}  // namespace

// ------------------------------------------------------------------ entry

bool QZObj_OCSenden(QObject* ctrl, const QString& daten) {
  CQZObjCtrl* c = CQZObjCtrl::Instance();
  // False when no controller instance exists; otherwise the controller's own verdict on the event.
  return c && c->Ctrl_SendOnChangeEvent(ctrl, daten);
}

QString QZ_ObjektErstellen(QZ_Fenster* fenster, const QStringList& def, QString* fehler) {
  QZJumpMark mark(QStringLiteral("CQZObjCtrl.Objekt_Erstellen"), true);
  if (fehler) fehler->clear();
  // Taken from the raw list, so the log can name the type even when reading the definition fails.
  const QString typ = def.size() > 1 ? def.at(1) : QString();
  QString antwort = QStringLiteral("OK");
  // Logs the current exception together with the type and the dumped definition, without
  // rethrowing, and copies the built message into fehler.
  auto melden = [&] {
    QZExceptionInfo e = QZException_Aktuell();
    const QChar lm(kZeilenMarke);
    e.meldung = QStringLiteral("Fehler beim Erstellen eines Objektes") + lm + QStringLiteral("Typ: ") + typ + lm +
                QStringLiteral("Fehler: ") + e.meldung + lm + lm + Dump(def);
    QZLogException(QStringLiteral("EXCEPTION"), QStringLiteral("CQZObjCtrl.Objekt_Erstellen"), e, false);
    if (fehler) *fehler = e.meldung;
  };
  try {
    if (!fenster) throw EQZFehler(QStringLiteral("Fenster nicht vorhanden"));
    // A window that is already updating is left as it is, so the update is begun at most once.
    if (!fenster->IsUpdating()) fenster->BeginUpdate();
    const RQZObjDef d = QZObjDef_Lesen(def);
    const RQZObjTyp* t = CQZObjTypen::Alle().Suche(d.typ_name);
    // Unknown, or a type whose control this build does not have.
    if (!t || !t->erstellen) throw EQZFehler(QStringLiteral("Objekt-Typ unbekannt oder Fehler beim Erstellen!"));
    t->erstellen(fenster, d);
  } catch (const EQZObjAbgelehnt& e) {
    antwort = QStringLiteral("FEHLER:") + e.Meldung();
    melden();
  } catch (...) {
    // Any other failure, including an EQZFehler from reading or creating, is only logged.
    melden();
  }
  return antwort;
}

// ------------------------------------------------------------------ classes

QZ_Fenster* QZ_Objekt::Fenster() const { return qobject_cast<QZ_Fenster*>(FFenster.data()); }
void QZ_Objekt::SetFenster(QZ_Fenster* fenster) { FFenster = fenster; }

bool QZ_Objekt::FensterGueltig() const {
  QZ_Fenster* f = Fenster();
  // Fenster() yields nullptr once the QPointer's window is destroyed, or when that widget is no
  // QZ_Fenster.
  return f && EU_Ctrl_Gueltig(f) && !f->WirdGeloescht();
}
