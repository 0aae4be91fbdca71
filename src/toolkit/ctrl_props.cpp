/*
 * Implements the change-tracked property sets. Each setter stores a value, and when a set turns
 * from unchanged to changed it asks its owning control for an apply pass. Assign copies one set
 * into another through the same setters, so the target is marked changed only where a value
 * differs or it was already changed. AssignPropString fills a frame set from keys of an option
 * string. The text and tooltip sets store the display form of their texts.
 */
#include "toolkit/ctrl_props.h"

#include "base/numbers.h"
#include "base/options.h"
#include "base/text_utils.h"
#include "toolkit/ctrl_interfaces.h"
#include "toolkit/ui_context.h"

#include <algorithm>

#include <cmath>

// Only the false-to-true transition notifies the owner, so a burst of setter calls costs one apply
// request. Setting false clears the flag silently.
void CQZCtrl_Base_Props::SetChanged(bool changed) {
  const bool war = FChanged;
  FChanged = changed;
  if (changed && !war && FBaseCtrl) FBaseCtrl->QZ_NeedApplyChanges();
}

void CQZCtrl_Base_Props::SetCurrentStyle(const QString& code) {
  // Writes the flag directly instead of calling SetChanged, so a style change alone never requests
  // an apply pass.
  if (code != FCurrentStyle) FChanged = true;
  FCurrentStyle = code;
}

void CQZCtrl_Base_Props::SetBaseCtrl(IQZCtrl_Base* base) {
  if (base == FBaseCtrl) return;
  FBaseCtrl = base;
  // Resetting to false first makes the following true a real transition, so the new owner is
  // notified even if the set was already changed. A null owner is just stored.
  SetChanged(false);
  SetChanged(true);
}

// ------------------------------------------------------------------ frame

void CQZCtrl_Frame_Props::SetFuellFarbe(const QString& v) {
  // SetFuellFarbe("TRANSP") stores "NONE", so the two spellings compare equal in Setzen and
  // switching between them does not mark the set changed.
  Setzen(FFuellFarbe, v == QLatin1String("TRANSP") ? QStringLiteral("NONE") : v);
}

void CQZCtrl_Frame_Props::Assign(const CQZCtrl_Frame_Props& von) {
  SetRandDicke(von.RandDicke());
  SetRandFarbe(von.RandFarbe());
  SetRandAbstand(von.RandAbstand());
  SetFuellFarbe(von.FuellFarbe());
  SetFuellFarbeVerlauf(von.FuellFarbeVerlauf());
  SetTransparenz(von.Transparenz());
}

// Border thickness and transparency are left as they are.
void CQZCtrl_Frame_Props::Hide() {
  SetRandFarbe(QStringLiteral("NONE"));
  SetRandAbstand(0);
  SetFuellFarbe(QStringLiteral("NONE"));
  SetFuellFarbeVerlauf(QStringLiteral("NONE"));
}

void CQZCtrl_Frame_Props::AssignPropString(const QString& props, bool assign_all) {
  auto nimm = [&](const char* key, auto setter) {
    const QString wert = Opt_Wert(props, QLatin1String(key));
    // An empty value is skipped unless assign_all is set; with assign_all every key is written,
    // blank ones included.
    if (!wert.isEmpty() || assign_all) setter(wert);
  };
  nimm("RANDFARBE", [this](const QString& w) { SetRandFarbe(w); });
  nimm("RANDDICKE", [this](const QString& w) { SetRandDicke(w); });
  nimm("HINTERGRUNDFARBE", [this](const QString& w) { SetFuellFarbe(w); });
  nimm("HINTERGRUNDVERLAUF", [this](const QString& w) { SetFuellFarbeVerlauf(w); });
  nimm("RANDABSTAND", [this](const QString& w) {
    // For example 12.6 becomes 13, -5 is clamped to -1 (not set), and 1e9 is clamped to 10000.
    const double zahl = Zahl_Lesen(w, 0.0);
    // Margins beyond a screen's size are nonsense; keep the int in range.
    SetRandAbstand(static_cast<int>(std::round(std::clamp(zahl, -1.0, 10000.0))));
  });
}

// ------------------------------------------------------------------ text

CQZCtrl_Text_Props::CQZCtrl_Text_Props(IQZCtrl_Base* base)
    : CQZCtrl_Base_Props(base), FRK_Export(QZCtrl_TextRKAutoExport()) {}

// Conversion happens before the comparison, so equality is judged on the display form.
void CQZCtrl_Text_Props::SetText(const QString& v) { Setzen(FText, AnzeigeText(v)); }

void CQZCtrl_Text_Props::Assign(const CQZCtrl_Text_Props& von) {
  // Uses SetTextRoh because von.Text() is already in display form; SetText would convert it a
  // second time.
  SetTextRoh(von.Text());
  SetSchriftart(von.Schriftart());
  SetGroesse(von.Groesse());
  SetFarbe(von.Farbe());
  SetFett(von.Fett());
  SetKursiv(von.Kursiv());
  SetUnterstrichen(von.Unterstrichen());
  SetAusrichtung(von.Ausrichtung());
  SetVertAusrichtung(von.VertAusrichtung());
  SetZeilenBegrenzung(von.ZeilenBegrenzung());
}

void CQZCtrl_Text_Props::SchnellFormat(const QString& format) {
  // Letters are checked in the fixed order L, C, R, not by their position in format. So "CL" ends
  // with C, and B, K and U can only switch a style on.
  for (const char* c : {"L", "C", "R"})
    if (format.contains(QLatin1String(c))) SetAusrichtung(QLatin1String(c));
  for (const char* c : {"H", "M", "T"})
    if (format.contains(QLatin1String(c))) SetVertAusrichtung(QLatin1String(c));
  if (format.contains(u'B')) SetFett(true);
  if (format.contains(u'K')) SetKursiv(true);
  if (format.contains(u'U')) SetUnterstrichen(true);
}

// ------------------------------------------------------------------ pictures

void CQZCtrl_Bild_Props::Assign(const CQZCtrl_Bild_Props& von) {
  SetBild(von.Bild());
  SetTransparent(von.Transparent());
}

void CQZCtrl_BildAligned_Props::Assign(const CQZCtrl_BildAligned_Props& von) {
  // The picture and transparency go through the base Assign, then the alignment is copied.
  CQZCtrl_Bild_Props::Assign(von);
  SetAusrichtung(von.Ausrichtung());
}

// Stored directly, with no Setzen and no change flag.
void CQZCtrl_Tooltip_Props::SetText(const QString& v) { FText = AnzeigeText(v); }
void CQZCtrl_Tooltip_Props::SetHinweis(const QString& v) { FHinweis = AnzeigeText(v); }
