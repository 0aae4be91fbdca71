#pragma once
// CQZButton: picture, text and a number badge; clicks on mouse release and on
// the release of Enter or Space. QZ_Badge: the small number marker.
#include "toolkit/ctrl_bild.h"
#include "toolkit/ctrl_text.h"

#include <functional>

enum class QZ_Badge_Style { ebb_tl_square, ebb_tl_arrow, ebb_tl_circle };

// The number marker in the top-left corner of its owner ("9+" above 9,
// hidden at 0).
class QZ_Badge : public QWidget {
  Q_OBJECT
 public:
  explicit QZ_Badge(QWidget* owner);
  void SetBadge(qint32 count);
  // A text that is no number counts as 0.
  void SetBadge(const QString& count);
  void SetStyle(QZ_Badge_Style style);
  qint32 Count() const { return bb_count; }
  QString Text() const { return obj_txt; }
  // Re-measures for the owner's zoom.
  void Aktualisieren() { SetBadge(bb_count); }

 protected:
  void paintEvent(QPaintEvent* ev) override;

 private:
  QFont Schrift() const;
  QZ_Badge_Style bb_style = QZ_Badge_Style::ebb_tl_square;
  qint32 bb_count = 0;
  QString obj_txt;
  double FRadius = 2;
  double FPadding = 1;
};

// Paints the badge into a list item's picture (32 x 32 white when empty).
void DrawBadge(QImage& bitmap, int n);

// Splits a button value: "{BADGE:n}" and "{picture}" prefixes (any number,
// the last of a kind wins), then the text.
void QZButton_WertZerlegen(const QString& wert, QString& bild, QString& badge, QString& text);

class CQZButton;
using PQZButton_Click = std::function<void(CQZButton* sender)>;
using PQZButton_Key = std::function<void(CQZButton* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods)>;

class CQZButton : public CQZCtrl_Base, public IQZCtrl_BildAligned, public IQZCtrl_Text, public IQZCtrl_Value {
  Q_OBJECT
 public:
  explicit CQZButton(QWidget* parent = nullptr);
  ~CQZButton() override;

  // Value form: prefixes "{BADGE:n}" and "{picture}", then the text.
  // Reading gives "{picture}" + text.
  QString QZ_Value() const override;
  void SetQZ_Value(const QString& wert) override;
  void QZ_ValueApplyChanges() override {}

  CQZCtrl_Text_Props* QZ_Text() const override { return FQZText.get(); }
  void SetQZ_Text(const CQZCtrl_Text_Props& werte) override { FQZText->Assign(werte); }
  void QZ_Text_ApplyChanges() override;
  CQZCtrl_BildAligned_Props* QZ_Bild() const override { return FQZBild.get(); }
  void SetQZ_Bild(const CQZCtrl_BildAligned_Props& werte) override { FQZBild->Assign(werte); }
  void QZ_Bild_ApplyChanges() override;

  void SetBadge(const QString& text);
  QZ_Badge* Badge() const { return FObjBadge; }
  CQZIcon* Icon() const { return FObjIcon; }
  CQZText* TextTeil() const { return FObjText; }

  bool NurBildAnzeige() const { return FBildAlleine; }
  bool IgnoreMinHoehe() const { return FIgnoreMinHoehe; }
  void SetIgnoreMinHoehe(bool v);
  void SetOnButtonClick(PQZButton_Click cb) { FOnButtonClick = std::move(cb); }
  void SetOnButtonKeyDown(PQZButton_Key cb) { FOnButtonKeyDown = std::move(cb); }
  void SetOnButtonKeyUp(PQZButton_Key cb) { FOnButtonKeyUp = std::move(cb); }
  // The button takes the focus with Tab only when it is a tab stop.
  void SetTabStop(bool v) { setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus); }

  void QZ_SetStyleName(const QString& gruppe) override;
  bool QZ_OnRechtsklick(QObject* sender) override;
  void QZ_OnKeyDown(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;
  void QZ_OnKeyUp(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;
  RQZZugang QZ_Zugang() const override;
  void QZ_ZugangDruecken() override;

 protected:
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;
  void mousePressEvent(QMouseEvent* ev) override;
  void mouseReleaseEvent(QMouseEvent* ev) override;
  void keyReleaseEvent(QKeyEvent* ev) override;

 private:
  void BTOnClick();

  CQZIcon* FObjIcon = nullptr;
  CQZText* FObjText = nullptr;
  QZ_Badge* FObjBadge = nullptr;
  bool FBildRechts = false;
  bool FBildAlleine = false;
  bool FIgnoreMinHoehe = false;
  bool FGedrueckt = false;
  PQZButton_Click FOnButtonClick;
  PQZButton_Key FOnButtonKeyDown;
  PQZButton_Key FOnButtonKeyUp;
  std::unique_ptr<CQZCtrl_Text_Props> FQZText;
  std::unique_ptr<CQZCtrl_BildAligned_Props> FQZBild;
};
