// AUSWAHL: the choice list with its options and events.
#include "objects/types/typ_auswahl.h"

#include "base/options.h"
#include "diag/debug.h"
#include "objects/types/typ_familien.h"
#include "objects/types/typ_hilfe.h"

namespace {

void Lesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  // Value (3) and list data (4) are read from the items when the object is
  // made; a definition without them fails here already.
  l.Item(3);
  l.Item(4);
  d.optionen = l.Item(5);
}

void Erstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  auto* a = QZObjTyp_Neu<QZ_Auswahl>(fenster, d);
  fenster->QZ_AddChild(a);
  const QString& o = d.optionen;
  a->SetQZ_AuswahlAnzeige(Opt_Wert(o, QStringLiteral("ART")));
  RQZAuswahl& ausw = a->Auswahl();
  ausw.AutoReset = Opt_Flag(o, QStringLiteral("AUTORESET"));
  ausw.MaxHoehe = Opt_Flag(o, QStringLiteral("FULLSIZE"));
  ausw.QueryBild = Opt_Wert(o, QStringLiteral("QUERY_BILD"));
  ausw.QueryText = Opt_Wert(o, QStringLiteral("QUERY_TEXT"));
  if (Opt_Flag(o, QStringLiteral("SnapPopUp"))) a->SetSnap_AuswahlPopUp(true);
  if (Opt_Flag(o, QStringLiteral("DontSnapPopUp"))) a->SetSnap_AuswahlPopUp(false);
  if (Opt_Flag(o, QStringLiteral("SEARCHLIST"))) {
    QPointer<QZ_Auswahl> self(a);
    a->SetQZ_OnSearchChanged([self](QObject*, const QString& text) {
      if (!self || !self->FensterGueltig()) return;
      QZObj_OCSenden(self, QStringLiteral("**ACSEARCH**\x02") + self->objectName() + u'\x03' + text + u'\x02');
    });
  }
  // Data before value: the value is looked up in the data.
  a->SetQZ_DataText(d.items.at(4));
  a->SetQZ_Value(d.items.at(3));
  QPointer<QZ_Auswahl> self(a);
  a->SetQZ_OnValueChanged([self](QObject*, const QString& key) {
    if (!self || !self->FensterGueltig()) return;
    QZDebug_Log(QStringLiteral("OC"), QStringLiteral("QZ_Auswahl.OnValueChanged"),
                self->objectName() + QStringLiteral(": ") + key);
    QZObj_OCSenden(self, self->objectName() + u'\x02' + key + u'\x02');
  });
}

}  // namespace

void QZObjTypen_Auswahl_Registrieren(CQZObjTypen& t) {
  t.Registriere(QStringLiteral("AUSWAHL"), {TQZObjTyp::Auswahl, true, Lesen, Erstellen});
}

QZ_Auswahl::QZ_Auswahl(QWidget* parent) : CQZAuswahl(parent) {}
QZ_Auswahl::~QZ_Auswahl() = default;
