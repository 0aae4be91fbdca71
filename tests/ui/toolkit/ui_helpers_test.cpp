// Focus moves, liveness, width arithmetic, text measuring and pictures.
#include "toolkit/ctrl_text.h"
#include "toolkit/ui_utils.h"
#include "toolkit_test_util.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

using HelperTest = ToolkitTest;

// Two delayed focus requests in a row. The first, a, is expected to win once the task ends. After
// that, EU_Ctrl_FocusNext moves from a to b and EU_Ctrl_Focus moves at once. EU_Ctrl_FocussedChild
// finds c below the window but nothing below a, which has no focused descendant.
TEST_F(HelperTest, DelayedFocusFirstRequestOfABurstWinsAndFocusNextWaits) {
  QWidget fenster;
  auto* a = new QLineEdit(&fenster);
  auto* b = new QLineEdit(&fenster);
  auto* c = new QLineEdit(&fenster);
  new QVBoxLayout(&fenster);
  fenster.layout()->addWidget(a);
  fenster.layout()->addWidget(b);
  fenster.layout()->addWidget(c);
  // The window is registered as main window for the focus helpers and unregistered at the end,
  // before fenster is destroyed.
  EU_SetHauptfenster(&fenster);
  Zeigen(&fenster);
  c->setFocus();
  // Focus arrives through the event loop, so it is polled for up to 2 seconds rather than checked
  // at once.
  ASSERT_TRUE(WaitUntil([&] { return c->hasFocus(); }, 2000));

  EU_Ctrl_Focus_Task(QStringLiteral("test"), a);
  EU_Ctrl_Focus_Task(QStringLiteral("test"), b);
  EXPECT_TRUE(EU_Ctrl_FocusTaskAktiv());
  EU_Ctrl_FocusNext();  // ignored while the delayed focus is pending
  EXPECT_TRUE(c->hasFocus());
  // The delayed focus runs from the event loop; waiting for the task to end lets it take effect.
  ASSERT_TRUE(WaitUntil([&] { return !EU_Ctrl_FocusTaskAktiv(); }, 3000));
  EXPECT_TRUE(a->hasFocus());

  EU_Ctrl_FocusNext();
  EXPECT_TRUE(b->hasFocus());
  EU_Ctrl_Focus(QStringLiteral("test"), c);
  EXPECT_TRUE(c->hasFocus());
  EXPECT_EQ(EU_Ctrl_FocussedChild(&fenster), c);
  EXPECT_EQ(EU_Ctrl_FocussedChild(a), nullptr);
  EU_SetHauptfenster(nullptr);
}

// A 100 wide frame with paddings 60 and 50 has no room left, so the inner width is expected to be
// clamped to 1, as for a null control. With 300 offered, 300 - 60 - 50 = 190.
TEST_F(HelperTest, InnerAndAvailableWidths) {
  CQZFrame c;
  c.resize(100, 20);
  c.SetQZ_Padding(QMarginsF(60, 0, 50, 0));
  EXPECT_EQ(EU_Ctrl_InnenBreite(&c, 0), 1);
  EXPECT_EQ(EU_Ctrl_InnenBreite(&c, 300), 190);
  EXPECT_EQ(EU_Ctrl_InnenBreite(nullptr, 0), 1);

  // A control inside a plain widget inside a toolkit window: the window's
  // inner width counts.
  CQZFrame fenster;
  fenster.resize(500, 300);
  fenster.SetQZ_Padding(QMarginsF(10, 0, 20, 0));
  auto* platt = new QWidget(&fenster);
  platt->resize(50, 50);
  auto* kind = new CQZFrame(platt);
  kind->SetQZ_Margins(QMarginsF(3, 0, 4, 0));
  // The plain QWidget in between is passed over: 500 minus the window paddings 10 and 20 is 470,
  // minus the child margins 3 and 4 is 463. With 200 offered, 200 - 7 = 193.
  EXPECT_EQ(EU_Ctrl_VerfuegbareBreite(kind, 0), 470 - 7);
  EXPECT_EQ(EU_Ctrl_VerfuegbareBreite(kind, 200), 193);
  // Inside a toolkit parent: its paddings and the child's margins.
  auto* direkt = new CQZFrame(&fenster);
  direkt->SetQZ_Margins(QMarginsF(1, 0, 2, 0));
  // 500 - (10 + 20) - (1 + 2) = 467.
  EXPECT_EQ(EU_Ctrl_VerfuegbareBreite(direkt, 0), 500 - 30 - 3);
}

