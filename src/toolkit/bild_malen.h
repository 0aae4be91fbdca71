// Paints a picture into a rectangle at the device pixels it covers.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>

class QPainter;

// Scales `bild` once to the device pixels `ziel` covers (the painter's ratio,
// so it stays sharp at any zoom) and keeps the copy in `cache`; controls
// showing the same picture at the same size share one copy.
void QZ_BildMalen(QPainter& p, const QImage& bild, const QRectF& ziel, bool glatt, QPixmap& cache);
