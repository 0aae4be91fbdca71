#pragma once
// QZ_Fenster: one server window, a scroll box over a flowing content (or a
// plain one for coordinate placement). Created hidden; the object
// controller shows one window at a time and keeps the others with their
// objects, scroll position and focus.
#include "toolkit/containers.h"

#include <QPointer>
#include <QString>

class QZ_Fenster : public CQZScrollbox {
  Q_OBJECT

 public:
  // name: the server's window name (becomes the object name); optionen: the
  // window's option list ("NOCLOSE;ZOOM=J;FIXBREITE=800;...").
  QZ_Fenster(const QString& name, const QString& titel, const QString& optionen, QWidget* parent = nullptr);
  ~QZ_Fenster() override;

  QString Name() const { return objectName(); }
  QString Titel;

  bool Navi_BACK() const { return F_NaviBack; }
  bool Navi_LOGOUT() const { return F_NaviLogout; }
  bool Navi_MENU() const { return F_NaviMenu; }
  bool Navi_TOP() const { return F_NaviTop; }
  bool Navi_SETTINGS() const { return F_NaviSettings; }
  // Objects are placed by coordinates (option "FIXKOORD").
  bool FixKoord() const { return FFix_Koord; }
  // "ZOOM_STARTORIG": "N" starts at the minimum scale.
  bool ZoomStartOrig() const { return FZoomStartOrig; }

  // The flowing content with its current group, vertical group and grid;
  // none for a FIXKOORD window.
  CQZContentFlow* ContentFlow() const;
  // The scroll content (flowing, or plain with FIXKOORD).
  CQZCtrl_Base* Inhalt() const { return ScrollContent(); }

  // Running tab-order counter; grids and switches take the next number.
  qint32 TabOrder = 5;

  // Update state: no layout passes while a batch fills the window; the end
  // lays it out once.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdating; }

  // Being deleted; read and set under the controller's lock.
  bool WirdGeloescht() const;
  void SetWirdGeloescht(bool v);

  // Scroll position and focused control kept while hidden.
  void Fenster_Save();
  void Fenster_Restore();
  float LastViewPos() const { return FLastViewPos; }
  QWidget* LastCtrlFocus() const { return FLastCtrlFocus; }

  // Zoom of the window: -1 restarts at scale 1 (or the minimum with
  // "ZOOM_STARTORIG=N").
  void SetZoomScale(float x) override;

  float QZ_Resize(float breite, float hoehe) override;
  // Fills the parent, less the top and bottom margins.
  void FuelleParent();

 protected:
  void QZ_PreResize() override;
  void QZ_AfterResize() override;
  bool eventFilter(QObject* watched, QEvent* ev) override;
  // Only the shown window follows the main form's size (a window is fitted
  // again when it is shown): with a filter per window, every event of the
  // form would pass one filter per window.
  void showEvent(QShowEvent* ev) override;
  void hideEvent(QHideEvent* ev) override;

 private:
  void ScrollGeaendert(QPointF pos);

  bool F_NaviBack = true;
  bool F_NaviLogout = true;
  bool F_NaviMenu = true;
  bool F_NaviTop = true;
  bool F_NaviSettings = true;
  bool FFix_Koord = false;
  bool FZoomStartOrig = true;
  float FLastViewPos = 0;
  bool FDeleting = false;
  QPointer<QWidget> FLastCtrlFocus;
  bool FUpdating = false;
  bool FZoomLayout = false;  // the running layout was caused by a zoom change
};
