// Style sheets: file format, loading, lookup with fallbacks, recording of
// missing keys and the resolution of one property for a group and state.
#include "toolkit/styles.h"

#include "base/error.h"
#include "services/work_dirs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class StyleTest : public ::testing::Test {
 protected:
  // Clearing the home and releasing the sheet lets each test start with no sheet loaded and no
  // Resources folder.
  void SetUp() override {
    QZWorkDirs::SetHome(QString());
    QZStyle_Freigeben();
  }
  void TearDown() override {
    // Writing out before releasing lets pending recorded keys be saved while the temporary home
    // still exists.
    QZStyle_Speichern();
    QZStyle_Freigeben();
    QZWorkDirs::SetHome(QString());
  }
  // A home with a Resources folder; returns the folder.
  QString ResourcesAnlegen() {
    EXPECT_TRUE(home_.isValid());
    QDir(home_.path()).mkpath(QStringLiteral("Resources"));
    QZWorkDirs::SetHome(home_.path());
    return home_.path() + QStringLiteral("/Resources");
  }
  static void Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
  }
  static QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Resolves like a control of that group with those flags.
  static QString Wert(const QString& gruppe, bool fokus, bool hover, const QString& eigenschaft,
                      const QString& standard = QStringLiteral("DEF")) {
    QString zusatz;
    bool aktiv = false;
    // QZStyle_Zustand fills the state suffix and the active flag for the group. Aufloesen then
    // looks the property up with them, falling back to the given default.
    QZStyle_Zustand(gruppe, fokus, hover, zusatz, aktiv);
    return QZStyle_Aufloesen(gruppe, zusatz, aktiv, eigenschaft, standard, false);
  }
  // The temporary folder serves as the home for tests that need a Resources folder.
  QTemporaryDir home_;
};

TEST_F(StyleTest, ParserTakesBomCrLfAndEmptyValuesAndDropsLinesWithoutEquals) {
  // Of five lines, three entries remain: the BOM is removed, CR LF and LF both end lines, and the
  // line without "=" and the one with an empty key are dropped.
  const auto e = QZStyle_Parsen("\xEF\xBB\xBF*STAND=x_1\r\nA*..*B=1 2 3\r\nkein eintrag\nC*..*D=\n=ohne_key\n");
  ASSERT_EQ(e.size(), 3);
  EXPECT_EQ(e[0].key, "*STAND");
  EXPECT_EQ(e[1].value, "1 2 3");
  EXPECT_EQ(e[2].key, "C*..*D");
  EXPECT_TRUE(e[2].value.isEmpty());
}

TEST_F(StyleTest, SavedTextPutsStandFirstAndSortsTheRestIgnoringCase) {
  const QByteArray text = QZStyle_Text({{"b*..*x", "1"}, {"*STAND", "s"}, {"A*..*y", "2"}});
  // The output starts with a BOM, puts *STAND first, sorts the rest ignoring case ("A" before "b")
  // and ends every line with CR LF.
  EXPECT_EQ(text, QByteArray("\xEF\xBB\xBF*STAND=s\r\nA*..*y=2\r\nb*..*x=1\r\n"));
}

