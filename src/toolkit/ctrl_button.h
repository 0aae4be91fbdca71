#pragma once
// CQZButton: picture, text and a number badge, painted by the button itself
// (one widget per button: a window of thousands of buttons stays small);
// clicks on mouse release and on the release of Enter or Space.
#include "toolkit/ctrl_bild.h"
#include "toolkit/ctrl_text.h"

#include <QImage>
#include <QPixmap>

#include <functional>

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

  // A text that is no number counts as 0; 0 hides the badge.
  void SetBadge(const QString& text);
  // The number marker in the top-left corner ("9+" above 9).
  qint32 BadgeAnzahl() const { return FBadgeAnzahl; }
  QString BadgeText() const { return FBadgeText; }
  bool BadgeSichtbar() const { return FBadgeAnzahl != 0; }
  // Where picture and text are painted (empty when not shown).
  bool BildSichtbar() const { return FBildSichtbar; }
  bool TextSichtbar() const { return FTextSichtbar; }
  QRect BildBereich() const { return FBildBereich; }
  QRect TextBereich() const { return FTextBereich; }
  const CQZLabel& TextLabel() const { return FTextBlock.Label(); }
  // The parts' names, reserved as if they were widgets of their own.
  QStringList QZ_TeilNamen() const override;
  void QZ_Realign() override;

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
  void paintEvent(QPaintEvent* ev) override;
  void mousePressEvent(QMouseEvent* ev) override;
  void mouseReleaseEvent(QMouseEvent* ev) override;
  void keyReleaseEvent(QKeyEvent* ev) override;

 private:
  void BTOnClick();
  // The text with the group's normal look (hover and focus change the
  // button's frame, never its caption); `layout`: a change asks for a layout.
  void TextAnwenden(bool layout);
  void BadgeMessen();
  QFont BadgeSchrift() const;
  void BildMalen(QPainter& p);
  void BadgeMalen(QPainter& p) const;

  CQZTextBlock FTextBlock;
  int FTextGrenze = 0;  // line limit the text is shown with (the layout may lower it to 1)
  QImage FBitmap;
  QPixmap FBildCache;   // the bitmap at the painted size and device pixel ratio
  QString FBildName;    // what FBitmap was loaded for
  bool FBildGeladen = false;
  bool FBildTransparent = false;
  bool FBildSichtbar = true;  // as the icon of a new button, until the first apply
  bool FBildGlatt = false;    // smooth scaling when the picture is enlarged
  bool FTextSichtbar = true;
  QRect FBildBereich;
  QRect FTextBereich;
  qint32 FBadgeAnzahl = 0;
  QString FBadgeText;
  int FBadgeSeite = 0;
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
