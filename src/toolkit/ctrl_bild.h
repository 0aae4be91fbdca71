#pragma once
// CQZBild: a picture loaded by name, fitted into the control without
// enlarging it and centred. CQZIcon: a 32 x 32 picture.
#include "toolkit/ctrl_base.h"

#include <QImage>
#include <QPixmap>

class CQZBild : public CQZCtrl_Base, public IQZCtrl_Bild {
  Q_OBJECT
 public:
  explicit CQZBild(QWidget* parent = nullptr);
  ~CQZBild() override;

  CQZCtrl_Bild_Props* QZ_Bild() const override { return FQZBild.get(); }
  void SetQZ_Bild(const CQZCtrl_Bild_Props& werte) override { FQZBild->Assign(werte); }
  void QZ_Bild_ApplyChanges() override;

  void SetSingleLine(bool v) { FSingleLine = v; }
  // Smooth scaling when the picture is enlarged (shrinking is always smooth).
  void SetInterpolation(bool v);
  bool Interpolation() const { return FInterpolation; }

  const QImage& Bitmap() const { return FBitmap; }
  bool BildSichtbar() const { return FImgSichtbar; }
  // Where the picture is painted (control coordinates).
  QRectF BildRechteck() const;
  RQZZugang QZ_Zugang() const override;

 protected:
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;
  void paintEvent(QPaintEvent* ev) override;

  bool FSingleLine = false;

 private:
  QString FImgName;
  QImage FBitmap;
  bool FImgSichtbar = false;
  bool FInterpolation = true;
  QPixmap FCache;  // the bitmap at the painted size and device pixel ratio
  std::unique_ptr<CQZCtrl_Bild_Props> FQZBild;
};

class CQZIcon : public CQZBild {
  Q_OBJECT
 public:
  explicit CQZIcon(QWidget* parent = nullptr);

 protected:
  void QZ_PreResize() override;
};
