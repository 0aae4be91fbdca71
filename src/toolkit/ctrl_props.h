#pragma once
// Property sets of the controls, with change tracking: a set that becomes
// changed asks its control for an apply pass.
#include <QString>

class IQZCtrl_Base;

class CQZCtrl_Base_Props {
 public:
  explicit CQZCtrl_Base_Props(IQZCtrl_Base* base = nullptr) : FBaseCtrl(base) {}
  virtual ~CQZCtrl_Base_Props() = default;

  // true when it was false: the owning control is told (QZ_NeedApplyChanges).
  virtual void SetChanged(bool changed);
  virtual bool GetChanged() const { return FChanged; }
  // A different code marks the set changed (without telling the control).
  virtual void SetCurrentStyle(const QString& code);
  virtual QString GetCurrentStyle() const { return FCurrentStyle; }

  IQZCtrl_Base* BaseCtrl() const { return FBaseCtrl; }
  // A new owner is told that the set is changed.
  void SetBaseCtrl(IQZCtrl_Base* base);

 protected:
  // The setters' rule: changed when it already was or the value differs.
  template <typename T>
  void Setzen(T& feld, const T& wert) {
    if (!(feld == wert)) {
      feld = wert;
      SetChanged(true);
    }
  }

 private:
  IQZCtrl_Base* FBaseCtrl = nullptr;
  bool FChanged = true;
  QString FCurrentStyle;
};

class CQZCtrl_Frame_Props : public CQZCtrl_Base_Props {
 public:
  using CQZCtrl_Base_Props::CQZCtrl_Base_Props;

  void SetRandDicke(const QString& v) { Setzen(FRandDicke, v); }
  QString RandDicke() const { return FRandDicke; }
  virtual void SetRandFarbe(const QString& v) { Setzen(FRandFarbe, v); }
  virtual QString RandFarbe() const { return FRandFarbe; }
  // Any negative margin is stored as -1 (not set).
  virtual void SetRandAbstand(int v) { Setzen(FRandAbstand, v < 0 ? -1 : v); }
  virtual int RandAbstand() const { return FRandAbstand; }
  // "TRANSP" is stored as "NONE".
  virtual void SetFuellFarbe(const QString& v);
  virtual QString FuellFarbe() const { return FFuellFarbe; }
  virtual void SetFuellFarbeVerlauf(const QString& v) { Setzen(FFuellFarbeVerlauf, v); }
  virtual QString FuellFarbeVerlauf() const { return FFuellFarbeVerlauf; }
  virtual void SetTransparenz(int v) { Setzen(FTransparenz, v); }
  virtual int Transparenz() const { return FTransparenz; }

  // Copies all six values through the setters.
  void Assign(const CQZCtrl_Frame_Props& von);
  // No border, margin 0, no fill, no gradient.
  void Hide();
  // Frame keys of an object's option list: RANDFARBE, RANDDICKE,
  // HINTERGRUNDFARBE, HINTERGRUNDVERLAUF, RANDABSTAND (a number, rounded).
  // A key is taken when its value is not empty, or always with assign_all.
  void AssignPropString(const QString& props, bool assign_all);

 private:
  QString FRandDicke;
  QString FRandFarbe;
  int FRandAbstand = -1;
  QString FFuellFarbe;
  QString FFuellFarbeVerlauf;
  int FTransparenz = 0;
};

class CQZCtrl_Text_Props : public CQZCtrl_Base_Props {
 public:
  explicit CQZCtrl_Text_Props(IQZCtrl_Base* base = nullptr);

  // The display form of the text is stored.
  virtual void SetText(const QString& v);
  QString Text() const { return FText; }
  virtual void SetSchriftart(const QString& v) { Setzen(FSchriftart, v); }
  QString Schriftart() const { return FSchriftart; }
  virtual void SetGroesse(const QString& v) { Setzen(FGroesse, v); }
  QString Groesse() const { return FGroesse; }
  virtual void SetFarbe(const QString& v) { Setzen(FFarbe, v); }
  QString Farbe() const { return FFarbe; }
  virtual void SetFett(bool v) { Setzen(FFett, v); }
  bool Fett() const { return FFett; }
  virtual void SetKursiv(bool v) { Setzen(FKursiv, v); }
  bool Kursiv() const { return FKursiv; }
  virtual void SetUnterstrichen(bool v) { Setzen(FUnterstrichen, v); }
  bool Unterstrichen() const { return FUnterstrichen; }
  virtual void SetAusrichtung(const QString& v) { Setzen(FAusrichtung, v); }
  QString Ausrichtung() const { return FAusrichtung; }
  virtual void SetVertAusrichtung(const QString& v) { Setzen(FVertAusrichtung, v); }
  QString VertAusrichtung() const { return FVertAusrichtung; }
  virtual void SetZeilenBegrenzung(int v) { Setzen(FZeilenBegrenzung, v); }
  int ZeilenBegrenzung() const { return FZeilenBegrenzung; }
  // Right-click copy; changing it does not mark the set.
  void SetRK_Export(bool v) { FRK_Export = v; }
  bool RK_Export() const { return FRK_Export; }

  // Copies all values but RK_Export through the setters.
  void Assign(const CQZCtrl_Text_Props& von);
  // Quick format letters: L/C/R alignment, H/M/T vertical alignment, B bold,
  // K italic, U underlined; later letters of a kind win, none switches off.
  void SchnellFormat(const QString& format);
  // The text as stored, without display conversion (for copies).
  void SetTextRoh(const QString& v) { Setzen(FText, v); }

 private:
  QString FText;
  QString FSchriftart;
  QString FGroesse;
  QString FFarbe;
  bool FFett = false;
  bool FKursiv = false;
  bool FUnterstrichen = false;
  QString FAusrichtung;
  QString FVertAusrichtung;
  int FZeilenBegrenzung = 0;
  bool FRK_Export = false;
};

class CQZCtrl_Bild_Props : public CQZCtrl_Base_Props {
 public:
  using CQZCtrl_Base_Props::CQZCtrl_Base_Props;
  virtual void SetBild(const QString& v) { Setzen(FBild, v); }
  QString Bild() const { return FBild; }
  virtual void SetTransparent(bool v) { Setzen(FTransparent, v); }
  bool Transparent() const { return FTransparent; }
  void Assign(const CQZCtrl_Bild_Props& von);

 private:
  QString FBild;
  bool FTransparent = false;
};

class CQZCtrl_BildAligned_Props : public CQZCtrl_Bild_Props {
 public:
  using CQZCtrl_Bild_Props::CQZCtrl_Bild_Props;
  // Picture position: "R" right of the text, anything else left.
  virtual void SetAusrichtung(const QString& v) { Setzen(FAusrichtung, v); }
  QString Ausrichtung() const { return FAusrichtung; }
  void Assign(const CQZCtrl_BildAligned_Props& von);

 private:
  QString FAusrichtung;
};

// Tooltip texts; no change tracking.
class CQZCtrl_Tooltip_Props {
 public:
  void SetText(const QString& v);
  QString Text() const { return FText; }
  void SetHinweis(const QString& v);
  QString Hinweis() const { return FHinweis; }

 private:
  QString FText;
  QString FHinweis;
};
