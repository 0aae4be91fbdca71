#pragma once
// CQZBox_Navi_Top: the navigation bar across the top while a server window
// is active: the window's title, back, to-top, a zoom display with a slider,
// and the menu button that opens the main menu. Keys pass through it to the
// main form.
#include "toolkit/ctrl_base.h"

#include <functional>

class CQZButton;
class CQZText;
class QSlider;
struct RQZNaviZustand;

class CQZBox_Navi_Top : public CQZCtrl_Base {
  Q_OBJECT
 public:
  explicit CQZBox_Navi_Top(QWidget* parent = nullptr);

  // Title, buttons and zoom display for the active window; hidden without one.
  void Setzen(const RQZNaviZustand& z);
  void SetTopSichtbar(bool sichtbar);
  void SetTitel(const QString& titel);
  QString Titel() const;

  // lvl >= 0 moves the slider without telling the window; lvl < 0 moves it
  // to |lvl| and applies it; -98 / -99 step by +/- 0.05 without applying,
  // -100 applies the slider's value.
  void SetZoomLevel(float lvl);
  void SetZoomRange(float min, float max);
  float ZoomWert() const;
  QString ZoomText() const;
  void SetZoomLevelChangeProc(std::function<void(float)> proc) { FZoomLevelChangeProc = std::move(proc); }

  CQZButton* Back() const { return FBack; }
  CQZButton* Top() const { return FTop; }
  CQZButton* Menu() const { return FMenu; }
  QSlider* Slider() const { return FZoomLevel; }
  bool ZoomSichtbar() const;

  // Height for a width; lays the bar out.
  float Layout(float breite);

 protected:
  float QZ_DoResize() override;
  void resizeEvent(QResizeEvent* ev) override;

 private:
  void ZoomChanged();
  void ZoomLabel();

  CQZText* FTitelLabel = nullptr;
  CQZText* FZoomText = nullptr;
  QSlider* FZoomLevel = nullptr;
  std::function<void(float)> FZoomLevelChangeProc;
  CQZButton* FBack = nullptr;
  CQZButton* FTop = nullptr;
  CQZButton* FMenu = nullptr;
  QWidget* FZoom = nullptr;
  QWidget* FZoomBox = nullptr;
  bool FLayoutLaeuft = false;
};
