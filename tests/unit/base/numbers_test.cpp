/*
 * Unit tests of the number helpers under fixed German and US locales: the locale snapshot, reading
 * and writing numbers, padding, colour text, byte sizes and the decibel conversions.
 * QZLocale_Setzen changes state that later code reads, so the fixture resets it to the system
 * locale after each test.
 */
#include "base/error.h"
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// German uses a comma for decimals and a dot for thousands, US the reverse, so the separator cases
// read differently under each.
const QLocale kDeutsch(QLocale::German, QLocale::Germany);
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

class Zahlen : public ::testing::Test {
 protected:
  void TearDown() override { QZLocale_Setzen(QLocale::system()); }
};

// The snapshot holds the locale's separators and a short date format expected with four-digit
// years in both locales.
TEST_F(Zahlen, SnapshotWidensShortYears) {
  QZLocale_Setzen(kDeutsch);
  EXPECT_EQ(QZLocale()->dezimal, ",");
  EXPECT_EQ(QZLocale()->tausender, ".");
  EXPECT_EQ(QZLocale()->datum_kurz, "dd.MM.yyyy");
  QZLocale_Setzen(kUS);
  EXPECT_EQ(QZLocale()->datum_kurz, "M/d/yyyy");
}

// Each text is read under both locales. With punkt true the dot form applies everywhere; with
// false the user's separators apply, so 2,5 is 2.5 in German and 25 in US, where the comma groups
// thousands. Empty text gives 0, while text that is not wholly a finite number, inf, nan and 1e999
// included, gives the default kStd.
TEST_F(Zahlen, LesenPerLocale) {
  const double kStd = -7;
  struct Fall {
    QString text;
    bool punkt;
    double de, us;
  } faelle[] = {
      {"1,234.5", true, 1234.5, 1234.5},  // dot form on every locale
      {"1.5", true, 1.5, 1.5},
      {"-0.25", true, -0.25, -0.25},
      {"1.234,5", false, 1234.5, 1.2345},  // the user's own notation
      {"1,234.5", false, 1.2345, 1234.5},
      {"2,5", false, 2.5, 25},
      {"", false, 0, 0},  // empty is 0, not the default
      {"", true, 0, 0},
      {"abc", false, kStd, kStd},
      {"abc", true, kStd, kStd},
      {"12abc", true, kStd, kStd},
      {"1E3", true, 1000, 1000},
      {"inf", true, kStd, kStd},
      {"nan", false, kStd, kStd},
      {"1e999", true, kStd, kStd},
  };
  for (const Fall& f : faelle) {
    QZLocale_Setzen(kDeutsch);
    EXPECT_EQ(Zahl_Lesen(f.text, kStd, f.punkt), f.de) << "de " << f.text.toStdString();
    QZLocale_Setzen(kUS);
    EXPECT_EQ(Zahl_Lesen(f.text, kStd, f.punkt), f.us) << "us " << f.text.toStdString();
  }
  // A locale whose thousands separator is neither "." nor ",".
  const QLocale frankreich(QLocale::French, QLocale::France);
  QZLocale_Setzen(frankreich);
  // French groups with its own separator, so the text is built from groupSeparator().
  EXPECT_EQ(Zahl_Lesen("1" + frankreich.groupSeparator() + "234,5"), 1234.5);
  // Without punkt a dot is not French notation, so the default comes back.
  EXPECT_EQ(Zahl_Lesen("1.5", kStd), kStd);
  EXPECT_EQ(Zahl_Lesen("1,234.5", kStd, true), 1234.5);
  // Writing and then reading under French returns the value unchanged.
  EXPECT_EQ(Zahl_Lesen(Zahl_Schreiben(-0.125)), -0.125);
}

