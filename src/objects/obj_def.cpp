// Reading object definitions into their values (no widgets involved).
#include "base/error.h"
#include "base/numbers.h"
#include "base/options.h"
#include "objects/obj_typen.h"

#include <QHash>

#include <cmath>

namespace {

const QHash<QString, TQZObjTyp>& Typen() {
  static const QHash<QString, TQZObjTyp> typen = {
      {QStringLiteral("GRUPPE"), TQZObjTyp::Gruppe},
      {QStringLiteral("GRUPPEBOX"), TQZObjTyp::GruppeBox},
      {QStringLiteral("GRUPPEBOX_ENDE"), TQZObjTyp::GruppeBoxEnde},
      {QStringLiteral("VERTGRUPPE"), TQZObjTyp::VertGruppe},
      {QStringLiteral("VERTGRUPPEBOX"), TQZObjTyp::VertGruppeBox},
      {QStringLiteral("VERTGRUPPE_ENDE"), TQZObjTyp::VertGruppeEnde},
      {QStringLiteral("VERTGRUPPEBOX_ENDE"), TQZObjTyp::VertGruppeEnde},
      {QStringLiteral("ELEMENTGRUPPE"), TQZObjTyp::ElementGruppe},
      {QStringLiteral("ELEMENTGRUPPE_NEUE_ZEILE"), TQZObjTyp::ElementGruppeNeueZeile},
      {QStringLiteral("GRID_ZEILE_DEF"), TQZObjTyp::GridZeileDef},
      {QStringLiteral("GRID"), TQZObjTyp::Grid},
      {QStringLiteral("GRIDBOX"), TQZObjTyp::GridBox},
      {QStringLiteral("GRID_ENDE"), TQZObjTyp::GridEnde},
      {QStringLiteral("ELEMENTGRUPPE_ENDE"), TQZObjTyp::GridEnde},
      {QStringLiteral("AUSWAHL"), TQZObjTyp::Auswahl},
      {QStringLiteral("BUTTON"), TQZObjTyp::Button},
      {QStringLiteral("TEXT"), TQZObjTyp::Text},
      {QStringLiteral("TITEL"), TQZObjTyp::Titel},
      {QStringLiteral("TEXT_FELD"), TQZObjTyp::TextFeld},
      {QStringLiteral("EINGABE"), TQZObjTyp::Eingabe},
      {QStringLiteral("EINGABE_PW"), TQZObjTyp::Eingabe},
      {QStringLiteral("EINGABE_FELD"), TQZObjTyp::Eingabe},
      {QStringLiteral("BILD"), TQZObjTyp::Bild},
      {QStringLiteral("SWITCH"), TQZObjTyp::Switch},
      {QStringLiteral("KOORD_LAYOUT"), TQZObjTyp::KoordLayout},
  };
  return typen;
}

// Letters, digits and "_", not starting with a digit.
bool IstBezeichner(const QString& name) {
  if (name.isEmpty() || name.front().isDigit()) return false;
  for (const QChar c : name)
    if (!(c.isLetter() || c.isDigit() || c == u'_')) return false;
  return true;
}

class Leser {
 public:
  explicit Leser(const QStringList& def) : def_(def) {}
  // An item the type reads: missing fails the creation.
  QString Item(int i) const {
    if (i >= def_.size())
      throw EQZFehler(QStringLiteral("Eintrag %1 der Objekt-Definition fehlt (%2 Einträge)").arg(i).arg(def_.size()));
    return def_.at(i);
  }
  // An optional item.
  bool Hat(int i) const { return i < def_.size(); }

 private:
  const QStringList& def_;
};

// Items 3..9 of TEXT, TITEL, TEXT_FELD and SWITCH.
void TextItems(const Leser& l, RQZObjDef& d) {
  d.text = l.Item(3);
  d.format = l.Item(4);
  d.farbe = l.Item(5);
  d.fuell_farbe = l.Item(6);
  d.groesse = l.Item(7);
  d.optionen = l.Item(8);
  d.hat_tooltip = l.Hat(9);
  if (d.hat_tooltip) d.tooltip = l.Item(9);
  d.no_height_limit = Opt_Flag(d.optionen, QStringLiteral("NOHEIGHTLIMIT"));
  d.single_line = Opt_Flag(d.optionen, QStringLiteral("SINGLE_LINE"));
  d.text_breit = Opt_Flag(d.optionen, QStringLiteral("TEXT_BREIT"));
}

// Items 3..5 of the two fold-box group types.
void BoxItems(const Leser& l, RQZObjDef& d) {
  d.optionen = l.Item(3);
  d.obj_breite = QZObj_OptObjBreite(d.optionen);
  d.no_headerspace = d.optionen.contains(QLatin1String("NO_HEADERSPACE;"));
  d.no_space = d.optionen.contains(QLatin1String("NO_SPACE;"));
  d.titel = l.Item(4);
  d.container = d.titel == QLatin1String("**CONTAINER**");
  d.no_button = d.container || d.titel == QLatin1String("**NO_BUTTON**");
  d.klapp_zustand = l.Item(5);
  if (d.klapp_zustand.isEmpty()) d.klapp_zustand = QStringLiteral("1");
}

}  // namespace

