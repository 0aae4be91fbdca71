#include "notify/notif_symbol.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

QImage QZNotif_SymbolBild(const QString& anzahl, int groesse) {
  QImage bild(groesse, groesse, QImage::Format_ARGB32_Premultiplied);
  bild.fill(Qt::transparent);
  QPainter p(&bild);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage logo(QStringLiteral(":/pictures/logo.png"));
  if (!logo.isNull())
    p.drawImage(QRect(0, 0, groesse, groesse), logo.scaled(groesse, groesse, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    p.fillRect(bild.rect(), QColor(0x1F, 0xBB, 0xA6));
  if (anzahl.isEmpty()) return bild;

  const QString text = anzahl.size() > 3 ? QStringLiteral("99+") : anzahl;
  QFont f;
  f.setBold(true);
  f.setPixelSize(std::max(8, groesse * (text.size() > 2 ? 28 : 36) / 100));
  p.setFont(f);
  const QFontMetrics fm(f);
  const int h = fm.height() + groesse / 16;
  const int b = std::max(h, fm.horizontalAdvance(text) + groesse / 8);
  const QRectF badge(groesse - b, 0, b, h);
  p.setPen(QPen(Qt::white, std::max(1.0, groesse / 32.0)));
  p.setBrush(QColor(0xD3, 0x2F, 0x2F));
  p.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), h / 2.0, h / 2.0);
  p.setPen(Qt::white);
  p.drawText(badge, Qt::AlignCenter, text);
  return bild;
}

QIcon QZNotif_Symbol(const QString& anzahl) {
  QIcon icon;
  for (int g : {16, 22, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(QZNotif_SymbolBild(anzahl, g)));
  return icon;
}
