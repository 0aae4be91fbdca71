#pragma once
// Layout containers: a plain content, the scroll box (every server window is
// one), the fold box, the vertical stack and the flow of equal-width objects.
// All take part in the width-driven layout of CQZCtrl_Base.
#include "toolkit/ctrl_button.h"

#include <QScrollBar>

#include <functional>

class CQZContent : public CQZCtrl_Base {
  Q_OBJECT
 public:
  explicit CQZContent(QWidget* parent = nullptr, CQZCtrl_Frame_Props* frame = nullptr);
};

// ------------------------------------------------------------------ scroll box

// The viewport of a scroll box: a view position over a content of a given
// size, bars on the right and bottom edge, wheel and pan scrolling.
class _CQZScrollBox_Presented : public QWidget {
  Q_OBJECT
 public:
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

// The scroll box's margin is room inside the scrolled area (the inner box's
// padding); the box's own margin stays unset.
class _CQZScrollbox_Frame_Props : public CQZCtrl_Frame_Props {
 public:
  using CQZCtrl_Frame_Props::CQZCtrl_Frame_Props;
  void SetRandAbstand(int v) override;
  int InnenAbstand() const { return FInnenAbstand; }
  _CQZScrollBox_Presented* AbstandSB = nullptr;

 private:
  int FInnenAbstand = 0;
};

class CQZScrollbox;
using PQZScrollbox_AfterScroll = std::function<void(CQZScrollbox* sb, QPointF scrollpos, QPointF scrolledBy)>;

class CQZScrollbox : public CQZContent, public IQZCtrl_Zoom, public IQZCtrl_ScrollBounds, public IQZCtrl_Scroll {
  Q_OBJECT
 public:
  // Without a content the box makes a plain one (CreateScrollboxContent).
  explicit CQZScrollbox(QWidget* parent = nullptr, CQZCtrl_Base* content = nullptr);

  _CQZScrollBox_Presented* Scrollbox() const { return FScrollbox; }
  CQZCtrl_Base* ScrollContent() const { return FScrollContent; }

  void ScrollToStart() { ScrollToPoint(0, 0); }
  void ScrollToTop() { ScrollToY(0); }
  void ScrollToPoint(float x, float y) override;
  void ScrollToX(float x) override;
  void ScrollToY(float y) override;
  QPointF ScrollPosition() const override;
  TQZScrollBounds GetScrollBounds() const override;
  TQZZoomBounds GetZoomBounds() const override;
  float ZoomScale() const override { return FZoom.Scale; }
  // Does nothing here; windows zoom (they call QZ_ZoomAnwenden).
  void SetZoomScale(float) override {}
  // Scales the content's metrics and lays it out again.
  void QZ_ZoomAnwenden(float scale);
  RQZCtrl_Zoom& Zoom() { return FZoom; }

  float GetContentWidth();
  void RefreshContentSize();
  void VKB_AdjustContent();
  virtual void CalcContentAvDim();
  QPointF ContentAvDimOhneSB() const { return FContentAvDim_ohne_SB; }
  QPointF ContentAvDimMitSB() const { return FContentAvDim_mit_SB; }
  bool NeedScrollbarHorz() const { return FNeedScrollbarHorz; }
  bool NeedScrollbarVert() const { return FNeedScrollbarVert; }

  bool NeverScrollbars() const { return FNeverScrollbars; }
  void SetNeverScrollbars(bool v);
  float ManuelleContentBreite() const { return FScrollContentBreite; }
  void SetManuelleContentBreite(float v);
  bool ZoomActive() const { return FZoom.Enabled; }
  void SetZoomActive(bool v) { FZoom.Enabled = v; }
  void SetOnAfterScroll(PQZScrollbox_AfterScroll cb) { FOnAfterScroll = std::move(cb); }
  void SetVKBContentAdd(bool v) { FVKBContentAdd = v; }

  void QZ_AddChild(QObject* child) override;
  void QZ_CheckIfChildIsInView(QWidget* child) override;
  void QZ_OnMouseDown(QObject* sender, QMouseEvent* ev) override;
  void QZ_OnMouseMove(QObject* sender, QMouseEvent* ev) override;
  void QZ_OnMouseUp(QObject* sender, QMouseEvent* ev) override;
  void QZ_OnMouseEnter(QObject*) override {}
  void QZ_OnMouseLeave(QObject*) override {}
  void QZ_OnMouseWheel(QObject* sender, QWheelEvent* ev, bool& handled) override;
  void QZ_OnGesture(QObject* sender, const RQZGeste& geste, bool& handled) override;

  // Whether any scroll box is being dragged with the mouse.
  static bool QZ_DragAktiv();

 protected:
  virtual CQZCtrl_Base* CreateScrollboxContent();
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;

 private:
  double InnenAbstand() const;
  void ContentLayout(float& w, float& h);

