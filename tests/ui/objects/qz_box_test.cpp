// Dialog boxes as the server meets them: a box command goes through the
// dispatcher on a background task, the box shows on the main thread, a person
// answers with keys, and the answer is what the dispatcher sends back.
#include "comm/dispatcher.h"
#include "diag/sprache.h"
#include "objects/qz_auswahlbox.h"
#include "objects/qz_box.h"
#include "objects/qz_box_befehle.h"
#include "objects/qz_box_optionen.h"
#include "objects/qz_eingabebox.h"
#include "objects/qz_messagebox.h"
#include "objects/qz_statusbox.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "toolkit/ctrl_auswahl.h"
#include "toolkit/auswahl_liste.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ui_context.h"
#include "wait_until.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

const QString F(QChar(0x02));
const QString I(QChar(0x03));

// A key as a person types it: press and release at the focused control.
void Taste(int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // With nothing focused, the key goes to the main window set in SetUp.
  QWidget* ziel = QApplication::focusWidget();
  if (!ziel) ziel = EU_Hauptfenster();
  QKeyEvent druck(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(ziel, &druck);
  // Focus is read again after the press because the press can move it (Tab, or a box that closes
  // on Return), so the release goes to wherever focus is now.
  ziel = QApplication::focusWidget() ? QApplication::focusWidget() : EU_Hauptfenster();
  QKeyEvent los(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(ziel, &los);
}

// A letter becomes Qt::Key_A plus its offset from 'A' after upper-casing, e.g. 'n' → 'N' → Key_A +
// 13 = Key_N; any other character uses its code point, so '2' becomes Qt::Key_2. The text always
// carries the original character.
void Zeichen(QChar c) { Taste(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode(), QString(c)); }

// Each test gets a shown 800x600 window as main window, a registered box registry and a
// session-end callback that reports `ende`, so a test ends the session just by setting ende =
// true.
class Boxen : public ::testing::Test {
 protected:
  void SetUp() override {
    QZSprache_Laden(QStringLiteral("de"));
    form = std::make_unique<QWidget>();
    form->resize(800, 600);
    form->show();
    form->activateWindow();
    // Waits for activation so that focus checks and key events reach this window.
    WaitUntil([&] { return form->isActiveWindow(); }, 2000);
    EU_SetHauptfenster(form.get());
    QZBox_Registrieren();
    QZMain_Callbacks::SetBeenden([this] { return ende.load(); });
  }
  void TearDown() override {
    // Waits for the last background call before the registry is removed and the main window
    // cleared, so no call is still blocked on a box during teardown.
    if (task) QZTask_WarteAufEnde(task, 0);
    QZBox_Abmelden();
    QZMain_Callbacks::Clear();
    EU_SetHauptfenster(nullptr);
    form.reset();
  }

  // Sends one server function call from a background task, as a send
  // operation would.
  void Rufe(const QString& name, const QStringList& items) {
    fertig = false;
    const QString nachricht = "FUNK" + F + name + F + items.join(I) + I + F;
    // The dispatcher runs on a background task. The answer is stored under m before fertig is set,
    // so Antwort only reads it once it is complete.
    QZTask_NeuerTask(task, "test|" + name, [this, nachricht] {
      const RQZTcpProzess r = CQZDispatcher::Instance().tcp_process(nachricht);
      std::lock_guard l(m);
      antwort = r.Funktion_Antwort;
      fertig = true;
    });
  }
  // Polls for up to 5 s and returns nullptr on timeout; callers assert on that.
  CQZBox* WarteAufBox() {
    CQZBox* b = nullptr;
    WaitUntil([&] { return (b = _QZBox_GetActive()) != nullptr; }, 5000);
    return b;
  }
  QString Antwort() {
    // A timeout records a failure but still returns whatever antwort holds.
    EXPECT_TRUE(WaitUntil([&] { return fertig.load(); }, 15000));
    std::lock_guard l(m);
    return antwort;
  }

  std::unique_ptr<QWidget> form;
  IQZTask task;
  std::atomic<bool> fertig{false};
  std::atomic<bool> ende{false};
  std::mutex m;
  QString antwort;
};

// One keyboard case: option string, default slot as text, keys to type and the expected answer. An
// empty answer means the keys must leave the box open.
struct Fall {
  const char* optionen;
  const char* default_button;
  const char* tasten;  // letters typed; "\r" Return, "\x1b" Escape, "\t" Tab, ">" Right, "<" Left
  const char* erwartet;
};

// Events are processed after each key so the box handles one key before the next arrives.
void Tippe(const char* tasten) {
  for (const char* p = tasten; *p; ++p) {
    switch (*p) {
      case '\r': Taste(Qt::Key_Return, "\r"); break;
      case '\x1b': Taste(Qt::Key_Escape, "\x1b"); break;
      case '\t': Taste(Qt::Key_Tab, "\t"); break;
      case '>': Taste(Qt::Key_Right); break;
      case '<': Taste(Qt::Key_Left); break;
      // '4' stands for F4 here, so a literal 4 cannot be typed through this notation.
      case '4': Taste(Qt::Key_F4); break;
      default: Zeichen(QChar(*p));
    }
    QCoreApplication::processEvents();
  }
}

TEST_F(Boxen, MessageBoxAnswersByKey) {
  const Fall faelle[] = {
      {"YESNO", "2", "\r", "NO"},          // the default moved from slot 2 to 3 with its button
      {"YESNO", "1", "\r", "YES"},
      {"YESNO", "2", "n", "NO"},
      {"YESNO", "0", "xj", "YES"},         // an unknown letter does nothing
      {"YESNO", "0", "y", "YES"},
      {"YESNO", "1", ">\r", "NO"},         // Right moves from Yes to No
      {"YESNO", "2", "<\r", "YES"},
      {"YESNO", "1", "\t\r", "NO"},        // Tab stays inside the box
      {"OK", "0", "\x1b", "OK"},           // not a button set: one OK in the centre
      {"YESNOCANCEL", "1", "\x1b", "CANCEL"},
      {"YESNOCANCEL", "1", "c", "CANCEL"},
      {"RETRYCANCEL", "1", "w", "RETRY"},
      {"CANCEL", "1", "4", "CANCEL"},      // F4 cancels
      {"ABORT", "1", "\x1b", "ABORT"},     // the abort set answers its cancel keys
      {"ABORT", "0", "a", "ABORT"},
      {"ABORT", "0", "i", "IGNORE"},
      {"ABORT", "0", "r", "RETRY"},
      {"CUSTOM:BTN1=Eins;BTN2=Zwei;", "0", "2", "BTN2"},
      {"CUSTOM:BTN1=Eins;BTN2=Zwei;", "0", "3", ""},  // no third button: nothing
      {"NIX", "7", "\r", "OK"},            // unknown set, default out of range
      {"YESNO", "abc", "\x1bn", "NO"},     // unreadable default; Escape has no button here
      {"SYSTEM,YESNO", "2", "\r", "NO"},
  };
  // Each case is a full round trip. The previous box must be gone before the next call, or
  // WarteAufBox would pick up the old one.
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::string(f.optionen) + " / " + f.default_button + " / keys " + f.tasten);
    // MELDUNG takes five items: title, text, options, default button and a fifth item; TooFewItems
    // shows that three are refused.
    Rufe("MELDUNG", {"Frage", "Wirklich?", f.optionen, f.default_button, "?"});
    CQZBox* box = WarteAufBox();
    ASSERT_NE(box, nullptr);
    Tippe(f.tasten);
    // For an expected empty answer, the box must still be waiting after a fixed 300 ms pause (the
    // predicate is never true). Then "1" picks BTN1 so the task can finish.
    if (QString(f.erwartet).isEmpty()) {
      WaitUntil([] { return false; }, 300);
      EXPECT_FALSE(fertig.load());
      Tippe("1");
      EXPECT_EQ(Antwort(), "BTN1");
    } else {
      EXPECT_EQ(Antwort(), f.erwartet);
    }
    // Waits for both the task and the box to end before the next case starts.
    QZTask_WarteAufEnde(task, 0);
    EXPECT_TRUE(WaitUntil([] { return _QZBox_GetActive() == nullptr; }, 2000));
  }
}

