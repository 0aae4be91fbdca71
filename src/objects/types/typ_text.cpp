// TEXT, TITEL and TEXT_FELD: texts of one or more lines.
#include "base/options.h"
#include "objects/types/typ_familien.h"
#include "objects/types/typ_hilfe.h"
#include "toolkit/ui_utils.h"

// For a switch label the text is built by hand with the window and the name window_name, marked
// InSwitchFeld and not added to the window; otherwise it is built as a normal object and added to
// the window.
QZ_Text* QZObjTyp_TextErstellen(QZ_Fenster* fenster, const RQZObjDef& d, bool fuer_switch) {
  QZ_Text* t = nullptr;
  if (fuer_switch) {
    t = new QZ_Text;
    t->SetFenster(fenster);
    t->setObjectName(d.fenster + u'_' + d.name);
  } else {
    t = QZObjTyp_Neu<QZ_Text>(fenster, d);
  }
  // TITEL gets the Titel style here and the full width below.
  if (d.typ == TQZObjTyp::Titel) t->QZ_SetStyleName(QStringLiteral("Titel"));
  QZObjTyp_TextSetzen(t, t->TextProps(), d);
  t->NoHeightLimit = d.no_height_limit;
  // single_line limits the text to one line.
  if (d.single_line) t->TextProps()->SetZeilenBegrenzung(1);
  // Wide texts are centred.
  if (d.text_breit) {
    t->IstTextBreit = true;
    t->TextProps()->SetAusrichtung(QStringLiteral("C"));
  }
  if (d.typ == TQZObjTyp::Titel) {
    t->IstTextBreit = true;
    t->IsTitel = true;
  }
  if (fuer_switch)
    t->InSwitchFeld = true;
  else
    fenster->QZ_AddChild(t);
  return t;
}

namespace {

void TextFeldErstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  auto* t = QZObjTyp_Neu<QZ_TextFeld>(fenster, d);
  QZObjTyp_TextSetzen(t, t->QZ_Text(), d);
  t->QZ_Text()->SetZeilenBegrenzung(d.max_zeilen);
  fenster->QZ_AddChild(t);
}

}  // namespace

void QZObjTypen_Text_Registrieren(CQZObjTypen& t) {
  // TEXT and TITEL share this creator; the type in the definition selects the title handling.
  auto text = [](QZ_Fenster* f, const RQZObjDef& d) { QZObjTyp_TextErstellen(f, d, false); };
  t.Registriere(QStringLiteral("TEXT"), {TQZObjTyp::Text, true, QZObjTyp_TextItems, text});
  t.Registriere(QStringLiteral("TITEL"), {TQZObjTyp::Titel, true, QZObjTyp_TextItems, text});
  t.Registriere(QStringLiteral("TEXT_FELD"),
                {TQZObjTyp::TextFeld, true,
                 [](const CQZObjDefLeser& l, RQZObjDef& d) {
                   QZObjTyp_TextItems(l, d);
                   // TEXT_FELD also reads MAXZEILEN from the options, which becomes its line
                   // limit.
                   d.max_zeilen = Opt_Zahl(d.optionen, QStringLiteral("MAXZEILEN"));
                 },
                 TextFeldErstellen});
}

// ------------------------------------------------------------------ classes

QZ_Text::QZ_Text(QWidget* parent) : CQZText(parent) {}
QZ_Text::~QZ_Text() = default;

void QZ_Text::QZ_PreResize() {
  // A full-width text takes the width available to it instead of the width it was given.
  if (IstTextBreit) FQZBase.ResizeBreite = static_cast<float>(EU_Ctrl_VerfuegbareBreite(this, 0));
}

QZ_TextFeld::QZ_TextFeld(QWidget* parent) : CQZTextFeld(parent) {}
QZ_TextFeld::~QZ_TextFeld() = default;
