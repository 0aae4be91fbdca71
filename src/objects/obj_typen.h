#pragma once
// Object types: the thin classes over the toolkit controls that a server
// window is filled with, the reading of their definitions and the creation
// entry that the object controller calls for every definition.
//
// A definition is a list of items: 0 window name, 1 type, 2 object name (for
// every type that makes a control), then the type's own items. The control's
// name is window name + "_" + object name.
#include "base/error.h"
#include "objects/obj_interfaces.h"
#include "toolkit/containers.h"
#include "toolkit/ctrl_bild.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_switch.h"
#include "toolkit/ctrl_text.h"
#include "toolkit/ctrl_textfeld.h"

#include <QPointer>
#include <QStringList>

class QZ_Fenster;

// ------------------------------------------------------------------ creation

// Creates one object from its definition in the window (main thread). Puts
// the window into its update state first. Any failure is logged under
// "CQZObjCtrl.Objekt_Erstellen" and not answered: the result is "OK", except for
// a refused definition (EQZObjAbgelehnt below).
// `fehler`, when given, receives the logged failure text (empty: none).
QString QZ_ObjektErstellen(QZ_Fenster* fenster, const QStringList& def, QString* fehler = nullptr);

// A definition refused for values no window can hold (sizes, counts): it is
// logged as any failure, and the creation answers "FEHLER:" + the message so
// the server learns that the object is missing.
class EQZObjAbgelehnt : public EQZFehler {
 public:
  using EQZFehler::EQZFehler;
};

// ------------------------------------------------------------------ definitions

enum class TQZObjTyp {
  Unbekannt,
  Gruppe,
  GruppeBox,
  GruppeBoxEnde,
  VertGruppe,
  VertGruppeBox,
  VertGruppeEnde,     // also VERTGRUPPEBOX_ENDE
  ElementGruppe,
  ElementGruppeNeueZeile,
  GridZeileDef,
  Grid,
  GridBox,
  GridEnde,           // also ELEMENTGRUPPE_ENDE
  Auswahl,
  Button,
  Text,
  Titel,
  TextFeld,
  Eingabe,            // EINGABE, EINGABE_PW, EINGABE_FELD
  Bild,
  Switch,
  KoordLayout,
};

// The type of a registered type name (exact, case-sensitive); Unbekannt for
// others. The families register their names in obj_typ_registry.h.
TQZObjTyp QZObjTyp_Lesen(const QString& typ);
// Whether a family of this build registered the type.
bool QZObjTyp_Verfuegbar(TQZObjTyp typ);

// A definition read into its values. Only the fields of its type are set.
struct RQZObjDef {
  QString fenster;
  QString typ_name;
  TQZObjTyp typ = TQZObjTyp::Unbekannt;
  QString name;       // object name (item 2)
  QString optionen;   // the type's option list as sent
  QStringList items;  // every item as sent, for types that read their own

  // GRUPPEBOX, VERTGRUPPEBOX, VERTGRUPPE
  int obj_breite = 0;         // "OBJBREITE="
  bool no_headerspace = false;
  bool no_space = false;
  QString titel;              // item 4 of a box
  bool container = false;     // "**CONTAINER**"
  bool no_button = false;     // "**CONTAINER**" or "**NO_BUTTON**"
  QString klapp_zustand;      // "1" or "0"

  // TEXT, TITEL, TEXT_FELD, SWITCH, BUTTON
  QString text;
  QString format;             // quick format
  QString farbe;
  QString fuell_farbe;
  QString groesse;
  bool hat_tooltip = false;
  QString tooltip;
  bool single_line = false;
  bool text_breit = false;    // "TEXT_BREIT"
  bool no_height_limit = false;
  int max_zeilen = 0;         // TEXT_FELD "MAXZEILEN"
  bool switch_an = false;     // SWITCH: item 8 "J" (any case) or "1"

  // BUTTON, BILD
  QString bild;
  bool bild_rechts = false;
  bool tab = false;
  QString badge;
  bool no_transp = false;
  bool klickbar = false;

  // KOORD_LAYOUT
  double x = 1, y = 1, breite = 1, hoehe = 1;
};

// Reads a definition. Raises EQZFehler for fewer than 2 items, for an item
// that the type reads but the definition lacks, and for an object name that
// is no identifier. Types that make no control read no name.
RQZObjDef QZObjDef_Lesen(const QStringList& def);

// The group types' own option reading (plain search in the list as sent):
// "OBJBREITE=" up to the next ";" or the end, 0 when unreadable.
int QZObj_OptObjBreite(const QString& optionen);
// KOORD_LAYOUT numbers: "." is the decimal point, "," is ignored; 1 when
// unreadable.
double QZObj_KoordZahl(const QString& wert);

// ------------------------------------------------------------------ classes