TEST_F(Boxen, MessageBoxLayoutFocusAndAccessibility) {
  QPushButton* davor = new QPushButton(QStringLiteral("davor"), form.get());
  davor->show();
  davor->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == davor; }, 2000));
  Rufe("MELDUNG", {"Speichern?", "Die Änderungen speichern?", "YESNO", "2", "?"});
  auto* box = qobject_cast<CQZMessageBox*>(WarteAufBox());
  ASSERT_NE(box, nullptr);
  // For YESNO, Yes sits in slot 1 and No in slot 3, with slot 2 empty. Default "2" puts the focus
  // on No.
  CQZButton* ja = box->SlotButton(1);
  CQZButton* nein = box->SlotButton(3);
  ASSERT_TRUE(ja && nein);
  EXPECT_EQ(box->SlotButton(2), nullptr);
  // Yes lies to the left of No, measured in form coordinates.
  EXPECT_LT(ja->mapTo(form.get(), QPoint()).x(), nein->mapTo(form.get(), QPoint()).x());
  EXPECT_EQ(QApplication::focusWidget(), nein);
  EXPECT_EQ(ja->objectName(), "MessageBox_bt_YES");
  // The frame is centred and not wider than 650.
  const QRect r(box->Rahmen()->mapTo(form.get(), QPoint()), box->Rahmen()->size());
  EXPECT_LE(r.width(), 650);
  // The form is 800 wide, so a centred frame has its centre at x = 400, within 2 px.
  EXPECT_NEAR(r.center().x(), 400, 2);

  // The box reports itself as an alert, with the title as Name and the message as Value.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::AlertMessage);
  EXPECT_EQ(a->text(QAccessible::Name), "Speichern?");
  EXPECT_EQ(a->text(QAccessible::Value), "Die Änderungen speichern?");
  QAccessibleInterface* b = QAccessible::queryAccessibleInterface(nein);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->role(), QAccessible::Button);
  EXPECT_TRUE(b->text(QAccessible::Name).contains(QStringLiteral("Nein"))) << b->text(QAccessible::Name).toStdString();

  Tippe("\r");
  EXPECT_EQ(Antwort(), "NO");
  // The focus goes back where it was.
  EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == davor; }, 2000));
}

