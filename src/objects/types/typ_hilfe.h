#pragma once
// What the object type families share: the name check of a new object, the
// window's flowing content, the common text items and their setting.
#include "base/error.h"
#include "objects/fenster.h"
#include "objects/obj_typ_registry.h"
#include "objects/obj_typen.h"
#include "objects/obj_typen_intern.h"

#include <QHash>
#include <QPointer>

// The failure text of an unknown type or a failed creation.
const QString& QZObjTyp_UnbekanntText();

// Names of the objects made in one window: the only way the server's names
// reach a control (a search through the widget tree would find the parts of
// controls, which are named after their control, e.g. "F_b2" + "_txt").
// `teile` holds the names of the window's own parts and of the controls'
// parts at their creation; no object may take one of them, nor make a part
// under an object's name. Lives as a child of the window's content.
class CQZObjNamen : public QObject {
 public:
  explicit CQZObjNamen(QObject* parent) : QObject(parent) {}
  QHash<QString, QPointer<QObject>> namen;
  QHash<QString, QPointer<QObject>> teile;
  // The object of that full name, if it still exists.
  QObject* Objekt(const QString& voll) const { return namen.value(voll).data(); }
};
CQZObjNamen* QZObjTyp_Namen(QZ_Fenster* fenster);

// Raises EQZFehler when a new object of that full name would collide with an
// object or a part of the window.
void QZObjTyp_NamePruefen(CQZObjNamen* namen, const QString& voll);
// Registers a new control (named already, its parts too) or, when one of its
// parts carries the name of an object of the window, deletes it and raises.
void QZObjTyp_NameEintragen(CQZObjNamen* namen, QObject* ctrl, const QString& voll);

// A new object of class T with its window and full name; fails before
// anything is made when another object of the window has that name.
template <typename T>
T* QZObjTyp_Neu(QZ_Fenster* fenster, const RQZObjDef& d) {
  const QString voll = d.fenster + u'_' + d.name;
  CQZObjNamen* namen = QZObjTyp_Namen(fenster);
  QZObjTyp_NamePruefen(namen, voll);
  auto* c = new T;
  c->SetFenster(fenster);
  c->setObjectName(voll);
  QZObjTyp_NameEintragen(namen, c, voll);
  return c;
}

// The window's flowing content; a window placed by coordinates has none and
// the creation fails as an unknown type would.
CQZContentFlow* QZObjTyp_FlowOderFehler(QZ_Fenster* fenster);

// Span of n standard object widths (n capped at the objects per row).
double QZObjTyp_SpanBreite(int n, double zoom);

// Items 3..9 of TEXT, TITEL, TEXT_FELD and SWITCH.
void QZObjTyp_TextItems(const CQZObjDefLeser& l, RQZObjDef& d);
// Text, format, colours, size, tooltip and frame keys of TEXT-like objects.
void QZObjTyp_TextSetzen(CQZCtrl_Base* ctrl, CQZCtrl_Text_Props* t, const RQZObjDef& d);
// A text object from its definition; `fuer_switch`: the label of a switch
// (named after it, not registered, not added to the window).
QZ_Text* QZObjTyp_TextErstellen(QZ_Fenster* fenster, const RQZObjDef& d, bool fuer_switch);
