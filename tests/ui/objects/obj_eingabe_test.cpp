// The input objects with real widgets, a real object controller and its
// real OnChange queue: creation options, typing and committing, the events
// the server receives, changes and content queries.
#include "base/numbers.h"
#include "objects/fenster.h"
#include "objects/obj_ctrl.h"
#include "objects/obj_typen.h"
#include "objects/types/typ_eingabe.h"
#include "runtime/main_callbacks.h"
#include "services/work_dirs.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/styles.h"
#include "toolkit/ui_context.h"
#include "obj_form_test.h"
#include "wait_until.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <vector>

// Google Test prints QString values in failure messages through this overload, in quotes, instead
// of as raw data.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QChar kZm(0x008A);

class EingabeObjTest : public ObjFormTest {
 protected:
  // The German locale is set before the base setup so every input created later formats with comma
  // decimals and dot thousands, as in "5,00" and "-1.234,50". The form is then activated because
  // focus changes, and the commits they trigger, need an active window.
  void SetUp() override {
    QZLocale_Setzen(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_NO_FATAL_FAILURE(ObjFormTest::SetUp());
    form_->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return form_->isActiveWindow(); }, 3000));
  }
  // The system locale comes back only after the base teardown has destroyed the controller and the
  // form.
  void TearDown() override {
    ObjFormTest::TearDown();
    QZLocale_Setzen(QLocale::system());
  }

  QZ_Eingabe* E(const QString& name) {
    return qobject_cast<QZ_Eingabe*>(ctrl_->GetObjektByName("F1_" + name, Fenster()));
  }
  // Nothing more arrives (the queue's tasks had their time).
  void KeineWeiteren(size_t n) {
    // The flush lets queued control work run first. The predicate is never true, so WaitUntil
    // always spends its full 300 ms, giving the OnChange queue time to send anything still pending
    // before the count is checked.
    QZCtrl_Flush();
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(Gesendet().size(), n);
  }

  // Gives the input's part the focus as a click would.
  static void Fokus(QZ_Eingabe* e) {
    // A mouse focus reason makes the field behave as if clicked. Waiting for hasFocus keeps later
    // typing from reaching a field that has no focus yet.
    e->InputObj()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return e->InputObj()->hasFocus(); }, 2000));
  }
  static void Tippen(QWidget* w, const QString& text) {
    for (QChar c : text) {
      const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : (c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : 0);
      Taste(w, key, QString(c));
    }
  }
  // The extra line edit is made once per test, at the bottom edge of the 800-high form. The flush
  // after moving focus runs the commit that the field's focus loss queued.
  void FokusWeg() {
    // A plain focusable widget of the form takes the focus.
    if (!anderes_) {
      anderes_ = new QLineEdit(form_.get());
      anderes_->setGeometry(0, 780, 50, 20);
      anderes_->show();
    }
    anderes_->setFocus(Qt::TabFocusReason);
    QZCtrl_Flush();
  }

  QLineEdit* anderes_ = nullptr;
};

// Builds one expected request: OC("F1_b\x02") gives "OC\x02F1_b\x02\x02", so the callers pass
// their fields each already followed by \x02.
QString OC(const QString& daten) { return "OC\x02" + daten + "\x02"; }

