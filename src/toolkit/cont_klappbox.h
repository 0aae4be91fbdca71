#pragma once
#include "toolkit/cont_content.h"
#include "toolkit/cont_klappbox_frame.h"
#include "toolkit/ctrl_button.h"

#include <functional>

using PQZKlappChanged = std::function<void(CQZKlappbox* sender)>;

class CQZKlappbox : public CQZCtrl_Base, public IQZCtrl_Text, public IQZCtrl_Value {
  Q_OBJECT
 public:
  // Subclasses that need another content pass it here (a factory called from
  // a constructor would not reach their override).
  explicit CQZKlappbox(QWidget* parent = nullptr, CQZCtrl_Base* content = nullptr,
                       _CQZKlappbox_Frame_Props* frame = nullptr);

  // "1" open, "0" closed; empty counts as open, and a box without a visible
  // title stays open.
  QString QZ_Value() const override { return FKlappZustand; }
  void SetQZ_Value(const QString& wert) override;
  void QZ_ValueApplyChanges() override;
  CQZCtrl_Text_Props* QZ_Text() const override;
  void SetQZ_Text(const CQZCtrl_Text_Props& werte) override;
  void QZ_Text_ApplyChanges() override;

  CQZButton* KlappButton() const { return FObjKlappButton; }
  CQZCtrl_Base* Content() const { return FObjContent; }
  void SetOnKlappChanged(PQZKlappChanged cb) { FOnKlappChanged = std::move(cb); }
  // The title's click: open or close.
  void Umschalten();
  // Margins of title and content from the frame margin (zoomed).
  void RaenderSetzen();

  void QZ_AddChild(QObject* child) override;
  void QZ_ApplyChanges() override;
  void QZ_SetStyleName(const QString& gruppe) override;
  void QZ_CheckIfChildIsInView(QWidget* child) override;
  void QZ_DoFocus() override;

 protected:
  virtual CQZCtrl_Base* CreateKlappContent();
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;

 private:
  QString FKlappZustand;
  PQZKlappChanged FOnKlappChanged;
  CQZButton* FObjKlappButton = nullptr;
  CQZCtrl_Base* FObjContent = nullptr;
};
