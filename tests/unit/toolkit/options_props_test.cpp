// Option lists and the property sets' readers.
#include "base/options.h"
#include "base/numbers.h"
#include "toolkit/ctrl_props.h"

#include <gtest/gtest.h>

namespace {

// Opt_Flag matches only a whole ';'-separated item, with case counting: "XTAB" and "tab" do not
// match "TAB", and an empty list matches nothing.
TEST(Optionen, FlagsValuesAndNumbers) {
  EXPECT_TRUE(Opt_Flag(QStringLiteral("TAB"), QStringLiteral("TAB")));
  EXPECT_TRUE(Opt_Flag(QStringLiteral("X;TAB;Y"), QStringLiteral("TAB")));
  EXPECT_FALSE(Opt_Flag(QStringLiteral("XTAB;TAB2"), QStringLiteral("TAB")));
  EXPECT_FALSE(Opt_Flag(QStringLiteral("tab"), QStringLiteral("TAB")));
  EXPECT_FALSE(Opt_Flag(QString(), QStringLiteral("TAB")));

  // A value follows "=" or ":". When both forms name the key, the "=" entry wins even though it
  // comes later, and a name inside a longer one ("XBADGE") is not found.
  struct Fall {
    const char* liste;
    const char* name;
    const char* wert;
  } faelle[] = {
      {"BADGE=3;TAB", "BADGE", "3"},
      {";A:7;", "A", "7"},
      {"A:1;A=2", "A", "2"},                 // "=" is searched first
      {"Q=\"a;b\";X=1", "Q", "a;b"},          // quoted value may hold ";"
      {"Q=\"offen;X=1", "Q", "offen"},        // no closing quote: up to ";"
      {"XBADGE=4", "BADGE", ""},
      {"BADGE=", "BADGE", ""},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(Opt_Wert(QLatin1String(f.liste), QLatin1String(f.name)), QLatin1String(f.wert)) << f.liste;

  // The C locale is set before "3.6" is read. Opt_Zahl rounds it to 4, gives 0 for text it cannot
  // read, and caps 1e300 at the largest int.
  QZLocale_Setzen(QLocale::c());
  EXPECT_EQ(Opt_Zahl(QStringLiteral("MAXZEILEN=3.6"), QStringLiteral("MAXZEILEN")), 4);
  EXPECT_EQ(Opt_Zahl(QStringLiteral("MAXZEILEN=abc"), QStringLiteral("MAXZEILEN")), 0);
  EXPECT_EQ(Opt_Zahl(QStringLiteral("N=1e300"), QStringLiteral("N")), std::numeric_limits<int>::max());
}

TEST(FrameProps, AssignPropStringTransparencyAndMargins) {
  QZLocale_Setzen(QLocale::c());
  CQZCtrl_Frame_Props f;
  // RANDABSTAND 3.6 rounds to 4, and the fill colour TRANSP is stored as "NONE".
  f.AssignPropString(QStringLiteral("RANDABSTAND=3.6;HINTERGRUNDFARBE=TRANSP;RANDFARBE=1 2 3"), false);
  EXPECT_EQ(f.RandAbstand(), 4);
  EXPECT_EQ(f.FuellFarbe(), "NONE");
  EXPECT_EQ(f.RandFarbe(), "1 2 3");
  // Only keys with a value count, unless all are assigned.
  f.AssignPropString(QStringLiteral("RANDDICKE=2"), false);
  EXPECT_EQ(f.RandAbstand(), 4);
  EXPECT_EQ(f.RandFarbe(), "1 2 3");
  // With true, every key not in the string is reset: the margin becomes 0 and the border colour
  // empty, while RANDDICKE takes its new value.
  f.AssignPropString(QStringLiteral("RANDDICKE=2"), true);
  EXPECT_EQ(f.RandAbstand(), 0);
  EXPECT_TRUE(f.RandFarbe().isEmpty());
  EXPECT_EQ(f.RandDicke(), "2");
  // Negative and absurd margins do not wrap around.
  f.SetRandAbstand(-7);
  // -7 is stored as -1, and 99999999999 is capped at 10000.
  EXPECT_EQ(f.RandAbstand(), -1);
  f.AssignPropString(QStringLiteral("RANDABSTAND=99999999999"), false);
  EXPECT_EQ(f.RandAbstand(), 10000);
}

TEST(TextProps, SchnellFormatAndDisplayText) {
  CQZCtrl_Text_Props t;
  // Each letter sets a property: "R" the alignment and "B" bold. A later call with other letters
  // leaves bold on.
  t.SchnellFormat(QStringLiteral("CRB"));
  EXPECT_EQ(t.Ausrichtung(), "R");
  EXPECT_TRUE(t.Fett());
  EXPECT_FALSE(t.Kursiv());
  t.SchnellFormat(QStringLiteral("MK"));
  EXPECT_EQ(t.VertAusrichtung(), "M");
  EXPECT_TRUE(t.Fett()) << "letters never switch a flag off";
  EXPECT_TRUE(t.Kursiv());
  // SetText turns 0x0080 into the euro sign and 0x008A into CR LF.
  t.SetText(QString(QChar(0x0080)) + QStringLiteral("5") + QChar(0x008A) + QStringLiteral("x"));
  EXPECT_EQ(t.Text(), QString(QChar(0x20AC)) + QStringLiteral("5\r\nx"));
}

TEST(Props, ChangedFollowsTheSettersRule) {
  CQZCtrl_Frame_Props f;
  EXPECT_TRUE(f.GetChanged()) << "changed at creation";
  f.SetChanged(false);
  f.SetFuellFarbe(QString());
  EXPECT_FALSE(f.GetChanged()) << "same value";
  f.SetFuellFarbe(QStringLiteral("1 1 1"));
  EXPECT_TRUE(f.GetChanged());
  f.SetChanged(false);
  f.SetCurrentStyle(QStringLiteral(".h"));
  EXPECT_TRUE(f.GetChanged()) << "a new state code";
  CQZCtrl_Text_Props t;
  t.SetChanged(false);
  // Only the right-click export setter leaves the changed flag alone; the fill colour setter sets
  // it only for a different value.
  t.SetRK_Export(!t.RK_Export());
  EXPECT_FALSE(t.GetChanged()) << "right-click export does not mark the set";
}

}  // namespace
