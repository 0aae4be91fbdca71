/*
 * Resolves the text props against the style, hands the result to a text block, and takes the
 * control's height and painting from that block. Callers change the props and then call
 * QZ_Text_ApplyChanges, so that size and paint follow.
 */
#include "toolkit/ctrl_text.h"

#include <QPainter>

CQZText::CQZText(QWidget* parent) : CQZCtrl_Base(parent), FQZText(std::make_unique<CQZCtrl_Text_Props>()) {
  FQZText->SetBaseCtrl(this);
  QZ_SetStyleName(QStringLiteral("Text"));
}

CQZText::~CQZText() = default;

void CQZText::QZ_TeileBenennen() { FObjText.Label().Name = objectName() + QStringLiteral("_label"); }

void CQZText::QZ_Text_ApplyChanges() {
  // Each style value the resolver asks for is looked up through QZ_Style_Wert, along with its
  // default and whether to record it.
  const CQZCtrl_Text_Props k =
      CQZTextBlock::Aufloesen(*FQZText, [this](const QString& e, const QString& standard, bool aufzeichnen) {
        return QZ_Style_Wert(e, standard, aufzeichnen);
      });
  // A hover or focus look never changes the height of a text.
  FObjText.Anwenden(k, QZ_Zoom(), !FQZBase.StyleAktiv);
  if (!FQZBase.StyleAktiv) QZ_NeedResize();
  EU_Neuzeichnen(this);
}

float CQZText::QZ_DoResize() {
  const double breite = EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite);
  // The height comes from the text wrapped at the inner width, plus the frame border.
  return static_cast<float>(FObjText.Hoehe(breite, QZ_Zoom()) + QZ_Frame_Rand());
}

void CQZText::paintEvent(QPaintEvent* ev) {
  CQZCtrl_Base::paintEvent(ev);
  if (FObjText.Label().Text.isEmpty()) return;
  const QRectF r = QRectF(rect()).marginsRemoved(QZ_Padding());
  // When padding leaves no room inside the control, painting the text is skipped.
  if (r.width() <= 0 || r.height() <= 0) return;
  QPainter p(this);
  FObjText.Malen(p, r);
}

RQZZugang CQZText::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::StaticText;
  z.name = FObjText.Label().Text;
  z.wert = FObjText.Label().Text;
  return z;
}
