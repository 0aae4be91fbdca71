#pragma once
// CQZAuswahlBox: a choice list with its search field always shown and a
// cancel button. The server's AUSWAHL and the query buttons of choice
// controls open it through QZBox_Auswahl; like every box it takes its turn
// for the active-box slot. Answers: the chosen key ("*AC_NO_VALUE*" for the
// empty key), "CANCEL" (button, Escape, F4) or "!RELEASE!".
#include "objects/qz_box.h"

class CQZAuswahl;

class CQZAuswahlBox : public CQZBox {
  Q_OBJECT
 public:
  // snap: the control the box attaches to (no default title then), or none.
  CQZAuswahlBox(QWidget* parent, const QString& titel, const QString& liste, const QString& eintrag,
                const QString& such_vorg, QWidget* snap = nullptr, const QString& cancel_txt = QString());

  CQZAuswahl* AuswahlListe() const { return FAuswahlListe; }
  // The cancel button (made on the first show).
  CQZButton* AbbruchButton() const { return FooterButton(QStringLiteral("CANCEL")); }
  void BoxOnKeyDown(int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;
  void BoxOnKeyUp(int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;

 protected:
  void FirstShow() override;
  void AfterShow() override;
  float ResizeInhalt(float breite, float max_hoehe) override;
  float FooterButtonBreite(float breite, int n) const override;

 private:
  QString ausw_such_vorg;
  QString ausw_cancel_txt;
  CQZAuswahl* FAuswahlListe = nullptr;
};

// "AUSWAHL" at the dispatcher, and the box for the query buttons of choice
// controls; the object controller registers them while it exists.
void QZAuswahlBox_Registrieren();
void QZAuswahlBox_Abmelden();
