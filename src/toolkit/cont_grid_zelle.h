#pragma once
#include "toolkit/ctrl_base.h"

#include <QMarginsF>
#include <QPointer>

class CQZContentGrid;
class CQZContentGridSplitter;

enum class TQZContentGridSplitter { tqzcgs_none, tqzcgs_left, tqzcgs_right, tqzcgs_both, tqzcgs_one_column };

// One position of a layout grid (or the first of the positions it spans); it
// holds the placed control.
class CQZContentGridZelle : public CQZCtrl_Base {
  Q_OBJECT
 public:
  CQZContentGridZelle(CQZContentGrid* grid, int row, int column);
  ~CQZContentGridZelle() override;

  CQZContentGrid* OwnerGrid() const { return FOwnerGrid; }
  int Row() const { return FRow; }
  int Column() const { return FColumn; }
  int RowSpan() const { return FRowSpan; }
  int ColumnSpan() const { return FColumnSpan; }
  void SetRowSpan(int n) { FRowSpan = std::max(1, n); }
  void SetColumnSpan(int n) { FColumnSpan = std::max(1, n); }

  QWidget* ZellenControl() const { return FZellenCtrl; }
  // Destroys the control held before.
  void SetZellenControl(QWidget* c);
  // Gives the control up without destroying it (it keeps no parent).
  QWidget* ZellenControlFreigeben();
  // Shows the control, centred vertically (a container fills the cell).
  void UpdateZellenCtrl();
  bool NoApplyOfChild() const { return FNoApplyOfChild; }
  void SetNoApplyOfChild(bool v) { FNoApplyOfChild = v; }

  TQZContentGridSplitter Splitter() const { return FSplitter; }
  void QZ_SetSplitter(TQZContentGridSplitter art);
  CQZContentGridSplitter* SplitterL() const { return FSplitterL; }
  CQZContentGridSplitter* SplitterR() const { return FSplitterR; }

  // The splitters' drag (absolute x of the mouse).
  void SplitterDruck(double abs_x);
  void SplitterZug(CQZContentGridSplitter* sp, double abs_x);
  void SplitterLos();

  // The height the cell needs at a width. Measured only when the width or
  // something inside changed since the last time: dragging a column must not
  // re-measure the cells of the other columns.
  double HoeheFuerBreite(double breite);
  // Places the control again when it was measured anew (its height may have
  // changed while the cell kept its size).
  void NachMessungPlatzieren();

  void QZ_ApplyChanges() override;
  RQZZugang QZ_Zugang() const override;

 protected:
  float QZ_DoResize() override;
  void resizeEvent(QResizeEvent* ev) override;

 private:
  void Platzieren();
  // Neither the cell nor anything inside asked for an apply pass or a layout,
  // and the control, its visibility and the spacing are the measured ones.
  bool Unveraendert() const;
  void StandMerken();

  struct RStand {
    const QWidget* ctrl = nullptr;
    bool verborgen = false;
    QMarginsF pad;
    QMarginsF margins;
    bool operator==(const RStand&) const = default;
  };
  RStand FStand;
  bool FAngewendet = false;
  bool FGemessen = false;

  CQZContentGrid* FOwnerGrid;
  int FRow;
  int FColumn;
  int FRowSpan = 1;
  int FColumnSpan = 1;
  CQZContentGridSplitter* FSplitterL = nullptr;
  CQZContentGridSplitter* FSplitterR = nullptr;
  double FOldSize = 0;
  TQZContentGridSplitter FSplitter = TQZContentGridSplitter::tqzcgs_none;
  QPointer<QWidget> FZellenCtrl;
  bool FNoApplyOfChild = false;
};
