// The input field's rules without widgets: format reading, server and
// display forms, masks, number formatting and key-by-key typing.
#include "toolkit/eingabe_editor.h"
#include "toolkit/eingabe_format.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The first character is the decimal separator and the second the thousands separator, as the
// expected display "-1.234,50" shows for this pair.
const RQZEingabeTrenner kDeutsch{u',', u'.'};
const RQZEingabeTrenner kEnglisch{u'.', u','};

// The result of Setzen is not checked here; an unreadable format is left as teef_none with max
// length 0, as ReadsFormatTypes shows.
CQZEingabeFormat Format(const QString& format, RQZEingabeTrenner t = kDeutsch) {
  CQZEingabeFormat f(t);
  f.Setzen(format);
  return f;
}

// Types a sequence into a field: "\b" is Backspace, "\x7f" Delete. The text
// starts as the display form of `server`, all selected (as after focus).
RQZEingabeText Tippen(const CQZEingabeFormat& f, const QString& server, const QString& tasten) {
  RQZEingabeText t;
  t.text = f.ServerZuAnzeige(server);
  t.sel_start = 0;
  // The whole display text starts selected, so the first key replaces all of it rather than being
  // inserted.
  t.sel_len = static_cast<int>(t.text.size());
  t.caret = 0;
  // Keys go one at a time through the editor and change t in place: Backspace deletes backwards
  // (true), Delete forwards (false), and every other character is typed.
  for (QChar c : tasten) {
    if (c == u'\b')
      CQZEingabeEditor::Loeschen(f, t, true);
    else if (c == QChar(0x7f))
      CQZEingabeEditor::Loeschen(f, t, false);
    else
      CQZEingabeEditor::Zeichen(f, t, c);
  }
  return t;
}

TEST(EingabeFormat, ReadsFormatTypes) {
  struct Fall {
    QString format;
    TQZEingabeFormatType typ;
    bool lesbar;
    int max_laenge;
  };
  // An empty format and the plain types are readable with no typing limit; a control character or
  // a 1001-character format is refused and the format falls back to teef_none.
  const Fall faelle[] = {
      {"", TQZEingabeFormatType::teef_none, true, 0},
      {"MEHRZEILIG", TQZEingabeFormatType::teef_mehrzeilig, true, 0},
      {"PASSWORD", TQZEingabeFormatType::teef_password, true, 0},
      {"DATUM", TQZEingabeFormatType::teef_date, true, 10},
      {"ZEIT", TQZEingabeFormatType::teef_time, true, 5},
      {"ZEIT_MINUTEN", TQZEingabeFormatType::teef_time_min, true, 5},
      {"-#,##0.00", TQZEingabeFormatType::teef_number, true, 10},
      {"0.##", TQZEingabeFormatType::teef_number, true, 4},
      {"AA-000", TQZEingabeFormatType::teef_custom, true, 6},
      {"-", TQZEingabeFormatType::teef_none, false, 0},       // nothing to type into
      {".00", TQZEingabeFormatType::teef_custom, true, 3},     // "." first: a mask
      {"0.0.0", TQZEingabeFormatType::teef_custom, true, 5},   // two points: a mask
      {"A\x01" "A", TQZEingabeFormatType::teef_none, false, 0},  // control character
      {QString(1001, u'0'), TQZEingabeFormatType::teef_none, false, 0},
  };
  for (const Fall& f : faelle) {
    CQZEingabeFormat e(kDeutsch);
    EXPECT_EQ(e.Setzen(f.format), f.lesbar) << f.format.toStdString();
    EXPECT_EQ(e.Typ(), f.typ) << f.format.toStdString();
    EXPECT_EQ(e.InputMaxLength(), f.max_laenge) << f.format.toStdString();
  }
  // In "-#,##0.00" the part "#,##0" holds four digit places and ".00" two, so anz_vorkomma is 4,
  // anz_dec 2, and the largest text is "9999,99" with the German comma.
  const RQZEingabe_Nummer n = Format("-#,##0.00").Nummer();
  EXPECT_TRUE(n.negativ);
  EXPECT_TRUE(n.hat_tausend_trenner);
  EXPECT_FALSE(n.fix);
  EXPECT_EQ(n.anz_vorkomma, 4);
  EXPECT_EQ(n.anz_dec, 2);
  EXPECT_EQ(n.max_txt, "9999,99");
  EXPECT_EQ(n.min_txt, "-9999,99");
  // The three number formats type differently in TypingTable: "0.##" fills from the right (1 gives
  // 0.01), "0.00" starts with the integer (5 gives 5.00), "-#,##0.00" fills the integer part from
  // the right.
  EXPECT_EQ(n.InputType, TQZEingabe_Nummer_InputType::teent_hinten);
  EXPECT_EQ(Format("0.##").Nummer().InputType, TQZEingabe_Nummer_InputType::teent_dz);
  EXPECT_EQ(Format("0.00").Nummer().InputType, TQZEingabe_Nummer_InputType::teent_vorne);
}

