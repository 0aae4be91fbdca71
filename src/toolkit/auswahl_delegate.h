#pragma once
// CQZAuswahlDelegate: paints one row of a choice list (picture with badge,
// text lines, header rows centred and bold in the accent colour). Every row
// has the same height (the tallest entry's), so the view lays out 100,000
// rows without measuring each; text that does not fit is elided.
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class CQZAuswahlModell;

class CQZAuswahlDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit CQZAuswahlDelegate(const CQZAuswahlModell* modell, QObject* parent = nullptr);

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Row height for the data in force (lines of the tallest entry, pictures)
  // at a zoom factor.
  void Einstellen(int max_zeilen, bool mit_bild, double zoom);
  int ZeilenHoehe() const { return FZeilenHoehe; }
  // Pictures are loaded again (new data may name other ones).
  void BilderVergessen() { FBilder.clear(); }

  static inline const QColor kHeaderFarbe{31, 187, 166};
  static inline const QColor kHintergrund{255, 255, 220};
  static inline const QColor kHintergrundAlt{255, 255, 250};

 private:
  const QPixmap& Bild(const QString& name, int badge) const;

  const CQZAuswahlModell* FModell;
  QFont FSchrift;
  QFont FHeaderSchrift;
  int FZeilenHoehe = 24;
  int FBildGroesse = 0;  // 0: no picture column
  mutable QHash<QString, QPixmap> FBilder;
};
