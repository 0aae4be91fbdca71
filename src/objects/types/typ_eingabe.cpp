// EINGABE, EINGABE_PW, EINGABE_FELD: single-line, password and multi-line
// inputs. A value with a line mark makes any input multi-line; a password
// input is always a password.
#include "objects/types/typ_eingabe.h"

#include "base/options.h"
#include "base/text_utils.h"
#include "diag/debug.h"
#include "objects/obj_ctrl.h"
#include "objects/types/typ_familien.h"
#include "objects/types/typ_hilfe.h"

#include <QSet>

#include <mutex>

namespace {

constexpr QChar kZm(0x008A);
const QString kPwTyp = QStringLiteral("EINGABE_PW");

// Full names of the password inputs that exist.
std::mutex g_pw_lock;
QSet<QString>& PasswortNamen() {
  static auto* namen = new QSet<QString>;  // read by tasks until the process ends
  return *namen;
}

// Items: 3 value, 4 format, 5 maximum length; 6 prompt, 8 text colour,
// 9 fill colour, 11 options only when the definition has more than 6 items;
// 12 tooltip when present.
void Lesen(const CQZObjDefLeser& l, RQZObjDef& d) {
  const QString wert = l.Item(3);
  // Before anything can fail: a failed creation logs its definition.
  if (d.typ_name == QLatin1String("EINGABE_PW")) QZDebug_RegisterSecret(wert);
  l.Item(4);
  l.Item(5);
  if (l.Anzahl() > 6) {
    for (int i = 6; i <= 11; ++i) l.Item(i);
    d.optionen = l.Item(11);
  }
  d.hat_tooltip = l.Hat(12);
  if (d.hat_tooltip) d.tooltip = l.Item(12);
}

void Erstellen(QZ_Fenster* fenster, const RQZObjDef& d) {
  const QStringList& it = d.items;
  const QString wert = it.value(3);
  QString format = it.value(4);
  if (d.typ_name == QLatin1String("EINGABE_FELD") || wert.contains(kZm)) format = QStringLiteral("MEHRZEILIG");
  if (d.typ_name == QLatin1String("EINGABE_PW")) format = QStringLiteral("PASSWORD");

  auto* e = QZObjTyp_Neu<QZ_Eingabe>(fenster, d);
  e->QZ_Format_Set(format);
  e->SetQZ_Value(wert);
  bool ok = false;
  const int max = it.value(5).trimmed().toInt(&ok);
  e->SetAnzahlMaxZeichen(ok && max > 0 ? max : 0);
  if (it.size() > 6) {
    e->SetQZ_Prompt(it.value(6));
    e->QZ_Query_Set(Opt_Wert(d.optionen, QStringLiteral("QUERY")));
    if (Opt_Flag(d.optionen, QStringLiteral("NOTAB"))) e->SetTabStop(false);
    e->SetQZ_TextFarbe(it.value(8));
    // The fill colour item first: an empty item must not clear a fill that
    // the option list's frame keys give.
    e->QZ_Frame()->SetFuellFarbe(it.value(9));
    e->QZ_Frame()->AssignPropString(d.optionen, false);
  }
  if (d.hat_tooltip) e->QZ_Tooltip()->SetText(d.tooltip);
  e->setProperty("TabOrder", ++fenster->TabOrder);
  fenster->QZ_AddChild(e);
  if (e->QZ_Format().Typ() == TQZEingabeFormatType::teef_password) {
    std::lock_guard l(g_pw_lock);
    PasswortNamen().insert(e->objectName());
    e->setProperty("qz_pw_name", e->objectName());
  }
}

}  // namespace

void QZObjTypen_Eingabe_Registrieren(CQZObjTypen& t) {
  for (const char* name : {"EINGABE", "EINGABE_PW", "EINGABE_FELD"})
    t.Registriere(QString::fromLatin1(name), {TQZObjTyp::Eingabe, true, Lesen, Erstellen});
}

// ------------------------------------------------------------------ class

