/*
 * Unit tests of the date and time helpers: time stamps built from chosen parts, eight-digit server
 * dates checked, shown and read back, and times and hour or minute values converted between
 * display and server forms. Durations are also written in compact and full forms. Each test runs a
 * table of inputs and expected outputs through the function under test. Where a result must not
 * depend on the user's notation, the locale is set and then reset to the system locale.
 */
#include "base/date_time.h"
#include "base/error.h"
#include "base/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(Zeitstempel, SelectedPartsJoined) {
  // 9:05:07.123 gives the parts 20240131, 0905 and 07123, seconds and milliseconds run together,
  // joined by underscores.
  const QDateTime t(QDate(2024, 1, 31), QTime(9, 5, 7, 123));
  struct Fall {
    bool d, u, s;
    QString aus;
  } faelle[] = {
      {true, true, true, "20240131_0905_07123"}, {true, false, false, "20240131"},
      {false, true, false, "0905"},              {false, true, true, "0905_07123"},
      {true, false, true, "20240131_07123"},     {false, false, false, ""},
  };
  for (const Fall& f : faelle) EXPECT_EQ(Zeitstempel(t, f.d, f.u, f.s), f.aus);
  // Digits only, whatever the user's notation.
  QZLocale_Setzen(QLocale(QLocale::Arabic, QLocale::Egypt));
  EXPECT_EQ(Zeitstempel(t), "20240131_0905_07123");
  QZLocale_Setzen(QLocale::system());
  // With no arguments the stamp uses the current time and carries all three parts: 8 + 1 + 4 + 1 +
  // 5 = 19 characters.
  EXPECT_EQ(Zeitstempel().size(), 19);  // now
}

// Malformed or out-of-range server dates are formally invalid: 18991231, 21000101, month 13, day
// 32, seven digits, letters, all zeros. Well-formed dates missing from the calendar, such as 30
// February or 29 February 2023, do not exist. Both kinds show as 00.00.0000, except 99999999,
// which is formally invalid yet shown as 31.12.2099.
TEST(Datum, PruefenAnzeigeServer) {
  const QString kFormal = "Datum ist formal ungültig.";
  const QString kFehlt = "Datum existiert nicht.";
  struct Fall {
    QString server, pruefen, anzeige;
  } faelle[] = {
      {"20240229", "", "29.02.2024"},
      {"20240230", kFehlt, "00.00.0000"},
      {"20230229", kFehlt, "00.00.0000"},
      {"20240431", kFehlt, "00.00.0000"},
      {"18991231", kFormal, "00.00.0000"},
      {"21000101", kFormal, "00.00.0000"},
      {"20241301", kFormal, "00.00.0000"},
      {"20240132", kFormal, "00.00.0000"},
      {"2024013", kFormal, "00.00.0000"},
      {"2024ab01", kFormal, "00.00.0000"},
      {"00000000", kFormal, "00.00.0000"},
      {"99999999", kFormal, "31.12.2099"},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(Datum_Pruefen(f.server), f.pruefen) << f.server.toStdString();
    EXPECT_EQ(Datum_Anzeige(f.server), f.anzeige) << f.server.toStdString();
  }

  // Back from dd.MM.yyyy: a non-existent day, year 9999, single-digit parts, a two-digit year and
  // empty text give 00000000. 99.99.9999 becomes 20991231, and dashes are accepted in place of
  // dots.
  struct Zurueck {
    QString anzeige, server;
  } zurueck[] = {
      {"29.02.2024", "20240229"}, {"30.02.2024", "00000000"}, {"31.12.9999", "00000000"},
      {"99.99.9999", "20991231"}, {"00.00.0000", "00000000"}, {"1.2.2024", "00000000"},
      {"01.02.24", "00000000"},   {"", "00000000"},           {"01-02-2024", "20240201"},
  };
  for (const Zurueck& z : zurueck) EXPECT_EQ(Datum_Server(z.anzeige), z.server) << z.anzeige.toStdString();
}

