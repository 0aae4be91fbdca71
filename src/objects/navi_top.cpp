/*
 * Builds and lays out the top navigation bar: a centred one-line title, a hidden zoom area with a
 * label and a slider, and back, to-top and menu buttons. Setzen and SetTopSichtbar switch parts on
 * or off and lay the bar out again. Layout puts the title above a single button row and fixes the
 * bar's height to the result. The slider counts in hundredths of a zoom unit; when it moves, the
 * label is updated and, unless signals are blocked, the zoom goes to FZoomLevelChangeProc.
 */
#include "objects/navi_top.h"

#include "diag/sprache.h"
#include "objects/obj_ctrl.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_text.h"

#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace {
constexpr int kSkala = 100;  // slider steps per zoom unit
}

CQZBox_Navi_Top::CQZBox_Navi_Top(QWidget* parent) : CQZCtrl_Base(parent) {
  setObjectName(QStringLiteral("Navi_Top"));
  QZ_SetStyleName(QStringLiteral("Navi"));
  FTitelLabel = new CQZText(this);
  FTitelLabel->setObjectName(QStringLiteral("Navi_Top_titel"));
  FTitelLabel->QZ_SetStyleName(QStringLiteral("Navi"));
  FTitelLabel->QZ_Text()->SetAusrichtung(QStringLiteral("C"));
  FTitelLabel->QZ_Text()->SetFett(true);
  FTitelLabel->QZ_Text()->SetFarbe(QStringLiteral("255 255 255"));
  FTitelLabel->QZ_Text()->SetZeilenBegrenzung(1);

  FZoom = new QWidget(this);
  FZoom->setVisible(false);
  FZoomBox = new QWidget(FZoom);
  FZoomText = new CQZText(FZoomBox);
  FZoomText->QZ_SetStyleName(QStringLiteral("Navi"));
  FZoomText->QZ_Text()->SetGroesse(QStringLiteral("0.95"));
  FZoomText->QZ_Text()->SetFarbe(QStringLiteral("255 255 255"));
  FZoomText->QZ_Text()->SetZeilenBegrenzung(1);
  FZoomLevel = new QSlider(Qt::Horizontal, FZoomBox);
  FZoomLevel->setObjectName(QStringLiteral("Navi_Zoom"));
  FZoomLevel->setFocusPolicy(Qt::NoFocus);
  // The range is 10 to 200, that is zoom 0.1 to 2.0, and the start value 100 is zoom 1.0.
  FZoomLevel->setRange(static_cast<int>(0.1 * kSkala), 2 * kSkala);
  FZoomLevel->setValue(kSkala);
  FZoomLevel->setAccessibleName(QStringLiteral("Zoom"));
  connect(FZoomLevel, &QSlider::valueChanged, this, [this] { ZoomChanged(); });

  auto knopf = [this](const QString& name, const QString& wert) {
    auto* b = new CQZButton(this);
    b->setObjectName(name);
    b->SetQZ_Value(wert);
    b->SetIgnoreMinHoehe(true);
    b->SetTabStop(true);
    b->setVisible(false);
    return b;
  };
  FBack = knopf(QStringLiteral("Navi_Back"), "{NaviBack}" + QZSprache_Text(QStringLiteral("ZURUECK")));
  FTop = knopf(QStringLiteral("Navi_Top"), "{NaviTop}" + QZSprache_Text(QStringLiteral("NACH_OBEN")));
  FMenu = knopf(QStringLiteral("Navi_Menu"), "{NaviMenue}" + QZSprache_Text(QStringLiteral("MENUE")));
  ZoomLabel();
  setVisible(false);
}

void CQZBox_Navi_Top::Setzen(const RQZNaviZustand& z) {
  SetTitel(z.Titel);
  FBack->setVisible(z.Back);
  FTop->setVisible(z.Top);
  FZoom->setVisible(z.Zoom);
  setVisible(z.Sichtbar);
  if (z.Sichtbar) Layout(width());
}

void CQZBox_Navi_Top::SetTopSichtbar(bool sichtbar) {
  // isHidden equals !sichtbar exactly when the button is already in the requested state, so no new
  // layout runs.
  if (FTop->isHidden() == !sichtbar) return;
  FTop->setVisible(sichtbar);
  Layout(width());
}

void CQZBox_Navi_Top::SetTitel(const QString& titel) {
  FTitelLabel->QZ_Text()->SetText(titel);
  FTitelLabel->setVisible(!titel.isEmpty());
}

QString CQZBox_Navi_Top::Titel() const { return FTitelLabel->QZ_Text()->Text(); }

bool CQZBox_Navi_Top::ZoomSichtbar() const { return !FZoom->isHidden(); }

float CQZBox_Navi_Top::ZoomWert() const { return FZoomLevel->value() / float(kSkala); }

QString CQZBox_Navi_Top::ZoomText() const { return FZoomText->QZ_Text()->Text(); }