TEST(EingabeFormat, ServerAndDisplayForms) {
  struct Fall {
    QString format;
    RQZEingabeTrenner trenner;
    QString server, anzeige, zurueck;
  };
  // The last column is the display form fed back, not the original server text. For example,
  // "-1234.5" shows as "-1.234,50" and comes back as "-1,234.50". Out-of-range values clamp:
  // "0.00" has one integer digit, so 123456 becomes 9,99. Invalid dates become zeros. ZEIT reads
  // hours, so 13.75 is 13:45 because 0.75 × 60 = 45. ZEIT_MINUTEN caps 99999 at 1439, which is
  // 23:59.
  const Fall faelle[] = {
      {"-#,##0.00", kDeutsch, "-1234.5", "-1.234,50", "-1,234.50"},
      {"-#,##0.00", kEnglisch, "-1234.5", "-1,234.50", "-1,234.50"},
      {"#,##0.00", kDeutsch, "-5", "5,00", "5.00"},             // no sign allowed
      {"0.00", kDeutsch, "123456", "9,99", "9.99"},             // above the largest value
      {"#,##0", kDeutsch, "nan", "0", "0"},
      {"#,##0", kDeutsch, "1e5", "0", "0"},
      {"0000", kDeutsch, "12", "0012", "0012"},
      {"DATUM", kDeutsch, "99999999", "31.12.2099", "20991231"},
      {"DATUM", kDeutsch, "20240229", "29.02.2024", "20240229"},
      {"DATUM", kDeutsch, "20230229", "00.00.0000", "00000000"},
      {"DATUM", kDeutsch, "", "00.00.0000", "00000000"},
      {"ZEIT", kDeutsch, "13.75", "13:45", "13.75"},
      {"ZEIT", kDeutsch, "7.5", "07:30", "7.5"},
      {"ZEIT", kDeutsch, "25", "00:00", "0"},
      {"ZEIT_MINUTEN", kDeutsch, "600", "10:00", "600"},
      {"ZEIT_MINUTEN", kDeutsch, "-5", "00:00", "0"},
      {"ZEIT_MINUTEN", kDeutsch, "99999", "23:59", "1439"},
      {"AA-000", kDeutsch, "", "__-000", "__-000"},
      {"AA-000", kDeutsch, "ab123", "AB-123", "AB-123"},
      {"", kDeutsch, QString("a") + QChar(0x8A) + "b" + QChar(0x80), "a|b€", QString("a|b") + QChar(0x80)},
      {"MEHRZEILIG", kDeutsch, QString("a") + QChar(0x8A) + "b", "a\r\nb", QString("a") + QChar(0x8A) + "b"},
  };
  for (const Fall& f : faelle) {
    const CQZEingabeFormat e = Format(f.format, f.trenner);
    const QString anzeige = e.ServerZuAnzeige(f.server);
    EXPECT_EQ(anzeige, f.anzeige) << f.format.toStdString() << " " << f.server.toStdString();
    // Converting the display form back checks the round trip.
    EXPECT_EQ(e.AnzeigeZuServer(anzeige), f.zurueck) << f.format.toStdString() << " " << f.server.toStdString();
  }
  // A memo's final CR is dropped.
  EXPECT_EQ(Format("MEHRZEILIG").AnzeigeZuServer("a\r\nb\r"), QString("a") + QChar(0x8A) + "b");
}

