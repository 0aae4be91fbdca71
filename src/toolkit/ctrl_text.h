#pragma once
// CQZText: a styled text that sizes itself to its text within a line limit
// (0: no limit, word wrap; 1: one line cut with an ellipsis; n: at most n
// lines, the last one cut with an ellipsis).
#include "toolkit/ctrl_base.h"
#include "toolkit/text_block.h"
#include "toolkit/ui_utils.h"

class CQZText : public CQZCtrl_Base, public IQZCtrl_Text, public IQZTextDarstellung {
  Q_OBJECT
 public:
  explicit CQZText(QWidget* parent = nullptr);
  ~CQZText() override;

  const CQZLabel& GetLabelCtrl() const { return FObjText.Label(); }
  // Height of the line limit (0: no cap).
  float MaxTextHoehe() const { return FObjText.MaxTextHoehe(); }

  CQZCtrl_Text_Props* QZ_Text() const override { return FQZText.get(); }
  void SetQZ_Text(const CQZCtrl_Text_Props& werte) override { FQZText->Assign(werte); }
  void QZ_Text_ApplyChanges() override;

  RQZTextEinstellungen QZ_TextEinstellungen() const override { return FObjText.Label().Einstellungen; }
  QString QZ_TextAnzeige() const override { return FObjText.Label().Text; }
  RQZZugang QZ_Zugang() const override;

 protected:
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;
  void paintEvent(QPaintEvent* ev) override;

 private:
  CQZTextBlock FObjText;
  std::unique_ptr<CQZCtrl_Text_Props> FQZText;
};
