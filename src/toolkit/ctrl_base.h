#pragma once
// The base of every toolkit control: a widget that paints its own frame
// (fill, gradient, border, opacity) and adds what server-driven objects need:
// property sets with change tracking, a lazy apply pass that resolves the
// style, the width-driven layout protocol (a parent offers a width, the child
// returns its height), routing of mouse, wheel and gesture events to the
// enclosing controls, hover and focus looks, and right-click copying.
//
// Apply passes and layouts run from a posted event after the changes that
// asked for them (layouts 20 ms later, merging a burst), never from paint.
// QZCtrl_Flush runs everything pending at once.
//
// Sizes are device-independent pixels. A zoomed scroll box (CQZScrollbox)
// scales the metrics of its content (fonts, paddings, borders, fixed sizes)
// instead of scaling a bitmap; QZ_Zoom gives the factor in force.
#include "runtime/task.h"
#include "toolkit/accessible.h"
#include "toolkit/ctrl_interfaces.h"
#include "toolkit/ctrl_props.h"

#include <QColor>
#include <QFlags>
#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>

class QMouseEvent;
class QWheelEvent;
class QGraphicsOpacityEffect;

enum class TQZBaseState {
  tqzbs_NeedApplyChanges = 0x01,
  tqzbs_ApplyChanges = 0x02,
  tqzbs_ApplyChangesAgain = 0x04,
  tqzbs_needResize = 0x08,
  tqzbs_Resizing = 0x10,
  tqzbs_focussed = 0x20,
  tqzbs_hovered = 0x40,
};
Q_DECLARE_FLAGS(TQZBaseStates, TQZBaseState)
Q_DECLARE_OPERATORS_FOR_FLAGS(TQZBaseStates)

struct RQZCtrl_Base {
  float ResizeBreite = 0;
  float ResizeHoehe = 0;
  float ResizeLastCalcBreite = 0;
  float ResizeLastCalcHoehe = 0;
  IQZTask ResizeDelayTask;
  bool ResizeDelayGeplant = false;  // a delayed resize waits on the main thread's timer
  TQZBaseStates State;
  QString StyleName;
  QString StyleZusatz;
  bool StyleAktiv = false;
};

struct RQZCtrl_Focus {
  bool NoInternFocusOnEnter = false;
  bool DoingInternFocus = false;
  QPointer<QWidget> NextChildFocus;
  bool NeedExitDelay = false;
  IQZTask TaskExitFocus;
  bool FocusNextDisabled = false;
};

// Docking of a child inside its parent's padded area (a tiny dock layout;
// the toolkit's own layout stays width-driven).
enum class TQZAlign { None, MostTop, Top, Bottom, Left, Right, Client, Contents };

// A touch gesture as the routing sees it. distance: the finger distance of a
// zoom; richtung: -1 when it shrinks, +1 when it grows, 0 unknown.
struct RQZGeste {
  enum class Art { Pan, Zoom, LongTap };
  Art art = Art::Pan;
  bool begin = false;
  bool end = false;
  QPointF location;
  double distance = 0;
  int richtung = 0;
};

