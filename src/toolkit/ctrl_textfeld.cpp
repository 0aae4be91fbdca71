/*
 * Shows a text that grows with its content up to a height taken from the line limit, and scrolls
 * beyond that height. The props kept here are copied into the inner text control with no line
 * limit, so the inner control always measures the whole text. QZ_PreResize turns the limit into a
 * height by measuring sample lines. QZ_DoResize then compares that cap with the text's full
 * height. It decides whether the inner text sits directly in this control or inside the scroll
 * box.
 */
#include "toolkit/ctrl_textfeld.h"

#include "toolkit/ui_utils.h"

#include <cmath>

CQZTextFeld::CQZTextFeld(QWidget* parent) : CQZContent(parent), FQZText(std::make_unique<CQZCtrl_Text_Props>()) {
  FQZText->SetBaseCtrl(this);
  FObjText = new CQZText;
  FObjText->SetQZ_Align(TQZAlign::Top);
  CQZContent::QZ_AddChild(FObjText);
  FObjScroll = new _CQZTextScroll;
  FObjScroll->QZ_SetStyleName(QStringLiteral("TextFeld"));
  FObjScroll->QZ_Frame()->SetRandAbstand(0);
  FObjScroll->QZ_Frame()->SetRandFarbe(QString());
  FObjScroll->QZ_Frame()->SetFuellFarbe(QString());
  FObjScroll->hide();
  CQZContent::QZ_AddChild(FObjScroll);
  FObjScroll->SetQZ_Align(TQZAlign::Client);
  QZ_SetStyleName(QStringLiteral("Text"));
}

CQZTextFeld::~CQZTextFeld() = default;

void CQZTextFeld::QZ_TeileBenennen() {
  if (objectName().isEmpty() || !FObjText) return;
  FObjText->setObjectName(objectName() + QStringLiteral("_txt"));
  FObjScroll->setObjectName(objectName() + QStringLiteral("_scroll"));
}

void CQZTextFeld::QZ_SetStyleName(const QString& gruppe) {
  CQZContent::QZ_SetStyleName(gruppe);
  if (FObjText) FObjText->QZ_SetStyleName(gruppe);
}

bool CQZTextFeld::Scrollt() const { return FObjText->parentWidget() != this; }

void CQZTextFeld::QZ_ApplyChanges() {
  const QString fuell = FQZFrame->FuellFarbe();
  FObjScroll->QZ_Frame()->SetFuellFarbe(fuell);
  FObjText->QZ_Frame()->SetFuellFarbe(fuell);
  CQZContent::QZ_ApplyChanges();
}

void CQZTextFeld::QZ_Text_ApplyChanges() {
  // The default of 5 lines is written into the outer props, so the height measured in QZ_PreResize
  // uses it.
  if (FQZText->ZeilenBegrenzung() <= 0) FQZText->SetZeilenBegrenzung(5);
  CQZCtrl_Text_Props* innen = FObjText->QZ_Text();
  innen->Assign(*FQZText);
  // The inner text is uncapped, so its measured height is that of the whole text; this field's own
  // height enforces the cap.
  innen->SetZeilenBegrenzung(-1);
  innen->SetChanged(FQZText->GetChanged());
  FObjText->QZ_ApplyChanges();
}

void CQZTextFeld::QZ_PreResize() {
  if (FQZBase.ResizeHoehe != 0) return;
  QStringList zeilen;
  // The limit is clamped to 1..1000 lines and measured as that many sample lines in the inner
  // text's settings, at a wide width.
  const int grenze = std::min(std::max(FQZText->ZeilenBegrenzung(), 1), 1000);
  for (int i = 1; i <= grenze; ++i) zeilen << QStringLiteral("Beispielzeile ") + QString::number(i) + QStringLiteral(": Ajgh");
  double h = 0, w = 1000, l = 0;
  EU_Text_Masse(h, w, l, zeilen.join(QStringLiteral("\r\n")), FObjText->QZ_TextEinstellungen());
  // Subtracting 0.001 before rounding up keeps a height a hair above a whole number from gaining a
  // pixel; for example, 100.0004 gives 100.
  FQZBase.ResizeHoehe = static_cast<float>(std::ceil(h - 0.001));
}

float CQZTextFeld::QZ_DoResize() {
  const double w = EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite);
  const double h = FObjText->QZ_Resize(static_cast<float>(w), -1) + QZ_Frame_Rand();
  // The text is strictly smaller than the cap, so it is taken back from the scroll box into this
  // control, and the field takes the text's height.
  if (FQZBase.ResizeHoehe > h) {
    if (FObjText->parentWidget() != this) {
      FObjText->setParent(this);
      FObjText->show();
    }
    FObjScroll->hide();
    QZ_Realign();
    return static_cast<float>(h);
  }
  // Otherwise the text moves into the scroll box's content, and the field keeps the cap height
  // with the scroll box filling it.
  if (FObjText->parentWidget() == this) {
    FObjText->setParent(nullptr);
    FObjScroll->ScrollContent()->QZ_AddChild(FObjText);
  }
  FObjScroll->show();
  FObjScroll->QZ_Base().ResizeLastCalcBreite = 0;
  FObjScroll->QZ_NeedResize();
  FObjScroll->QZ_Resize(static_cast<float>(w), static_cast<float>(FQZBase.ResizeHoehe - QZ_Frame_Rand()));
  return FQZBase.ResizeHoehe;
}

RQZZugang CQZTextFeld::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::StaticText;
  z.name = FQZText->Text();
  z.wert = FQZText->Text();
  return z;
}
