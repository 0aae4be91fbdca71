// Object changes, focus and content queries of the object controller.
#include "base/error.h"
#include "base/text_utils.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "objects/obj_ctrl.h"
#include "objects/obj_interfaces.h"
#include "objects/obj_typen.h"
#include "toolkit/ctrl_auswahl.h"
#include "toolkit/ui_utils.h"

#include <QApplication>

namespace {

const QString kKlasse = QStringLiteral("CQZObjCtrl.");
const QChar kZm(kZeilenMarke);
// The mark that splits each OBJEKT_AENDERN item into a property name and a value.
constexpr QChar kAenderTrenner(0x05);

QString Quote(const QString& s) { return "'" + s + "'"; }

QString KlassenName(const QObject* o) { return QString::fromLatin1(o->metaObject()->className()); }

// A setter that the control does not support: reported, and the text goes
// back so the command can answer it.
struct EQZNichtUnterstuetzt : EQZFehler {
  using EQZFehler::EQZFehler;
};

// Throws the exception type that Objekt_Aendern catches for each item, so an unsupported setter
// fails only its own property.
[[noreturn]] void NichtUnterstuetzt(const QString& was, QObject* ctrl) {
  throw EQZNichtUnterstuetzt(was + "-Setzen für Obj nicht definiert: " + KlassenName(ctrl) + " (" +
                             ctrl->objectName() + ")");
}

void Anwenden(QObject* ctrl) {
  // A control that is not a CQZCtrl_Base gets no apply step.
  if (auto* c = qobject_cast<CQZCtrl_Base*>(ctrl)) c->QZ_ApplyChanges();
}

QString ArgDump(const QStringList& args) {
  QString s;
  // Lists each argument with its index, one per line mark, for the error report.
  for (int i = 0; i < args.size(); ++i) s += "[" + QString::number(i) + "] " + args[i] + kZm;
  return s;
}

}  // namespace

// ------------------------------------------------------------------ setters

void CQZObjCtrl::Ctrl_SetValue(QObject* ctrl, const QString& wert) {
  // The interfaces are tried in this order and the first match wins, so a control with a value
  // interface never has its text set directly.
  if (auto* v = dynamic_cast<IQZCtrl_Value*>(ctrl)) {
    v->SetQZ_Value(wert);
  } else if (auto* t = dynamic_cast<IQZCtrl_Text*>(ctrl); t && t->QZ_Text()) {
    t->QZ_Text()->SetText(wert);
  } else if (auto* s = qobject_cast<QZ_Switch*>(ctrl)) {
    s->SetValue(wert);
  } else if (auto* w = dynamic_cast<IQZObj_SetWert*>(ctrl)) {
    w->QZObj_SetWert(wert);
  } else {
    NichtUnterstuetzt(QStringLiteral("Wert"), ctrl);
  }
  // The resize runs only after a setter succeeded, because NichtUnterstuetzt throws out of the
  // method.
  if (auto* b = dynamic_cast<IQZCtrl_Base*>(ctrl)) b->QZ_ResizeNow(false);
}

void CQZObjCtrl::Ctrl_SetBild(QObject* ctrl, const QString& wert) {
  // A picture interface counts only when it hands out a picture object; otherwise the next
  // interface is tried.
  if (auto* b = dynamic_cast<IQZCtrl_Bild*>(ctrl); b && b->QZ_Bild()) {
    b->QZ_Bild()->SetBild(wert);
  } else if (auto* a = dynamic_cast<IQZCtrl_BildAligned*>(ctrl); a && a->QZ_Bild()) {
    a->QZ_Bild()->SetBild(wert);
  } else {
    NichtUnterstuetzt(QStringLiteral("Bild"), ctrl);
  }
  Anwenden(ctrl);
}

void CQZObjCtrl::Ctrl_SetTextColor(QObject* ctrl, const QString& wert) {
  auto* t = dynamic_cast<IQZCtrl_Text*>(ctrl);
  // NichtUnterstuetzt never returns, so the call below is reached only with a text object.
  if (!t || !t->QZ_Text()) NichtUnterstuetzt(QStringLiteral("Textfarbe"), ctrl);
  t->QZ_Text()->SetFarbe(wert);
  Anwenden(ctrl);
}

