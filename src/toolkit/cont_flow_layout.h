#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>

// Places its children in centred rows, left to right, with gaps.
class CQZFlowLayout : public QWidget {
  Q_OBJECT
 public:
  explicit CQZFlowLayout(QWidget* parent = nullptr);
  double HGap = 5;
  double VGap = 5;
  // Places the children for the current width.
  void Anordnen();
  QList<QWidget*> Elemente() const;

 protected:
  void childEvent(QChildEvent* ev) override;

 private:
  QList<QPointer<QWidget>> FElemente;  // in the order they were added
};
