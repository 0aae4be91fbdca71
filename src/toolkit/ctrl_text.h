#pragma once
// CQZText: a styled text that sizes itself to its text within a line limit
// (0: no limit, word wrap; 1: one line cut with an ellipsis; n: at most n
// lines, the last one cut with an ellipsis).
#include "toolkit/ctrl_base.h"
#include "toolkit/ui_utils.h"

#include <QColor>

// What the text control paints: its text with the resolved settings.
struct CQZLabel {
  QString Name;
  QString Text;
  RQZTextEinstellungen Einstellungen;
  QColor Farbe = Qt::black;
  int ZeilenBegrenzung = 0;
};

class CQZText : public CQZCtrl_Base, public IQZCtrl_Text, public IQZTextDarstellung {
  Q_OBJECT
 public:
  explicit CQZText(QWidget* parent = nullptr);
  ~CQZText() override;

  const CQZLabel& GetLabelCtrl() const { return FObjText; }
  // Height of the line limit (0: no cap).
  float MaxTextHoehe() const { return FMaxTextHoehe; }

  CQZCtrl_Text_Props* QZ_Text() const override { return FQZText.get(); }
  void SetQZ_Text(const CQZCtrl_Text_Props& werte) override { FQZText->Assign(werte); }
  void QZ_Text_ApplyChanges() override;

  RQZTextEinstellungen QZ_TextEinstellungen() const override { return FObjText.Einstellungen; }
  QString QZ_TextAnzeige() const override { return FObjText.Text; }
  RQZZugang QZ_Zugang() const override;

 protected:
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;
  void paintEvent(QPaintEvent* ev) override;

 private:
  CQZLabel FObjText;
  float FMaxTextHoehe = 0;
  // The text laid out without wrapping: at any width from `breite` on (or at
  // any width without word wrap) it is `hoehe` high. breite < 0: not known.
  struct RUngebrochen {
    double breite = -1;
    double hoehe = 0;
  };
  RUngebrochen FUngebrochen;
  std::unique_ptr<CQZCtrl_Text_Props> FQZText;
};
