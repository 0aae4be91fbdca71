// KOORD_LAYOUT: a plain rectangle at fixed coordinates.
#include "objects/types/typ_familien.h"
#include "objects/types/typ_hilfe.h"

#include <algorithm>
#include <cmath>

namespace {

// Items 3 to 6 of the definition hold x, y, width and height, each read as a coordinate number.
void Lesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  d.x = QZObj_KoordZahl(l.Item(3));
  d.y = QZObj_KoordZahl(l.Item(4));
  d.breite = QZObj_KoordZahl(l.Item(5));
  d.hoehe = QZObj_KoordZahl(l.Item(6));
}

void Erstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  auto* k = QZObjTyp_Neu<QZ_KoordLayout>(fenster, d);
  fenster->QZ_AddChild(k);
  // Garbage from outside must not overflow the widget geometry.
  auto pos = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -1.0e6, 1.0e6))); };
  // Sizes are clamped to 0..1e6 and rounded, so a width of 12.6 becomes 13 and -5 becomes 0;
  // positions may be negative down to -1e6.
  auto mass = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0e6))); };
  k->setGeometry(pos(d.x), pos(d.y), mass(d.breite), mass(d.hoehe));
}

}  // namespace

// Binds the name KOORD_LAYOUT to the reader and creator above.
void QZObjTypen_Koord_Registrieren(CQZObjTypen& t) {
  t.Registriere(QStringLiteral("KOORD_LAYOUT"), {TQZObjTyp::KoordLayout, true, Lesen, Erstellen});
}

QZ_KoordLayout::QZ_KoordLayout(QWidget* parent) : QWidget(parent) {}