class CQZCtrl_Base : public QWidget,
                     public IQZCtrl_Base,
                     public IQZCtrl_Focus,
                     public IQZCtrl_Frame,
                     public IQZCtrl_Tooltip {
  Q_OBJECT

 public:
  // `frame` lets a subclass bring its own frame set (taken over).
  explicit CQZCtrl_Base(QWidget* parent = nullptr, CQZCtrl_Frame_Props* frame = nullptr);
  ~CQZCtrl_Base() override;

  // ---- IQZCtrl_Base
  // Adds a child (created without parent) to this control and wires a plain
  // widget's events to this control's handlers.
  void QZ_AddChild(QObject* child) override;
  // Lays the control out for a width and returns its height. -1 keeps what a
  // pre-resize hook stored; 0 takes the current width, or a default height.
  float QZ_Resize(float breite, float hoehe) override;
  void QZ_NeedApplyChanges() override;
  void QZ_NeedResize() override;
  void QZ_ResizeNow(bool delayed) override;
  void QZ_ApplyChanges() override;
  void QZ_SetStyleName(const QString& gruppe) override;

  // ---- IQZCtrl_Focus
  QWidget* QZ_Focussed_Child() override;
  void QZ_DoFocus() override;
  void QZ_Focus_Set() override;
  void QZ_Focus_Next() override;

  // ---- IQZCtrl_Frame
  void QZ_Frame_ApplyChanges() override;
  int QZ_Frame_Rand() override;
  CQZCtrl_Frame_Props* QZ_Frame() const override { return FQZFrame.get(); }
  void SetQZ_Frame(const CQZCtrl_Frame_Props& werte) override { FQZFrame->Assign(werte); }

  // ---- IQZCtrl_Tooltip
  void QZ_Tooltip_Anzeigen() override;
  CQZCtrl_Tooltip_Props* QZ_Tooltip() const override { return FQZTooltip.get(); }
  void SetQZ_Tooltip(const CQZCtrl_Tooltip_Props& werte) override;

  // ---- style
  QString QZ_Style_Wert(const QString& eigenschaft, const QString& standard, bool aufzeichnen);
  bool QZ_Style_Flag(const QString& eigenschaft, bool aufzeichnen);
  int QZ_Style_Zahl(const QString& eigenschaft, int standard, bool aufzeichnen);
  void QZ_Style_Zustand();

  // ---- routing (sender: the widget the event happened on)
  virtual void QZ_OnMouseDown(QObject* sender, QMouseEvent* ev);
  virtual void QZ_OnMouseMove(QObject* sender, QMouseEvent* ev);
  virtual void QZ_OnMouseUp(QObject* sender, QMouseEvent* ev);
  virtual void QZ_OnMouseEnter(QObject* sender);
  virtual void QZ_OnMouseLeave(QObject* sender);
  virtual void QZ_OnMouseWheel(QObject* sender, QWheelEvent* ev, bool& handled);
  virtual void QZ_OnGesture(QObject* sender, const RQZGeste& geste, bool& handled);
  virtual void QZ_OnPanGesture(QObject* sender, const RQZGeste& geste, bool& handled);
  virtual void QZ_OnZoomGesture(QObject* sender, const RQZGeste& geste, bool& handled);
  virtual void QZ_OnKeyDown(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods);
  virtual void QZ_OnKeyUp(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods);
  // Returns whether the right click was handled.
  virtual bool QZ_OnRechtsklick(QObject* sender);
  virtual void QZ_OnEnter(QObject* sender);
  virtual void QZ_OnExit(QObject* sender);
  virtual void QZ_AfterExit(QObject* sender);
  // Brings a child into view in the enclosing scrollable controls (none:
  // this control).
  virtual void QZ_CheckIfChildIsInView(QWidget* child);

  // ---- hover, moves
  void QZ_DoHover();
  void QZ_LeaveHover();
  // Moved more than 10 pixels since the last mouse-down (a drag or scroll).
  bool QZ_CtrlGotMoved() const;

  // ---- state and geometry
  RQZCtrl_Base& QZ_Base() { return FQZBase; }
  const RQZCtrl_Base& QZ_Base() const { return FQZBase; }
  RQZCtrl_Focus& QZ_FocusDaten() { return FQZFocus; }
  bool QZ_WirdZerstoert() const { return FZerstoert; }

  bool QZ_Sichtbar() const;
  void SetQZ_Sichtbar(bool sichtbar);
  TQZAlign QZ_Align() const { return FAlign; }
  void SetQZ_Align(TQZAlign align);
  QMarginsF QZ_Padding() const { return FPadding; }
  void SetQZ_Padding(const QMarginsF& p);
  QMarginsF QZ_Margins() const { return FMargins; }
  void SetQZ_Margins(const QMarginsF& m);
  void SetQZ_Radius(double x, double y);
  // Zoom factor in force for this control's metrics (1 when none): the
  // product of the content zoom of this control and its ancestors.
  double QZ_Zoom() const;
  // Zoom this control applies to itself and everything inside (a zoomed
  // scroll box sets it on its content).
  void SetQZ_InhaltZoom(double zoom);
  // A tag object (the toolkit control a part belongs to).
  QObject* QZ_TagObject() const;
  void SetQZ_TagObject(QObject* tag);

  // The nearest enclosing toolkit control, and the nearest enclosing control
  // that takes part in the layout protocol.
  CQZCtrl_Base* QZ_ParentCtrl() const;
  IQZCtrl_Base* QZ_ParentBase() const;

  // Places the docked children (TQZAlign) inside the padded area.
  virtual void QZ_Realign();
  // Names of parts the control paints itself (no widgets of their own),
  // reserved like the names of its child widgets.
  virtual QStringList QZ_TeilNamen() const { return {}; }

  // Role, name and value for screen readers; the press action of a control
  // that offers one.
  virtual RQZZugang QZ_Zugang() const;
  virtual void QZ_ZugangDruecken() {}

  // Colours the frame is painted with after the last apply (invalid: none).
  QColor QZ_FuellFarbe() const { return FMalFuell; }
  QColor QZ_VerlaufFarbe() const { return FMalVerlauf; }
  QColor QZ_RandFarbe() const { return FMalRand; }
  double QZ_Opazitaet() const { return FOpazitaet; }

 protected:
  virtual void QZ_PreResize() {}
  virtual float QZ_DoResize();
  virtual void QZ_AfterResize() {}
  // Called whenever the name is set: name the parts after the control.
  virtual void QZ_TeileBenennen() {}

  // Paints the frame; subclasses paint on top.
  void paintEvent(QPaintEvent* ev) override;
  void mousePressEvent(QMouseEvent* ev) override;
  void mouseMoveEvent(QMouseEvent* ev) override;
  void mouseReleaseEvent(QMouseEvent* ev) override;
  void enterEvent(QEnterEvent* ev) override;
  void leaveEvent(QEvent* ev) override;
  void wheelEvent(QWheelEvent* ev) override;
  void focusInEvent(QFocusEvent* ev) override;
  void focusOutEvent(QFocusEvent* ev) override;
  void keyPressEvent(QKeyEvent* ev) override;
  void keyReleaseEvent(QKeyEvent* ev) override;
  void resizeEvent(QResizeEvent* ev) override;
  bool event(QEvent* ev) override;
  bool eventFilter(QObject* watched, QEvent* ev) override;

  // Hands a gesture to the nearest enclosing toolkit control as a bracketed
  // sequence (begin copy first, end copy when this control keeps one again).
  void GesteWeitergeben(QObject* sender, const RQZGeste& geste, bool& handled, bool& begin_gesendet);
  void GesteBehalten(QObject* sender, const RQZGeste& geste, bool& begin_gesendet);

  bool FPanBeginSentToParent = false;
  QPointF FPanLastLocation;
  bool FZoomBeginSentToParent = false;
  bool FChildWillBeAdded = false;
  std::unique_ptr<CQZCtrl_Frame_Props> FQZFrame;
  QPointF FAbsPosMouseDown;
  RQZCtrl_Base FQZBase;
  RQZCtrl_Focus FQZFocus;
  std::unique_ptr<CQZCtrl_Tooltip_Props> FQZTooltip;

 private:
  void WireChild(QWidget* w);
  bool RoutetesEreignis(QObject* sender, QEvent* ev);
  void PaddingSetzen(double rand);

  bool FZerstoert = false;
  TQZAlign FAlign = TQZAlign::None;
  QMarginsF FPadding;
  QMarginsF FMargins;
  double FInhaltZoom = 1;
  double FRadiusX = 0;
  double FRadiusY = 0;
  QPointer<QObject> FTagObject;
  QColor FMalFuell;
  QColor FMalVerlauf;
  QColor FMalRand;
  double FRandDicke = 1;
  double FOpazitaet = 1;
  QGraphicsOpacityEffect* FOpacityEffect = nullptr;
};

// A plain framed rectangle.
class CQZFrame : public CQZCtrl_Base {
  Q_OBJECT
 public:
  using CQZCtrl_Base::CQZCtrl_Base;
};

// Runs every pending apply pass and layout now (tests, screenshots).
void QZCtrl_Flush();

// Alignment of plain widgets inside a toolkit control (toolkit controls use
// SetQZ_Align).
void EU_SetAlign(QWidget* w, TQZAlign align);
TQZAlign EU_Align(const QWidget* w);

// Explicitly hidden (a widget that is merely not shown yet counts as visible).
bool EU_Verborgen(const QWidget* w);

// update() for a widget with something of it inside its window.
void EU_Neuzeichnen(QWidget* w);

// Whole pixels for a float size (rounded up, tiny float noise ignored).
int EU_Pixel(double v);
