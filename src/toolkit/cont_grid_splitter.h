#pragma once
#include <QWidget>

class CQZContentGridZelle;

// A column splitter on a cell's edge of a resizable layout grid's first row:
// a drag changes the width of the column to its left.
class CQZContentGridSplitter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int Breite = 8;
  // links: on the cell's left edge (resizes the column before the cell).
  CQZContentGridSplitter(CQZContentGridZelle* zelle, bool links);
  bool Links() const { return FLinks; }

 protected:
  void mousePressEvent(QMouseEvent* ev) override;
  void mouseMoveEvent(QMouseEvent* ev) override;
  void mouseReleaseEvent(QMouseEvent* ev) override;
  void paintEvent(QPaintEvent* ev) override;

 private:
  CQZContentGridZelle* FZelle;
  bool FLinks;
  bool FGedrueckt = false;
};
