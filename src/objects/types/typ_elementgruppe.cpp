// ELEMENTGRUPPE (a layout grid of one row), the rows the server adds to it
// (ELEMENTGRUPPE_NEUE_ZEILE, GRID_ZEILE_DEF) and the markers that close the
// current layout or table grid.
#include "objects/types/typ_elementgruppe.h"

#include "base/options.h"
#include "base/text_utils.h"
#include "objects/types/typ_familien.h"
#include "objects/types/typ_hilfe.h"
#include "toolkit/cont_table_grid.h"
#include "toolkit/ui_utils.h"

#include <algorithm>

namespace {

void ElGruppeLesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  l.Item(3);
  l.Item(4);
  d.optionen = l.Item(5);
}


void ElGruppeErstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  CQZContentFlow* flow = QZObjTyp_FlowOderFehler(fenster);
  bool ok = false;
  const int spalten = d.items.at(3).trimmed().toInt(&ok);
  if (!ok || spalten < 1 || spalten > CQZContentGrid::MaxSpalten)
    throw EQZObjAbgelehnt(QStringLiteral("Elementgruppe '%1': Spaltenanzahl '%2' ungültig (1 bis %3)")
                              .arg(d.name, d.items.at(3))
                              .arg(CQZContentGrid::MaxSpalten));
  flow->SetContentGrid(nullptr);
  auto* g = QZObjTyp_Neu<QZ_ElGruppe>(fenster, d);
  g->QZ_SetDimension(1, spalten);
  g->QZ_SetColumnsWidth(d.items.at(4));
  g->setFocusPolicy(Qt::NoFocus);
  const QString& o = d.optionen;
  g->MaxBreite = Opt_Flag(o, QStringLiteral("MAXBREITE"));
  g->CenterAlign = Opt_Flag(o, QStringLiteral("VCENTER"));
  if (Opt_Flag(o, QStringLiteral("BORDER"))) g->QZ_Frame()->SetRandFarbe(QStringLiteral("000 000 000"));
  g->SetResizeable(Opt_Flag(o, QStringLiteral("RESIZABLE")));
  g->SetResizeLiveUpdate(Opt_Flag(o, QStringLiteral("RESIZE_LIVE")));
  g->AdjustHeight = !Opt_Flag(o, QStringLiteral("NOSAMEHEIGHT")) || Opt_Flag(o, QStringLiteral("ADJUSTHEIGHT"));
  g->KeepButtonStdHeight = Opt_Flag(o, QStringLiteral("BTN_STD_HEIGHT"));
  g->KeepBildStdHeight = Opt_Flag(o, QStringLiteral("BILD_STD_HEIGHT"));
  g->ObjBreite = std::max(0, Opt_Zahl(o, QStringLiteral("OBJBREITE")));
  // The row's controls get its height unless told otherwise; those that keep
  // their own height sit at the top, or centred with VCENTER.
  RQZZellenLage lage;
  lage.hoehe_angleichen = g->AdjustHeight;
  lage.button_std_hoehe = g->KeepButtonStdHeight;
  lage.bild_std_hoehe = g->KeepBildStdHeight;
  lage.zentriert = g->CenterAlign;
  g->SetZellenLage(lage);
  // Added before it is current: it goes into the enclosing container.
  fenster->QZ_AddChild(g);
  flow->SetContentGrid(g);
}

// The current grid when it is a layout grid of its own (a table grid's rows
// are fixed by its definition, so rows are not added to it).
CQZContentGrid* AktuellesLayoutGrid(QZ_Fenster* fenster) {
  CQZContentFlow* flow = QZObjTyp_FlowOderFehler(fenster);
  // A table's rows are fixed by its definition (ROWS): no rows are added
  // to it, and its columns are joined with spans.
  if (qobject_cast<CQZGrid*>(flow->ContentGrid()))
    throw EQZObjAbgelehnt(QStringLiteral("Zeilen sind in der Tabelle '%1' nicht möglich").arg(flow->ContentGrid()->objectName()));
  auto* g = qobject_cast<QZ_ElGruppe*>(flow->ContentGrid());
  if (!g) throw EQZFehler(QZObjTyp_UnbekanntText());
  return g;
}

void NeueZeileErstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  const CQZObjDefLeser l(d.items);
  const QString spalten = l.Item(3);
  CQZContentGrid* g = AktuellesLayoutGrid(fenster);
  if (g->AnzRows() >= CQZContentGrid::MaxZeilen ||
      qint64(g->AnzRows() + 1) * g->AnzColumns() > CQZContentGrid::MaxZellen)
    throw EQZObjAbgelehnt(QStringLiteral("Elementgruppe '%1': keine weitere Zeile (%2 Zeilen)")
                              .arg(g->objectName())
                              .arg(g->AnzRows()));
  const QStringList teile = ListeAufteilen(spalten);
  if (teile.size() != g->AnzColumns())
    throw EQZObjAbgelehnt(QStringLiteral("CQZContentGrid.QZ_AddZeile: Übergebenes Spaltenformat ") + u'\'' +
                          spalten + u'\'' + QStringLiteral(" für Zeile ") + u'\'' +
                          QString::number(g->AnzRows() + 1) + u'\'' +
                          QStringLiteral(" entspricht nicht aktuelles Grid (#Spalten:") +
                          QString::number(g->AnzColumns()) + QStringLiteral(")!"));
  g->QZ_AddZeile(spalten, d.items.value(2));
}

void ZeileDefErstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  const CQZObjDefLeser l(d.items);
  const QString spalten = l.Item(3);
  const QString row_nr = l.Item(4);
  CQZContentGrid* g = AktuellesLayoutGrid(fenster);
  try {
    g->QZ_DefZeile(spalten, row_nr);
  } catch (const EQZFehler& e) {
    throw EQZObjAbgelehnt(e.Meldung());
  }
}

void GridEndeErstellen(QZ_Fenster* fenster, const RQZObjDef&) {
  CQZContentFlow* flow = QZObjTyp_FlowOderFehler(fenster);
  if (!flow->ContentGrid()) throw EQZFehler(QZObjTyp_UnbekanntText());
  flow->SetContentGrid(nullptr);
}

}  // namespace

void QZObjTypen_ElementGruppe_Registrieren(CQZObjTypen& t) {
  t.Registriere(QStringLiteral("ELEMENTGRUPPE"), {TQZObjTyp::ElementGruppe, true, ElGruppeLesen, ElGruppeErstellen});
  // Rows read item 2 but do not use it as a name.
  t.Registriere(QStringLiteral("ELEMENTGRUPPE_NEUE_ZEILE"),
                {TQZObjTyp::ElementGruppeNeueZeile, false, {}, NeueZeileErstellen});
  t.Registriere(QStringLiteral("GRID_ZEILE_DEF"), {TQZObjTyp::GridZeileDef, false, {}, ZeileDefErstellen});
  // The end of a layout or table grid closes the grid the flow is filling.
  t.Registriere(QStringLiteral("GRID_ENDE"), {TQZObjTyp::GridEnde, false, {}, GridEndeErstellen});
  t.Registriere(QStringLiteral("ELEMENTGRUPPE_ENDE"), {TQZObjTyp::GridEnde, false, {}, GridEndeErstellen});
}

// ------------------------------------------------------------------ class

QZ_ElGruppe::QZ_ElGruppe(QWidget* parent) : CQZContentGrid(parent) {}

void QZ_ElGruppe::QZ_PreResize() {
  if (MaxBreite) {
    move(0, y());
    FQZBase.ResizeBreite = static_cast<float>(std::max(1.0, EU_Ctrl_VerfuegbareBreite(this, 0)));
  }
  if (ObjBreite > 0) {
    const double verfuegbar = EU_Ctrl_VerfuegbareBreite(this, 0);
    FQZBase.ResizeBreite =
        static_cast<float>(std::max(1.0, std::min(verfuegbar, QZObjTyp_SpanBreite(ObjBreite, QZ_Zoom()))));
  }
  CQZContentGrid::QZ_PreResize();
}
