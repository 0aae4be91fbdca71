/*
 * Declares the scroll box: a content control shown through an inner viewport box with bars, with
 * zoom limits, edge reports, drag, wheel and gesture scrolling, optional VKB room, and an
 * after-scroll callback that gets the new position and the step taken.
 */
#pragma once
#include "toolkit/cont_content.h"
#include "toolkit/cont_scrollbox_frame.h"
#include "toolkit/cont_scrollbox_presented.h"

#include <functional>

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
  // MinScale here is overwritten on each resize.
  RQZCtrl_Zoom& Zoom() { return FZoom; }

  // Recomputes the available room on each call.
  float GetContentWidth();
  void RefreshContentSize();
  void VKB_AdjustContent();
  // Virtual so the available room can be computed differently; it sets both values read below.
  virtual void CalcContentAvDim();
  // Room for the content without bars and with both bars, as of the last CalcContentAvDim.
  QPointF ContentAvDimOhneSB() const { return FContentAvDim_ohne_SB; }
  QPointF ContentAvDimMitSB() const { return FContentAvDim_mit_SB; }
  bool NeedScrollbarHorz() const { return FNeedScrollbarHorz; }
  bool NeedScrollbarVert() const { return FNeedScrollbarVert; }

  bool NeverScrollbars() const { return FNeverScrollbars; }
  void SetNeverScrollbars(bool v);
  // 0 lets the width follow the available room.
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

  // Set while an event is forwarded to the viewport, so one that comes back is ignored.
  bool FEventToPresentation = false;
  QPointF FContentAvDim_ohne_SB;
  QPointF FContentAvDim_mit_SB;
  bool FNeedScrollbarHorz = false;
  bool FNeedScrollbarVert = false;
  bool FNeverScrollbars = false;
  PQZScrollbox_AfterScroll FOnAfterScroll;
  // Whether VKBHoehe is currently part of the content size.
  bool FVKBToContentAdded = false;
  _CQZScrollBox_Presented* FScrollbox = nullptr;
  CQZCtrl_Base* FScrollContent = nullptr;
  RQZCtrl_Zoom FZoom;
  bool FVKBContentAdd = false;
  float FScrollContentBreite = 0;
};
