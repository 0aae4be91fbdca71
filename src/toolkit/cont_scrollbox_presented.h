#pragma once
#include <QMarginsF>
#include <QPointF>
#include <QScrollBar>
#include <QSizeF>
#include <QWidget>

// The viewport of a scroll box: a view position over a content of a given
// size, bars on the right and bottom edge, wheel and pan scrolling.
class _CQZScrollBox_Presented : public QWidget {
  Q_OBJECT
 public:
  static constexpr double Balken = 16;  // scroll-bar thickness

  explicit _CQZScrollBox_Presented(QWidget* parent = nullptr);

  void SetContent(QWidget* content);
  QWidget* Content() const { return FContent; }
  QWidget* Viewport() const { return FViewport; }
  QSizeF ContentSize() const { return FContentSize; }
  void SetContentSize(const QSizeF& s);
  QMarginsF Padding() const { return FPadding; }
  void SetPadding(const QMarginsF& p);
  QPointF ViewportPosition() const { return FPos; }
  // Clamped to the scrollable range.
  void SetViewportPosition(const QPointF& p);
  // The bars show while enabled and the content overflows on their axis.
  void SetBalkenAn(bool an);
  bool BalkenAn() const { return FBalkenAn; }
  QScrollBar* Vertikal() const { return FVert; }
  QScrollBar* Horizontal() const { return FHorz; }
  QPointF MaxPosition() const;
  // Scrolls by a wheel event; returns whether the view moved.
  bool Rad(QWheelEvent* ev);
  void Pan(const QPointF& delta);

 signals:
  void ViewportPositionChange(QPointF alt, QPointF neu);

 protected:
  void resizeEvent(QResizeEvent* ev) override;

 private:
  void Platzieren();
  QWidget* FViewport = nullptr;
  QWidget* FContent = nullptr;
  QScrollBar* FVert = nullptr;
  QScrollBar* FHorz = nullptr;
  QSizeF FContentSize;
  QMarginsF FPadding;
  QPointF FPos;
  bool FBalkenAn = false;
  bool FSync = false;
};
