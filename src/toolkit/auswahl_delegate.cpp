/*
 * Paints the rows of a choice list from the model's read entries. Einstellen fixes the fonts, the
 * picture column and one row height for all rows, and sizeHint hands that height to the view.
 * paint draws the background, the picture and the text lines inside that height. Pictures with
 * their badge are made once per name and badge, then taken from FBilder until BilderVergessen
 * clears it.
 */
#include "toolkit/auswahl_delegate.h"

#include "toolkit/auswahl_modell.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/fonts.h"
#include "toolkit/ui_utils.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kRandX = 6;
}  // namespace

CQZAuswahlDelegate::CQZAuswahlDelegate(const CQZAuswahlModell* modell, QObject* parent)
    : QStyledItemDelegate(parent), FModell(modell) {
  // Sets fonts and a one-line height at once, so a row can be sized before the data calls
  // Einstellen again.
  Einstellen(1, false, 1);
}

void CQZAuswahlDelegate::Einstellen(int max_zeilen, bool mit_bild, double zoom) {
  FSchrift = EU_StdSchrift(kQZStdSchriftPx * zoom);
  FHeaderSchrift = EU_StdSchrift(13.0 * zoom);
  FHeaderSchrift.setBold(true);
  // The taller of the two fonts, so header and normal rows share one height.
  const double zeile = std::max(EU_Zeilenhoehe(FSchrift), EU_Zeilenhoehe(FHeaderSchrift));
  // The 8 is the 4-pixel top and bottom margin that paint leaves. For example, a 16-pixel line and
  // 3 lines give 16*3+8 = 56; more than 20 lines count as 20.
  const int text = static_cast<int>(std::ceil(zeile * std::clamp(max_zeilen, 1, 20) + 8));
  FBildGroesse = mit_bild ? static_cast<int>(std::lround(32 * zoom)) : 0;
  // A picture needs 2 pixels above and below it; the taller need wins.
  FZeilenHoehe = std::max(text, FBildGroesse + 4);
}

QSize CQZAuswahlDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // Width at least 1, so an empty view still gets a valid size.
  return {std::max(1, option.rect.width()), FZeilenHoehe};
}

const QPixmap& CQZAuswahlDelegate::Bild(const QString& name, int badge) const {
  // The \x01 keeps name and badge apart in the cache key.
  const QString schluessel = name + u'\x01' + QString::number(badge);
  auto it = FBilder.find(schluessel);
  if (it != FBilder.end()) return it.value();
  QImage bild;
  if (!name.isEmpty()) EU_Bild_Laden(&bild, name, false);
  if (!bild.isNull()) bild = bild.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (badge > 0) {
    // The badge is drawn on a full 32x32 image: a missing or smaller picture is centred on a
    // transparent one first.
    if (bild.isNull() || bild.width() < 32 || bild.height() < 32) {
      QImage rahmen(32, 32, QImage::Format_ARGB32_Premultiplied);
      rahmen.fill(Qt::transparent);
      if (!bild.isNull()) {
        QPainter p(&rahmen);
        p.drawImage((32 - bild.width()) / 2, (32 - bild.height()) / 2, bild);
      }
      bild = rahmen;
    }
    bild = bild.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    DrawBadge(bild, badge);
  }
  // A name that loads nothing and has no badge caches a null pixmap, which paint then skips.
  return FBilder.insert(schluessel, QPixmap::fromImage(bild)).value();
}

void CQZAuswahlDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const RQZAuswahlEintrag* e = FModell->EintragVon(index.row());
  if (!e) return;
  p->save();
  const QRect r = option.rect;
  const bool gewaehlt = option.state.testFlag(QStyle::State_Selected);
  // Order of precedence: alternating row colour, then white for headers, then the selection colour
  // over both.
  QColor grund = index.row() % 2 ? kHintergrundAlt : kHintergrund;
  if (e->header) grund = Qt::white;
  if (gewaehlt) grund = option.palette.color(QPalette::Highlight);
  p->fillRect(r, grund);
  p->setPen(QColor(230, 230, 200));
  p->drawLine(r.bottomLeft(), r.bottomRight());

  QRect text = r.adjusted(kRandX, 4, -kRandX, -4);
  // Non-header rows keep the picture column even without a picture, so their text lines up;
  // headers use the full width.
  if (FBildGroesse > 0 && !e->header) {
    if (!e->bild.isEmpty() || e->badge > 0) {
      const QPixmap& pm = Bild(e->bild, e->badge);
      if (!pm.isNull()) {
        const QRect ziel(text.left(), r.top() + (r.height() - FBildGroesse) / 2, FBildGroesse, FBildGroesse);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawPixmap(ziel, pm);
      }
    }
    text.setLeft(text.left() + FBildGroesse + kRandX);
  }
  const QFont& f = e->header ? FHeaderSchrift : FSchrift;
  p->setFont(f);
  QColor farbe = e->header ? kHeaderFarbe : QColor(Qt::black);
  if (gewaehlt) farbe = option.palette.color(QPalette::HighlightedText);
  // Informational rows stay grey even when selected.
  if (e->info) farbe = QColor(110, 110, 110);
  p->setPen(farbe);
  const QFontMetrics fm(f);
  const QStringList zeilen = e->anzeige.split(u'\n');
  const int zh = fm.height();
  const int gesamt = zh * static_cast<int>(zeilen.size());
  // The lines are centred in the text area, or start at its top when they are taller than it.
  int y = text.top() + std::max(0, (text.height() - gesamt) / 2);
  const Qt::Alignment ausrichtung = e->header ? Qt::AlignHCenter : Qt::AlignLeft;
  for (const QString& z : zeilen) {
    // A line may run past the text area by at most half a line height; later lines are dropped.
    if (y + zh > text.bottom() + zh / 2) break;
    p->drawText(QRect(text.left(), y, text.width(), zh), ausrichtung | Qt::AlignVCenter,
                fm.elidedText(z, Qt::ElideRight, text.width()));
    y += zh;
  }
  // The focus frame is drawn only on the selected row.
  if (option.state.testFlag(QStyle::State_HasFocus) && gewaehlt) {
    p->setPen(QPen(kHeaderFarbe, 1, Qt::DotLine));
    p->drawRect(r.adjusted(0, 0, -1, -1));
  }
  p->restore();
}
