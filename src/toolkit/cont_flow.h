#pragma once
#include "toolkit/cont_content.h"
#include "toolkit/cont_flow_layout.h"
#include "toolkit/cont_flow_zeile.h"
#include "toolkit/cont_vertical.h"

#include <QPointer>

class CQZContentFlow : public CQZContent {
  Q_OBJECT
 public:
  explicit CQZContentFlow(QWidget* parent = nullptr);

  CQZFlowLayout* FlowLayout() const { return FFlowLayout; }
  // The innermost open container: grid, else vertical group, else nested flow.
  CQZCtrl_Base* ActiveContent() const;
  CQZContentFlow* ContentFlow() const { return FContentFlow; }
  // Opening a group ends the current vertical group and grid.
  void SetContentFlow(CQZContentFlow* c);
  CQZContentVertical* ContentVert() const { return FContentVert; }
  // Opening a vertical group ends the current grid.
  void SetContentVert(CQZContentVertical* c);
  // The current layout grid (a toolkit control of its own kind).
  CQZCtrl_Base* ContentGrid() const { return FContentGrid; }
  void SetContentGrid(CQZCtrl_Base* c) { FContentGrid = c; }

  void FlowNeueZeile();
  void QZ_AddChild(QObject* child) override;

  float ObjBreite() const { return FObjBreite; }
  int ObjAnzahl() const { return FObjAnzahl; }
  int AnzCtrlsProZeile = 0;  // own limit of objects per row; 0: none
  float Abstand = 5.0f;      // gap between objects and between rows

 protected:
  void QZ_PreResize() override;
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;

 private:
  CQZFlowLayout* FFlowLayout = nullptr;
  QPointer<CQZContentFlow> FContentFlow;
  QPointer<CQZContentVertical> FContentVert;
  QPointer<CQZCtrl_Base> FContentGrid;
  float FObjBreite = 0;
  qint32 FObjAnzahl = 0;
  qint32 FGrpLfd = 0;
};