TEST_F(EingabeObjTest, DefinitionsChooseFormatAndOptions) {
  // Exactly 6 items: no prompt, colours or options.
  EXPECT_EQ(Def({"F1", "EINGABE", "kurz", "abc", "", "20"}), "");
  // A value with a line mark makes an input multi-line whatever its format.
  EXPECT_EQ(Def({"F1", "EINGABE", "zeilen", "a" + QString(kZm) + "b", "0.00", "0"}), "");
  EXPECT_EQ(Def({"F1", "EINGABE_PW", "pw", "geheim1", "DATUM", "0"}), "");
  EXPECT_EQ(Def({"F1", "EINGABE_FELD", "memo", "x", "", "0"}), "");
  // Thirteen items. Items 8 and 9 become the text and fill colours, item 11 holds the options
  // (query picture, NOTAB, border colour) and item 12 the tooltip. The maximum item "x" is not a
  // number.
  EXPECT_EQ(Def({"F1", "EINGABE", "voll", "5", "0.00", "x", "Menge", "", "000 000 255", "255 255 000", "",
                 "QUERY=IP_32_SEARCH;NOTAB;RANDFARBE=255 000 000", "Tip"}),
            "");
  // Options named but the group cut short: the item is missing, creation fails.
  EXPECT_NE(Def({"F1", "EINGABE", "halb", "", "", "0", "Prompt"}), "");
  // The checks below read the controls only after the window is shown and pending work is flushed.
  Anzeigen();

  QZ_Eingabe* kurz = E("kurz");
  ASSERT_TRUE(kurz);
  EXPECT_EQ(kurz->QZ_Format().Typ(), TQZEingabeFormatType::teef_none);
  EXPECT_EQ(kurz->AnzahlMaxZeichen(), 20);
  EXPECT_EQ(kurz->QZ_Prompt(), "");
  EXPECT_TRUE(kurz->TabStop());
  EXPECT_EQ(E("zeilen")->QZ_Format().Typ(), TQZEingabeFormatType::teef_mehrzeilig);
  EXPECT_EQ(E("zeilen")->QZ_Anzeige(), "a\r\nb");
  EXPECT_EQ(E("pw")->QZ_Format().Typ(), TQZEingabeFormatType::teef_password);
  EXPECT_EQ(E("pw")->Edit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(E("memo")->QZ_Format().Typ(), TQZEingabeFormatType::teef_mehrzeilig);
  EXPECT_TRUE(E("memo")->QZ_QueryActive());  // the memo's arrow
  EXPECT_EQ(E("memo")->QueryButton()->QZ_Value(), "{IP_ARROW_RIGHT}");
  QZ_Eingabe* voll = E("voll");
  // "5" in the "0.00" format shows as "5,00" under the German locale set in SetUp.
  EXPECT_EQ(voll->QZ_Anzeige(), "5,00");
  EXPECT_EQ(voll->AnzahlMaxZeichen(), 0);  // unreadable maximum: no limit
  EXPECT_EQ(voll->QZ_Prompt(), "Menge");
  EXPECT_EQ(voll->QZ_TextFarbe(), "000 000 255");
  EXPECT_EQ(voll->QZ_Frame()->FuellFarbe(), "255 255 000");
  EXPECT_EQ(voll->QZ_Frame()->RandFarbe(), "255 000 000");
  EXPECT_TRUE(voll->QZ_QueryActive());
  EXPECT_FALSE(voll->TabStop());
  EXPECT_EQ(voll->QZ_Tooltip()->Text(), "Tip");
  // The failed "halb" creation left no object behind.
  EXPECT_EQ(E("halb"), nullptr);
}

TEST_F(EingabeObjTest, TypedValuesReachTheServerOnceInServerForm) {
  Def({"F1", "EINGABE", "betrag", "-1234.5", "-#,##0.00", "0"});
  Def({"F1", "EINGABE", "datum", "", "DATUM", "0"});
  Def({"F1", "EINGABE", "kunde", "", "AA-000", "0"});
  Anzeigen();
  QZ_Eingabe* betrag = E("betrag");
  EXPECT_EQ(betrag->QZ_Anzeige(), "-1.234,50");

  // Enter commits and sends; leaving afterwards sends nothing more.
  Fokus(betrag);
  betrag->Edit()->selectAll();
  Tippen(betrag->Edit(), "98765");
  EXPECT_EQ(betrag->QZ_Anzeige(), "9.876,50");
  Taste(betrag->Edit(), Qt::Key_Return);
  // The request carries the value in server form, dot decimal and comma thousands ("9,876.50"),
  // whatever the display locale.
  EXPECT_EQ(WarteAuf(1).back(), OC("F1_betrag\x02" "9,876.50\x02"));

  QZ_Eingabe* datum = E("datum");
  Fokus(datum);
  datum->Edit()->selectAll();
  Tippen(datum->Edit(), "24122024");
  EXPECT_EQ(datum->QZ_Anzeige(), "24.12.2024");
  QZ_Eingabe* kunde = E("kunde");
  Fokus(kunde);  // leaving the date commits it
  EXPECT_EQ(WarteAuf(2).back(), OC("F1_datum\x02" "20241224\x02"));
  kunde->Edit()->selectAll();
  Tippen(kunde->Edit(), "ab1x");
  // Both letters are upper-cased and '1' fills the first digit slot. The 'x' is not taken by a
  // digit slot, and the digit slots not typed show 0, so the cursor stays at 4, right after the
  // "1".
  EXPECT_EQ(kunde->QZ_Anzeige(), "AB-100");
  EXPECT_EQ(kunde->Edit()->cursorPosition(), 4);
  FokusWeg();
  EXPECT_EQ(WarteAuf(3).back(), OC("F1_kunde\x02" "AB-100\x02"));
  // Three commits gave three requests: leaving the amount after its Enter sent nothing more.
  KeineWeiteren(3);

  // Content queries answer the last committed value in server form.
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "betrag"}), "9,876.50");
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "datum"}), "20241224");
}

