/*
 * Registers each object type family with one type table by calling each family's registration in
 * turn.
 */
#include "objects/types/typ_familien.h"

void QZObjTypen_AlleRegistrieren(CQZObjTypen& t) {
  QZObjTypen_Gruppen_Registrieren(t);
  QZObjTypen_Text_Registrieren(t);
  QZObjTypen_Button_Registrieren(t);
  QZObjTypen_Bild_Registrieren(t);
  QZObjTypen_Switch_Registrieren(t);
  QZObjTypen_Koord_Registrieren(t);
  QZObjTypen_Eingabe_Registrieren(t);
  QZObjTypen_ElementGruppe_Registrieren(t);
  QZObjTypen_Auswahl_Registrieren(t);
  QZObjTypen_Grid_Registrieren(t);
}
