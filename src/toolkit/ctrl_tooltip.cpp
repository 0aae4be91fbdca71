/*
 * Provides one shared hint window with a text part and a hint part, linked to one control at a
 * time. QZ_SetTooltip links the control and watches for its destruction, fills both parts and
 * resizes. QZ_AfterResize places the window below the control, or above it when there is no room,
 * and shows it. The repeating 300 ms timer runs that placement again on each tick, so the hint
 * follows the control while it stays linked.
 */
#include "toolkit/ctrl_tooltip.h"

#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <algorithm>

namespace {
// QPointer clears itself when the tooltip is destroyed, so the next QZ_Tooltip call that has
// something to show builds a new one.
QPointer<CQZTooltip> g_tooltip;
}  // namespace

CQZTooltip::CQZTooltip(QWidget* form) : CQZCtrl_Base(form) {
  // The hint must never take the mouse from the control it describes.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  FTimer.setInterval(300);
  connect(&FTimer, &QTimer::timeout, this, [this] { QZ_AfterResize(); });
  FObjText = new CQZText;
  FObjText->QZ_Frame()->Hide();
  FObjText->SetQZ_Align(TQZAlign::MostTop);
  QZ_AddChild(FObjText);
  FObjHinweis = new CQZText;
  FObjHinweis->QZ_Frame()->Hide();
  FObjHinweis->SetQZ_Align(TQZAlign::Top);
  FObjHinweis->move(0, 1);  // below the text part
  QZ_AddChild(FObjHinweis);
  setObjectName(QStringLiteral("QZ_Tooltip"));
  QZ_SetStyleName(QStringLiteral("Tooltip"));
  hide();
}

CQZTooltip::~CQZTooltip() { FTimer.stop(); }

void CQZTooltip::QZ_TeileBenennen() {
  if (!FObjText || !FObjHinweis) return;
  FObjText->setObjectName(objectName() + QStringLiteral("_Text"));
  FObjHinweis->setObjectName(objectName() + QStringLiteral("_Hinweis"));
}

void CQZTooltip::QZ_SetStyleName(const QString& gruppe) {
  CQZCtrl_Base::QZ_SetStyleName(gruppe);
  if (!FObjText || !FObjHinweis) return;
  FObjText->QZ_SetStyleName(gruppe + QStringLiteral("_Text"));
  FObjHinweis->QZ_SetStyleName(gruppe + QStringLiteral("_Hinweis"));
}

void CQZTooltip::QZ_SetTooltip(QWidget* ctrl, const QString& text, const QString& hinweis) {
  // Linking the tooltip to itself or to its own parts, or giving it nothing to show, counts as
  // unlinking.
  if (ctrl == this || ctrl == FObjText || ctrl == FObjHinweis || (text.isEmpty() && hinweis.isEmpty()))
    ctrl = nullptr;
  if (ctrl != FLinkedCtrl) {
    // Dropping the old watch keeps the destruction of a previously linked control from hiding a
    // hint that has moved on.
    disconnect(FWatch);
    FLinkedCtrl = ctrl;
    if (ctrl)
      FWatch = connect(ctrl, &QObject::destroyed, this, [this] {
        FLinkedCtrl = nullptr;
        hide();
        FTimer.stop();
      });
  }
  if (!FLinkedCtrl) {
    hide();
    FTimer.stop();
  }
  FObjText->QZ_Text()->SetText(text);
  FObjText->SetQZ_Sichtbar(!text.isEmpty());
  FObjHinweis->QZ_Text()->SetText(hinweis);
  FObjHinweis->SetQZ_Sichtbar(!hinweis.isEmpty());
  QZ_Resize(-1, -1);
}

void CQZTooltip::QZ_PreResize() {
  // The width is at least 300 and grows to the linked control's width; a control 420 wide gives a
  // hint 420 wide. The height comes from QZ_DoResize.
  FQZBase.ResizeBreite = 300;
  FQZBase.ResizeHoehe = 300;
  if (FLinkedCtrl) FQZBase.ResizeBreite = std::max(300, FLinkedCtrl->width());
}

float CQZTooltip::QZ_DoResize() {
  const double innen = EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite);
  double h = QZ_Frame_Rand();
  // Only visible parts add height, so an empty hint line takes no space.
  for (CQZText* t : {FObjText, FObjHinweis})
    if (t->QZ_Sichtbar()) h += t->QZ_Resize(static_cast<float>(innen), -1);
  return static_cast<float>(h);
}

void CQZTooltip::QZ_AfterResize() {
  if (!FLinkedCtrl || !FLinkedCtrl->isVisible() || !parentWidget()) return;
  QWidget* form = parentWidget();
  const QPoint oben_links = form->mapFromGlobal(FLinkedCtrl->mapToGlobal(QPoint(0, 0)));
  int x = oben_links.x();
  // The default spot is 2 pixels below the control's lower left corner, in the form's coordinates.
  int y = oben_links.y() + FLinkedCtrl->height() + 2;
  const QRect client = form->contentsRect();
  // A hint that overhangs the right edge is shifted left to end 2 pixels inside the form. One that
  // overhangs the bottom is put 2 pixels above the control instead.
  if (x + width() > client.width()) x = client.width() - 2 - width();
  if (y + height() > client.height()) y = oben_links.y() - height() - 2;
  move(x, y);
  show();
  FTimer.start();
  // Raising keeps the hint above sibling widgets on the form, including ones shown later.
  raise();
}

void QZ_Tooltip(QWidget* ctrl, const QString& text, const QString& hinweis) {
  const bool zeigen = ctrl && (!text.isEmpty() || !hinweis.isEmpty());
  if (!g_tooltip) {
    if (!zeigen) return;  // nothing to show: no need to create it
    QWidget* form = EU_Hauptfenster();
    // Without a main window, the hint lives on the control's own top-level window.
    if (!form) form = ctrl->window();
    g_tooltip = new CQZTooltip(form);
  }
  g_tooltip->QZ_SetTooltip(ctrl, text, hinweis);
}

CQZTooltip* QZ_TooltipInstanz() { return g_tooltip; }
