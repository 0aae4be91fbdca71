/*
 * CQZBild loads the picture named in its property set when the set is applied and reports a layout
 * height that keeps the picture's aspect ratio. It paints the frame, then the picture through a
 * cached pixmap that is dropped whenever the picture or the scaling mode changes. CQZIcon scales
 * without smoothing, loads transparently and stores a 32 x 32 size before layout.
 */
#include "toolkit/ctrl_bild.h"

#include "toolkit/bild_malen.h"

#include "toolkit/ui_utils.h"

#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

CQZBild::CQZBild(QWidget* parent) : CQZCtrl_Base(parent), FQZBild(std::make_unique<CQZCtrl_Bild_Props>()) {
  FQZBild->SetBaseCtrl(this);
  // Clicks reach the widgets under the picture.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

CQZBild::~CQZBild() = default;

void CQZBild::QZ_TeileBenennen() { FImgName = objectName() + QStringLiteral("_img"); }

void CQZBild::SetInterpolation(bool v) {
  if (v == FInterpolation) return;
  FInterpolation = v;
  // Clearing the cache makes the next paint rebuild it with the new scaling mode.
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
  // With no picture, or in single-line mode, the height is one zoomed 16-pixel line.
  if (FQZBild->Bild().isEmpty() || FSingleLine) return static_cast<float>(16 * zoom);
  const QSizeF logisch = FBitmap.deviceIndependentSize() * zoom;
  if (logisch.width() <= 0 || logisch.height() <= 0) return static_cast<float>(16 * zoom);
  const double w = std::min(EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite), logisch.width());
  // A 200 x 100 picture at zoom 1 with an inner width of 150 gives a height of 75; an offered
  // height of 60 caps it at 60.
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
  QZ_BildMalen(p, FBitmap, ziel, FInterpolation, FCache);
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
