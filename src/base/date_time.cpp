/*
 * Converts between server dates "yyyymmdd", display dates "dd.mm.yyyy", times "hh:mm", decimal
 * hours and minute counts, and formats time stamps and durations. Integers are read by LeseInt,
 * which takes only a sign and ASCII digits within int range. Server dates are cut at fixed
 * positions by ServerDatumTeile. Datum_Lesen and Uhrzeit_Lesen raise EQZFehler for non-digit
 * input, while most other conversions fall back to a fixed text such as "00000000" or "00:00".
 */
#include "base/date_time.h"

#include "base/error.h"
#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A decimal integer: optional sign and ASCII digits only, within int range.
bool LeseInt(QStringView s, int& wert) {
  qsizetype i = 0;
  bool negativ = false;
  if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
    negativ = s[0] == u'-';
    i = 1;
  }
  // A sign without digits, like an empty text, is not a number.
  if (i >= s.size()) return false;
  qint64 summe = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < u'0' || c > u'9') return false;
    summe = summe * 10 + (c - u'0');
    // The bound is max + 1 so that -2147483648 can pass; a positive 2147483648 is refused after
    // the sign is applied. The bound also keeps the sum from overflowing.
    if (summe > qint64(std::numeric_limits<int>::max()) + 1) return false;
  }
  if (negativ) summe = -summe;
  if (summe > std::numeric_limits<int>::max()) return false;
  wert = int(summe);
  return true;
}

int LeseIntOder(QStringView s, int standard) {
  int wert = 0;
  return LeseInt(s, wert) ? wert : standard;
}

bool NurZiffern(QStringView s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// At least `breite` digits, the sign in front.
QString Ziffern(qint64 zahl, int breite = 2) {
  // The magnitude is padded and the sign put in front: Ziffern(-5) is "-05" and Ziffern(7, 3) is
  // "007".
  const QString betrag = QStringLiteral("%1").arg(zahl < 0 ? -zahl : zahl, breite, 10, QChar(u'0'));
  return zahl < 0 ? u'-' + betrag : betrag;
}

struct DatumTeile {
  int jahr = 0, monat = 0, tag = 0;
};
DatumTeile ServerDatumTeile(const QString& datum) {
  const QStringView s(datum);
  // The text must hold at least 8 characters, so callers check the length first. Unreadable parts
  // become 0, and because LeseInt takes a sign, a month "+1" reads as 1.
  return {LeseIntOder(s.sliced(0, 4), 0), LeseIntOder(s.sliced(4, 2), 0),
          LeseIntOder(s.sliced(6, 2), 0)};
}

const QString kNullDatum = QStringLiteral("00000000");
const QString kNeunerDatum = QStringLiteral("99999999");
const QString kLetztesDatum = QStringLiteral("20991231");

// Hours and minutes of "hh:mm", capped at 23 and 59; unreadable parts count as 99.
void ZeitTeile(const QString& zeit, int& stunden, int& minuten) {
  // Needs at least 5 characters. Example: "25:70" gives 23 and 59. The character at index 2 is not
  // checked.
  stunden = std::min(LeseIntOder(QStringView(zeit).sliced(0, 2), 99), 23);
  minuten = std::min(LeseIntOder(QStringView(zeit).sliced(3, 2), 99), 59);
}

}  // namespace

QString Zeitstempel(const QDateTime& zeit, bool datum, bool uhrzeit, bool sekunden) {
  const QDateTime z = zeit.isValid() ? zeit : QDateTime::currentDateTime();
  const QDate d = z.date();
  const QTime t = z.time();
  QStringList teile;
  if (datum) teile << Ziffern(d.year(), 4) + Ziffern(d.month()) + Ziffern(d.day());
  if (uhrzeit) teile << Ziffern(t.hour()) + Ziffern(t.minute());
  if (sekunden) teile << Ziffern(t.second()) + Ziffern(t.msec(), 3);
  return teile.join(u'_');
}

QString Datum_Pruefen(const QString& datum) {
  static const QString kFormal = QStringLiteral("Datum ist formal ungültig.");
  if (datum.size() != 8) return kFormal;
  const DatumTeile t = ServerDatumTeile(datum);
  // The range test comes first, so "20231301" is formally invalid, while "20230229" passes it and
  // then fails the calendar test.
  if (t.jahr < 1900 || t.jahr > 2099 || t.monat < 1 || t.monat > 12 || t.tag < 1 || t.tag > 31)
    return kFormal;
  if (!QDate::isValid(t.jahr, t.monat, t.tag)) return QStringLiteral("Datum existiert nicht.");
  return QString();
}

QString Datum_Anzeige(const QString& datum) {
  const QString d = datum == kNeunerDatum ? kLetztesDatum : datum;
  // 99999999 is replaced before the check, so it shows as 31.12.2099.
  if (!Datum_Pruefen(d).isEmpty()) return QStringLiteral("00") + "." + "00" + "." + "0000";
  // Written from the numbers, so a "+1" month still shows as "01".
  const DatumTeile t = ServerDatumTeile(d);
  return Ziffern(t.tag) + u'.' + Ziffern(t.monat) + u'.' + Ziffern(t.jahr, 4);
}

