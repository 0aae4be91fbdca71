/*
 * Declares the input box. Edit exposes the one-line edit, and init_value keeps the initial value
 * that was passed to the constructor. The box shows, answers and lays out through the CQZBox hooks
 * it overrides.
 */
#pragma once
// CQZEingabeBox: a text above a one-line edit, OK and CANCEL.
#include "objects/qz_box.h"

class QLineEdit;

class CQZEingabeBox : public CQZBox {
  Q_OBJECT
 public:
  CQZEingabeBox(QWidget* parent, const QString& titel, const QString& text, const QString& format,
                const QString& init_wert, const QString& prompt);

  QLineEdit* Edit() const { return FEdit; }
  QString BoxText() const override;
  void BoxOnKeyUp(int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;

 protected:
  void FirstShow() override;
  float ResizeInhalt(float breite, float max_hoehe) override;
  float FooterButtonBreite(float breite, int n) const override;

 private:
  void Uebernehmen();

  CQZText* FLabel = nullptr;
  QLineEdit* FEdit = nullptr;
  QString init_value;
};