TQZObjTyp QZObjTyp_Lesen(const QString& typ) { return Typen().value(typ, TQZObjTyp::Unbekannt); }

bool QZObjTyp_Verfuegbar(TQZObjTyp typ) {
  switch (typ) {
    case TQZObjTyp::Unbekannt:
    case TQZObjTyp::ElementGruppe:
    case TQZObjTyp::ElementGruppeNeueZeile:
    case TQZObjTyp::GridZeileDef:
    case TQZObjTyp::Grid:
    case TQZObjTyp::GridBox:
    case TQZObjTyp::Auswahl:
    case TQZObjTyp::Eingabe:
      return false;
    default:
      return true;
  }
}

int QZObj_OptObjBreite(const QString& optionen) {
  static const QString kSchluessel = QStringLiteral("OBJBREITE=");
  const qsizetype p = optionen.indexOf(kSchluessel);
  if (p < 0) return 0;
  const qsizetype von = p + kSchluessel.size();
  qsizetype bis = optionen.indexOf(u';', von);
  if (bis < 0) bis = optionen.size();
  bool ok = false;
  const int n = QStringView(optionen).sliced(von, bis - von).toInt(&ok);
  return ok ? n : 0;
}

double QZObj_KoordZahl(const QString& wert) {
  if (wert.trimmed().isEmpty()) return 1;
  const double z = Zahl_Lesen(wert, 1, true);
  return std::isfinite(z) ? z : 1;
}

RQZObjDef QZObjDef_Lesen(const QStringList& def) {
  if (def.size() < 2) throw EQZFehler(QStringLiteral("Objekt-Definition ohne Fenster und Typ"));
  const Leser l(def);
  RQZObjDef d;
  d.fenster = def.at(0);
  d.typ_name = def.at(1);
  d.typ = QZObjTyp_Lesen(d.typ_name);

  switch (d.typ) {
    case TQZObjTyp::Unbekannt:
    case TQZObjTyp::Gruppe:
    case TQZObjTyp::GruppeBoxEnde:
    case TQZObjTyp::VertGruppeEnde:
    case TQZObjTyp::GridEnde:
      return d;  // no control, nothing more to read
    default:
      break;
  }
  // Types whose control this build lacks read nothing: they fail as unknown.
  if (!QZObjTyp_Verfuegbar(d.typ)) return d;

  d.name = l.Item(2);
  if (!IstBezeichner(d.fenster + u'_' + d.name))
    throw EQZFehler(QStringLiteral("Ungültiger Objektname '%1'").arg(d.name));

  switch (d.typ) {
    case TQZObjTyp::GruppeBox:
    case TQZObjTyp::VertGruppeBox:
      BoxItems(l, d);
      break;
    case TQZObjTyp::VertGruppe:
      d.optionen = l.Item(3);
      d.no_space = d.optionen.contains(QLatin1String("NO_SPACE;"));
      break;
    case TQZObjTyp::Text:
    case TQZObjTyp::Titel:
      TextItems(l, d);
      break;
    case TQZObjTyp::TextFeld:
      TextItems(l, d);
      d.max_zeilen = Opt_Zahl(d.optionen, QStringLiteral("MAXZEILEN"));
      break;
    case TQZObjTyp::Switch: {
      TextItems(l, d);
      const QString w = d.optionen;
      d.switch_an = w.compare(QLatin1String("J"), Qt::CaseInsensitive) == 0 || w == QLatin1String("1");
      break;
    }
    case TQZObjTyp::Button:
      d.bild = l.Item(3);
      d.text = l.Item(4);
      d.optionen = l.Item(5);
      d.format = l.Item(6);
      d.farbe = l.Item(7);
      d.fuell_farbe = l.Item(8);
      d.groesse = l.Item(9);
      d.hat_tooltip = l.Hat(10);
      if (d.hat_tooltip) d.tooltip = l.Item(10);
      d.single_line = Opt_Flag(d.optionen, QStringLiteral("SINGLE_LINE"));
      d.bild_rechts = Opt_Flag(d.optionen, QStringLiteral("BILD_RECHTS"));
      d.tab = Opt_Flag(d.optionen, QStringLiteral("TAB"));
      d.badge = Opt_Wert(d.optionen, QStringLiteral("BADGE"));
      break;
    case TQZObjTyp::Bild:
      d.bild = l.Item(3);
      d.optionen = l.Item(4);
      d.no_transp = Opt_Flag(d.optionen, QStringLiteral("NO_TRANSP"));
      d.single_line = Opt_Flag(d.optionen, QStringLiteral("SINGLE_LINE"));
      d.klickbar = Opt_Flag(d.optionen, QStringLiteral("KLICKBAR"));
      break;
    case TQZObjTyp::KoordLayout:
      d.x = QZObj_KoordZahl(l.Item(3));
      d.y = QZObj_KoordZahl(l.Item(4));
      d.breite = QZObj_KoordZahl(l.Item(5));
      d.hoehe = QZObj_KoordZahl(l.Item(6));
      break;
    default:
      break;
  }
  return d;
}