TEST_F(Boxen, TooFewItemsAnswerErrorWithoutABox) {
  // Only three of the five items: the dispatcher answers !FEHLER! and no box appears.
  Rufe("MELDUNG", {"Titel", "Text", "YESNO"});
  EXPECT_EQ(Antwort(), "!FEHLER!");
  EXPECT_EQ(_QZBox_GetActive(), nullptr);
}

TEST_F(Boxen, TimeoutAnswersTimeoutAndCountsDown) {
  // TIM=2 in the options sets a 2 s timeout; the answer TIMEOUT comes without any key.
  Rufe("MELDUNG", {"Zeit", "Gleich vorbei", "YESNO,TIM=2", "0", ""});
  CQZBox* box = WarteAufBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Timeout(), 2);
  // Within 3 s the countdown text starts with "Timeout in".
  EXPECT_TRUE(WaitUntil([&] { return box->TimeoutText().startsWith("Timeout in"); }, 3000));
  EXPECT_EQ(Antwort(), "TIMEOUT");
}

TEST_F(Boxen, OptionsWithAbsurdValuesFallBack) {
  // Calls the option parser directly: a non-number or negative TIM gives 0, and a value too large
  // is clamped to kQZBoxMaxTimeout.
  EXPECT_EQ(QZBox_MeldungOptionen("YESNO,TIM=abc", 0).Timeout, 0);
  EXPECT_EQ(QZBox_MeldungOptionen("YESNO,TIM=-5", 0).Timeout, 0);
  EXPECT_EQ(QZBox_MeldungOptionen("YESNO,TIM=99999999999", 0).Timeout, kQZBoxMaxTimeout);
  // Default 9 is out of range for RETRYCANCEL and falls back to 0. RETRY goes to slot 0 and CANCEL
  // to slot 2.
  const RQZMeldungOptionen o = QZBox_MeldungOptionen("SYSTEM,RETRYCANCEL", 9);
  EXPECT_TRUE(o.System);
  EXPECT_EQ(o.Slots[0].Kennung, "RETRY");
  EXPECT_EQ(o.Slots[2].Kennung, "CANCEL");
  EXPECT_EQ(o.Default, 0);
  // Empty options give one button, OK in slot 1, with Default reported as 2.
  const RQZMeldungOptionen leer = QZBox_MeldungOptionen("", 0);
  EXPECT_EQ(leer.Anzahl(), 1);
  EXPECT_EQ(leer.Slots[1].Kennung, "OK");
  EXPECT_EQ(leer.Default, 2);
}

TEST_F(Boxen, SessionEndReleasesAWaitingBoxButNotASystemBox) {
  Rufe("MELDUNG", {"Frage", "Text", "YESNO", "1", ""});
  ASSERT_NE(WarteAufBox(), nullptr);
  // A plain box answers !RELEASE! once the session-end callback returns true.
  ende = true;
  EXPECT_EQ(Antwort(), "!RELEASE!");
  QZTask_WarteAufEnde(task, 0);
  EXPECT_TRUE(WaitUntil([] { return _QZBox_GetActive() == nullptr; }, 2000));

  // A SYSTEM box is not released by the session end: it still waits 400 ms later and is answered
  // only by Return.
  Rufe("MELDUNG", {"Ende", "Sitzung beendet", "SYSTEM,OK", "0", "I"});
  ASSERT_NE(WarteAufBox(), nullptr);
  WaitUntil([] { return false; }, 400);
  EXPECT_FALSE(fertig.load());
  Tippe("\r");
  EXPECT_EQ(Antwort(), "OK");
  ende = false;
}

