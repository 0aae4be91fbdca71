#pragma once
// The registration entry of every object type family. A new family adds its
// function here and one line in typ_liste.cpp.
class CQZObjTypen;

void QZObjTypen_Gruppen_Registrieren(CQZObjTypen& t);   // GRUPPE*, VERTGRUPPE*, their ends
void QZObjTypen_Text_Registrieren(CQZObjTypen& t);      // TEXT, TITEL, TEXT_FELD
void QZObjTypen_Button_Registrieren(CQZObjTypen& t);    // BUTTON
void QZObjTypen_Bild_Registrieren(CQZObjTypen& t);      // BILD
void QZObjTypen_Switch_Registrieren(CQZObjTypen& t);    // SWITCH
void QZObjTypen_Koord_Registrieren(CQZObjTypen& t);     // KOORD_LAYOUT
void QZObjTypen_Eingabe_Registrieren(CQZObjTypen& t);   // EINGABE, EINGABE_PW, EINGABE_FELD
void QZObjTypen_ElementGruppe_Registrieren(CQZObjTypen& t);  // ELEMENTGRUPPE*, GRID_ZEILE_DEF, grid ends
void QZObjTypen_Auswahl_Registrieren(CQZObjTypen& t);   // AUSWAHL
void QZObjTypen_Grid_Registrieren(CQZObjTypen& t);      // GRID, GRIDBOX

// Calls every family's registration.
void QZObjTypen_AlleRegistrieren(CQZObjTypen& t);
