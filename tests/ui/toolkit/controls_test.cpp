// Text, text field, picture, button with badge, and the shared tooltip.
#include "toolkit/containers.h"
#include "toolkit/ctrl_textfeld.h"
#include "toolkit/ctrl_tooltip.h"
#include "toolkit/ui_utils.h"
#include "toolkit_test_util.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

using ControlTest = ToolkitTest;

// Height of n lines of the default font (14 px each at 12 px Liberation Sans).
double Zeilen(int n) {
  // EU_Text_Masse writes the measured height into h; "Ajgh" has both ascenders and descenders, and
  // the lines are joined by CRLF and measured with word wrap at width 100.
  double h = 0, w = 100, l = 0;
  RQZTextEinstellungen s;
  s.word_wrap = true;
  QStringList z;
  for (int i = 0; i < n; ++i) z << QStringLiteral("Ajgh");
  EU_Text_Masse(h, w, l, z.join(QStringLiteral("\r\n")), s);
  return h;
}

// Long enough to wrap to many lines at widths of 120 to 150, which the line-limit tests need.
const QString kLang = QStringLiteral(
    "Ein recht langer Text, der in einer schmalen Spalte ganz sicher über viele Zeilen umbricht, "
    "damit die Zeilenbegrenzung greifen muss und der Rest gekürzt wird.");

// The frame margin of 3 adds 6 to every height. A limit of 2 gives exactly two lines. With no
// limit the height grows with the text but stays an exact multiple of the line height. Empty text
// is 10 + 6. A limit of 1 turns wrapping off and trimming on.
TEST_F(ControlTest, TextHeightFollowsTheLineLimit) {
  CQZText t;
  t.QZ_Frame()->SetRandAbstand(3);
  t.QZ_Text()->SetText(kLang);
  t.QZ_Text()->SetZeilenBegrenzung(2);
  EXPECT_EQ(t.QZ_Resize(120, -1), Zeilen(2) + 6);
  EXPECT_EQ(t.MaxTextHoehe(), Zeilen(2));

  t.QZ_Text()->SetZeilenBegrenzung(0);
  const float frei = t.QZ_Resize(120, -1);
  EXPECT_GT(frei, Zeilen(4) + 6) << "no limit: grows with the text";
  EXPECT_EQ(std::fmod(frei - 6, Zeilen(1)), 0);

  t.QZ_Text()->SetText(QString());
  EXPECT_EQ(t.QZ_Resize(120, -1), 10 + 6);

  // One line: no wrap, cut with an ellipsis when painted.
  t.QZ_Text()->SetText(kLang);
  t.QZ_Text()->SetZeilenBegrenzung(1);
  EXPECT_EQ(t.QZ_Resize(120, -1), Zeilen(1) + 6);
  EXPECT_FALSE(t.GetLabelCtrl().Einstellungen.word_wrap);
  EXPECT_TRUE(t.GetLabelCtrl().Einstellungen.trimming);
}

// With no limit given, a text field shows at most 5 lines and scrolls the rest with a vertical
// bar; one short line needs no scroll part, so it is hidden.
TEST_F(ControlTest, TextFieldShowsAtMostItsLimitAndScrollsTheRest) {
  CQZTextFeld f;
  f.QZ_Text()->SetText(kLang + kLang + kLang);
  EXPECT_EQ(f.QZ_Resize(150, 0), Zeilen(5));
  EXPECT_EQ(f.QZ_Text()->ZeilenBegrenzung(), 5) << "no limit given: 5 lines";
  EXPECT_TRUE(f.Scrollt());
  EXPECT_TRUE(f.ScrollTeil()->NeedScrollbarVert());

  f.QZ_Text()->SetText(QStringLiteral("kurz"));
  EXPECT_EQ(f.QZ_Resize(150, 0), Zeilen(1));
  EXPECT_FALSE(f.Scrollt());
  EXPECT_TRUE(f.ScrollTeil()->isHidden());
}