  bool FEventToPresentation = false;
  QPointF FContentAvDim_ohne_SB;
  QPointF FContentAvDim_mit_SB;
  bool FNeedScrollbarHorz = false;
  bool FNeedScrollbarVert = false;
  bool FNeverScrollbars = false;
  PQZScrollbox_AfterScroll FOnAfterScroll;
  bool FVKBToContentAdded = false;
  _CQZScrollBox_Presented* FScrollbox = nullptr;
  CQZCtrl_Base* FScrollContent = nullptr;
  RQZCtrl_Zoom FZoom;
  bool FVKBContentAdd = false;
  float FScrollContentBreite = 0;
};

// ------------------------------------------------------------------ fold box

class CQZKlappbox;

// The fold box's margin separates title and content and indents the content;
// the box itself keeps margin 0 so the title runs edge to edge.
class _CQZKlappbox_Frame_Props : public CQZCtrl_Frame_Props {
 public:
  using CQZCtrl_Frame_Props::CQZCtrl_Frame_Props;
  void SetRandAbstand(int v) override;
  int KlappRand() const { return FKlappRand; }
  CQZKlappbox* ParentKlappBox = nullptr;

 private:
  int FKlappRand = 0;
};

using PQZKlappChanged = std::function<void(CQZKlappbox* sender)>;

class CQZKlappbox : public CQZCtrl_Base, public IQZCtrl_Text, public IQZCtrl_Value {
  Q_OBJECT
 public:
  // Subclasses that need another content pass it here (a factory called from
  // a constructor would not reach their override).
  explicit CQZKlappbox(QWidget* parent = nullptr, CQZCtrl_Base* content = nullptr,
                       _CQZKlappbox_Frame_Props* frame = nullptr);

  // "1" open, "0" closed; empty counts as open, and a box without a visible
  // title stays open.
  QString QZ_Value() const override { return FKlappZustand; }
  void SetQZ_Value(const QString& wert) override;
  void QZ_ValueApplyChanges() override;
  CQZCtrl_Text_Props* QZ_Text() const override;
  void SetQZ_Text(const CQZCtrl_Text_Props& werte) override;
  void QZ_Text_ApplyChanges() override;

  CQZButton* KlappButton() const { return FObjKlappButton; }
  CQZCtrl_Base* Content() const { return FObjContent; }
  void SetOnKlappChanged(PQZKlappChanged cb) { FOnKlappChanged = std::move(cb); }
  // The title's click: open or close.
  void Umschalten();
  // Margins of title and content from the frame margin (zoomed).
  void RaenderSetzen();

  void QZ_AddChild(QObject* child) override;
  void QZ_ApplyChanges() override;
  void QZ_SetStyleName(const QString& gruppe) override;
  void QZ_CheckIfChildIsInView(QWidget* child) override;
  void QZ_DoFocus() override;

 protected:
  virtual CQZCtrl_Base* CreateKlappContent();
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;

 private:
  QString FKlappZustand;
  PQZKlappChanged FOnKlappChanged;
  CQZButton* FObjKlappButton = nullptr;
  CQZCtrl_Base* FObjContent = nullptr;
};

// ------------------------------------------------------------------ vertical

class CQZContentVertical : public CQZContent {
  Q_OBJECT
 public:
  explicit CQZContentVertical(QWidget* parent = nullptr);
  void QZ_AddChild(QObject* child) override;
  float VerticalCap = 3.0f;  // gap below each child

 private:
  float last_added_h = 0;
};

// ------------------------------------------------------------------ flow

// Forces the following objects of a flow onto a new row.
class CQZContentFlow_Zeile : public QWidget {
  Q_OBJECT
 public:
  explicit CQZContentFlow_Zeile(QWidget* parent = nullptr);
  double HGap = 5;
  double VGap = 5;
};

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

class CQZContentFlow : public CQZContent {
  Q_OBJECT
 public:
  explicit CQZContentFlow(QWidget* parent = nullptr);

  CQZFlowLayout* FlowLayout() const { return FFlowLayout; }
  // The innermost open container: grid, else vertical group, else nested flow.
  CQZCtrl_Base* ActiveContent() const;
  CQZContentFlow* ContentFlow() const { return FContentFlow; }
  // Opening a group ends the current vertical group and grid.
  void SetContentFlow(CQZContentFlow* c);
  CQZContentVertical* ContentVert() const { return FContentVert; }
  // Opening a vertical group ends the current grid.
  void SetContentVert(CQZContentVertical* c);
  // The current layout grid (a toolkit control of its own kind).
  CQZCtrl_Base* ContentGrid() const { return FContentGrid; }
  void SetContentGrid(CQZCtrl_Base* c) { FContentGrid = c; }

  void FlowNeueZeile();
  void QZ_AddChild(QObject* child) override;

  float ObjBreite() const { return FObjBreite; }
  int ObjAnzahl() const { return FObjAnzahl; }
  int AnzCtrlsProZeile = 0;  // own limit of objects per row; 0: none
  float Abstand = 5.0f;      // gap between objects and between rows

 protected:
  void QZ_PreResize() override;
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;

 private:
  CQZFlowLayout* FFlowLayout = nullptr;
  QPointer<CQZContentFlow> FContentFlow;
  QPointer<CQZContentVertical> FContentVert;
  QPointer<CQZCtrl_Base> FContentGrid;
  float FObjBreite = 0;
  qint32 FObjAnzahl = 0;
  qint32 FGrpLfd = 0;
};
