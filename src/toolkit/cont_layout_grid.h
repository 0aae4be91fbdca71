#pragma once
// A layout grid: controls in rows and columns. Rows are as high as their
// tallest cell, columns share the width by percentages, cells may span rows
// and columns; a resizable grid shows column splitters on its first row.
// Rows and columns count from 1.
#include "toolkit/cont_content.h"
#include "toolkit/cont_grid_frame.h"
#include "toolkit/cont_grid_zelle.h"

#include <QVector>

#include <functional>
#include <vector>

// How a control that is not a container sits in its cell: stretched to the
// row's height (buttons and pictures may keep their own height), or at its
// own height, centred or at the top of the row.
struct RQZZellenLage {
  bool hoehe_angleichen = false;
  bool button_std_hoehe = false;
  bool bild_std_hoehe = false;
  bool zentriert = true;
  bool operator==(const RQZZellenLage&) const = default;
};

class CQZContentGrid;
using PQZContentGrid_ColumnResized = std::function<void(CQZContentGrid* grid)>;
// The text a screen reader gives as a cell's header (row, column).
using PQZContentGrid_KopfText = std::function<QString(int row, int column)>;

class CQZContentGrid : public CQZContent {
  Q_OBJECT
 public:
  // Larger sizes are cut to these (the object types refuse them before).
  static constexpr int MaxZeilen = 20000;
  static constexpr int MaxSpalten = 200;
  static constexpr qint64 MaxZellen = 20000;
  static constexpr double StartZeilenHoehe = 32;

  explicit CQZContentGrid(QWidget* parent = nullptr);
  ~CQZContentGrid() override;

  int AnzRows() const { return FAnzRows; }
  // Columns the width notation speaks of (a table: its logical columns).
  virtual int BreitenSpalten() const { return FAnzColumns; }
  int AnzColumns() const { return FAnzColumns; }
  int AddCurrRow() const { return FAddCurrRow; }
  int AddCurrColumn() const { return FAddCurrColumn; }

  // -1 keeps a count.
  virtual void QZ_SetDimension(int rows, int columns);
  // Adds a row at the end and defines it; raises EQZFehler when the notation's
  // part count is not the column count.
  void QZ_AddZeile(const QString& spalten, const QString& row_nr);
  // Joins columns of an existing row ("Join" joins a column to its left
  // neighbour) and moves the add position to its start; other rows: ignored.
  void QZ_DefZeile(const QString& spalten, const QString& row_nr);

  // Widths in percent of the grid width.
  void QZ_SetColumnsWidth(const QString& spalten);
  bool QZ_SetColumnsWidth(const QVector<double>& col_breiten);
  const QVector<double>& SpaltenBreiten() const { return FColumnBreiten; }
  // The percentage a column is laid out with.
  double SpaltenProzent(int column) const;
  double ZeilenHoehe(int row) const;
  // Left edge and width of a column at the current width.
  double SpaltenX(int column) const;
  double SpaltenBreitePx(int column) const;
  // Column edges (columns + 1 values) at the current width.
  QVector<double> SpaltenKanten() const;

  // The cell covering the position (its own or a spanning one), or none.
  virtual CQZContentGridZelle* QZ_GetZelle(int row, int column);
  // The cell that starts at the position, or none.
  CQZContentGridZelle* QZ_GetZellenItem(int row, int column);
  // Row or column <= 0: the control is only hidden.
  virtual void QZ_SetZellenCtrl(int row, int column, QWidget* ctrl);
  virtual void QZ_SetZellenRowSpan(int row, int column, int span);
  virtual void QZ_SetZellenColumnSpan(int row, int column, int span);

  bool ResizeColumnByAbsolut(int spalte, float points);
  bool ResizeColumnByPercent(int spalte, float faktor);
  // The heights the rows need at the current width.
  virtual QVector<double> QZ_DoResizeRows();

  bool Resizeable() const { return FResizeable; }
  virtual void SetResizeable(bool v);
  bool ResizeLiveUpdate() const { return FResizeLiveUpdate; }
  virtual void SetResizeLiveUpdate(bool v) { FResizeLiveUpdate = v; }
  void SetOnColumnResized(PQZContentGrid_ColumnResized cb) { FOnColumnResized = std::move(cb); }
  float GridBreite() const { return FGridBreite; }
  void SetGridBreite(float v);
  float GridHoehe() const { return FGridHoehe; }
  void SetGridHoehe(float v);
  virtual void SetZellenBackColor(const QString& v);
  virtual void SetZellenRand(const QString& v);
  QString GetZellenRand() const { return FZellenRand; }
  QString GetZellenBackColor() const { return FZellenBackColor; }

  const RQZZellenLage& ZellenLage() const { return FZellenLage; }
  void SetZellenLage(const RQZZellenLage& v);

  void SetKopfTextQuelle(PQZContentGrid_KopfText f) { FKopfText = std::move(f); }
  // Off: Tab and arrows leave the walk through the cells to the enclosing
  // controls (a table walks its sections as one).
  void SetFokusSelbst(bool v) { FFokusSelbst = v; }
  // The header text of a cell for screen readers: by default the first row's
  // text in that column.
  QString ZellenKopfText(int row, int column) const;
  // The cells in reading order (row by row), each once.
  QList<CQZContentGridZelle*> ZellenInLeseFolge();
  // The widget of a cell that takes the focus (its control or the first
  // focusable child of it), or none.
  static QWidget* FokusZiel(CQZContentGridZelle* z);
  // Down/Up: the focus goes to the next focusable cell below (above) in the
  // same column. False when there is none.
  virtual bool FokusInSpalte(bool runter);

  void QZ_AddChild(QObject* child) override;
  RQZZugang QZ_Zugang() const override;
  // Row heights from outside (a table keeps its sections' rows in step):
  // places the cells and takes the sum as the grid's height.
  void ZeilenHoehenSetzen(const QVector<double>& hoehen);

 protected:
  virtual void ApplyColumnsWidth();
  void QZ_PreResize() override;
  float QZ_DoResize() override;
  void keyPressEvent(QKeyEvent* ev) override;
  bool focusNextPrevChild(bool next) override;
  // Places every cell for the current width and row heights.
  void ZellenPlatzieren();
  // Whether a column resize shows at once.
  void NachSpaltenAenderung();

  int FAnzRows = 0;
  int FAnzColumns = 0;
  int FAddCurrRow = 1;
  int FAddCurrColumn = 1;
  QVector<double> FColumnBreiten;
  bool FResizeable = false;
  bool FResizeLiveUpdate = false;
  PQZContentGrid_ColumnResized FOnColumnResized;
  float FGridBreite = 0;
  float FGridHoehe = 0;
  QString FZellenRand;
  QString FZellenBackColor;
  QVector<double> FSpaltenProz;   // percentages the layout uses
  QVector<double> FZeilenHoehen;  // absolute row heights
  double FLayoutBreite = 0;

 private:
  void RefreshZellen();
  int Index(int row, int column) const { return (row - 1) * FAnzColumns + (column - 1); }
  CQZContentGridZelle* Start(int row, int column) const;
  void ZelleEntfernen(CQZContentGridZelle* z);
  bool Fokus(bool vor);

  // Cells by their start position (row-major), and the cell covering each
  // position.
  std::vector<CQZContentGridZelle*> FStart;
  std::vector<CQZContentGridZelle*> FDeckung;
  PQZContentGrid_KopfText FKopfText;
  bool FFokusSelbst = true;
  RQZZellenLage FZellenLage;
};