// The value is parsed into badge, picture and text, and QZ_Value returns it without the badge
// part. Badges above 9 show "9+", while non-numbers and 0 hide the badge.
TEST_F(ControlTest, ButtonValueBadgeAndPicture) {
  CQZButton b;
  b.SetQZ_Value(QStringLiteral("{BADGE:3}{IP_32_HELP}Hilfe"));
  QZCtrl_Flush();
  EXPECT_EQ(b.QZ_Bild()->Bild(), "IP_32_HELP");
  EXPECT_EQ(b.QZ_Text()->Text(), "Hilfe");
  EXPECT_TRUE(b.BadgeSichtbar());
  EXPECT_EQ(b.BadgeText(), "3");
  EXPECT_EQ(b.QZ_Value(), "{IP_32_HELP}Hilfe");
  EXPECT_TRUE(b.BildSichtbar());

  struct Fall {
    const char* badge;
    bool sichtbar;
    const char* text;
  } faelle[] = {{"12", true, "9+"}, {"abc", false, ""}, {"0", false, ""}, {"9", true, "9"}};
  for (const Fall& f : faelle) {
    b.SetBadge(QLatin1String(f.badge));
    EXPECT_EQ(b.BadgeSichtbar(), f.sichtbar) << f.badge;
    if (f.sichtbar) {
      EXPECT_EQ(b.BadgeText(), QLatin1String(f.text));
    }
  }
}

// With a padding of 2 on each side, width 44 leaves an inner width of 40 (picture only) and 45
// leaves 41 (text shown).
TEST_F(ControlTest, ButtonShowsOnlyThePictureUpToAnInnerWidthOf40) {
  CQZButton b;
  b.SetQZ_Value(QStringLiteral("{IP_32_HELP}Hilfe"));
  QZCtrl_Flush();
  ASSERT_EQ(b.QZ_Padding().left(), 2);  // fill and border of the sheet
  b.QZ_Resize(44, -1);
  EXPECT_TRUE(b.NurBildAnzeige());
  EXPECT_FALSE(b.TextSichtbar());
  b.QZ_Resize(45, -1);
  EXPECT_FALSE(b.NurBildAnzeige());
  EXPECT_TRUE(b.TextSichtbar());
}

// The button paints its parts itself: the picture in a strip 32 wide on its
// side (or alone across the button), the text in the rest, the badge over
// the top-left corner.
TEST_F(ControlTest, ButtonPaintsPictureTextAndBadgeInTheirPlaces) {
  // The cases are: picture left with text, picture right with a badge, picture only with a badge,
  // and text only.
  struct Fall {
    const char* wert;
    bool rechts;
    int breite;
  } faelle[] = {{"{IP_32_OK}Speichern", false, 200}, {"{BADGE:3}{IP_32_OK}Speichern", true, 200},
                {"{BADGE:12}{IP_32_OK}", false, 120}, {"Nur Text", false, 150}};
  // Counts strongly saturated pixels (the picture and the badge); dunkel below counts dark pixels
  // (the text).
  auto farbig = [](const QImage& bild, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += QColor(bild.pixel(x, y)).saturation() > 120;
    return n;
  };
  auto dunkel = [](const QImage& bild, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += QColor(bild.pixel(x, y)).lightness() < 80;
    return n;
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.wert);
    CQZButton b;
    b.SetQZ_Value(QLatin1String(f.wert));
    if (f.rechts) b.QZ_Bild()->SetAusrichtung(QStringLiteral("R"));
    b.QZ_Resize(f.breite, -1);
    Zeigen(&b);
    const QImage bild = Bild(&b);
    // The inner area is the button minus its padding of 2 on each side.
    const QRect innen = b.rect().marginsRemoved(QMargins(2, 2, 2, 2));
    const QRect bildteil = b.BildBereich();
    const QRect textteil = b.TextBereich();
    const bool mit_bild = QLatin1String(f.wert).contains(QLatin1String("IP_32_OK"));
    // A value ending in "}" has no caption after the picture.
    const bool mit_text = !QLatin1String(f.wert).endsWith(u'}');
    ASSERT_EQ(b.BildSichtbar(), mit_bild);
    ASSERT_EQ(b.TextSichtbar(), mit_text);
    if (mit_bild && mit_text) {
      EXPECT_EQ(bildteil.width(), 32);
      EXPECT_EQ(f.rechts ? bildteil.right() : bildteil.left(), f.rechts ? innen.right() : innen.left());
      EXPECT_EQ(textteil.united(bildteil), innen);
    } else if (mit_bild) {
      EXPECT_EQ(bildteil, innen);
      EXPECT_TRUE(textteil.isEmpty());
    } else {
      EXPECT_EQ(textteil, innen);
    }
    // The picture is the coloured part, the text the dark one.
    EXPECT_EQ(farbig(bild, QRect(2, 1, 8, 2)), b.BadgeSichtbar() ? 16 : 0) << "the badge over the corner";
    if (mit_bild) {
      EXPECT_GT(farbig(bild, QRect(bildteil.center() - QPoint(8, 8), QSize(16, 16))), 50);
    }
    if (mit_text) {
      EXPECT_GT(dunkel(bild, textteil), 20);
      // The badge overlaps the left of the text area, so its first 20 pixels are skipped when
      // checking the text for colour.
      EXPECT_EQ(farbig(bild, textteil.adjusted(b.BadgeSichtbar() ? 20 : 0, 0, 0, 0)), 0);
    }
  }
}

