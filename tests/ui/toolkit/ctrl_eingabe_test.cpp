// The input control as a widget: memo growth, counter and limits, hints,
// what a password shows.
#include "toolkit/ctrl_eingabe.h"
#include "toolkit_test_util.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using EingabeTest = ToolkitTest;

// Sets the value, flushes the apply pass and returns the height the control asks for at a width of
// 300.
float Hoehe(CQZEingabe* e, const QString& wert) {
  e->SetQZ_Value(wert);
  QZCtrl_Flush();
  return e->QZ_Resize(300, -1);
}

// With MaxZeilen at 5, the memo grows with each line up to five. At eight lines the height stays
// at the five-line value, and the vertical scrollbar changes from always off to as needed.
TEST_F(EingabeTest, MemoGrowsToMaxZeilenThenScrolls) {
  QWidget host;
  host.resize(400, 400);
  auto* e = new CQZEingabe(&host);
  e->QZ_Format_Set(QStringLiteral("MEHRZEILIG"));
  e->SetMaxZeilen(5);
  Zeigen(&host);
  // The line separator used inside values.
  const QChar zm(0x008A);
  // Joins n copies of "Zeile" with the separator, so 3 gives three lines.
  const auto zeilen = [&](int n) {
    QStringList l;
    for (int i = 0; i < n; ++i) l << QStringLiteral("Zeile");
    return l.join(zm);
  };
  const float h1 = Hoehe(e, zeilen(1));
  const float h3 = Hoehe(e, zeilen(3));
  const float h5 = Hoehe(e, zeilen(5));
  EXPECT_EQ(e->Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  const float h8 = Hoehe(e, zeilen(8));
  EXPECT_LT(h1, h3);
  EXPECT_LT(h3, h5);
  EXPECT_EQ(h8, h5);
  EXPECT_EQ(e->Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

  // Typing a line break into the memo lays it out again at once.
  Hoehe(e, zeilen(1));
  e->Memo()->setFocus();
  QTest::keyClick(e->Memo(), Qt::Key_Return);
  QTest::keyClicks(e->Memo(), QStringLiteral("x"));
  // Return plus "x" leaves two lines, so the widget height must match a two-line value converted
  // by EU_Pixel.
  EXPECT_EQ(e->height(), EU_Pixel(Hoehe(e, zeilen(2))));
}

// frei allows 10 characters. After "abc", 7 remain and the counter label shows "7". Of the nine
// characters typed next, only those up to the tenth are kept.
TEST_F(EingabeTest, CounterAndLimits) {
  QWidget host;
  host.resize(400, 200);
  auto* frei = new CQZEingabe(&host);
  frei->SetAnzahlMaxZeichen(10);
  frei->setGeometry(0, 0, 300, 30);
  auto* memo = new CQZEingabe(&host);
  memo->QZ_Format_Set(QStringLiteral("MEHRZEILIG"));
  memo->SetAnzahlMaxZeichen(5);
  memo->SetQZ_Value(QStringLiteral("12345678"));  // longer than its limit, from the server
  memo->setGeometry(0, 50, 300, 60);
  Zeigen(&host);

  memo->Memo()->setFocus();  // showing the window put the focus into the first field already
  frei->Edit()->setFocus();
  // The counter label shows only while the field has focus, hence the wait.
  ASSERT_TRUE(WaitUntil([&] { return frei->AnzZeichenTxt()->isVisible(); }, 2000));
  QTest::keyClicks(frei->Edit(), QStringLiteral("abc"));
  EXPECT_EQ(frei->QZ_Restzeichen(), 7);
  EXPECT_EQ(frei->AnzZeichenTxt()->text(), "7");
  QTest::keyClicks(frei->Edit(), QStringLiteral("defghijkl"));
  EXPECT_EQ(frei->QZ_Anzeige(), "abcdefghij");  // cut at 10
  EXPECT_EQ(frei->QZ_Restzeichen(), 0);

  // The memo keeps the server's longer text, takes nothing more and counts 0.
  EXPECT_EQ(memo->QZ_Anzeige(), "12345678");
  memo->Memo()->setFocus();
  memo->Memo()->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo->Memo(), QStringLiteral("9"));
  EXPECT_EQ(memo->QZ_Anzeige(), "12345678");
  // The remaining count does not go below 0, even though the text is 3 characters over the limit.
  EXPECT_EQ(memo->QZ_Restzeichen(), 0);
  // Deleting makes room only down to the limit.
  for (int i = 0; i < 4; ++i) QTest::keyClick(memo->Memo(), Qt::Key_Backspace);
  QTest::keyClicks(memo->Memo(), QStringLiteral("ab"));
  EXPECT_EQ(memo->QZ_Anzeige(), "1234a");
}

// Each case gives a format, the Caps Lock state returned by the injected query, and the expected
// hint. Password and number formats warn about Caps Lock, free text does not, and the multi-line
// format shows its own hint whatever the Caps Lock state. A hint that is shown also replaces the
// tooltip.
TEST_F(EingabeTest, HintsForCapsLockAndCtrlEnter) {
  QWidget host;
  host.resize(400, 300);
  struct Fall {
    QString format;
    bool caps;
    QString hinweis;
  };
  const Fall faelle[] = {
      {"PASSWORD", true, "Feststelltaste (Capslock) ist aktiviert"},
      {"0.00", true, "Feststelltaste (Capslock) ist aktiviert"},
      {"PASSWORD", false, ""},
      {"", true, ""},
      {"MEHRZEILIG", false, "Eingabe bestätigen (neu ab Version 1.5.12)"},
  };
  Zeigen(&host);
  for (const Fall& f : faelle) {
    // The injected query stands in for the real keyboard state.
    CQZEingabe::SetCapsLockAbfrage([caps = f.caps] { return caps; });
    auto* e = new CQZEingabe(&host);
    e->QZ_Tooltip()->SetText(QStringLiteral("eigener"));
    e->QZ_Format_Set(f.format);
    e->setGeometry(0, 0, 300, 60);
    e->show();
    QZCtrl_Flush();
    e->InputObj()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return e->InputObj()->hasFocus(); }, 2000));
    EXPECT_EQ(e->HinweisText(), f.hinweis) << f.format.toStdString();
    EXPECT_EQ(e->QZ_Tooltip()->Text(), f.hinweis.isEmpty() ? QStringLiteral("eigener") : f.hinweis);
    // Caps Lock switched off: the control's own tooltip comes back.
    CQZEingabe::SetCapsLockAbfrage([] { return false; });
    QTest::keyClick(e->InputObj(), Qt::Key_CapsLock);
    // The multi-line hint does not depend on Caps Lock, so the restored tooltip is checked only
    // for the other formats.
    if (f.format != QLatin1String("MEHRZEILIG")) {
      EXPECT_EQ(e->QZ_Tooltip()->Text(), "eigener");
    }
    delete e;
  }
  // Clears the injected query so later tests do not see it.
  CQZEingabe::SetCapsLockAbfrage({});
}

TEST_F(EingabeTest, PasswordShowsNothingAndUnreadableFormatIsFreeText) {
  QWidget host;
  auto* pw = new CQZEingabe(&host);
  pw->QZ_Format_Set(QStringLiteral("PASSWORD"));
  pw->SetQZ_Value(QStringLiteral("Sesam123"));
  auto* frei = new CQZEingabe(&host);
  frei->QZ_Format_Set(QStringLiteral("---"));
  Zeigen(&host);
  EXPECT_EQ(pw->Edit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(pw->Edit()->displayText().contains(QStringLiteral("Sesam")), false);
  // The password also stays out of the value in QZ_Zugang.
  EXPECT_TRUE(pw->QZ_Zugang().wert.isEmpty());
  // A format of "---" that cannot be read falls back to free text with no key-by-key checking.
  EXPECT_EQ(frei->QZ_Format().Typ(), TQZEingabeFormatType::teef_none);
  EXPECT_FALSE(frei->QZ_Format().Tastenweise());
}

}  // namespace