// Datum_Lesen gives midnight of a valid date, even 1850, which Datum_Pruefen rejects. All zeros, a
// short text or empty text give today. An impossible date, letters or month 13 throw EQZFehler.
TEST(Datum, LesenAtMidnightOrRaises) {
  EXPECT_EQ(Datum_Lesen("20240229"), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
  EXPECT_EQ(Datum_Lesen("18500101").date(), QDate(1850, 1, 1));
  for (const QString& jetzt : {QString("00000000"), QString("2024"), QString()})
    EXPECT_EQ(Datum_Lesen(jetzt).date(), QDate::currentDate());
  for (const QString& falsch : {QString("20240230"), QString("2024x101"), QString("20241301")})
    EXPECT_THROW(Datum_Lesen(falsch), EQZFehler) << falsch.toStdString();
}

// In every case here the date part is today. HHmm and HH:mm are read, while 24:00, minute 60, a
// dash, three digits and empty text give midnight. Letters or a blank between hours and minutes
// throw.
TEST(Uhrzeit, LesenForms) {
  const QDate heute = QDate::currentDate();
  struct Fall {
    QString text;
    QTime zeit;
  } faelle[] = {
      {"0930", QTime(9, 30)}, {"09:30", QTime(9, 30)}, {"2359", QTime(23, 59)},
      {"2400", QTime(0, 0)},  {"12:60", QTime(0, 0)},  {"09-30", QTime(0, 0)},
      {"930", QTime(0, 0)},   {"", QTime(0, 0)},
  };
  for (const Fall& f : faelle) {
    const QDateTime t = Uhrzeit_Lesen(f.text);
    EXPECT_EQ(t.date(), heute);
    EXPECT_EQ(t.time(), f.zeit) << f.text.toStdString();
  }
  EXPECT_THROW(Uhrzeit_Lesen("ab:cd"), EQZFehler);
  EXPECT_THROW(Uhrzeit_Lesen("9 30"), EQZFehler);
}

// Decimal hours to HH:mm: 13.75 h is 13 h and 0.75 * 60 = 45 min, and 0.01 h = 0.6 min shows as
// 00:01 while 23.9999 stays at 23:59. 24, negatives, letters, empty text and the comma form 9,5
// all give 00:00.
TEST(Stunden, AnzeigeAndServer) {
  QZLocale_Setzen(QLocale(QLocale::German, QLocale::Germany));  // dot form regardless
  struct Fall {
    QString ein, aus;
  } anzeige[] = {
      {"13.75", "13:45"}, {"24", "00:00"},      {"0", "00:00"},     {"-1", "00:00"},
      {"x", "00:00"},     {"23.9999", "23:59"}, {"1.5", "01:30"},   {"9,5", "00:00"},
      {"", "00:00"},      {"7", "07:00"},       {"0.01", "00:01"},
  };
  for (const Fall& f : anzeige) EXPECT_EQ(Stunden_Anzeige(f.ein), f.aus) << f.ein.toStdString();
  QZLocale_Setzen(QLocale::system());

  // HH:mm to server values: 12:30 is 12.5 h and 12 * 60 + 30 = 750 min, and 08:20 is 500 min and
  // 8.333 h to 15 significant digits. 25:70 and xx:yy are held at 1439 min. A text without a
  // colon, empty text or 00:00 give 0.
  struct Server {
    QString ein, stunden, minuten;
  } server[] = {
      {"12:30", "12.5", "750"}, {"08:20", "8.33333333333333", "500"},
      {"25:70", "23.9833333333333", "1439"},  // capped
      {"xx:yy", "23.9833333333333", "1439"},  // unreadable counts as 99
      {"1230", "0", "0"},       {"", "0", "0"},
      {"00:00", "0", "0"},
  };
  for (const Server& s : server) {
    EXPECT_EQ(Stunden_Server(s.ein), s.stunden) << s.ein.toStdString();
    EXPECT_EQ(Minuten_Server(s.ein), s.minuten) << s.ein.toStdString();
  }
}

// Minutes to HH:mm: 90 is 01:30 and 5 is 00:05. From 1439 upward the display stays at 23:59, while
// letters, empty text and 99999999999 give 00:00.
TEST(Minuten, Anzeige) {
  struct Fall {
    QString ein, aus;
  } faelle[] = {
      {"1500", "23:59"}, {"1440", "23:59"}, {"1439", "23:59"}, {"90", "01:30"},
      {"5", "00:05"},    {"x", "00:00"},    {"", "00:00"},     {"99999999999", "00:00"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(Minuten_Anzeige(f.ein), f.aus) << f.ein.toStdString();
}

// The compact form shows seconds under a minute, and minutes with seconds under 3 minutes. Beyond
// that it gives only a lower bound in one whole unit, so 3700 s is >1h. The full form pads each
// unit to two digits and leaves out a zero minute part after hours, so 3600 s is 01h00s. Negative
// input gives empty text in both.
TEST(Dauer, CompactAndFull) {
  struct Fall {
    qint64 sekunden;
    QString kompakt, voll;
  } faelle[] = {
      {0, "00s", "00s"},
      {5, "05s", "05s"},
      {59, "59s", "59s"},
      {60, "1m00s", "01m00s"},
      {125, "2m05s", "02m05s"},
      {179, "2m59s", "02m59s"},
      {180, ">3m", "03m00s"},
      {300, ">5m", "05m00s"},
      {3600, ">1h", "01h00s"},
      {3700, ">1h", "01h01m40s"},
      {60 * 3600, ">60h", "60h00s"},  // hours are not reduced to days
      {-1, "", ""},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(Dauer_Text(f.sekunden, true), f.kompakt) << f.sekunden;
    EXPECT_EQ(Dauer_Text(f.sekunden, false), f.voll) << f.sekunden;
  }
}

}  // namespace