// A button is at least 32 high plus padding 2 + 2; with SetIgnoreMinHoehe it is one text line plus
// 4, and text that does not fit is held to two lines.
TEST_F(ControlTest, ButtonMinimumHeight) {
  CQZButton b;
  b.SetQZ_Value(QStringLiteral("OK"));
  QZCtrl_Flush();
  EXPECT_EQ(b.QZ_Resize(200, -1), 32 + 4);
  b.SetIgnoreMinHoehe(true);
  EXPECT_EQ(b.QZ_Resize(200, -1), Zeilen(1) + 4);
  b.SetQZ_Value(QString(50, u'W'));  // no room: at most two lines
  EXPECT_EQ(b.QZ_Resize(100, -1), Zeilen(2) + 4);
}

// Two presses of Space give no click and the release gives exactly one; Return clicks at once;
// other keys reach the key-down callback and do not click.
TEST_F(ControlTest, SpaceClicksOnReleaseOnce) {
  CQZButton b;
  b.resize(100, 40);
  int klicks = 0;
  b.SetOnButtonClick([&](CQZButton*) { ++klicks; });
  Zeigen(&b);
  b.setFocus();
  ASSERT_TRUE(b.hasFocus());
  QTest::keyPress(&b, Qt::Key_Space);
  QTest::keyPress(&b, Qt::Key_Space, Qt::NoModifier, -1);
  EXPECT_EQ(klicks, 0);
  QTest::keyRelease(&b, Qt::Key_Space);
  EXPECT_EQ(klicks, 1);
  QTest::keyClick(&b, Qt::Key_Return);
  EXPECT_EQ(klicks, 2);
  int tasten = 0;
  b.SetOnButtonKeyDown([&](CQZButton*, int& key, QString&, Qt::KeyboardModifiers) { tasten += key == Qt::Key_A; });
  QTest::keyClick(&b, Qt::Key_A);
  EXPECT_EQ(tasten, 1);
  EXPECT_EQ(klicks, 2);
}

// A press and release count as a click only if the box scrolled by at most 10 between them: 11
// cancels it, 10 does not.
TEST_F(ControlTest, ClickAfterTheButtonWasScrolledAwayIsNoClick) {
  CQZScrollbox box;
  box.SetQZ_Align(TQZAlign::Client);
  box.resize(200, 100);
  auto* b = new CQZButton;
  b->SetQZ_Value(QStringLiteral("Los"));
  box.QZ_AddChild(b);
  // A frame with a margin of 200, placed at y 60, makes the content taller than the 100-high box.
  auto* platz = new CQZFrame;  // makes the content scrollable
  platz->QZ_Frame()->SetRandAbstand(200);
  platz->move(0, 60);
  box.QZ_AddChild(platz);
  int klicks = 0;
  b->SetOnButtonClick([&](CQZButton*) { ++klicks; });
  Zeigen(&box);
  ASSERT_TRUE(box.NeedScrollbarVert());

  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(klicks, 1);
  QTest::mousePress(b, Qt::LeftButton);
  box.ScrollToY(11);
  QTest::mouseRelease(b, Qt::LeftButton);
  EXPECT_EQ(klicks, 1);
  box.ScrollToY(0);
  QTest::mousePress(b, Qt::LeftButton);
  box.ScrollToY(10);
  QTest::mouseRelease(b, Qt::LeftButton);
  EXPECT_EQ(klicks, 2) << "up to 10 points is still a click";
}