TEST_F(Boxen, TwoRequestsShowOneAfterTheOther) {
  IQZTask zweiter;
  std::atomic<bool> zweiter_fertig{false};
  QString zweite_antwort;
  Rufe("MELDUNG", {"Eins", "Erste", "YESNO", "1", ""});
  CQZBox* erste = WarteAufBox();
  ASSERT_NE(erste, nullptr);
  // The second request calls QZBox_Meldung directly on its own task. It is joined at the end of
  // the test, so the captured locals outlive it.
  QZTask_NeuerTask(zweiter, "test|zweiter", [&] {
    zweite_antwort = QZBox_Meldung("Zwei", "Zweite", "YESNO", 1, "");
    zweiter_fertig = true;
  });
  WaitUntil([] { return false; }, 300);
  // While the first box is open, the second request does not replace it.
  EXPECT_EQ(_QZBox_GetActive(), erste);
  Tippe("n");
  EXPECT_EQ(Antwort(), "NO");
  // The next box must be a different object titled "Zwei".
  ASSERT_TRUE(WaitUntil([&] { CQZBox* b = _QZBox_GetActive(); return b && b != erste && b->Titel() == "Zwei"; }, 5000));
  Tippe("j");
  EXPECT_TRUE(WaitUntil([&] { return zweiter_fertig.load(); }, 5000));
  EXPECT_EQ(zweite_antwort, "YES");
  QZTask_WarteAufEnde(zweiter, 0);
}

TEST_F(Boxen, AChoiceBoxTakesItsTurnBehindAQuestionAndAnswersByKeys) {
  QZAuswahlBox_Registrieren();
  const QString t(QChar(0x9C)), e(QChar(0x9B));
  // Each display text is wrapped as t…e; the first wrapped text is the heading, and each entry is
  // a key followed by its wrapped text, e.g. "bar" then t "Bar" e.
  const QString liste = t + QString::fromUtf8("Bitte wählen") + e + "bar" + t + "Bar" + e + "karte" + t + "Karte" + e +
                        "rech" + t + "Rechnung" + e;
  IQZTask frage;
  std::atomic<bool> frage_fertig{false};
  QString frage_antwort;
  QZTask_NeuerTask(frage, "test|frage", [&] {
    frage_antwort = QZBox_Meldung("Frage", "Weiter?", "YESNO", 1, "");
    frage_fertig = true;
  });
  CQZBox* erste = WarteAufBox();
  ASSERT_NE(qobject_cast<CQZMessageBox*>(erste), nullptr);
  // The choice waits for the slot: never two boxes on screen.
  Rufe("AUSWAHL", {"Zahlart", liste, "bar", ""});
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(_QZBox_GetActive(), erste);
  // A choice box may already exist as a child, but none may be visible while the question is open.
  for (CQZAuswahlBox* b : form->findChildren<CQZAuswahlBox*>()) EXPECT_FALSE(b->isVisible());
  Tippe("j");
  ASSERT_TRUE(WaitUntil([&] { return frage_fertig.load(); }, 5000));
  EXPECT_EQ(frage_antwort, "YES");
  QZTask_WarteAufEnde(frage, 0);

  auto* box = qobject_cast<CQZAuswahlBox*>(WarteAufBox());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Titel(), "Zahlart");
  // Focus starts in the search field, and the cancel button cannot be reached with Tab.
  EXPECT_EQ(QApplication::focusWidget(), box->AuswahlListe()->SuchEingabe());
  ASSERT_NE(box->AbbruchButton(), nullptr);
  EXPECT_FALSE(box->AbbruchButton()->focusPolicy() & Qt::TabFocus);
  for (const QChar c : QStringLiteral("rech")) Zeichen(c);
  // Typing "rech" filters the list down to one row.
  ASSERT_TRUE(WaitUntil([&] { return box->AuswahlListe()->ListView()->model()->rowCount() == 1; }, 3000));
  Tippe("\t");  // Tab does not leave the choice
  EXPECT_EQ(QApplication::focusWidget(), box->AuswahlListe()->SuchEingabe());
  // Down then Return picks the row. The answer is the entry's key "rech", not its display text.
  Taste(Qt::Key_Down);
  Taste(Qt::Key_Return, "\r");
  EXPECT_EQ(Antwort(), "rech");
  QZTask_WarteAufEnde(task, 0);
  // The choice box is destroyed once it has answered.
  EXPECT_TRUE(WaitUntil([&] { return form->findChild<CQZAuswahlBox*>() == nullptr; }, 3000));

  // Escape answers CANCEL; the session ending while it waits, !RELEASE!.
  Rufe("AUSWAHL", {"", liste, "", ""});
  ASSERT_NE(qobject_cast<CQZAuswahlBox*>(WarteAufBox()), nullptr);
  // An empty title becomes the localised CHOOSE_OPT text followed by a colon.
  EXPECT_EQ(_QZBox_GetActive()->Titel(), QZSprache_Text("CHOOSE_OPT") + ":");
  Tippe("\x1b");
  EXPECT_EQ(Antwort(), "CANCEL");
  QZTask_WarteAufEnde(task, 0);
  Rufe("AUSWAHL", {"Zahlart", liste, "", ""});
  ASSERT_NE(qobject_cast<CQZAuswahlBox*>(WarteAufBox()), nullptr);
  ende = true;
  EXPECT_EQ(Antwort(), "!RELEASE!");
  QZTask_WarteAufEnde(task, 0);
  ende = false;
  EXPECT_TRUE(WaitUntil([] { return _QZBox_GetActive() == nullptr; }, 2000));
  QZAuswahlBox_Abmelden();
}