// What every object class has: the window it belongs to.
class QZ_Objekt {
 public:
  virtual ~QZ_Objekt() = default;
  QZ_Fenster* Fenster() const;
  void SetFenster(QZ_Fenster* fenster);
  // The window still exists and is not being deleted.
  bool FensterGueltig() const;

 private:
  QPointer<QWidget> FFenster;
};

class QZ_Text : public CQZText, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_Text(QWidget* parent = nullptr);
  ~QZ_Text() override;
  // The text set (the class name hides the inherited QZ_Text()).
  CQZCtrl_Text_Props* TextProps() const { return CQZText::QZ_Text(); }
  bool IsTitel = false;
  bool IstTextBreit = false;
  bool InSwitchFeld = false;
  bool NoHeightLimit = false;

 protected:
  void QZ_PreResize() override;
};

class QZ_TextFeld : public CQZTextFeld, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_TextFeld(QWidget* parent = nullptr);
  ~QZ_TextFeld() override;
};

class QZ_Button : public CQZButton, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_Button(QWidget* parent = nullptr);
  ~QZ_Button() override;
};

class QZ_Bild : public CQZBild, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_Bild(QWidget* parent = nullptr);
  // The picture set (the class name hides the inherited QZ_Bild()).
  CQZCtrl_Bild_Props* BildProps() const { return CQZBild::QZ_Bild(); }
  bool FSendClick = false;
  QString BildQuelle;
  float BildHoehe = 0;
  // "KLICKBAR": reacts to the mouse and sends its click; otherwise the mouse
  // goes through it.
  void SetKlickbar(bool klickbar);
  // The click (also the tests'): sends N + "\x02" while its window is valid.
  void Klick();

 protected:
  void mousePressEvent(QMouseEvent* ev) override;
  void mouseReleaseEvent(QMouseEvent* ev) override;

 private:
  bool FGedrueckt = false;
};

// A titled, foldable group whose content flows.
class QZ_GruppeBox : public CQZKlappbox, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_GruppeBox(QWidget* parent = nullptr);
  ~QZ_GruppeBox() override;
  CQZContentFlow* Flow() const;
  qint32 ObjBreite = 0;  // in standard object widths; 0: the whole row
  bool IsContainer = false;
  bool NoHeaderSpace = false;  // no gap below the title
  void QZ_ApplyChanges() override;

 protected:
  void QZ_PreResize() override;
};

// Objects stacked vertically.
class QZ_VertGruppe : public CQZContentVertical, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_VertGruppe(QWidget* parent = nullptr);
};

// A titled, foldable vertical group.
class QZ_VertGruppeBox : public CQZKlappbox, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_VertGruppeBox(QWidget* parent = nullptr);
  CQZContentVertical* Vertikal() const;
  qint32 ObjBreite = 0;
  bool ObjBreiteSpace = false;
  bool IsContainer = false;
  bool NoHeaderSpace = false;
  void QZ_ApplyChanges() override;

 protected:
  void QZ_PreResize() override;
};

// An on/off switch with a label.
class QZ_Switch : public CQZCtrl_Base, public QZ_Objekt, public IQZObj_SetWert {
  Q_OBJECT
 public:
  explicit QZ_Switch(QWidget* parent = nullptr);
  ~QZ_Switch() override;

  // "J" in any case or "1" is on, anything else off; last_value follows.
  void SetValue(const QString& wert);
  // "1" or "0" as the switch stands now.
  QString Value() const;
  QString LastValue() const { return last_value; }
  void QZObj_SetWert(const QString& wert) override { SetValue(wert); }
  CQZSwitch* SwitchCtrl() const { return FSwitch; }
  QWidget* SwitchLayout() const { return switchlayout; }
  QZ_Text* Label() const { return qztxt; }
  // Lays the label, the switch and the own height out (the controller asks).
  void CheckResize();
  // Takes the label made from the switch's definition (owned by the switch).
  void SetLabel(QZ_Text* label);

  // Called by the parts (and tests): the user's toggle, the focus.
  void Umgeschaltet();
  void FokusBetreten();
  void FokusVerlassen();
  // Return pressed: sends the current value without comparing.
  void ReturnGedrueckt();

 protected:
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;
  bool eventFilter(QObject* watched, QEvent* ev) override;

 private:
  void WertSenden(const QString& wert);
  bool Taste(int key, const QString& zeichen);

  QString last_value = QStringLiteral("0");
  QWidget* switchlayout = nullptr;
  CQZSwitch* FSwitch = nullptr;
  QZ_Text* qztxt = nullptr;
  bool GlowEffect = false;
};

// A plain rectangle at fixed coordinates.
class QZ_KoordLayout : public QWidget, public QZ_Objekt {
  Q_OBJECT
 public:
  explicit QZ_KoordLayout(QWidget* parent = nullptr);
};
