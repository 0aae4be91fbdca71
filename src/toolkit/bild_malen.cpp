/*
 * Paints an image scaled to exactly the device pixels its target rectangle covers. The caller's
 * pixmap is reused while its size and ratio still match; otherwise a copy is looked up in, or
 * added to, the shared QPixmapCache under a key of image, pixel size, ratio and filter.
 */
#include "toolkit/bild_malen.h"

#include <QPainter>
#include <QPixmapCache>
#include <QTransform>

#include <algorithm>
#include <cmath>

void QZ_BildMalen(QPainter& p, const QImage& bild, const QRectF& ziel, bool glatt, QPixmap& cache) {
  // Device pixels per logical pixel as the painter maps them: the screen's
  // ratio, or that of a picture the control is rendered into.
  const QTransform t = p.deviceTransform();
  // The length of the transform's first column is the horizontal scale, e.g. 2 on a 2x screen. A
  // zero or NaN result falls back to 1.
  double dpr = std::hypot(t.m11(), t.m12());
  if (!(dpr > 0)) dpr = 1;
  // e.g. a 100.4 x 20 rectangle at ratio 1.5 needs 151 x 30 pixels, and never less than 1 x 1.
  const QSize pixel(std::max(1, int(std::lround(ziel.width() * dpr))), std::max(1, int(std::lround(ziel.height() * dpr))));
  if (cache.isNull() || cache.size() != pixel || cache.devicePixelRatio() != dpr) {
    // Shrinking is always smoothed, even without glatt.
    const bool weich = glatt || pixel.width() < bild.width();
    const QString schluessel = QStringLiteral("qzbild:%1:%2x%3:%4:%5")
                                   .arg(bild.cacheKey())
                                   .arg(pixel.width())
                                   .arg(pixel.height())
                                   .arg(dpr)
                                   .arg(weich ? 1 : 0);
    if (!QPixmapCache::find(schluessel, &cache)) {
      cache = QPixmap::fromImage(
          bild.scaled(pixel, Qt::IgnoreAspectRatio, weich ? Qt::SmoothTransformation : Qt::FastTransformation));
      cache.setDevicePixelRatio(dpr);
      QPixmapCache::insert(schluessel, cache);
    }
  }
  p.drawPixmap(ziel.topLeft(), cache);
}
