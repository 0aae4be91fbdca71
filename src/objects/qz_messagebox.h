#pragma once
// CQZMessageBox: a text with up to three buttons (1 left, 2 centre, 3
// right), a default button and answer letters.
#include "objects/qz_box.h"
#include "objects/qz_box_optionen.h"

class CQZTextFeld;

class CQZMessageBox : public CQZBox {
  Q_OBJECT
 public:
  CQZMessageBox(QWidget* parent, const QString& titel, const QString& text, const QString& optionen,
                int default_button, const QString& bild);

  const RQZMeldungOptionen& Optionen() const { return FOpt; }
  QString BoxText() const override { return FText; }
  RQZZugang QZ_Zugang() const override;
  void BoxOnKeyUp(int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;
  // The button of slot 1..3, if the slot is used (after the first show).
  CQZButton* SlotButton(int slot) const;

 protected:
  void FirstShow() override;
  void AfterShow() override;
  float ResizeInhalt(float breite, float max_hoehe) override;

 private:
  bool Antworte(const QString& kennung);
  void FokusSchritt(int richtung);

  CQZTextFeld* FMessageObj = nullptr;
  RQZMeldungOptionen FOpt;
  QString FText;
  CQZButton* msg_bt[3] = {nullptr, nullptr, nullptr};
  int msg_bt_anz = 0;
};

// The picture of the title row for the box's picture letter.
QString QZBox_BildName(const QString& bild);
