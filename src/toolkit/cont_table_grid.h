#pragma once
// A table grid: fixed header rows and leading columns that stay while the
// body scrolls. Four sections (corner, top, left, body), each a scroll box
// around a layout grid, sit in the outer cells of this grid; only the body
// shows scroll bars, the top follows it horizontally and the left vertically.
// Rows keep one height across the sections, columns one width down them.
// Cell operations take logical rows and columns of the whole table.
#include "toolkit/cont_grid_scroll.h"
#include "toolkit/cont_layout_grid.h"

class CQZGrid : public CQZContentGrid {
  Q_OBJECT
 public:
  explicit CQZGrid(QWidget* parent = nullptr);
  ~CQZGrid() override;

  CQZGridScroll* GridCorner() const { return FGridCorner; }
  CQZGridScroll* GridLeft() const { return FGridLeft; }
  CQZGridScroll* GridTop() const { return FGridTop; }
  CQZGridScroll* GridInhalt() const { return FGridInhalt; }
  int LogischeZeilen() const { return FLogZeilen; }
  int LogischeSpalten() const { return FLogSpalten; }
  int BreitenSpalten() const override { return FLogSpalten; }
  int AnzFixZeilen() const { return FAnzFixZeilen; }
  int AnzFixSpalten() const { return FAnzFixSpalten; }

  // Keeps the fixed counts.
  void QZ_SetDimension(int rows, int columns) override;
  void QZ_SetDimension(int rows, int columns, int fixrows, int fixcolumns);

  // The section holding a logical cell and the position inside it.
  CQZGridScroll* Sektion(int row, int column, int* lr, int* lc) const;

  CQZContentGridZelle* QZ_GetZelle(int row, int column) override;
  void QZ_SetZellenCtrl(int row, int column, QWidget* ctrl) override;
  void QZ_SetZellenRowSpan(int row, int column, int span) override;
  void QZ_SetZellenColumnSpan(int row, int column, int span) override;
  void SetResizeable(bool v) override;
  void SetResizeLiveUpdate(bool v) override;
  void SetZellenBackColor(const QString& v) override;
  void SetZellenRand(const QString& v) override;
  // Heights of the fixed rows and of the other rows together.
  QVector<double> QZ_DoResizeRows() override;
  void QZ_AddChild(QObject* child) override;
  QString ZellenKopfText(int row, int column) const;
  // Down/Up over the logical rows of the whole table.
  bool FokusInSpalte(bool runter) override;
  RQZZugang QZ_Zugang() const override;

 protected:
  void ApplyColumnsWidth() override;
  void QZ_PreResize() override;
  float QZ_DoResize() override;
  bool focusNextPrevChild(bool next) override;

 private:
  void Synchron(CQZScrollbox* von, QPointF pos);
  void KopfSpaltenGeaendert(CQZContentGrid* von);
  // Shares of the fixed block and of the others (p, q) and their split.
  void Anteile(double& p, double& q) const;
  QList<CQZGridScroll*> Sektionen() const;
  bool SektionDa(const CQZGridScroll* s) const;

  CQZGridScroll* FGridCorner = nullptr;
  CQZGridScroll* FGridLeft = nullptr;
  CQZGridScroll* FGridTop = nullptr;
  CQZGridScroll* FGridInhalt = nullptr;
  int FLogZeilen = 0;
  int FLogSpalten = 0;
  int FAnzFixZeilen = 0;
  int FAnzFixSpalten = 0;
  float FZeilenHoeheFix = 0;
  float FZeilenHoeheVari = 0;
  bool FSync = false;
};
