/*
 * Checks the text helpers: display conversion of marker characters, removal of trailing line
 * breaks, lists whose last character is their separator, number lists, counting of occurrences,
 * and CQZNameValueList with its set and append helpers. Each test runs a table of cases and
 * compares exact results or exact error texts.
 */
#include "base/error.h"
#include "base/text_utils.h"
#include "base/texts.h"

#include <gtest/gtest.h>

namespace {

const QString M{QChar(kZeilenMarke)};

// AnzeigeText turns kZeilenMarke into \r\n, kEuroTransfer into U+20AC and kListenEnde into U+203A,
// then drops leading and trailing \r\n pairs, while a lone \r stays; with the flag set, each & is
// doubled.
TEST(AnzeigeText, ConvertsSpecialCharactersAndTrimsLineBreaks) {
  struct Fall {
    QString ein;
    bool ampersands;
    QString aus;
  } faelle[] = {
      {M + "Wort" + M + M, false, "Wort"},
      {"\r\n", false, ""},
      {M, false, ""},
      {M + M, false, ""},
      {"a" + M + "b", false, "a\r\nb"},
      {QString(QChar(kEuroTransfer)) + "5", false, QString(QChar(0x20AC)) + "5"},
      {"x" + QString(QChar(kListenEnde)) + "y", false, "x" + QString(QChar(0x203A)) + "y"},
      {"A&B && C", true, "A&&B &&&& C"},
      {"A&B", false, "A&B"},
      {"\r\n\r\n\r\n", false, ""},
      {"\r\nx", false, "x"},
      {"ab\r\n", false, "ab"},
      {"\r", false, "\r"},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(AnzeigeText(f.ein, f.ampersands), f.aus) << f.ein.toStdString();
}

TEST(UmbruecheHintenEntfernen, DropsTrailingPairsOnly) {
  // Only trailing \r\n pairs go: a leading pair stays, and a lone \n does not count as a break.
  EXPECT_EQ(UmbruecheHintenEntfernen("\r\nab\r\n\r\n"), "\r\nab");
  EXPECT_EQ(UmbruecheHintenEntfernen("\r\n"), "");
  EXPECT_EQ(UmbruecheHintenEntfernen("a\n"), "a\n");
  EXPECT_EQ(UmbruecheHintenEntfernen(""), "");
}

// The last character splits the text before it, each piece ending at a separator, so "|" gives no
// items and "||" two empty ones.
TEST(ListeAufteilen, LastCharacterIsTheSeparator) {
  struct Fall {
    QString ein;
    QStringList aus;
  } faelle[] = {
      {"", {}},
      {"|", {}},
      {"||", {"", ""}},
      {"a|", {"a"}},
      {"a|b|", {"a", "b"}},
      {"a||b|", {"a", "", "b"}},
      {"a;b", {"a;"}},  // no trailing separator: the last piece is lost
      {"a\x03" "b\x03", {"a", "b"}},
  };
  for (const Fall& f : faelle) EXPECT_EQ(ListeAufteilen(f.ein), f.aus) << f.ein.toStdString();
}

TEST(ListeZahlen, ReadsItemsInDotForm) {
  // Items that are not numbers, empty ones included, read as 0.0; in "7" the 7 is the separator
  // with nothing before it, so the list is empty.
  EXPECT_EQ(ListeZahlen("1.5;x;;-2;"), (QList<double>{1.5, 0.0, 0.0, -2.0}));
  EXPECT_TRUE(ListeZahlen("7").isEmpty());
}

// Matches do not overlap, so "aa" counts once in "aaa"; a limit of 0 sets no cap, a limit of 2
// stops the count at 2, and an empty part counts 0.
TEST(AnzahlVorkommen, CountsNonOverlappingUpToLimit) {
  struct Fall {
    QString teil, text;
    int limit, aus;
  } faelle[] = {
      {".", "10.0.0.1", 0, 3}, {"aa", "aaaa", 0, 2}, {"aa", "aaa", 0, 1},
      {"a", "aaaa", 2, 2},     {"", "abc", 0, 0},    {"x", "", 0, 0},
  };
  for (const Fall& f : faelle) EXPECT_EQ(AnzahlVorkommen(f.teil, f.text, f.limit), f.aus);
}

TEST(NameValueList, SetReplacesAppendsInsertsOrDrops) {
  CQZNameValueList l;
  Liste_WertSetzen(l, "a", "1");
  Liste_WertSetzen(l, "b", "2");
  Liste_WertSetzen(l, "a", "3");  // in place
  EXPECT_EQ(l.Eintraege, (QStringList{"a=3", "b=2"}));
  // The last argument is a position: 0 inserts at the front, one beyond the end appends, and -1
  // adds nothing.
  Liste_WertSetzen(l, "c", "4", 0);
  Liste_WertSetzen(l, "d", "5", 99);  // past the end: appended
  Liste_WertSetzen(l, "e", "6", -1);  // dropped
  EXPECT_EQ(l.Eintraege, (QStringList{"c=4", "a=3", "b=2", "d=5"}));
  EXPECT_EQ(l.Value("b"), "2");
  // Lookup by name is case-sensitive; a missing name gives the empty text.
  EXPECT_EQ(l.Value("B"), "");
  // Text puts \r\n after every entry, the last one included.
  EXPECT_EQ(l.Text(), "c=4\r\na=3\r\nb=2\r\nd=5\r\n");
}

TEST(NameValueList, RejectsSeparatorAndLineBreakWithExactTexts) {
  struct Fall {
    QString name, value, meldung;
  } faelle[] = {
      {"a=b", "v", "Name contains NameValueSeparator '='\r\nName:\r\na=b\r\nValue:\r\nv"},
      {"n", "x=y", "Value contains NameValueSeparator '='\r\nName:\r\nn\r\nValue:\r\nx=y"},
      {"a\r\nb", "v", "Name 'a\r\nb' contains LineBreak\r\nName:\r\na\r\nb\r\nValue:\r\nv"},
      {"n", "1\r\n2", "Value '1\r\n2' contains LineBreak\r\nName:\r\nn\r\nValue:\r\n1\r\n2"},
  };
  for (const Fall& f : faelle) {
    CQZNameValueList l;
    try {
      Liste_WertSetzen(l, f.name, f.value);
      ADD_FAILURE() << "no error for " << f.name.toStdString();
    } catch (const EQZFehler& e) {
      EXPECT_EQ(e.Meldung(), f.meldung);
    }
    // A rejected pair leaves the list unchanged.
    EXPECT_TRUE(l.Eintraege.isEmpty());
  }
}

TEST(NameValueList, AppendKeepsASetOfValues) {
  CQZNameValueList l;
  Liste_WertAnhaengen(l, "k", "x");
  Liste_WertAnhaengen(l, "k", "y");
  Liste_WertAnhaengen(l, "k", "x");  // already there
  Liste_WertAnhaengen(l, "k", "y");
  // Each value is stored followed by M, and a value already in the set is skipped.
  EXPECT_EQ(l.Value("k"), "x" + M + "y" + M);
  Liste_WertAnhaengen(l, "k", "xy");  // not mistaken for "x" or "y"
  EXPECT_EQ(l.Value("k"), "x" + M + "y" + M + "xy" + M);
}

TEST(NameValueList, AppendCharacterAvoidsTheListsOwnSeparators) {
  struct Fall {
    QChar trenner;
    QString umbruch;
    char16_t anhang;
  } faelle[] = {
      {u'=', M, kListenEnde},
      {QChar(kZeilenMarke), "\r\n", kListenEnde},
      {QChar(kZeilenMarke), QString(QChar(kListenEnde)), kListenTrenner},
  };
  // In every case the mark after the value differs from both the list's separator and its line
  // break.
  for (const Fall& f : faelle) {
    CQZNameValueList l(f.trenner, f.umbruch);
    Liste_WertAnhaengen(l, "k", "v");
    EXPECT_EQ(l.Value("k"), "v" + QString(QChar(f.anhang)));
  }
}

}  // namespace