// An empty text is expected to measure 5 and a null control 10. Two lines joined by CR LF must
// measure exactly twice one line.
TEST_F(HelperTest, TextHeightsAndLiveness) {
  CQZText t;
  QZCtrl_Flush();
  EXPECT_EQ(EU_Text_Hoehe(&t, 200, QString()), 5) << "an empty text";
  const double eine = EU_Text_Hoehe(&t, 200, QStringLiteral("Ajgh"));
  EXPECT_GT(eine, 10);
  EXPECT_EQ(EU_Text_Hoehe(&t, 200, QStringLiteral("Ajgh\r\nAjgh")), 2 * eine);
  EXPECT_EQ(EU_Text_Hoehe(nullptr, 200, QStringLiteral("x")), 10);
  EXPECT_GE(EU_Text_StdHoehe(QString()), 16);

  // Measuring is stable: Liberation Sans at 12 px, whatever the machine has.
  double h = 0, w = 0, l = 0;
  RQZTextEinstellungen s;
  EU_Text_Masse(h, w, l, QStringLiteral("AXgj"), s);
  EXPECT_EQ(l, 14);
  EXPECT_EQ(h, 14);

  // A parent in destruction is no longer alive for its children.
  auto* eltern = new CQZText;
  auto* kind = new QWidget(eltern);
  double waehrend = 0;
  bool gueltig = true;
  // The child's destroyed signal fires while eltern is being deleted. EU_Text_Hoehe must fall back
  // to 10, as for a null control, and EU_Ctrl_Gueltig must report the parent as gone.
  QObject::connect(kind, &QObject::destroyed, [&] {
    waehrend = EU_Text_Hoehe(eltern, 100, QStringLiteral("x"));
    gueltig = EU_Ctrl_Gueltig(eltern);
  });
  delete eltern;
  EXPECT_EQ(waehrend, 10);
  EXPECT_FALSE(gueltig);
}

// Gives each picture test a temporary home with an empty Resources/IMAGES/ICONS tree, plus a
// second temporary folder outside it. TearDown clears the home again before the base tear-down.
class BildTest : public HelperTest {
 protected:
  void SetUp() override {
    HelperTest::SetUp();
    ASSERT_TRUE(home_.isValid());
    res_ = home_.path() + QStringLiteral("/Resources");
    QDir().mkpath(res_ + QStringLiteral("/IMAGES/ICONS"));
    // The home is switched only after the folders exist, so files saved under res_ are found by
    // the picture loader.
    QZWorkDirs::SetHome(home_.path());
  }
  void TearDown() override {
    QZWorkDirs::SetHome(QString());
    HelperTest::TearDown();
  }
  // A square of one colour, 4 by 4 unless groesse says otherwise, used as easily recognised file
  // content.
  static QImage Einfarbig(const QColor& c, int groesse = 4) {
    QImage i(groesse, groesse, QImage::Format_ARGB32);
    i.fill(c);
    return i;
  }
  // Loads a picture from the Qt resource system under :/pictures/ in the same 32-bit format as the
  // loaded results, so QImage comparisons match.
  static QImage Resource(const char* name) {
    QImage i(QStringLiteral(":/pictures/") + QLatin1String(name) + QStringLiteral(".png"));
    return i.convertToFormat(QImage::Format_ARGB32);
  }
  QTemporaryDir home_;
  QTemporaryDir draussen_;
  QString res_;
};