void CQZObjCtrl::Ctrl_SetBackColor(QObject* ctrl, const QString& wert) {
  auto* f = dynamic_cast<IQZCtrl_Frame*>(ctrl);
  if (!f || !f->QZ_Frame()) NichtUnterstuetzt(QStringLiteral("Hintergrundfarbe"), ctrl);
  f->QZ_Frame()->SetFuellFarbe(wert);
  Anwenden(ctrl);
}

void CQZObjCtrl::Ctrl_SetBadge(QObject* ctrl, const QString& wert) {
  auto* b = qobject_cast<QZ_Button*>(ctrl);
  // Unlike the other setters, no apply step follows the badge.
  if (!b) NichtUnterstuetzt(QStringLiteral("Badge"), ctrl);
  b->SetBadge(wert);
}

// ------------------------------------------------------------------ OBJEKT_AENDERN

QString CQZObjCtrl::Objekt_Aendern(const QStringList& args) {
  QZJumpMark mark(kKlasse + "Objekt_Aendern");
  const QString fname = args.value(0);
  const QString oname = args.value(1);
  // The window is looked up by name, not by being active, so hidden windows can be changed too.
  const int idx = Fenster_Index(fname);
  if (idx < 0) return "FEHLER:Fenster " + Quote(fname) + " nicht vorhanden!";
  // Objects are named as the window name, an underscore and the object name.
  QObject* ctrl = GetObjektByName(fname + "_" + oname, Window_Liste()[idx]);
  if (!ctrl || !Ctrl_Gueltig(ctrl)) return "FEHLER:Objekt " + Quote(oname) + " im Fenster " + fname + " nicht vorhanden!";

  QString unbekannt;
  QStringList fehler;
  // Each item is a name, the kAenderTrenner mark and a value. An item without the mark gets an
  // empty name and the whole item as its value, so it ends up in the unknown list.
  for (const QString& item : ListeAufteilen(args.value(2))) {
    const int pos = item.indexOf(kAenderTrenner);
    const QString name = pos < 0 ? QString() : item.left(pos);
    const QString wert = pos < 0 ? item : item.mid(pos + 1);
    try {
      if (name == QLatin1String("INHALT")) {
        Ctrl_SetValue(ctrl, wert);
      } else if (name == QLatin1String("BILD")) {
        Ctrl_SetBild(ctrl, wert);
      } else if (name == QLatin1String("AC_WERTE") || name == QLatin1String("AC_EINTRAG")) {
        // Choice lists only; anything else is a type error that ends the
        // command (properties before it stay applied).
        auto* a = qobject_cast<CQZAuswahl*>(ctrl);
        if (!a) throw EQZFehler("Ungültige Typumwandlung: " + KlassenName(ctrl) + " ist keine Auswahl");
        if (name == QLatin1String("AC_WERTE")) {
          a->SetQZ_DataText(wert);
          a->QZ_ApplyChanges();
          a->QZ_ResizeNow(false);
        } else {
          a->QZ_Data_Update(wert);
        }
      } else if (name == QLatin1String("TEXTFARBE")) {
        Ctrl_SetTextColor(ctrl, wert);
      } else if (name == QLatin1String("BACKFARBE")) {
        Ctrl_SetBackColor(ctrl, wert);
      } else if (name == QLatin1String("BADGE")) {
        Ctrl_SetBadge(ctrl, wert);
      } else if (!unbekannt.contains(name + kZm)) {
        unbekannt += "- " + name + kZm;
      }
    } catch (const EQZNichtUnterstuetzt& e) {
      // Reported like the original, but answered as the failure it is.
      QZFehlerbehandlung(kKlasse + (name == QLatin1String("BADGE") ? "Ctrl_SetBadge" : "Objekt_Aendern"),
                         QString(), e.Meldung());
      // Collected failures make the answer FEHLER, even though the other items were still applied.
      fehler << e.Meldung();
    }
  }
  if (!unbekannt.isEmpty()) {
    const QString text = "Änderung folgender Eigenschaften unbekannt:" + QString(kZm) + unbekannt;
    // The report carries the full argument dump, while the answer carries only the list.
    QZFehlerbehandlung(kKlasse + "Objekt_Aendern", QString(), text + kZm + kZm + ArgDump(args));
    fehler << text;
  }
  if (fehler.isEmpty()) return QStringLiteral("OK");
  return "FEHLER:" + fehler.join(kZm);
}