TEST_F(StyleTest, BuiltInClassicSheetResolvesTheDocumentedCases) {
  // The name "STANDARD" loads the built-in sheet named "classic".
  ASSERT_TRUE(QZStyle_Laden(QStringLiteral("STANDARD")));
  EXPECT_EQ(QZStyle_AktuellerName(), "classic");
  EXPECT_EQ(QZStyle_Wert(QStringLiteral("*STAND")), "classic_20190404_1223");
  struct Fall {
    const char* gruppe;
    bool fokus, hover;
    const char* eigenschaft;
    const char* erwartet;
  } faelle[] = {
      // Unstyled groups give the caller's default for everything.
      {"Text", false, false, "Frame_FuellFarbe", "DEF"},
      {"Scrollbox", true, true, "Frame_RandFarbe", "DEF"},
      {"Basis", false, true, "Text_Farbe", "DEF"},
      // Hover variant lists only what differs; the rest comes from "..".
      {"Button", false, true, "Frame_FuellFarbe", "255 255 255"},
      {"Button", false, true, "Frame_FuellFarbeVerlauf", "034 187 170"},
      {"Button", false, true, "Frame_RandFarbe", "150 150 150"},
      {"Button", false, false, "Frame_FuellFarbeVerlauf", "200 200 200"},
      {"Button", true, true, "Frame_FuellFarbe", "201 245 241"},
      // No "fh" and no ".h" for Auswahl: focus and hover takes "f.".
      {"Auswahl", true, true, "Frame_FuellFarbe", "201 245 241"},
      // Present but empty counts as not set.
      {"VertGruppeBox_Button", false, false, "Frame_RandFarbe", "DEF"},
      {"Tooltip_Text", false, false, "Text_Groesse", "0.9"},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(Wert(f.gruppe, f.fokus, f.hover, f.eigenschaft), f.erwartet)
        << f.gruppe << " " << f.fokus << f.hover << " " << f.eigenschaft;
  EXPECT_EQ(QZStyle_Wert(QStringLiteral("button*..*frame_fuellfarbe")), "255 255 255");
}

TEST_F(StyleTest, StateCodesAndEmptyPropertyName) {
  ASSERT_TRUE(QZStyle_Laden(QStringLiteral("STANDARD")));
  QString zusatz;
  bool aktiv = true;
  // Focus alone gives "f." and an active state; no focus and no hover give ".." and inactive; an
  // unstyled group gives an empty suffix.
  QZStyle_Zustand(QStringLiteral("Button"), true, false, zusatz, aktiv);
  EXPECT_EQ(zusatz, "f.");
  EXPECT_TRUE(aktiv);
  QZStyle_Zustand(QStringLiteral("Button"), false, false, zusatz, aktiv);
  EXPECT_EQ(zusatz, "..");
  EXPECT_FALSE(aktiv);
  QZStyle_Zustand(QStringLiteral("Text"), true, true, zusatz, aktiv);
  EXPECT_TRUE(zusatz.isEmpty());
  // An empty property name throws EQZFehler instead of giving the default.
  EXPECT_THROW(QZStyle_Aufloesen(QStringLiteral("Button"), QStringLiteral(".."), false, QString(), {}, false),
               EQZFehler);
}

TEST_F(StyleTest, UnknownGroupIsRecordedOnceAndTheSheetWrittenOncePerChange) {
  const QString res = ResourcesAnlegen();
  ASSERT_TRUE(QZStyle_Laden(QStringLiteral("STANDARD")));
  const QString datei = res + QStringLiteral("/qzstyle_classic.style");

  QString zusatz;
  bool aktiv = false;
  // Asking for an unknown group records its ".StyleAktiv" key, and QZStyle_Wert records missing
  // keys with empty values.
  QZStyle_Zustand(QStringLiteral("Klappbox"), false, false, zusatz, aktiv);
  EXPECT_TRUE(zusatz.isEmpty());
  QZStyle_Wert(QStringLiteral("Neu*..*A"));
  QZStyle_Wert(QStringLiteral("Neu*..*B"));
  EXPECT_FALSE(QFile::exists(datei)) << "written when the event loop runs, not per key";
  QCoreApplication::processEvents();
  const QByteArray roh = Lesen(datei);
  // Saving appends *NEED_UPDATE* once to the stand value and writes the whole sheet, built-in keys
  // included.
  EXPECT_TRUE(roh.startsWith("\xEF\xBB\xBF*STAND=classic_20190404_1223*NEED_UPDATE*\r\n")) << roh.left(60).toStdString();
  const QString text = QString::fromUtf8(roh);
  EXPECT_EQ(text.count(QStringLiteral("*NEED_UPDATE*")), 1);
  for (const char* key : {"Klappbox*..*.StyleAktiv=\r\n", "Neu*..*A=\r\n", "Neu*..*B=\r\n"})
    EXPECT_TRUE(text.contains(QLatin1String(key))) << key;
  EXPECT_TRUE(text.contains(QStringLiteral("Button*..*Frame_FuellFarbe=255 255 255\r\n")));

  // Recorded keys are found from now on (empty) and are not written again.
  QFile::remove(datei);
  QZStyle_Zustand(QStringLiteral("Klappbox"), false, false, zusatz, aktiv);
  EXPECT_TRUE(QZStyle_Wert(QStringLiteral("Neu*..*A")).isEmpty());
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFile::exists(datei));

  // Without recording nothing is added.
  QZStyle_Wert(QStringLiteral("Still*..*X"), true);
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFile::exists(datei));
}

TEST_F(StyleTest, ReleasedFileWinsUnreleasedFileGivesWayToTheBuiltInSheet) {
  const QString res = ResourcesAnlegen();
  const QString datei = res + QStringLiteral("/qzstyle_classic.style");
  // A stand ending in *NEW_ID* marks an unreleased file, so the built-in value "255 255 255" is
  // used instead.
  Schreiben(datei, "*STAND=classic_x*NEW_ID*\r\nButton*..*Frame_FuellFarbe=1 2 3\r\n");
  ASSERT_TRUE(QZStyle_Laden(QStringLiteral("STANDARD")));
  EXPECT_EQ(QZStyle_Wert(QStringLiteral("Button*..*Frame_FuellFarbe")), "255 255 255");

  Schreiben(datei, "*STAND=classic_20240101_1000\r\nButton*..*Frame_FuellFarbe=1 2 3\r\nButton*..*Frame_FuellFarbe=9 9 9\r\n");
  ASSERT_TRUE(QZStyle_Laden(QStringLiteral("STANDARD")));
  EXPECT_EQ(QZStyle_Wert(QStringLiteral("Button*..*Frame_FuellFarbe")), "1 2 3") << "the first of two keys counts";
}

TEST_F(StyleTest, AnotherSheetFallsBackToTheStandardSheet) {
  const QString res = ResourcesAnlegen();
  ASSERT_TRUE(QZStyle_Laden(QStringLiteral("STANDARD")));
  // Keys missing from the "dunkel" sheet, such as the border colour, come from the standard sheet.
  Schreiben(res + QStringLiteral("/qzstyle_dunkel.style"), "*STAND=dunkel_1\nButton*..*Frame_FuellFarbe=010 010 010\n");
  ASSERT_TRUE(QZStyle_Laden(QStringLiteral("dunkel")));
  EXPECT_EQ(QZStyle_Wert(QStringLiteral("Button*..*Frame_FuellFarbe")), "010 010 010");
  EXPECT_EQ(QZStyle_Wert(QStringLiteral("Button*..*Frame_RandFarbe")), "150 150 150");

  // Neither file nor resource: an empty current sheet, lookups reach the standard one.
  EXPECT_FALSE(QZStyle_Laden(QStringLiteral("gibtsnicht")));
  EXPECT_EQ(QZStyle_Wert(QStringLiteral("Button*..*Frame_FuellFarbe"), true), "255 255 255");
  // A name that would leave the folder is never read as a file.
  EXPECT_FALSE(QZStyle_Laden(QStringLiteral("../Resources/qzstyle_dunkel")));
}

}  // namespace
