#include "notify/notif_symbol.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <map>
#include <mutex>

namespace {

QImage LogoZeichnen(const QImage& logo, int groesse) {
  QImage bild(groesse, groesse, QImage::Format_ARGB32_Premultiplied);
  bild.fill(Qt::transparent);
  QPainter p(&bild);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!logo.isNull())
    p.drawImage(QRect(0, 0, groesse, groesse), logo.scaled(groesse, groesse, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    p.fillRect(bild.rect(), QColor(0x1F, 0xBB, 0xA6));
  return bild;
}

constexpr int kGroessen[] = {16, 22, 32, 48, 64};

// The logo at one icon size, drawn once per process and size: decoding the
// 640x500 picture for every size of every notification was most of the time
// from answer to pop-up. The decoded picture itself is not kept (1.3 MB).
QImage Logo(int groesse) {
  static std::mutex lock;
  static std::map<int, QImage> fertig;
  std::lock_guard g(lock);
  if (auto it = fertig.find(groesse); it != fertig.end()) return it->second;
  const QImage logo(QStringLiteral(":/pictures/logo.png"));
  if (fertig.empty())
    for (int n : kGroessen) fertig.emplace(n, LogoZeichnen(logo, n));
  if (auto it = fertig.find(groesse); it != fertig.end()) return it->second;
  // An odd size is drawn but not kept.
  return LogoZeichnen(logo, groesse);
}

}  // namespace

QImage QZNotif_SymbolBild(const QString& anzahl, int groesse) {
  QImage bild = Logo(groesse);
  if (anzahl.isEmpty()) return bild;
  bild.detach();
  QPainter p(&bild);
  p.setRenderHint(QPainter::Antialiasing);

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
  for (int g : kGroessen) icon.addPixmap(QPixmap::fromImage(QZNotif_SymbolBild(anzahl, g)));
  return icon;
}