QString Datum_Server(const QString& datum) {
  if (datum.size() != 10) return kNullDatum;
  // Fixed positions with unchecked separators: "31.12.2024" gives "20241231". "00.00.0000" gives
  // the null date, which skips the check.
  QString s = datum.sliced(6, 4) + datum.sliced(3, 2) + datum.sliced(0, 2);
  if (s == kNeunerDatum) s = kLetztesDatum;
  if (s != kNullDatum && !Datum_Pruefen(s).isEmpty()) return kNullDatum;
  return s;
}

QDateTime Datum_Lesen(const QString& datum) {
  if (datum.size() != 8 || datum == kNullDatum) return QDateTime::currentDateTime();
  // Digits are checked here because LeseInt would accept a sign.
  if (!NurZiffern(datum)) throw EQZFehler(QStringLiteral("Datum ist formal ungültig."));
  const DatumTeile t = ServerDatumTeile(datum);
  const QDate d(t.jahr, t.monat, t.tag);
  if (!d.isValid()) throw EQZFehler(QStringLiteral("Datum existiert nicht."));
  return d.startOfDay();
}

QDateTime Uhrzeit_Lesen(const QString& uhrzeit) {
  const QDate heute = QDate::currentDate();
  QStringView hh, mm;
  // Example: "9:30" has four characters, so "9:" is taken as the hours and fails the digit check
  // below.
  if (uhrzeit.size() == 4) {
    hh = QStringView(uhrzeit).sliced(0, 2);
    mm = QStringView(uhrzeit).sliced(2, 2);
  } else if (uhrzeit.size() == 5 && uhrzeit[2] == u':') {
    hh = QStringView(uhrzeit).sliced(0, 2);
    mm = QStringView(uhrzeit).sliced(3, 2);
  } else {
    return heute.startOfDay();
  }
  if (!NurZiffern(hh) || !NurZiffern(mm))
    throw EQZFehler("Uhrzeit " + QStringLiteral("'") + uhrzeit + "'" + " ist ungültig.");
  const int stunden = LeseIntOder(hh, 0);
  const int minuten = LeseIntOder(mm, 0);
  if (stunden > 23 || minuten > 59) return heute.startOfDay();
  return QDateTime(heute, QTime(stunden, minuten));
}

QString Stunden_Anzeige(const QString& stunden) {
  const double wert = Zahl_Lesen(stunden, -1.0, true);
  // Unreadable text reads as -1 and lands here; the negated test also catches NaN.
  if (!(wert >= 0.0 && wert < 24.0)) return QStringLiteral("00:00");
  const double ganz = std::floor(wert);
  int minuten = int(std::lround((wert - ganz) * 60.0));
  // Rounding can reach 60. For 12.999, lround(59.94) = 60, which is shown as "12:59" rather than
  // "12:60".
  if (minuten == 60) minuten = 59;
  return Ziffern(qint64(ganz)) + u':' + Ziffern(minuten);
}

QString Stunden_Server(const QString& zeit) {
  if (zeit.size() != 5) return QStringLiteral("0");
  int stunden = 0, minuten = 0;
  ZeitTeile(zeit, stunden, minuten);
  return Zahl_Schreiben(stunden + minuten / 60.0, true);
}

QString Minuten_Server(const QString& zeit) {
  if (zeit.size() != 5) return QStringLiteral("0");
  int stunden = 0, minuten = 0;
  ZeitTeile(zeit, stunden, minuten);
  return QString::number(qint64(stunden) * 60 + minuten);
}

QString Minuten_Anzeige(const QString& minuten) {
  const int wert = LeseIntOder(QStringView(minuten), 0);
  // 1440 minutes or more give "23:59"; unreadable text counts as 0.
  if (wert / 60 >= 24) return QStringLiteral("23:59");
  return Ziffern(wert / 60) + u':' + Ziffern(wert % 60);
}

QString Dauer_Text(qint64 sekunden, bool kompakt) {
  if (sekunden < 0) return QString();
  const qint64 s = sekunden % 60;
  const qint64 m = (sekunden / 60) % 60;
  const qint64 h = sekunden / 3600;
  // Example 3700 s: full form "01h01m40s", compact ">1h". 125 s is compact "2m05s", and 200 s is
  // ">3m". The full form leaves out zero minutes, so 3605 s is "01h05s".
  if (kompakt) {
    if (h > 0) return u'>' + QString::number(h) + u'h';
    if (m >= 3) return u'>' + QString::number(m) + u'm';
    return (m > 0 ? QString::number(m) + u'm' : QString()) + Ziffern(s) + u's';
  }
  QString text;
  if (h > 0) text += Ziffern(h) + u'h';
  if (m > 0) text += Ziffern(m) + u'm';
  return text + Ziffern(s) + u's';
}
