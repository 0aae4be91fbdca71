/*
 * Draws and drives an on/off switch: a rounded track with a round knob at the left when off and at
 * the right when on, optionally surrounded by a fading glow. Space, an arrow pointing to the other
 * side, or a left click released inside the control each go through Umschalten, which flips the
 * state and then calls the switch callback. After each callback a QPointer is checked, so nothing
 * is touched if the callback deleted the control. Sizes scale with the zoom factor, and track
 * colours come from the style values Switch_FarbeAn and Switch_FarbeAus.
 */
#include "toolkit/ctrl_switch.h"

#include "base/numbers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

CQZSwitch::CQZSwitch(QWidget* parent) : CQZCtrl_Base(parent) {
  setFocusPolicy(Qt::StrongFocus);
  FQZFocus.NoInternFocusOnEnter = true;
  QZ_SetStyleName(QStringLiteral("Switch"));
  // Starts at the unzoomed standard size; StdBreite and StdHoehe give the zoomed size.
  resize(static_cast<int>(kStdBreite), static_cast<int>(kStdHoehe));
}

float CQZSwitch::StdBreite() const { return static_cast<float>(kStdBreite * QZ_Zoom()); }
float CQZSwitch::StdHoehe() const { return static_cast<float>(kStdHoehe * QZ_Zoom()); }

void CQZSwitch::SetIsChecked(bool an) {
  // Setting the state from code only repaints. The switch callback is raised by Umschalten alone.
  if (an == FAn) return;
  FAn = an;
  update();
}

void CQZSwitch::Umschalten() {
  SetIsChecked(!FAn);
  QPointer<CQZSwitch> self(this);
  if (FOnSwitch) FOnSwitch(this);
  if (self) update();
}

void CQZSwitch::SetGlow(const QColor& farbe, double weichheit, double opazitaet) {
  FGlowFarbe = farbe;
  // Both values are clamped to 0..1 because the paint code uses them directly as alpha factors.
  FGlowWeich = std::clamp(weichheit, 0.0, 1.0);
  FGlowOpazitaet = std::clamp(opazitaet, 0.0, 1.0);
  update();
}

void CQZSwitch::SetGlowAn(bool an) {
  if (an == FGlowAn) return;
  FGlowAn = an;
  update();
}

// The preferred height is the zoomed standard height, whatever width is offered.
float CQZSwitch::QZ_DoResize() { return StdHoehe(); }

void CQZSwitch::QZ_OnKeyDown(QObject*, int& key, QString& zeichen, Qt::KeyboardModifiers) {
  if (key == 0 && zeichen.isEmpty()) return;
  // Space may arrive only as a character.
  if (key == 0 && zeichen == QLatin1String(" ")) key = Qt::Key_Space;
  QPointer<CQZSwitch> self(this);
  // A key callback returning true consumes the key: key and text are cleared so the caller sees
  // nothing left to handle.
  if (FOnKey && FOnKey(this, key, zeichen)) {
    key = 0;
    zeichen.clear();
    return;
  }
  if (!self) return;
  // Right only switches on and Left only switches off; Right while already on is left in place for
  // other handlers.
  if (key == Qt::Key_Space || (key == Qt::Key_Right && !FAn) || (key == Qt::Key_Left && FAn)) {
    key = 0;
    zeichen.clear();
    Umschalten();
  }
}

void CQZSwitch::QZ_OnEnter(QObject* sender) {
  CQZCtrl_Base::QZ_OnEnter(sender);
  if (FOnFokus) FOnFokus(this, true);
}

void CQZSwitch::QZ_OnExit(QObject* sender) {
  CQZCtrl_Base::QZ_OnExit(sender);
  if (FOnFokus && !QZ_WirdZerstoert()) FOnFokus(this, false);
}

void CQZSwitch::mousePressEvent(QMouseEvent* ev) {
  FGedrueckt = ev->button() == Qt::LeftButton;
  CQZCtrl_Base::mousePressEvent(ev);
}

