#pragma once
#include <QWidget>

// Forces the following objects of a flow onto a new row.
class CQZContentFlow_Zeile : public QWidget {
  Q_OBJECT
 public:
  explicit CQZContentFlow_Zeile(QWidget* parent = nullptr);
  double HGap = 5;
  double VGap = 5;
};
