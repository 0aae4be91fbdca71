// BILD: a picture; clickable ones send their name.
#include "base/options.h"
#include "objects/types/typ_familien.h"
#include "objects/types/typ_hilfe.h"

#include <QMouseEvent>

namespace {

void Lesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  d.bild = l.Item(3);
  d.optionen = l.Item(4);
  d.no_transp = Opt_Flag(d.optionen, QStringLiteral("NO_TRANSP"));
  d.single_line = Opt_Flag(d.optionen, QStringLiteral("SINGLE_LINE"));
  // Only KLICKBAR turns on click sending; the other options set transparency and single-line
  // display.
  d.klickbar = Opt_Flag(d.optionen, QStringLiteral("KLICKBAR"));
}

void Erstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  auto* b = QZObjTyp_Neu<QZ_Bild>(fenster, d);
  fenster->QZ_AddChild(b);
  b->BildQuelle = d.bild;
  b->BildProps()->SetBild(d.bild);
  // The picture is drawn transparent unless NO_TRANSP is set.
  b->BildProps()->SetTransparent(!d.no_transp);
  b->SetSingleLine(d.single_line);
  b->SetKlickbar(d.klickbar);
}

}  // namespace

void QZObjTypen_Bild_Registrieren(CQZObjTypen& t) {
  t.Registriere(QStringLiteral("BILD"), {TQZObjTyp::Bild, true, Lesen, Erstellen});
}

QZ_Bild::QZ_Bild(QWidget* parent) : CQZBild(parent) {}

void QZ_Bild::SetKlickbar(bool klickbar) {
  FSendClick = klickbar;
  // A picture that is not clickable lets mouse events through to what lies below it.
  setAttribute(Qt::WA_TransparentForMouseEvents, !klickbar);
  if (klickbar)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void QZ_Bild::mousePressEvent(QMouseEvent* ev) {
  FGedrueckt = ev->button() == Qt::LeftButton;
  CQZBild::mousePressEvent(ev);
}

void QZ_Bild::mouseReleaseEvent(QMouseEvent* ev) {
  // A click needs a left press and a left release inside the picture, so dragging out before
  // releasing sends nothing.
  const bool klick = FGedrueckt && ev->button() == Qt::LeftButton && rect().contains(ev->position().toPoint());
  FGedrueckt = false;
  // self is checked after the base handler, so nothing is read or sent if the picture was
  // destroyed during it.
  QPointer<QZ_Bild> self(this);
  CQZBild::mouseReleaseEvent(ev);
  if (!self || !klick || !FSendClick || QZ_CtrlGotMoved()) return;
  Klick();
}

void QZ_Bild::Klick() {
  if (!FSendClick || !FensterGueltig()) return;
  // The message is the object name followed by \x02.
  QZObj_OCSenden(this, objectName() + u'\x02');
}
