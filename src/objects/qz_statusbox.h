#pragma once
// CQZStatusBox: the status line while the server works, with an activity
// indicator and a cancel button for the status action. One instance, shown
// and hidden by SetStatus.
#include "objects/qz_box.h"

class QTimer;

class CQZStatusBox : public CQZBox {
  Q_OBJECT
 public:
  explicit CQZStatusBox(QWidget* parent);
  ~CQZStatusBox() override;

  // A text shows the box (the action text, when not empty, on the cancel
  // button); an empty text hides it.
  void SetStatus(const QString& text, const QString& action_text);
  bool Sichtbar() const { return !isHidden(); }
  CQZButton* AbbruchButton() const { return FAbbruch; }
  QString BoxText() const override { return FTitel; }
  RQZZugang QZ_Zugang() const override;

  // Keys while the status box shows and no other box is active: the cancel
  // keys run the status action when the cancel button is there; keys other
  // than those pressing the focused cancel button are swallowed.
  bool Taste(QKeyEvent* ev);
  static CQZStatusBox* Instanz();

 protected:
  void NachLayout() override;

 private:
  QWidget* FIndicator = nullptr;
  CQZButton* FAbbruch = nullptr;
};
