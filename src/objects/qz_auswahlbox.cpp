/*
 * Builds the choice-list box: the constructor fills a CQZAuswahl list with the data text and the
 * current key and turns the list's value change into the box answer. FirstShow adds the cancel
 * footer button, and AfterShow sets the search preset and makes the search field the first focus.
 * The key handlers swallow the cancel keys on press and answer "CANCEL" on release. The
 * registration functions connect the dispatcher's "AUSWAHL" command and the choice controls' query
 * hook to QZBox_Auswahl, and unregistering removes both.
 */
#include "objects/qz_auswahlbox.h"

#include "base/texts.h"
#include "comm/dispatcher.h"
#include "diag/sprache.h"
#include "toolkit/ctrl_auswahl.h"
#include "toolkit/ctrl_button.h"

#include <QLineEdit>

#include <algorithm>

namespace {

// Escape, F4, Pause and Back all cancel; the same test runs on press and release, so the swallowed
// press and the answering release stay paired.
bool AbbruchTaste(int key) {
  return key == Qt::Key_Escape || key == Qt::Key_F4 || key == Qt::Key_Pause || key == Qt::Key_Back;
}

// From this many entries on, building the list takes long enough for a
// loading status.
constexpr int kStatusAbEintraegen = 500;

}  // namespace

CQZAuswahlBox::CQZAuswahlBox(QWidget* parent, const QString& titel, const QString& liste, const QString& eintrag,
                             const QString& such_vorg, QWidget* snap, const QString& cancel_txt)
    : CQZBox(parent, true), ausw_such_vorg(such_vorg), ausw_cancel_txt(cancel_txt) {
  setObjectName(QStringLiteral("AuswahlBox"));
  BoxArt = QZSprache_Text(QStringLiteral("AUSWAHLLISTE"));
  // The default "choose" title with a colon is used only when no title and no snap control are
  // given; with a snap control an empty title stays empty, so no title row is laid out.
  QString t = titel.isEmpty() && !snap ? QZSprache_Text(QStringLiteral("CHOOSE_OPT")) + u':' : titel;
  // The line marker in the title becomes a real line break.
  t.replace(QChar(kZeilenMarke), u'\n');
  SetTitel(t, QString());
  // Counts list-end markers, so a list of 500 or more entries makes the waiting task show a
  // loading status while the box is shown.
  ShowStatus = liste.count(QChar(kListenEnde)) >= kStatusAbEintraegen;
  SetSnapToCtrl(snap);

  FAuswahlListe = new CQZAuswahl(FBoxInhalt);
  FAuswahlListe->setObjectName(objectName() + QStringLiteral("_liste"));
  FAuswahlListe->SetQZ_AuswahlAnzeige(QStringLiteral("LISTE"));
  FAuswahlListe->SucheImmerSichtbar = true;
  FAuswahlListe->QZ_FocusDaten().FocusNextDisabled = true;
  // Tab inside the box goes between search field and list; the control's
  // own frame is no stop.
  FAuswahlListe->setFocusPolicy(Qt::NoFocus);
  FAuswahlListe->SetQZ_DataText(liste);
  FAuswahlListe->SetQZ_Value(eintrag);
  // The QPointer keeps a late list callback from reaching a destroyed box.
  QPointer<CQZAuswahlBox> self(this);
  FAuswahlListe->SetQZ_OnValueChanged([self](QObject*, const QString& key) {
    // The empty key is sent as "*AC_NO_VALUE*" because SetBoxAntwort drops empty answers, which
    // would leave the box unanswered.
    if (self) self->SetBoxAntwort(key.isEmpty() ? QStringLiteral("*AC_NO_VALUE*") : key);
  });
  QZ_TeileBenennen();
}

void CQZAuswahlBox::FirstShow() {
  const QString text = ausw_cancel_txt.isEmpty() ? QZSprache_Text(QStringLiteral("CANCEL")) : ausw_cancel_txt;
  CQZButton* abbruch = NeuerFooterButton(QStringLiteral("CANCEL"), text + QStringLiteral(" (F4)"));
  // Not a tab stop, so Tab cycles only between the search field and the list.
  abbruch->SetTabStop(false);
  abbruch->QZ_Text()->SetZeilenBegrenzung(1);
}

void CQZAuswahlBox::AfterShow() {
  FAuswahlListe->SetQZ_Suche_Text(ausw_such_vorg);
  // Typing goes into the search field at once.
  FFirstFocusCtrl = FAuswahlListe->SuchEingabe() ? static_cast<QWidget*>(FAuswahlListe->SuchEingabe())
                                                 : static_cast<QWidget*>(FAuswahlListe);
}

float CQZAuswahlBox::ResizeInhalt(float breite, float max_hoehe) {
  constexpr float kRand = 1;  // inside the content's border
  // The list sits inside a 1 px border, so breite 300 gives a list width of 298; the returned
  // height adds the 2 px back.
  const float b = std::max(1.0f, breite - 2 * kRand);
  const float h = FAuswahlListe->QZ_Resize(b, std::max(1.0f, max_hoehe - 2 * kRand));
  FAuswahlListe->setGeometry(int(kRand), int(kRand), int(b), EU_Pixel(h));
  return h + 2 * kRand;
}

// The single button's width ignores n: a 400 px row gives 150, a 100 px row gives 100.
float CQZAuswahlBox::FooterButtonBreite(float breite, int /*n*/) const { return std::min(150.0f, breite); }

void CQZAuswahlBox::BoxOnKeyDown(int& key, QString& zeichen, Qt::KeyboardModifiers /*mods*/) {
  // The cancel keys are the box's; the list never sees them.
  if (AbbruchTaste(key)) {
    key = 0;
    zeichen.clear();
  }
}

void CQZAuswahlBox::BoxOnKeyUp(int& key, QString& zeichen, Qt::KeyboardModifiers /*mods*/) {
  if (AbbruchTaste(key)) {
    // This release is the one the box filter lets through because it saw the press.
    SetBoxAntwort(QStringLiteral("CANCEL"));
    key = 0;
    zeichen.clear();
  }
}

void QZAuswahlBox_Registrieren() {
  CQZDispatcher::Instance().Registriere(QStringLiteral("AUSWAHL"), [](const QStringList& a, IQZSendeVorgang*) {
    // QStringList::value gives an empty string for a missing argument, so fewer than four
    // arguments still open a box.
    return QZBox_Auswahl(a.value(0), a.value(1), a.value(2), a.value(3));
  });
  QZAuswahl_SetAuswahlBox([](const RQZAuswahlBoxAnfrage& an) {
    // Passes the snap control so the box attaches to the asking control; no search preset is used
    // here.
    return QZBox_Auswahl(an.titel, an.daten, an.wert, QString(), an.snap.data());
  });
}

void QZAuswahlBox_Abmelden() {
  CQZDispatcher::Instance().Entferne(QStringLiteral("AUSWAHL"));
  QZAuswahl_SetAuswahlBox(nullptr);
}