QZ_Eingabe::QZ_Eingabe(QWidget* parent) : CQZEingabe(parent) {
  FNachsenden.setInterval(100);
  connect(&FNachsenden, &QTimer::timeout, this, [this] {
    // A window that stays away (another one shown) gives up after 30 s.
    if (!FensterGueltig() || WertSenden() || ++FNachsendeVersuche > 300) FNachsenden.stop();
  });
  SetOnValueChanged([this](CQZEingabe*) { WertGeaendert(); });
  SetOnQueryClicked([this](CQZEingabe*) { QueryGeklickt(); });
}

QZ_Eingabe::~QZ_Eingabe() {
  const QString pw = property("qz_pw_name").toString();
  if (pw.isEmpty()) return;
  std::lock_guard l(g_pw_lock);
  PasswortNamen().remove(pw);
}

void QZEingabe_GeheimnisseSuchen(const QString& nachricht) {
  // A definition: the separator after the type ends the object name, the
  // next one the value.
  for (qsizetype p = nachricht.indexOf(kPwTyp); p >= 0; p = nachricht.indexOf(kPwTyp, p + 1)) {
    const qsizetype nach = p + kPwTyp.size();
    if (nach >= nachricht.size() || nachricht[nach].unicode() >= 0x20) continue;
    const QChar trenner = nachricht[nach];
    const qsizetype name_ende = nachricht.indexOf(trenner, nach + 1);
    if (name_ende < 0) break;
    qsizetype wert_ende = nachricht.indexOf(trenner, name_ende + 1);
    if (wert_ende < 0) wert_ende = nachricht.size();
    QZDebug_RegisterSecret(nachricht.mid(name_ende + 1, wert_ende - name_ende - 1));
  }
  static const QString kAendern = QStringLiteral("OBJEKT_AENDERN");
  if (!nachricht.contains(kAendern)) return;
  const QStringList felder = ListeAufteilen(nachricht);
  if (felder.size() < 3 || felder[1] != kAendern) return;
  const QStringList args = ListeAufteilen(felder[2]);
  if (args.size() < 3) return;
  {
    std::lock_guard l(g_pw_lock);
    if (!PasswortNamen().contains(args[0] + u'_' + args[1])) return;
  }
  for (const QString& item : ListeAufteilen(args[2]))
    if (item.startsWith(QStringLiteral("INHALT\x05"))) QZDebug_RegisterSecret(item.mid(7));
}

void QZ_Eingabe::QZ_OnEnter(QObject* sender) {
  CQZEingabe::QZ_OnEnter(sender);
  if (QZ_WirdZerstoert() || !FensterGueltig()) return;
  if (CQZObjCtrl* c = CQZObjCtrl::Instance()) c->SetInputControl(this);
}

bool QZ_Eingabe::WertSenden() {
  return QZObj_OCSenden(this, objectName() + u'\x02' + QZ_Value() + u'\x02');
}

void QZ_Eingabe::WertGeaendert() {
  if (!FensterGueltig()) return;
  QZDebug_Log(QStringLiteral("OC"), QStringLiteral("QZ_Eingabe.OnValueChanged"),
              QStringLiteral("QZ_EINGABE(") + objectName() + QStringLiteral(") *Wert*"));
  if (WertSenden()) {
    FNachsenden.stop();
    return;
  }
  // The queue takes no more events of this round: the value goes as soon as
  // it takes one again, so that nothing typed is lost.
  QZDebug_Log(QStringLiteral("OC"), QStringLiteral("QZ_Eingabe.OnValueChanged"),
              QStringLiteral("QZ_EINGABE(") + objectName() + QStringLiteral(") wartet auf die Warteschlange"));
  FNachsendeVersuche = 0;
  FNachsenden.start();
}

void QZ_Eingabe::QueryGeklickt() {
  if (!FensterGueltig()) return;
  QZObj_OCSenden(this, QStringLiteral("**QUERY**\x02") + objectName() + u'\x03' + QZ_Value() + u'\x02');
}