TEST(EingabeFormat, SameValue) {
  struct Fall {
    QString format;
    QString a, b;
    bool anzeige, gleich;
  };
  // With the anzeige flag both texts are read in display form (German comma). An empty value never
  // equals even "0", while "-0" equals "0".
  const Fall faelle[] = {
      {"0.00", "1.50", "1.5", false, true},
      {"0.00", "1,50", "1,5", true, true},
      {"#,##0.00", "1,234.5", "1234.50", false, true},
      {"0.00", "1.5", "1.51", false, false},
      {"0.00", "", "0", false, false},  // unreadable never equals
      {"0.00", "-0", "0", false, true},
      {"DATUM", "24.12.2024", "24122024", true, true},
      {"DATUM", "99999999", "20991231", false, false},
      {"ZEIT", "13.75", "13.750", false, true},
      {"ZEIT", "13:45", "13:46", true, false},
      {"", "a", "A", false, false},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(Format(f.format).WerteGleich(f.a, f.b, f.anzeige), f.gleich)
        << f.format.toStdString() << " " << f.a.toStdString() << " / " << f.b.toStdString();
}

TEST(EingabeFormat, MaskLaying) {
  const CQZEingabeFormat datum = Format("DATUM");
  EXPECT_EQ(datum.Maskieren("12052020"), "12.05.2020");
  EXPECT_EQ(datum.Maskieren("12.05.2020"), "12.05.2020");
  // A short input leaves the remaining date digits at 0, and a long one ("12052020999") is cut to
  // the mask's length.
  EXPECT_EQ(datum.Maskieren("1"), "10.00.0000");
  EXPECT_EQ(datum.Maskieren("12052020999"), "12.05.2020");
  const CQZEingabeFormat m = Format("#A-aX-xZ-z0");
  // In this mask "#" shows a blank, letter places show "_", "0" shows 0 and "-" is a literal.
  EXPECT_EQ(m.Maskieren(""), " _-__-__-_0");
  EXPECT_EQ(m.Maskieren("1bcdef9g5"), "1B-cD-eF-90");
  EXPECT_EQ(m.Maskieren("x"), " _-__-__-_0");  // "x" does not fit "#"
}

TEST(EingabeFormat, TypingTable) {
  struct Fall {
    QString format;
    RQZEingabeTrenner trenner;
    QString server, tasten, anzeige;
    // -1 in caret skips the caret check for that row.
    int caret;  // -1: not checked
  };
  const QString del(QChar(0x7f));
  const Fall faelle[] = {
      // Entry from the right: 1, 2, 3 into the selected empty field.
      {"0.##", kEnglisch, "", "1", "0.01", 4},
      {"0.##", kEnglisch, "", "12", "0.12", 4},
      {"0.##", kEnglisch, "", "123", "1.23", 4},
      {"0.##", kEnglisch, "", "1234", "1.23", 4},  // beyond the digit count: dropped
      {"0.##", kEnglisch, "", "123\b", "0.12", 4},
      {"0.##", kEnglisch, "", "5", "0.05", 4},
      // Masks.
      {"AA-000", kDeutsch, "", "ab1", "AB-100", 4},
      {"AA-000", kDeutsch, "", "abx", "AB-000", 3},
      {"AA-000", kDeutsch, "", "a1", "A_-000", 1},
      {"AA-000", kDeutsch, "", "ab12\b", "AB-100", 4},
      {"DATUM", kDeutsch, "", "24122024", "24.12.2024", 10},
      {"DATUM", kDeutsch, "20240101", "3112", "31.12.0000", 6},
      {"ZEIT", kDeutsch, "", "0930", "09:30", 5},
      {"ZEIT_MINUTEN", kDeutsch, "", "1", "10:00", 1},
      // Numbers: a sign, separators, the integer part filling from the right.
      {"-#,##0.00", kDeutsch, "", "1234", "1.234,00", 5},
      {"-#,##0.00", kDeutsch, "", "1234,5", "1.234,50", 7},
      {"-#,##0.00", kDeutsch, "", "-12", "-12,00", 3},
      {"-#,##0.00", kDeutsch, "", "12-", "-12,00", 3},
      {"-#,##0.00", kDeutsch, "", "12345", "1.234,50", 7},  // integer part full: on into the fraction
      {"#,##0.00", kDeutsch, "", "-12", "12,00", 2},       // no sign allowed
      {"#,##0.00", kDeutsch, "", "12\b", "1,00", 1},
      {"#,##0.00", kDeutsch, "", "1,2,3", "1,30", 3},     // the separator goes back to the fraction's start
      {"#,##0.00", kDeutsch, "", "1,,3", "13,00", 2},     // at the fraction's start it goes before the separator
      {"0.00", kEnglisch, "", "5", "5.00", 1},
      {"0.00", kEnglisch, "", "53", "5.30", 3},
      {"0.00", kEnglisch, "", "534\b", "5.30", 3},
      {"0000", kDeutsch, "", "53", "0053", 4},
      {"0000", kDeutsch, "", "53\b", "0005", 4},
      {"0000", kDeutsch, "", "12345", "1234", 4},
      {"#,##0", kDeutsch, "1234567", "x", "9.999", -1},  // letters never enter a number
  };
  for (const Fall& f : faelle) {
    const CQZEingabeFormat e = Format(f.format, f.trenner);
    const RQZEingabeText t = Tippen(e, f.server, f.tasten);
    EXPECT_EQ(t.text, f.anzeige) << f.format.toStdString() << " typed " << f.tasten.toStdString();
    if (f.caret >= 0) {
      // The caret is only compared where the row gives a position of at least 0.
      EXPECT_EQ(t.caret, f.caret) << f.format.toStdString() << " typed " << f.tasten.toStdString();
    }
  }
}

TEST(EingabeFormat, SelectionAndPaste) {
  const CQZEingabeFormat n = Format("-#,##0.00", kDeutsch);
  // Selecting "234,5" removes the three integer digits and zeroes the fraction digit 5. That
  // leaves "1" before the comma and "06" after it.
  RQZEingabeText t{"1.234,56", 0, 2, 5};  // "234,5" selected: integer digits go, fraction digits become 0
  CQZEingabeEditor::Loeschen(n, t, true);
  EXPECT_EQ(t.text, "1,06");
  const CQZEingabeFormat d = Format("DATUM");
  RQZEingabeText p{"00.00.0000", 0, 0, 0};
  CQZEingabeEditor::Einfuegen(d, p, "24.12.2024");
  EXPECT_EQ(p.text, "24.12.2024");
  // With the month selected, typing '1' writes the first month digit. The caret then moves to 4,
  // just before the second month digit.
  RQZEingabeText q{"00.00.0000", 3, 3, 2};  // the month selected
  CQZEingabeEditor::Zeichen(d, q, u'1');
  EXPECT_EQ(q.text, "00.10.0000");
  EXPECT_EQ(q.caret, 4);
}

TEST(EingabeFormat, MemoLimitNeverNegative) {
  // In each case the result is the larger of the two values and never below zero, so (-3, 0) gives
  // 0.
  EXPECT_EQ(QZEingabe_MemoGrenze(100, 50), 100);
  EXPECT_EQ(QZEingabe_MemoGrenze(100, 150), 150);
  EXPECT_EQ(QZEingabe_MemoGrenze(100, 250), 250);  // "2 x max - length" would be -50
  EXPECT_EQ(QZEingabe_MemoGrenze(-3, 0), 0);
}

}  // namespace
