/*
 * A flow container: each added control goes to an open grid, vertical group or nested flow, else
 * into its own flow layout widget, where row-break markers end rows. Before a resize it fixes how
 * many objects share a row and one common width for them. The resize then gives each object that
 * width, lets the layout place them in centred rows and returns the lowest bottom edge as its
 * height.
 */
#include "toolkit/cont_flow.h"

#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <algorithm>
#include <cmath>

CQZContentFlow::CQZContentFlow(QWidget* parent) : CQZContent(parent) {
  FFlowLayout = new CQZFlowLayout;
  CQZCtrl_Base::QZ_AddChild(FFlowLayout);
  EU_SetAlign(FFlowLayout, TQZAlign::Contents);
  QZ_TeileBenennen();
}

void CQZContentFlow::QZ_TeileBenennen() {
  if (FFlowLayout && !objectName().isEmpty()) FFlowLayout->setObjectName(objectName() + QStringLiteral("_flow"));
}

CQZCtrl_Base* CQZContentFlow::ActiveContent() const {
  if (FContentGrid) return FContentGrid;
  if (FContentVert) return FContentVert;
  if (FContentFlow) return FContentFlow;
  return nullptr;
}

void CQZContentFlow::SetContentFlow(CQZContentFlow* c) {
  FContentFlow = c;
  SetContentVert(nullptr);
}

void CQZContentFlow::SetContentVert(CQZContentVertical* c) {
  FContentVert = c;
  FContentGrid = nullptr;
}

void CQZContentFlow::QZ_AddChild(QObject* child) {
  QWidget* w = EU_Ctrl_Control(child);
  if (!w) return;
  // The open containers are tried in turn; once one has given the child a parent, the later checks
  // skip it.
  if (!w->parentWidget() && FContentGrid) FContentGrid->QZ_AddChild(w);
  if (!w->parentWidget() && FContentVert) FContentVert->QZ_AddChild(w);
  if (!w->parentWidget() && FContentFlow) FContentFlow->QZ_AddChild(w);
  if (!w->parentWidget() && w != FFlowLayout) {
    // Read before setParent, which hides a widget; only a control that was not hidden is shown
    // again.
    const bool verborgen = EU_Verborgen(w);
    w->setParent(FFlowLayout);
    if (!verborgen) w->show();
  }
  CQZContent::QZ_AddChild(w);
}

void CQZContentFlow::QZ_PreResize() {
  const int p = std::max(1, QZCtrl_FensterWerte().ObjProZeile);
  int n = AnzCtrlsProZeile;
  // e.g. a window limit of 4 with an own limit of 6 or 0 gives 4.
  if (n <= 0 || n > p) n = p;
  if (n != FObjAnzahl) {
    FObjAnzahl = n;
    FQZBase.State |= TQZBaseState::tqzbs_needResize;
  }
  const double zoom = QZ_Zoom();
  FFlowLayout->HGap = FFlowLayout->VGap = Abstand * zoom;
  // Inner width less the n-1 gaps, shared out evenly and capped at the zoomed default width; e.g.
  // 400 wide, 3 objects, gap 5 gives trunc(390/3) = 130.
  double b = std::trunc((EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite) - (n - 1) * FFlowLayout->HGap) / n);
  b = std::max(1.0, std::min(b, QZCtrl_FensterWerte().ObjDefWidth * zoom));
  if (static_cast<float>(b) != FObjBreite) {
    FObjBreite = static_cast<float>(b);
    FQZBase.State |= TQZBaseState::tqzbs_needResize;
  }
}

float CQZContentFlow::QZ_DoResize() {
  const QList<QWidget*> elemente = FFlowLayout->Elemente();
  for (QWidget* w : elemente) {
    if (EU_Verborgen(w) || qobject_cast<CQZContentFlow_Zeile*>(w)) continue;
    if (auto* c = dynamic_cast<IQZCtrl_Base*>(w))
      c->QZ_Resize(FObjBreite, -1);
    else if (w->width() != EU_Pixel(FObjBreite))
      w->resize(EU_Pixel(FObjBreite), w->height());
  }
  FFlowLayout->resize(width(), FFlowLayout->height());
  FFlowLayout->Anordnen();
  double unten = 0;
  for (QWidget* w : elemente) {
    if (EU_Verborgen(w) || qobject_cast<CQZContentFlow_Zeile*>(w)) continue;
    unten = std::max(unten, double(w->y() + w->height()));
  }
  // An empty flow still reports 10 zoomed units of height.
  return static_cast<float>(unten == 0 ? 10 * QZ_Zoom() : unten);
}

void CQZContentFlow::FlowNeueZeile() {
  if (FContentFlow) {
    SetContentVert(nullptr);
    FContentFlow->FlowNeueZeile();
    return;
  }
  // Closing every open container sends the marker into this flow's own layout.
  SetContentFlow(nullptr);
  auto* zeile = new CQZContentFlow_Zeile;
  zeile->hide();
  QZ_AddChild(zeile);
  ++FGrpLfd;
  zeile->setObjectName(objectName() + QStringLiteral("_grp") + QString::number(FGrpLfd));
  zeile->HGap = FFlowLayout->HGap;
  zeile->VGap = FFlowLayout->VGap;
}