// Shortest text with at most 15 significant digits, so 0.1 + 0.2 prints as 0.3. 1e15 and 1.5e-7
// switch to the E form. The comma form differs only in the separator, and reading it back gives
// the dot form's value.
TEST_F(Zahlen, SchreibenShortestWithLocaleSeparator) {
  struct Fall {
    double wert;
    QString punkt;
  } faelle[] = {
      {0, "0"},
      {1234.5, "1234.5"},
      {-0.25, "-0.25"},
      {0.1 + 0.2, "0.3"},  // 15 significant digits
      {1.0 / 3, "0.333333333333333"},
      {100, "100"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {0.00001, "0.00001"},
      {1.5e-7, "1.5E-7"},
      {-2.5e20, "-2.5E20"},
  };
  QZLocale_Setzen(kDeutsch);
  for (const Fall& f : faelle) {
    EXPECT_EQ(Zahl_Schreiben(f.wert, true), f.punkt);
    QString de = f.punkt;
    de.replace('.', ',');
    EXPECT_EQ(Zahl_Schreiben(f.wert, false), de);
    EXPECT_EQ(Zahl_Lesen(Zahl_Schreiben(f.wert, false)), f.punkt.toDouble());
  }
  QZLocale_Setzen(kUS);
  EXPECT_EQ(Zahl_Schreiben(1234567.5), "1234567.5");  // no thousands separators
}

// Pads on the left with the whole pad string until the width is reached, so 7 padded to 4 with ab
// gives abab7, one character over. Width 0 leaves the number as is, and a number wider than the
// width throws EQZFehler.
TEST_F(Zahlen, Auffuellen) {
  EXPECT_EQ(Zahl_Auffuellen(7, 2, "0"), "07");
  EXPECT_EQ(Zahl_Auffuellen(7, 4, " "), "   7");
  EXPECT_EQ(Zahl_Auffuellen(12, 2, "0"), "12");
  EXPECT_EQ(Zahl_Auffuellen(123456, 0, "0"), "123456");
  EXPECT_EQ(Zahl_Auffuellen(7, 4, "ab"), "abab7");  // whole pads until the width is reached
  try {
    Zahl_Auffuellen(123, 2, "0");
    ADD_FAILURE();
  } catch (const EQZFehler& e) {
    EXPECT_EQ(e.Meldung(), "Zahl '123' zu größ für Formatierunglänge 2!");
  }
}

// Colour text is three blank-separated parts, optionally after RGB with or without colon and
// blank, read as 0xAARRGGBB with alpha FF. Each part keeps its low 8 bits, so 300 becomes 0x2C.
// Texts without three parts give black, or white when weiss is true. With weiss true a part that
// is not a number counts as 255, so x 0 0 gives red.
TEST_F(Zahlen, FarbeLesen) {
  struct Fall {
    QString text;
    bool weiss;
    quint32 farbe;
  } faelle[] = {
      {"RGB: 034 187 170", false, 0xFF22BBAA},
      {"RGB:1 2 3", false, 0xFF010203},
      {"RGB 1 2 3", false, 0xFF010203},
      {"RGB1 2 3", false, 0xFF010203},
      {"000 000 000", true, 0xFF000000},
      {"10 20", false, 0xFF000000},
      {"10 20", true, 0xFFFFFFFF},
      {"300 0 0", false, 0xFF2C0000},  // low 8 bits: 44
      {"1  2 3", false, 0xFF000000},   // two blanks: four parts
      {"x 0 0", false, 0xFF000000},
      {"x 0 0", true, 0xFFFF0000},
      {"NONE", true, 0xFFFFFFFF},
      {"", false, 0xFF000000},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(Farbe_Lesen(f.text, f.weiss), f.farbe) << f.text.toStdString();
}

// Divides by 1024 per step up to TB and writes the locale's decimal separator: 1536 B is 1,5 KB in
// German and 1.5 KB in US. 2048 TB stays in TB, and negative sizes stay in bytes.
TEST_F(Zahlen, GroesseText) {
  struct Fall {
    qint64 bytes;
    QString de;
  } faelle[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1536, "1,5 KB"},
      {1024 * 1024 - 1, "1024 KB"},  // 1023.999 rounds up after the step
      {qint64(5) * 1024 * 1024 * 1024 / 4, "1,25 GB"},
      {qint64(2048) * 1024 * 1024 * 1024 * 1024, "2048 TB"},
      {-5000, "-5000 B"},
  };
  QZLocale_Setzen(kDeutsch);
  for (const Fall& f : faelle) EXPECT_EQ(Groesse_Text(f.bytes), f.de);
  QZLocale_Setzen(kUS);
  EXPECT_EQ(Groesse_Text(1536), "1.5 KB");
}

// Both take a second argument, 2 or 1 here: 20 dB with 2 gives 10, and 100 with 1 gives 20 dB. A
// round trip with the same argument returns the input within 1e-9.
TEST(Dezibel, InverseOfEachOther) {
  EXPECT_DOUBLE_EQ(dB_Linear(20, 2), 10);
  EXPECT_DOUBLE_EQ(Linear_dB(100, 1), 20);
  for (double v : {-30.0, 0.0, 3.0, 17.5}) EXPECT_NEAR(Linear_dB(dB_Linear(v, 2), 2), v, 1e-9);
}

}  // namespace
