#pragma once
// QZ_Eingabe: the input object (EINGABE, EINGABE_PW, EINGABE_FELD) over the
// input control. A committed change sends N + "\x02" + value + "\x02", the
// query button "**QUERY**\x02" + N + "\x03" + value + "\x02".
#include "objects/obj_interfaces.h"
#include "objects/obj_typen.h"
#include "toolkit/ctrl_eingabe.h"

#include <QTimer>

class QZ_Eingabe : public CQZEingabe, public QZ_Objekt, public IQZObj_Inhalt, public IQZObj_Tippen {
  Q_OBJECT
 public:
  explicit QZ_Eingabe(QWidget* parent = nullptr);
  ~QZ_Eingabe() override;

  // OBJEKT_GET_INHALT: the committed value in server form.
  QString QZObj_Inhalt() const override { return QZ_Value(); }
  // What the field shows while the user types (IsUserTyping).
  QString QZObj_Tippstand() const override { return QZ_Anzeige(); }
  void QZ_OnEnter(QObject* sender) override;

  // The events (also the tests'): the value after a commit, the query button.
  void WertGeaendert();
  void QueryGeklickt();
  // A value the queue refused (too many events at once) waiting to go.
  bool WertWartet() const { return FNachsenden.isActive(); }

 private:
  bool WertSenden();
  QTimer FNachsenden;
  int FNachsendeVersuche = 0;
};

// Registers the values of password inputs found in a server message as
// secrets, so that the message's log line does not show them: the value of an
// EINGABE_PW definition, and an INHALT change of a known password input.
// Any thread.
void QZEingabe_GeheimnisseSuchen(const QString& nachricht);