TEST_F(EingabeObjTest, UntouchedFieldsSendNothingAndFormsAloneAreNoChange) {
  Def({"F1", "EINGABE", "leer", "", "DATUM", "0"});
  Def({"F1", "EINGABE", "neun", "99999999", "DATUM", "0"});
  Def({"F1", "EINGABE", "gross", "123456", "0.00", "0"});
  Def({"F1", "EINGABE", "form", "1.5", "0.00", "0"});
  Anzeigen();
  EXPECT_EQ(E("neun")->QZ_Anzeige(), "31.12.2099");
  EXPECT_EQ(E("gross")->QZ_Anzeige(), "9,99");
  // Focus in and out without typing commits nothing, even where the display differs from the
  // server value.
  for (const char* name : {"leer", "neun", "gross", "form"}) {
    Fokus(E(name));
    FokusWeg();
  }
  // 1,50 typed over 1.5 is the same value.
  Fokus(E("form"));
  // setText changes the text without key events.
  E("form")->Edit()->setText("1,5");
  FokusWeg();
  EXPECT_EQ(E("form")->QZ_Anzeige(), "1,50");
  KeineWeiteren(0);
  // Enter always sends, the unchanged value too.
  Fokus(E("form"));
  Taste(E("form")->Edit(), Qt::Key_Return);
  // Enter sends the server-given "1.5", not the displayed "1,50".
  EXPECT_EQ(WarteAuf(1).back(), OC("F1_form\x02" "1.5\x02"));
  // The server's values stay as they were given.
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "neun"}), "99999999");
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "gross"}), "123456");
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "leer"}), "*\x03*");
  KeineWeiteren(1);
}

TEST_F(EingabeObjTest, UnreadableTextIsRefusedShownNormalisedAndFocusReturns) {
  Def({"F1", "EINGABE", "datum", "20240101", "DATUM", "0"});
  Def({"F1", "EINGABE", "zeit", "", "ZEIT", "0"});
  Anzeigen();
  QZ_Eingabe* datum = E("datum");
  Fokus(datum);
  // Text changed other than by typing (a paste menu): a date that does not exist.
  datum->Edit()->setText("31.02.2024");
  // Moving focus to "zeit" triggers the check. The impossible date is refused, the display is set
  // to "00.00.0000" and focus is pulled back to "datum".
  Fokus(E("zeit"));
  EXPECT_EQ(datum->QZ_Anzeige(), "00.00.0000");
  EXPECT_TRUE(WaitUntil([&] { return datum->Edit()->hasFocus(); }, 2000));
  KeineWeiteren(0);
  // The refusal neither sent anything nor touched the stored content.
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "datum"}), "20240101");
  // Leaving again commits what is shown now.
  FokusWeg();
  // The zero date is now the shown text and commits as "00000000".
  EXPECT_EQ(WarteAuf(1).back(), OC("F1_datum\x02" "00000000\x02"));
}

