#pragma once
// The one hint window of the program: it follows the hovered control (below
// it, or above when there is no room) and shows a text and a hint line.
#include "toolkit/ctrl_text.h"

#include <QTimer>

class CQZTooltip : public CQZCtrl_Base {
  Q_OBJECT
 public:
  explicit CQZTooltip(QWidget* form);
  ~CQZTooltip() override;

  // No control, or both texts empty: the tooltip hides.
  void QZ_SetTooltip(QWidget* ctrl, const QString& text, const QString& hinweis);
  QWidget* LinkedCtrl() const { return FLinkedCtrl; }
  CQZText* TextTeil() const { return FObjText; }
  CQZText* HinweisTeil() const { return FObjHinweis; }
  void QZ_SetStyleName(const QString& gruppe) override;

 protected:
  void QZ_PreResize() override;
  float QZ_DoResize() override;
  void QZ_AfterResize() override;
  void QZ_TeileBenennen() override;

 private:
  QPointer<QWidget> FLinkedCtrl;
  CQZText* FObjText = nullptr;
  CQZText* FObjHinweis = nullptr;
  QTimer FTimer;
  QMetaObject::Connection FWatch;
};

// Shows the shared tooltip for a control (creating it on first use), or
// hides it (no control, empty texts).
void QZ_Tooltip(QWidget* ctrl, const QString& text, const QString& hinweis);
// The shared tooltip, or none while it was never needed.
CQZTooltip* QZ_TooltipInstanz();