// ------------------------------------------------------------------ OBJEKT_SET_FOKUS

QString CQZObjCtrl::Objekt_Fokus(const QStringList& args) {
  QZJumpMark mark(kKlasse + "Objekt_Fokus");
  const QString fname = args.value(0);
  const QString oname = args.value(1);
  // This is also the answer when no window is active at all.
  const QString vorgabe = "FEHLER:Fenster " + Quote(fname) + " ist nicht aktiv!";
  QZ_Fenster* f = GetActiveWindow();
  if (!f || f->Name() != fname) return vorgabe;
  // NEXT is accepted for the active window without moving the focus.
  if (oname == QLatin1String("NEXT")) return QStringLiteral("OK");
  QObject* ctrl = GetObjektByName(fname + "_" + oname, f);
  QZDebug_Log(QStringLiteral("FOC_SET"), kKlasse + "Objekt_Fokus", QZDebug_ObjInfo(QStringLiteral("ctrl"), ctrl));
  QWidget* w = EU_Ctrl_Control(ctrl);
  // Whether this error is returned depends on the widget EU_Ctrl_Control gives, not on the lookup
  // itself.
  if (!w) return "FEHLER:Objekt" + Quote(oname) + " im Fenster " + fname + " nicht vorhanden!";
  // The status box is told to drop its focus before the focus moves.
  if (FRR.StatusBoxFokusVergessen) FRR.StatusBoxFokusVergessen();
  EU_Ctrl_Focus(kKlasse + "Objekt_Fokus", w);
  return QStringLiteral("OK");
}

// ------------------------------------------------------------------ OBJEKT_GET_INHALT

QString CQZObjCtrl::Objekt_Get_Inhalt(const QStringList& args) {
  QZJumpMark mark(kKlasse + "Objekt_Get_Inhalt");
  const QString fname = args.value(0);
  const QString oname = args.value(1);
  // Failures begin with the !FEHLER! prefix and a control character; content is returned without a
  // prefix.
  const QString fehler = QStringLiteral("!FEHLER!\x03");
  try {
    QZ_Fenster* f = GetActiveWindow();
    if (!f || f->Name() != fname) return fehler + "Fenster " + Quote(fname) + " ist nicht aktiv!";
    // A window that is being deleted is refused even while it is still active.
    if (f->WirdGeloescht()) return fehler + "Fenster " + Quote(fname) + " wird gelöscht!";
    QObject* ctrl = GetObjektByName(fname + "_" + oname, f);
    if (!ctrl || !Ctrl_Gueltig(ctrl)) return fehler + "Objekt " + oname + " nicht vorhanden!";
    auto* e = dynamic_cast<IQZObj_Inhalt*>(ctrl);
    if (!e)
      return fehler + Quote(QStringLiteral("Objekt_Get_Inhalt")) + " für die Klasse " + Quote(KlassenName(ctrl)) +
             " nicht definiert o. fehlgeschlagen!";
    QString wert = e->QZObj_Inhalt();
    // Empty content is answered with a fixed marker, never with an empty string.
    if (wert.isEmpty()) wert = QStringLiteral("*\x03*");
    return wert;
  } catch (...) {
    // Any exception, whatever its type, becomes an error answer that carries the text of the
    // current exception.
    return fehler + "Unerwarteter Fehler!" + kZm + "Systemmeldung: " + QZException_Aktuell().meldung;
  }
}