void CQZBox_Navi_Top::ZoomLabel() {
  // The percent is the slider value over kSkala, times 100, so 95 gives "Zoom: 95 %". The label is
  // sized to 100 wide, the space Layout leaves it left of the slider.
  const double prozent = std::nearbyint(double(FZoomLevel->value()) / kSkala * 100);  // half to even
  FZoomText->QZ_Text()->SetText("Zoom: " + QString::number(static_cast<int>(prozent)) + " %");
  FZoomText->QZ_Resize(100, 0);
}

void CQZBox_Navi_Top::ZoomChanged() {
  ZoomLabel();
  if (FZoomLevelChangeProc) FZoomLevelChangeProc(ZoomWert());
}

void CQZBox_Navi_Top::SetZoomLevel(float lvl) {
  // The codes are checked before the sign: -100 only sends the current value through the callback
  // again.
  if (lvl == -100) {
    ZoomChanged();
    return;
  }
  // Example: at 1.00, -99 gives 0.95. That is positive, so the slider moves to 95 with signals
  // blocked and nobody is told.
  if (lvl == -99) lvl = ZoomWert() - 0.05f;
  else if (lvl == -98) lvl = ZoomWert() + 0.05f;
  if (lvl >= 0) {
    {
      // The blocker keeps valueChanged, and with it the callback, silent, so the label has to be
      // updated by hand.
      const QSignalBlocker sperre(FZoomLevel);
      FZoomLevel->setValue(static_cast<int>(std::lround(lvl * kSkala)));
    }
    ZoomLabel();
    return;
  }
  // A negative level is applied: -1.5 gives 150. If the slider already shows that value after
  // clamping, setValue would emit nothing, so ZoomChanged is called directly.
  const int wert = static_cast<int>(std::lround(-lvl * kSkala));
  if (FZoomLevel->value() == std::clamp(wert, FZoomLevel->minimum(), FZoomLevel->maximum()))
    ZoomChanged();
  else
    FZoomLevel->setValue(wert);
}

void CQZBox_Navi_Top::SetZoomRange(float min, float max) {
  const QSignalBlocker sperre(FZoomLevel);
  // Signals are blocked so that a value clamped by the new range does not reach the window.
  FZoomLevel->setRange(static_cast<int>(std::lround(min * kSkala)), static_cast<int>(std::lround(max * kSkala)));
  ZoomLabel();
}

float CQZBox_Navi_Top::Layout(float breite) {
  // The flag stops a nested call while a layout runs. A width of zero or less leaves the bar as it
  // is and returns its current height.
  if (FLayoutLaeuft || breite <= 0) return height();
  FLayoutLaeuft = true;
  constexpr float kRand = 4;
  const float innen = breite - 2 * kRand;
  float y = kRand;
  if (!FTitelLabel->isHidden()) {
    const float th = FTitelLabel->QZ_Resize(innen, 0);
    FTitelLabel->move(int(kRand), int(y));
    y += th + 2;
  }
  // Button row: back and to-top on the left, menu on the right, the zoom
  // display in the middle behind them.
  const float b = std::min(100.0f, breite / 3 - 20);
  float h = 0;
  for (CQZButton* k : {FBack, FTop, FMenu}) {
    // Every button is sized, hidden ones too, but only the visible ones set the row height.
    const float kh = k->QZ_Resize(b, 0);
    if (!k->isHidden()) h = std::max(h, kh);
  }
  if (!FZoom->isHidden()) {
    h = std::max(h, FZoomText->QZ_Resize(100, 0));
    h = std::max(h, float(FZoomLevel->sizeHint().height()));
  }
  float x = kRand;
  if (!FBack->isHidden()) {
    FBack->setGeometry(int(x), int(y), int(b), int(h));
    x += b + 10;
  }
  if (!FTop->isHidden()) FTop->setGeometry(int(x), int(y), int(b), int(h));
  if (!FMenu->isHidden()) FMenu->setGeometry(int(breite - kRand - b), int(y), int(b), int(h));
  if (!FZoom->isHidden()) {
    FZoom->setGeometry(int(kRand), int(y), int(innen), int(h));
    // lower() keeps the zoom area under the buttons it overlaps.
    FZoom->lower();
    const int zb = 200;
    // The 200-wide box is centred in the row, with the label in its left 100 and the slider in its
    // right 100.
    FZoomBox->setGeometry(int((innen - zb) / 2), 0, zb, int(h));
    FZoomText->move(0, int((h - FZoomText->height()) / 2));
    const int sh = FZoomLevel->sizeHint().height();
    FZoomLevel->setGeometry(100, int((h - sh) / 2), zb - 100, sh);
  }
  y += h + kRand;
  // Setting both the minimum and the maximum fixes the bar to the computed height.
  setMinimumHeight(int(y));
  setMaximumHeight(int(y));
  FLayoutLaeuft = false;
  return y;
}

float CQZBox_Navi_Top::QZ_DoResize() { return Layout(width()); }

void CQZBox_Navi_Top::resizeEvent(QResizeEvent* ev) {
  CQZCtrl_Base::resizeEvent(ev);
  // Only a change of width lays the bar out again, because the height is the layout's own output.
  if (ev->size().width() != ev->oldSize().width()) Layout(ev->size().width());
}