// The control sits in the bottom-right corner of a 400 by 300 main window. The 300-wide tooltip is
// kept 2 inside the right edge (x = 400 - 2 - 300 = 98) and ends 2 above the control (270 - 2 =
// 268). Its text and hint make it more than one line high.
TEST_F(ControlTest, TooltipAtTheBottomRightAppearsAboveAndInside) {
  QWidget form;
  form.resize(400, 300);
  EU_SetHauptfenster(&form);
  auto* c = new CQZFrame(&form);
  c->setGeometry(340, 270, 60, 30);
  c->QZ_Tooltip()->SetText(QStringLiteral("Hinweistext"));
  c->QZ_Tooltip()->SetHinweis(QStringLiteral("zweite Zeile"));
  Zeigen(&form);
  c->QZ_DoHover();
  CQZTooltip* tip = QZ_TooltipInstanz();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->width(), 300);
  EXPECT_EQ(tip->x(), 400 - 2 - 300);
  EXPECT_EQ(tip->y() + tip->height(), 270 - 2);
  EXPECT_GT(tip->height(), 2 * Zeilen(1) - 4);
  c->QZ_LeaveHover();
  EXPECT_FALSE(tip->isVisible());
  // A linked control that goes away takes the tooltip with it.
  c->QZ_DoHover();
  // Deleting the linked control must clear the tooltip's link and hide it; the shared instance is
  // deleted at the end.
  delete c;
  EXPECT_EQ(tip->LinkedCtrl(), nullptr);
  EXPECT_FALSE(tip->isVisible());
  EU_SetHauptfenster(nullptr);
  delete tip;
}

// A 40 by 40 picture of one-pixel stripes, named with @2x, is shown at 20 by 20 logical pixels.
// Rendered into a target with device pixel ratio 2, device pixels 10 to 13 on row 20 must equal
// the source exactly, with no blurring across stripes.
TEST_F(ControlTest, PicturesAreSharpAtDevicePixelRatio2) {
  QTemporaryDir home;
  QDir().mkpath(home.path() + QStringLiteral("/Resources"));
  QZWorkDirs::SetHome(home.path());
  // One-pixel stripes, drawn for ratio 2 (20 x 20 logical pixels).
  QImage streifen(40, 40, QImage::Format_RGB32);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) streifen.setPixel(x, y, x % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  ASSERT_TRUE(streifen.save(home.path() + QStringLiteral("/Resources/streifen@2x.png")));
  CQZBild bild;
  bild.QZ_Bild()->SetBild(QStringLiteral("streifen@2x.png"));
  bild.resize(20, 20);
  QZCtrl_Flush();
  EXPECT_EQ(bild.BildRechteck(), QRectF(0, 0, 20, 20));

  QImage ziel(40, 40, QImage::Format_RGB32);
  ziel.setDevicePixelRatio(2);
  ziel.fill(Qt::red);
  bild.render(&ziel);
  for (int x = 10; x < 14; ++x) EXPECT_EQ(ziel.pixel(x, 20), streifen.pixel(x, 20)) << x;
  QZWorkDirs::SetHome(QString());

  // Layout: the picture keeps its aspect ratio and never grows past its size.
  EXPECT_EQ(bild.QZ_Resize(100, 100), 20);
  EXPECT_EQ(bild.QZ_Resize(10, 100), 10);
  bild.QZ_Bild()->SetBild(QString());
  EXPECT_EQ(bild.QZ_Resize(100, 100), 16);
}

// Two controls that name the same file share one decoded image, so their pixel data has the same
// address; after the file is replaced, a newly loaded control shows the new content.
TEST_F(ControlTest, APictureIsDecodedOnceAndReloadedWhenItsFileChanges) {
  QTemporaryDir home;
  QDir().mkpath(home.path() + QStringLiteral("/Resources"));
  QZWorkDirs::SetHome(home.path());
  const QString datei = home.path() + QStringLiteral("/Resources/farbe.png");
  QImage rot(8, 8, QImage::Format_RGB32);
  rot.fill(Qt::red);
  ASSERT_TRUE(rot.save(datei));

  CQZBild a, b;
  a.QZ_Bild()->SetBild(QStringLiteral("farbe.png"));
  b.QZ_Bild()->SetBild(QStringLiteral("farbe.png"));
  QZCtrl_Flush();
  // One decoded copy for both controls.
  EXPECT_EQ(a.Bitmap().constBits(), b.Bitmap().constBits());
  EXPECT_EQ(a.Bitmap().pixel(0, 0), qRgb(255, 0, 0));

  // A new file under the same name (a download into Resources) shows anew.
  QImage blau(8, 9, QImage::Format_RGB32);
  blau.fill(Qt::blue);
  ASSERT_TRUE(QFile::remove(datei));
  ASSERT_TRUE(blau.save(datei));
  CQZBild c;
  c.QZ_Bild()->SetBild(QStringLiteral("farbe.png"));
  QZCtrl_Flush();
  EXPECT_EQ(c.Bitmap().pixel(0, 0), qRgb(0, 0, 255));
  QZWorkDirs::SetHome(QString());
}

}  // namespace