TEST_F(BildTest, FilesInResourcesThenBuiltInThenFallback) {
  QImage bild;
  EU_Bild_Laden(&bild, QStringLiteral("IP_32_HELP"), false);
  EXPECT_EQ(bild.convertToFormat(QImage::Format_ARGB32), Resource("ip_32_help"));
  EXPECT_EQ(bild.devicePixelRatio(), 2) << "built-in pictures are drawn for high-DPI screens";

  EU_Bild_Laden(&bild, QStringLiteral("GIBT_ES_NICHT"), false);
  // An unknown name is expected to give a fixed fallback picture, not an empty image.
  EXPECT_EQ(bild.convertToFormat(QImage::Format_ARGB32), Resource("iw_talmor"));

  // A file in the Resources folder replaces the built-in picture; the
  // extension may have any letter case.
  ASSERT_TRUE(Einfarbig(Qt::red).save(res_ + QStringLiteral("/IMAGES/ICONS/IP_32_HELP.png")));
  EU_Bild_Laden(&bild, QStringLiteral("IP_32_HELP"), false);
  EXPECT_EQ(bild.pixelColor(0, 0), QColor(Qt::red));
  ASSERT_TRUE(Einfarbig(Qt::blue).save(res_ + QStringLiteral("/logo.PNG")));
  EU_Bild_Laden(&bild, QStringLiteral("logo.png"), false);
  EXPECT_EQ(bild.pixelColor(0, 0), QColor(Qt::blue));
  // The *Resources* prefix names the same folder, so the same blue file is found.
  EU_Bild_Laden(&bild, QStringLiteral("*Resources*/logo.png"), false);
  EXPECT_EQ(bild.pixelColor(0, 0), QColor(Qt::blue));

  // Names never reach outside the Resources folder.
  const QString fremd = draussen_.path() + QStringLiteral("/geheim.png");
  ASSERT_TRUE(Einfarbig(Qt::green).save(fremd));
  // An absolute path, a name climbing out of the home with ../, and one climbing out of IMAGES all
  // point outside. None may yield the outside file's green.
  for (const QString& name : {fremd, QStringLiteral("../") + QFileInfo(home_.path()).fileName() + QStringLiteral("/x.png"),
                              QStringLiteral("IMAGES/../../../") + fremd}) {
    EU_Bild_Laden(&bild, name, false);
    EXPECT_NE(bild.pixelColor(0, 0), QColor(Qt::green)) << name.toStdString();
  }

  // An empty name is expected to give a white picture.
  EU_Bild_Laden(&bild, QString(), false);
  EXPECT_EQ(bild.pixelColor(0, 0), QColor(Qt::white));
}

// With transparency on, every pixel of the top-left corner's colour becomes fully transparent, the
// white at (3, 3) included, while black stays. Loaded without transparency, the corner keeps alpha
// 255.
TEST_F(BildTest, TransparencyClearsEveryPixelOfTheCornerColour) {
  QImage quelle = Einfarbig(Qt::white, 6);
  quelle.setPixelColor(2, 2, Qt::black);
  quelle.setPixelColor(3, 3, Qt::white);  // white inside the picture too
  ASSERT_TRUE(quelle.save(res_ + QStringLiteral("/punkt.png")));
  QImage bild;
  EU_Bild_Laden(&bild, QStringLiteral("punkt.png"), true);
  EXPECT_EQ(qAlpha(bild.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(bild.pixel(3, 3)), 0);
  EXPECT_EQ(bild.pixelColor(2, 2), QColor(Qt::black));
  EU_Bild_Laden(&bild, QStringLiteral("punkt.png"), false);
  EXPECT_EQ(qAlpha(bild.pixel(0, 0)), 255);
}

}  // namespace