void CQZSwitch::mouseReleaseEvent(QMouseEvent* ev) {
  // A click needs the left button pressed and released with the release inside the control.
  // Dragging out before releasing cancels it.
  const bool klick = FGedrueckt && ev->button() == Qt::LeftButton && rect().contains(ev->position().toPoint());
  FGedrueckt = false;
  QPointer<CQZSwitch> self(this);
  CQZCtrl_Base::mouseReleaseEvent(ev);
  if (!klick || !self || QZ_CtrlGotMoved()) return;
  // Focus is taken before toggling, so the control is focused when the switch callback runs.
  if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
  if (self) Umschalten();
}

void CQZSwitch::paintEvent(QPaintEvent* ev) {
  CQZCtrl_Base::paintEvent(ev);
  const double z = QZ_Zoom();
  const QRectF innen = QRectF(rect()).marginsRemoved(QZ_Padding());
  // The track keeps its proportions and sits centred; the glow needs room.
  const double rand = 3 * z;
  // Example at zoom 1 with a 60×24 inner area, assuming the height limit is not smaller: h = 18, w
  // = min(54, 32.4) = 32.4, and h stays 18. That gives a centred 32.4×18 track with radius 9.
  double h = std::min(innen.height() - 2 * rand, (kStdHoehe - 6) * z);
  double w = std::min(innen.width() - 2 * rand, h * 1.8);
  if (h <= 2 || w <= 2) return;
  // When the width limits the track, the height shrinks to keep the 1.8 ratio. For a 30×24 inner
  // area: w = 24 and h = 24 / 1.8 ≈ 13.3.
  h = std::min(h, w / 1.8);
  const QRectF bahn(innen.center().x() - w / 2, innen.center().y() - h / 2, w, h);
  const double r = h / 2;

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (FGlowAn) {
    // Rings fading outwards; the softness is the share of the halo that fades.
    const int ringe = 6;
    // Rings are drawn from the outermost inwards, so their alphas pile up towards the track. With
    // opacity 0.9 and softness 1, ring 6 gets alpha 0, and ring 1 gets 0.9 × (5/6) / 6 × 2 ≈ 0.25.
    for (int i = ringe; i >= 1; --i) {
      const double d = rand * i / ringe;
      QColor c = FGlowFarbe;
      const double anteil = 1.0 - FGlowWeich * (double(i) / ringe);
      c.setAlphaF(std::clamp(FGlowOpazitaet * anteil / ringe * 2, 0.0, 1.0));
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(bahn.adjusted(-d, -d, d, d), r + d, r + d);
    }
  }
  const QString an_farbe = QZ_Style_Wert(QStringLiteral("Switch_FarbeAn"),
                                                                        QStringLiteral("31 187 166"), false);
  const QString aus_farbe = QZ_Style_Wert(QStringLiteral("Switch_FarbeAus"),
                                                                         QStringLiteral("190 190 190"), false);
  QColor bahn_farbe = QColor::fromRgba(Farbe_Lesen(FAn ? an_farbe : aus_farbe));
  // A disabled switch draws its track at 40% opacity.
  if (!isEnabled()) bahn_farbe.setAlphaF(0.4);
  p.setPen(Qt::NoPen);
  p.setBrush(bahn_farbe);
  p.drawRoundedRect(bahn, r, r);

  // The knob is inset by 2 × zoom on each side. At h = 18 and zoom 1 it is 14 wide, and when on
  // its left edge sits 16 from the track's right edge.
  const double k = h - 4 * z;
  const double kx = FAn ? bahn.right() - 2 * z - k : bahn.left() + 2 * z;
  const QRectF knopf(kx, bahn.top() + 2 * z, k, k);
  p.setPen(QPen(QColor(0, 0, 0, 60), 1));
  p.setBrush(Qt::white);
  p.drawEllipse(knopf);
}

RQZZugang CQZSwitch::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::CheckBox;
  z.name = objectName();
  // Reports the state as "1" when on and "0" when off.
  z.wert = FAn ? QStringLiteral("1") : QStringLiteral("0");
  z.druckbar = true;
  return z;
}
