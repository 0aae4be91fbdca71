/*
 * Declares the abstract interfaces that toolkit controls implement, plus the flag sets and plain
 * records some of them pass around. Each interface is a small pure-virtual contract with a virtual
 * destructor, so a control can mix in only the ones it supports and be reached through each of
 * them separately. The property classes are only forward-declared here. Getters hand out pointers
 * to a control's own property sets, and setters take replacement values by const reference.
 */
#pragma once
// Interfaces of the toolkit controls. Callers test for an interface
// (dynamic_cast), never for a class.
#include <QFlags>
#include <QPointF>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class CQZCtrl_Frame_Props;
class CQZCtrl_Text_Props;
class CQZCtrl_Bild_Props;
class CQZCtrl_BildAligned_Props;
class CQZCtrl_Tooltip_Props;

// Each bound is its own bit, so several combine into one TQZScrollBounds value; for example top
// together with right gives 1 | 8 = 9.
enum class TQZScrollBound { tqzsb_top = 1, tqzsb_left = 2, tqzsb_bottom = 4, tqzsb_right = 8 };
Q_DECLARE_FLAGS(TQZScrollBounds, TQZScrollBound)
Q_DECLARE_OPERATORS_FOR_FLAGS(TQZScrollBounds)

enum class TQZZoomBound { tqzzb_min = 1, tqzzb_max = 2 };
Q_DECLARE_FLAGS(TQZZoomBounds, TQZZoomBound)
Q_DECLARE_OPERATORS_FOR_FLAGS(TQZZoomBounds)

struct RQZCtrl_Value {
  bool Changed = false;
  QString Value;
};

struct RQZCtrl_Data {
  bool Changed = false;
  QStringList DataList;
  bool HasKey = false;
  bool Mehrspaltig = false;
};

struct RQZCtrl_Zoom {
  bool Enabled = false;
  // A fresh record starts at scale 1, the lower end of the default range 1 to 2.
  float Scale = 1;
  float LastDistance = 0;
  float MinScale = 1;
  float MaxScale = 2;
  bool ResetToMinScale = false;
};

class IQZCtrl_Base {
 public:
  virtual ~IQZCtrl_Base() = default;
  virtual void QZ_AddChild(QObject* child) = 0;
  virtual float QZ_Resize(float breite, float hoehe) = 0;
  // The Need calls only request work. CQZCtrl_Base_Props::SetChanged calls QZ_NeedApplyChanges
  // when a property set first becomes changed; QZ_ApplyChanges is the pass that then carries the
  // changes out.
  virtual void QZ_NeedApplyChanges() = 0;
  virtual void QZ_NeedResize() = 0;
  virtual void QZ_ResizeNow(bool delayed) = 0;
  virtual void QZ_ApplyChanges() = 0;
  virtual void QZ_SetStyleName(const QString& gruppe) = 0;
};

class IQZCtrl_Focus {
 public:
  virtual ~IQZCtrl_Focus() = default;
  virtual QWidget* QZ_Focussed_Child() = 0;
  virtual void QZ_DoFocus() = 0;
  virtual void QZ_Focus_Set() = 0;
  virtual void QZ_Focus_Next() = 0;
};

class IQZCtrl_Frame {
 public:
  virtual ~IQZCtrl_Frame() = default;
  virtual void QZ_Frame_ApplyChanges() = 0;
  virtual int QZ_Frame_Rand() = 0;
  virtual CQZCtrl_Frame_Props* QZ_Frame() const = 0;
  virtual void SetQZ_Frame(const CQZCtrl_Frame_Props& werte) = 0;
};

class IQZCtrl_Tooltip {
 public:
  virtual ~IQZCtrl_Tooltip() = default;
  virtual void QZ_Tooltip_Anzeigen() = 0;
  virtual CQZCtrl_Tooltip_Props* QZ_Tooltip() const = 0;
  virtual void SetQZ_Tooltip(const CQZCtrl_Tooltip_Props& werte) = 0;
};

class IQZCtrl_Text {
 public:
  virtual ~IQZCtrl_Text() = default;
  virtual CQZCtrl_Text_Props* QZ_Text() const = 0;
  // Copies the values into the control's own set.
  virtual void SetQZ_Text(const CQZCtrl_Text_Props& werte) = 0;
  virtual void QZ_Text_ApplyChanges() = 0;
};

class IQZCtrl_Bild {
 public:
  virtual ~IQZCtrl_Bild() = default;
  virtual void QZ_Bild_ApplyChanges() = 0;
  virtual CQZCtrl_Bild_Props* QZ_Bild() const = 0;
  virtual void SetQZ_Bild(const CQZCtrl_Bild_Props& werte) = 0;
};

class IQZCtrl_BildAligned {
 public:
  virtual ~IQZCtrl_BildAligned() = default;
  virtual void QZ_Bild_ApplyChanges() = 0;
  // The aligned set derives from CQZCtrl_Bild_Props, so what this returns can also be used
  // wherever a plain picture set is expected.
  virtual CQZCtrl_BildAligned_Props* QZ_Bild() const = 0;
  virtual void SetQZ_Bild(const CQZCtrl_BildAligned_Props& werte) = 0;
};

class IQZCtrl_Value {
 public:
  virtual ~IQZCtrl_Value() = default;
  virtual void QZ_ValueApplyChanges() = 0;
  virtual QString QZ_Value() const = 0;
  virtual void SetQZ_Value(const QString& wert) = 0;
};

class IQZCtrl_Data {
 public:
  virtual ~IQZCtrl_Data() = default;
  virtual void QZ_DataApplyChanges() = 0;
  // Returns a reference, so callers edit the control's data record in place rather than a copy.
  virtual RQZCtrl_Data& QZ_Data() = 0;
};

class IQZCtrl_ScrollBounds {
 public:
  virtual ~IQZCtrl_ScrollBounds() = default;
  virtual TQZScrollBounds GetScrollBounds() const = 0;
};

class IQZCtrl_Scroll {
 public:
  virtual ~IQZCtrl_Scroll() = default;
  virtual void ScrollToPoint(float x, float y) = 0;
  virtual void ScrollToX(float x) = 0;
  virtual void ScrollToY(float y) = 0;
  virtual QPointF ScrollPosition() const = 0;
};

class IQZCtrl_Zoom {
 public:
  virtual ~IQZCtrl_Zoom() = default;
  virtual float ZoomScale() const = 0;
  virtual void SetZoomScale(float scale) = 0;
  virtual TQZZoomBounds GetZoomBounds() const = 0;
};