TEST_F(Boxen, BoxesAreRefusedOnTheMainThread) {
  // The test body runs on the main thread, where every box call must throw instead of blocking.
  EXPECT_ANY_THROW(QZBox_Meldung("T", "X", "OK", 0, ""));
  EXPECT_ANY_THROW(QZBox_Eingabe("T", "X", "", "", ""));
  EXPECT_ANY_THROW(QZBox_Auswahl("T", "", "", ""));
}

TEST_F(Boxen, InputBoxAnswers) {
  // Cases: typed text comes back as typed; an empty Return gives "<leer>"; Escape gives CANCEL
  // despite an initial value; Return without typing gives the initial value.
  struct E {
    const char* init;
    const char* tippen;
    bool escape;
    const char* erwartet;
  } faelle[] = {{"", "abc", false, "abc"}, {"", "", false, "<leer>"}, {"vorher", "", true, "CANCEL"},
                {"vorher", "", false, "vorher"}};
  for (const E& e : faelle) {
    SCOPED_TRACE(e.erwartet);
    // EINGABE items: title, prompt, an empty third item, initial value and a fifth item.
    Rufe("EINGABE", {"Name", "Ihr Name:" + QString(QChar(0x8A)), "", e.init, "Vorname"});
    auto* box = qobject_cast<CQZEingabeBox*>(WarteAufBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), box->Edit());
    // The prompt's trailing control character is not part of the shown text.
    EXPECT_EQ(box->BoxText(), "Ihr Name:");
    for (const char* p = e.tippen; *p; ++p) Zeichen(QChar(*p));
    if (e.escape)
      Tippe("\x1b");
    else
      Tippe("\r");
    EXPECT_EQ(Antwort(), e.erwartet);
    QZTask_WarteAufEnde(task, 0);
  }
}

TEST_F(Boxen, StatusBoxCancelRunsTheStatusAction) {
  // The status box is made directly; QZMain_SetStatus attaches the cancel action that Escape and
  // the button trigger.
  auto* s = new CQZStatusBox(form.get());
  std::atomic<int> abgebrochen{0};
  s->SetStatus("Lange Arbeit...", "Abbrechen");
  QZMain_SetStatus("Lange Arbeit...", "Abbrechen", [&] { ++abgebrochen; });
  EXPECT_TRUE(s->Sichtbar());
  EXPECT_FALSE(s->AbbruchButton()->isHidden());
  EXPECT_EQ(QApplication::focusWidget(), s->AbbruchButton());
  // A letter key is swallowed and does not cancel.
  Taste(Qt::Key_A, "a");  // swallowed
  EXPECT_EQ(abgebrochen.load(), 0);
  Taste(Qt::Key_Escape);
  EXPECT_EQ(abgebrochen.load(), 1);
  // The action runs once; the status comes again with it.
  QZMain_SetStatus("Lange Arbeit...", "Abbrechen", [&] { ++abgebrochen; });
  Taste(Qt::Key_Return, "\r");  // the focused cancel button
  // The count is polled because the button's action may run after the key event returns.
  EXPECT_TRUE(WaitUntil([&] { return abgebrochen.load() == 2; }, 2000));
  s->SetStatus(QString(), QString());
  EXPECT_FALSE(s->Sichtbar());
  QZMain_SetStatus("*");
  delete s;
}

}  // namespace
