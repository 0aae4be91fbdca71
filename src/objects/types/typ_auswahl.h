#pragma once
// AUSWAHL: a choice list. A chosen entry sends N + "\x02" + key + "\x02";
// with "SEARCHLIST" the search text goes to the server as
// "**ACSEARCH**\x02" + N + "\x03" + text + "\x02".
#include "objects/obj_interfaces.h"
#include "objects/obj_typen.h"
#include "toolkit/ctrl_auswahl.h"

class QZ_Auswahl : public CQZAuswahl, public QZ_Objekt, public IQZObj_Inhalt {
  Q_OBJECT
 public:
  explicit QZ_Auswahl(QWidget* parent = nullptr);
  ~QZ_Auswahl() override;
  // OBJEKT_GET_INHALT: the key of the chosen entry.
  QString QZObj_Inhalt() const override { return QZ_Value(); }
};
