#include "toolkit/ctrl_bild.h"

#include "toolkit/ui_utils.h"

#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

CQZBild::CQZBild(QWidget* parent) : CQZCtrl_Base(parent), FQZBild(std::make_unique<CQZCtrl_Bild_Props>()) {
  FQZBild->SetBaseCtrl(this);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

CQZBild::~CQZBild() = default;

void CQZBild::QZ_TeileBenennen() { FImgName = objectName() + QStringLiteral("_img"); }

void CQZBild::SetInterpolation(bool v) {
  if (v == FInterpolation) return;
  FInterpolation = v;
  FCache = QPixmap();
  update();
}

void CQZBild::QZ_Bild_ApplyChanges() {
  EU_Bild_Laden(&FBitmap, FQZBild->Bild(), FQZBild->Transparent());
  FImgSichtbar = !FQZBild->Bild().isEmpty();
  FCache = QPixmap();
  update();
}

float CQZBild::QZ_DoResize() {
  const double zoom = QZ_Zoom();
  if (FQZBild->Bild().isEmpty() || FSingleLine) return static_cast<float>(16 * zoom);
  const QSizeF logisch = FBitmap.deviceIndependentSize() * zoom;
  if (logisch.width() <= 0 || logisch.height() <= 0) return static_cast<float>(16 * zoom);
  const double w = std::min(EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite), logisch.width());
  double h = w * logisch.height() / logisch.width();
  if (FQZBase.ResizeHoehe > 0) h = std::min(h, double(FQZBase.ResizeHoehe));
  return static_cast<float>(h);
}

QRectF CQZBild::BildRechteck() const {
  const QRectF r = QRectF(rect()).marginsRemoved(QZ_Padding());
  const QSizeF logisch = FBitmap.deviceIndependentSize() * QZ_Zoom();
  if (r.isEmpty() || logisch.isEmpty()) return QRectF();
  // Fit without enlarging, keep the aspect ratio, centre.
  const double f = std::min({1.0, r.width() / logisch.width(), r.height() / logisch.height()});
  const QSizeF s = logisch * f;
  return QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
}

void CQZBild::paintEvent(QPaintEvent* ev) {
  CQZCtrl_Base::paintEvent(ev);
  if (!FImgSichtbar || FBitmap.isNull()) return;
  const QRectF ziel = BildRechteck();
  if (ziel.isEmpty()) return;
  QPainter p(this);
  // Device pixels per logical pixel as the painter maps them: the screen's
  // ratio, or that of a picture this control is rendered into.
  const QTransform t = p.deviceTransform();
  double dpr = std::hypot(t.m11(), t.m12());
  if (!(dpr > 0)) dpr = 1;
  const QSize pixel(std::max(1, int(std::lround(ziel.width() * dpr))), std::max(1, int(std::lround(ziel.height() * dpr))));
  if (FCache.isNull() || FCache.size() != pixel || FCache.devicePixelRatio() != dpr) {
    // Scaled once to the device pixels it covers, so it stays sharp at any
    // zoom and pixel ratio.
    // Controls showing the same picture at the same size share one copy.
    const bool glatt = FInterpolation || pixel.width() < FBitmap.width();
    const QString schluessel = QStringLiteral("qzbild:%1:%2x%3:%4:%5")
                                   .arg(FBitmap.cacheKey())
                                   .arg(pixel.width())
                                   .arg(pixel.height())
                                   .arg(dpr)
                                   .arg(glatt ? 1 : 0);
    if (!QPixmapCache::find(schluessel, &FCache)) {
      FCache = QPixmap::fromImage(
          FBitmap.scaled(pixel, Qt::IgnoreAspectRatio, glatt ? Qt::SmoothTransformation : Qt::FastTransformation));
      FCache.setDevicePixelRatio(dpr);
      QPixmapCache::insert(schluessel, FCache);
    }
  }
  p.drawPixmap(ziel.topLeft(), FCache);
}

RQZZugang CQZBild::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::Graphic;
  z.name = FQZBild->Bild();
  return z;
}

CQZIcon::CQZIcon(QWidget* parent) : CQZBild(parent) {
  SetInterpolation(false);
  FSingleLine = true;
  QZ_Bild()->SetTransparent(true);
}

void CQZIcon::QZ_PreResize() {
  FQZBase.ResizeBreite = static_cast<float>(32 * QZ_Zoom());
  FQZBase.ResizeHoehe = static_cast<float>(32 * QZ_Zoom());
}
