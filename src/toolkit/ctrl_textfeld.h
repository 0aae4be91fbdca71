#pragma once
// CQZTextFeld: a text block no taller than its line limit (5 when none is
// set); a longer text scrolls inside.
#include "toolkit/containers.h"

class _CQZTextScroll : public CQZScrollbox {
  Q_OBJECT
 public:
  using CQZScrollbox::CQZScrollbox;
};

class CQZTextFeld : public CQZContent, public IQZCtrl_Text {
  Q_OBJECT
 public:
  explicit CQZTextFeld(QWidget* parent = nullptr);
  ~CQZTextFeld() override;

  CQZCtrl_Text_Props* QZ_Text() const override { return FQZText.get(); }
  void SetQZ_Text(const CQZCtrl_Text_Props& werte) override { FQZText->Assign(werte); }
  void QZ_Text_ApplyChanges() override;
  void QZ_ApplyChanges() override;
  void QZ_SetStyleName(const QString& gruppe) override;

  CQZText* TextTeil() const { return FObjText; }
  _CQZTextScroll* ScrollTeil() const { return FObjScroll; }
  // Whether the text scrolls (it did not fit at the last layout).
  bool Scrollt() const;
  RQZZugang QZ_Zugang() const override;

 protected:
  void QZ_PreResize() override;
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;

 private:
  CQZText* FObjText = nullptr;
  _CQZTextScroll* FObjScroll = nullptr;
  std::unique_ptr<CQZCtrl_Text_Props> FQZText;
};