TEST_F(EingabeObjTest, QueryButtonSendsValueThenQuery) {
  // The option string is item 11 of 13, and QUERY= gives the field its query button.
  Def({"F1", "EINGABE", "such", "", "", "0", "", "", "", "", "", "QUERY=IP_32_SEARCH", ""});
  Def({"F1", "EINGABE_FELD", "notiz", "", "", "0"});
  Anzeigen();
  QZ_Eingabe* such = E("such");
  Fokus(such);
  Tippen(such->Edit(), "Meier");
  ASSERT_TRUE(such->QueryButton()->isVisible());
  // Pressing the query button commits the typed text first. The query request with name and value
  // follows, in that order (g[0], g[1]).
  such->QueryButton()->QZ_ZugangDruecken();
  const auto g = WarteAuf(2);
  EXPECT_EQ(g[0], OC("F1_such\x02Meier\x02"));
  EXPECT_EQ(g[1], OC("**QUERY**\x02" "F1_such\x03Meier\x02"));

  // Memo: Enter is a line break and sends nothing; Ctrl+Enter sends.
  QZ_Eingabe* notiz = E("notiz");
  Fokus(notiz);
  // For a multi-line input the keys go to this widget, not to Edit().
  QWidget* m = notiz->Memo();
  Tippen(m, "ab");
  Taste(m, Qt::Key_Return, "\r");
  Tippen(m, "c");
  // Still only the two requests from the query.
  KeineWeiteren(2);
  Taste(m, Qt::Key_Return, "\r", Qt::ControlModifier);
  EXPECT_EQ(WarteAuf(3).back(), OC("F1_notiz\x02" "ab" + QString(kZm) + "c\x02"));
  EXPECT_FALSE(CQZEingabe::CtrlEnterHinweis());  // learnt for good
  // The hint flag is static and outlives the test, so it is set back for the tests after this one.
  CQZEingabe::SetCtrlEnterHinweis(true);
}

TEST_F(EingabeObjTest, ServerChangesAndQueries) {
  Def({"F1", "EINGABE", "menge", "", "#,##0.00", "0"});
  Def({"F1", "TEXT", "t", "Text", "", "", "", "", ""});
  Anzeigen();
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "menge"}), "*\x03*");
  // The flush lets the change reach the display before it is read.
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_AENDERN", {"F1", "menge", "INHALT\x05" "1234.5\x02"}), "OK");
  QZCtrl_Flush();
  EXPECT_EQ(E("menge")->QZ_Anzeige(), "1.234,50");
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "menge"}), "1234.5");
  // A text object has no content query, so the controller answers with an error text.
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "t"}),
            "!FEHLER!\x03'Objekt_Get_Inhalt' für die Klasse 'QZ_Text' nicht definiert o. fehlgeschlagen!");
  // The same value in another form is no change.
  E("menge")->SetQZ_Value("1234.50");
  EXPECT_EQ(ctrl_->TCPFunctions("OBJEKT_GET_INHALT", {"F1", "menge"}), "1234.50");
  KeineWeiteren(0);
}

TEST_F(EingabeObjTest, PasswordTypedAndCommitted) {
  Def({"F1", "EINGABE_PW", "pw", "Vorbelegt-7", "", "0"});
  Def({"F1", "EINGABE", "x", "", "", "0"});
  Anzeigen();
  QZ_Eingabe* pw = E("pw");
  Fokus(pw);
  // Selecting everything first makes the typing replace the preset password.
  pw->Edit()->selectAll();
  Tippen(pw->Edit(), "Sesam");
  // The minus goes through Taste because Tippen sends key 0 for characters that are neither digits
  // nor letters.
  Taste(pw->Edit(), Qt::Key_Minus, "-");
  Tippen(pw->Edit(), "42");
  EXPECT_EQ(pw->QZ_Anzeige(), "Sesam-42");
  Fokus(E("x"));
  // Leaving the field commits, and the typed password is sent in plain text.
  EXPECT_EQ(WarteAuf(1).back(), OC("F1_pw\x02Sesam-42\x02"));
}

TEST_F(EingabeObjTest, UserTypingFollowsTheFieldsText) {
  Def({"F1", "EINGABE", "name", "", "", "0"});
  Anzeigen();
  EXPECT_FALSE(ctrl_->IsUserTyping());
  QZ_Eingabe* e = E("name");
  Fokus(e);
  // Focus alone makes the controller report typing.
  EXPECT_TRUE(ctrl_->IsUserTyping());
  Tippen(e->Edit(), "x");
  EXPECT_EQ(e->QZObj_Tippstand(), "x");
  // Tippstand follows the text as typed, while Inhalt changes only on commit.
  EXPECT_EQ(e->QZObj_Inhalt(), "");  // not committed yet
}

}  // namespace
