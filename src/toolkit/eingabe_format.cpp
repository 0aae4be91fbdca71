/*
 * Turns a format string into an input format, describes its mask positions, formats number text,
 * and converts values between server and display notation. Setzen resets all state and then
 * classifies the string: free text, multi-line text, password, date or time masks, number formats
 * (detailed by NummerSetzen), or a custom mask. The mask position queries and ZahlFormatieren
 * serve the key-by-key editor. Each conversion and comparison method branches on the format type
 * set by the last Setzen.
 */
#include "toolkit/eingabe_format.h"

#include "base/date_time.h"
#include "base/numbers.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kZeilenMarke(0x008A);
constexpr QChar kEuroServer(0x0080);
const QString kEuro = QStringLiteral("€");

bool IstZiffer(QChar c) { return c >= u'0' && c <= u'9'; }
bool IstBuchstabe(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IstSteuerzeichen(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0); }

QString NurZiffern(const QString& s) {
  QString aus;
  for (QChar c : s)
    if (IstZiffer(c)) aus += c;
  return aus;
}

bool AlleNullen(const QString& s) {
  return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c == u'0'; });
}

QString OhneFuehrendeNullen(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && s[i] == u'0') ++i;
  return s.mid(i);
}

// A number text in a known notation as sign, integer digits and fraction
// digits with no zeros that do not count; false when it is no number.
bool ZahlNormal(const QString& text, QChar dezimal, QChar tausender, QString& normal) {
  QString s = text.trimmed();
  if (!tausender.isNull()) s.remove(tausender);
  bool neg = false;
  if (s.startsWith(u'-')) {
    neg = true;
    s.remove(0, 1);
  }
  const qsizetype p = s.indexOf(dezimal);
  QString ganz = p < 0 ? s : s.left(p);
  QString bruch = p < 0 ? QString() : s.mid(p + 1);
  if (ganz.isEmpty() && bruch.isEmpty()) return false;
  for (QChar c : ganz + bruch)
    if (!IstZiffer(c)) return false;
  // With '.' as the decimal separator, "-007.50" normalises to "-7.5".
  ganz = OhneFuehrendeNullen(ganz);
  while (bruch.endsWith(u'0')) bruch.chop(1);
  // An all-zero value loses its sign, so "-0" and "0" normalise alike.
  if (ganz.isEmpty() && bruch.isEmpty()) neg = false;
  normal = (neg ? QStringLiteral("-") : QString()) + ganz + u'.' + bruch;
  return true;
}

// A time in either form read as a number: "13:45" as 1345, "13.75" as 13.75.
bool ZeitZahl(const QString& text, double& wert) {
  QString s = text;
  s.remove(u':');
  if (s.isEmpty()) return false;
  bool ok = false;
  wert = s.toDouble(&ok);
  // Infinite or NaN results are refused.
  return ok && std::isfinite(wert);
}

}  // namespace

// Only the first character of each locale separator is used. A missing decimal separator falls
// back to '.', and a thousands separator equal to the decimal one is dropped.
RQZEingabeTrenner RQZEingabeTrenner::Lokal() {
  const auto loc = QZLocale();
  RQZEingabeTrenner t;
  t.dezimal = loc->dezimal.isEmpty() ? QChar(u'.') : loc->dezimal.at(0);
  t.tausender = loc->tausender.isEmpty() ? QChar() : loc->tausender.at(0);
  if (t.tausender == t.dezimal) t.tausender = QChar();
  return t;
}

// Accepts only the digits 0 and #, a '-' in first place, ',' after the first character and one '.'
// after it, with at least one digit. "-#,##0.00" passes; ".00" fails.
bool QZEingabe_IstZahlFormat(const QString& format) {
  if (format.isEmpty()) return false;
  bool punkt = false;
  int ziffern = 0;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == u'0' || c == u'#') {
      ++ziffern;
    } else if (c == u'-' && i == 0) {
    } else if (c == u',' && i > 0) {
    } else if (c == u'.' && i > 0 && !punkt) {
      punkt = true;
    } else {
      return false;
    }
  }
  return ziffern > 0;
}

// A limit of 100 with 120 characters already stored returns 120; a negative limit counts as 0.
int QZEingabe_MemoGrenze(int max_laenge, int laenge) {
  if (max_laenge < 0) max_laenge = 0;
  if (laenge <= max_laenge) return max_laenge;
  // Longer than allowed (set by the server): no more typing, nothing cut.
  return laenge;
}

CQZEingabeFormat::CQZEingabeFormat(RQZEingabeTrenner trenner) : FTrenner(trenner) {
  if (FTrenner.tausender == FTrenner.dezimal) FTrenner.tausender = QChar();
  Setzen(QString());
}

bool CQZEingabeFormat::IstMaske() const {
  switch (FFormat.FormatType) {
    case TQZEingabeFormatType::teef_custom:
    case TQZEingabeFormatType::teef_date:
    case TQZEingabeFormatType::teef_time:
    case TQZEingabeFormatType::teef_time_min:
      return true;
    default:
      return false;
  }
}

// Every field is reset first, so a format that fails leaves plain free text. Returns false for an
// unreadable string (too long, or containing control, kLeer or surrogate characters) and for a
// custom mask with no input position.
bool CQZEingabeFormat::Setzen(const QString& format) {
  FFormat.Format = format;
  FFormat.FormatType = TQZEingabeFormatType::teef_none;
  FFormat.FormatInput.clear();
  FFormat.FormatCheckType = TQZEingabeFormatCheck::teefc_ChangeOnly;
  FInputMaxLength = 0;
  FZaehler = true;
  FNummer = RQZEingabe_Nummer();
  if (format.isEmpty()) return true;
  if (format == QLatin1String("MEHRZEILIG")) {
    FFormat.FormatType = TQZEingabeFormatType::teef_mehrzeilig;
    return true;
  }
  const bool lesbar = format.size() <= kMaxFormatLaenge &&
                      std::none_of(format.cbegin(), format.cend(),
                                   [](QChar c) { return IstSteuerzeichen(c) || c == kLeer || c.isSurrogate(); });
  if (!lesbar) return false;
  // Every readable format from here on turns FZaehler off, except a custom mask with no input
  // position, which turns it back on.
  FZaehler = false;
  if (format == QLatin1String("PASSWORD")) {
    FFormat.FormatType = TQZEingabeFormatType::teef_password;
    return true;
  }
  FFormat.FormatInput = format;
  FFormat.FormatCheckType = TQZEingabeFormatCheck::teefc_KeyInputs;
  if (format == QLatin1String("DATUM")) {
    FFormat.FormatType = TQZEingabeFormatType::teef_date;
    FFormat.FormatInput = QStringLiteral("00.00.0000");
  } else if (format == QLatin1String("ZEIT") || format == QLatin1String("ZEIT_MINUTEN")) {
    FFormat.FormatType =
        format == QLatin1String("ZEIT") ? TQZEingabeFormatType::teef_time : TQZEingabeFormatType::teef_time_min;
    FFormat.FormatInput = QStringLiteral("00:00");
  } else if (QZEingabe_IstZahlFormat(format)) {
    FFormat.FormatType = TQZEingabeFormatType::teef_number;
    // NummerSetzen sets its own maximum length, so number formats return before the mask length
    // below.
    NummerSetzen(format);
    return true;
  } else {
    FFormat.FormatType = TQZEingabeFormatType::teef_custom;
    bool eingabe = false;
    // IstEingabePos reads FormatInput, which already holds the format at this point.
    for (int i = 0; i < format.size(); ++i) eingabe = eingabe || IstEingabePos(i);
    if (!eingabe) {
      // Nothing could ever be typed: taken as free text.
      FFormat.FormatType = TQZEingabeFormatType::teef_none;
      FFormat.FormatInput.clear();
      FFormat.FormatCheckType = TQZEingabeFormatCheck::teefc_ChangeOnly;
      FZaehler = true;
      return false;
    }
  }
  FInputMaxLength = static_cast<int>(FFormat.FormatInput.size());
  return true;
}

void CQZEingabeFormat::NummerSetzen(const QString& format) {
  RQZEingabe_Nummer& n = FNummer;
  n = RQZEingabe_Nummer();
  // The maximum length counts the format with its commas, plus one more for a sign; "-0.00" gives
  // 6.
  FInputMaxLength = static_cast<int>(format.size());
  QString f = format;
  if (f.contains(u',')) {
    n.hat_tausend_trenner = true;
    f.remove(u',');
  }
  if (f.startsWith(u'-')) {
    n.negativ = true;
    f.remove(0, 1);
    ++FInputMaxLength;
  }
  // A leading '#' means no fixed width and teent_hinten entry.
  if (f.startsWith(u'#')) {
    n.fix = false;
    n.InputType = TQZEingabe_Nummer_InputType::teent_hinten;
  }
  // "#,##0.00" loses its comma and gives 4 integer places, 2 decimals and a max_txt of 9999.99
  // with '.' as the decimal separator.
  n.anz_vorkomma = static_cast<int>(f.size());
  const qsizetype p = f.indexOf(u'.');
  if (p >= 0) {
    n.anz_dec = static_cast<int>(f.size() - p - 1);
    n.anz_vorkomma = static_cast<int>(p);
    // A '#' right after the point selects teent_dz entry.
    if (p + 1 < f.size() && f[p + 1] == u'#') n.InputType = TQZEingabe_Nummer_InputType::teent_dz;
  }
  n.anz_vorkomma = std::max(1, n.anz_vorkomma);
  // teent_vorne is kept only for a single integer place.
  if (n.anz_vorkomma > 1 && n.InputType == TQZEingabe_Nummer_InputType::teent_vorne)
    n.InputType = TQZEingabe_Nummer_InputType::teent_hinten;
  n.max_txt = QString(n.anz_vorkomma, u'9');
  if (n.anz_dec > 0) n.max_txt += FTrenner.dezimal + QString(n.anz_dec, u'9');
  // The largest value is 10 to the power of the integer places, minus one unit of the last
  // decimal; 3 and 2 places give 999.99.
  n.max = std::pow(10.0L, static_cast<long double>(n.anz_vorkomma)) - std::pow(10.0L, -static_cast<long double>(n.anz_dec));
  n.min = 0;
  n.min_txt = QStringLiteral("0");
  if (n.negativ) {
    n.min = -n.max;
    n.min_txt = u'-' + n.max_txt;
  }
}

// ------------------------------------------------------------------ masks

bool CQZEingabeFormat::IstEingabePos(int i) const {
  if (i < 0 || i >= FFormat.FormatInput.size()) return false;
  switch (FFormat.FormatInput[i].unicode()) {
    case '#': case '0': case 'A': case 'a': case 'X': case 'x': case 'Z': case 'z':
      return true;
    default:
      return false;
  }
}

bool CQZEingabeFormat::Nimmt(int i, QChar c) const {
  // kLeer is never taken; 'X' and 'x' positions take any character that is neither a control
  // character nor a surrogate.
  if (!IstEingabePos(i) || c == kLeer) return false;
  switch (FFormat.FormatInput[i].unicode()) {
    case '#': case '0':
      return IstZiffer(c);
    case 'A': case 'a':
      return IstBuchstabe(c);
    case 'Z': case 'z':
      return IstBuchstabe(c) || IstZiffer(c);
    default:  // X, x
      return !IstSteuerzeichen(c) && !c.isSurrogate();
  }
}

QChar CQZEingabeFormat::Platzhalter(int i) const {
  // Literals show themselves; a position past the mask shows a blank.
  if (!IstEingabePos(i)) return i >= 0 && i < FFormat.FormatInput.size() ? FFormat.FormatInput[i] : QChar(u' ');
  switch (FFormat.FormatInput[i].unicode()) {
    // Unfilled positions show a blank for '#', a zero for '0', and an underscore for letter and
    // free positions.
    case '#': return u' ';
    case '0': return u'0';
    default: return u'_';
  }
}

QChar CQZEingabeFormat::Zeigen(int i, QChar c) const {
  const QChar m = i >= 0 && i < FFormat.FormatInput.size() ? FFormat.FormatInput[i] : QChar();
  // Upper-case mask letters force upper case, while lower-case ones keep the typed case.
  if (m == u'A' || m == u'X' || m == u'Z') return c.toUpper();
  return c;
}

// Lays raw text over the mask position by position. A character standing where the mask has a
// different literal is queued for the next input position. This way "01012024" over "00.00.0000"
// gives "01.01.2024".
QString CQZEingabeFormat::Maskieren(const QString& text) const {
  if (FFormat.FormatType == TQZEingabeFormatType::teef_number) return ZahlFormatieren(text);
  if (!IstMaske()) return text;
  const QString& maske = FFormat.FormatInput;
  const qsizetype n = maske.size();
  QString aus;
  aus.reserve(n);
  // Characters that met a literal wait for the next input position.
  QList<QChar> wartend;
  qsizetype kopf = 0;
  for (int i = 0; i < n; ++i) {
    const QChar c = i < text.size() ? text[i] : kLeer;
    if (IstEingabePos(i)) {
      wartend.append(c);
      const QChar z = wartend[kopf++];
      aus += Nimmt(i, z) ? Zeigen(i, z) : Platzhalter(i);
    } else {
      // Matching literals, blanks and kLeer are dropped instead of queued.
      if (c != maske[i] && c != kLeer && c != u' ') wartend.append(c);
      aus += maske[i];
    }
  }
  return aus;
}

// ------------------------------------------------------------------ numbers

QString CQZEingabeFormat::ZahlFormatieren(const QString& text, int* caret, bool minus_null) const {
  const RQZEingabe_Nummer& n = FNummer;
  const QChar dez = FTrenner.dezimal;
  // 1. Digits and the first decimal separator; a "-" anywhere is the sign.
  bool neg = false, trenner = false, caret_im_bruch = false;
  QString ganz, bruch;
  int k_ganz = 0, j_bruch = 0;
  // Without a caret, c_pos is -1, so no character counts as being before it.
  const int c_pos = caret ? *caret : -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool vor_caret = i < c_pos;
    if (c == u'-') {
      neg = true;
    } else if (c == dez && !trenner) {
      trenner = true;
      if (vor_caret) caret_im_bruch = true;
    } else if (IstZiffer(c)) {
      if (trenner) {
        bruch += c;
        if (vor_caret) ++j_bruch;
      } else {
        ganz += c;
        if (vor_caret) ++k_ganz;
      }
    }
  }
  if (!n.negativ) neg = false;
  // The caret is kept as a count of integer digits to its right, so it holds its place from the
  // right when zeros are added or dropped in front.
  const qsizetype k_rechts = ganz.size() - k_ganz;
  // 2. Zero parts go; an integer part beyond the largest value is all nines.
  bool zu_gross = false;
  if (AlleNullen(ganz)) {
    ganz.clear();
  } else if (OhneFuehrendeNullen(ganz).size() > n.anz_vorkomma) {
    // With 3 integer places, typing 12345 gives 999, and with 2 decimals the fraction becomes 99.
    ganz = QString(n.anz_vorkomma, u'9');
    zu_gross = true;
  }
  // Beyond the largest value the whole number shows as nines.
  if (zu_gross) bruch = QString(n.anz_dec, u'9');
  if (AlleNullen(bruch)) bruch.clear();
  bruch = bruch.left(n.anz_dec);
  bruch = bruch.leftJustified(n.anz_dec, u'0');
  // 3. Width of the integer part.
  if (ganz.isEmpty()) ganz = QStringLiteral("0");
  // Leading zeros beyond the width are cut from the left.
  if (ganz.size() > n.anz_vorkomma) ganz = ganz.right(n.anz_vorkomma);
  if (n.fix) {
    // Fixed width pads with zeros, so 3 places turn 7 into 007; otherwise leading zeros go.
    ganz = ganz.rightJustified(n.anz_vorkomma, u'0');
  } else {
    ganz = OhneFuehrendeNullen(ganz);
    if (ganz.isEmpty()) ganz = QStringLiteral("0");
  }
  // Without minus_null, a zero value loses its sign.
  if (!minus_null && AlleNullen(ganz) && AlleNullen(bruch)) neg = false;
  // 4./5. Grouping and the whole text.
  QString aus = neg ? QStringLiteral("-") : QString();
  const qsizetype len = ganz.size();
  const bool gruppen = n.hat_tausend_trenner && !FTrenner.tausender.isNull();
  int caret_neu = -1;
  // k_neu counts the integer digits left of the new caret. For 1234 with the caret after 12 and
  // grouping, the caret lands after "1,2".
  const qsizetype k_neu = std::clamp<qsizetype>(len - k_rechts, 0, len);
  if (k_neu == 0) caret_neu = static_cast<int>(aus.size());
  for (qsizetype i = 0; i < len; ++i) {
    // A thousands separator goes before each group of three digits counted from the right; 1234567
    // becomes 1,234,567 when ',' is the separator.
    if (gruppen && i > 0 && (len - i) % 3 == 0) aus += FTrenner.tausender;
    aus += ganz[i];
    if (i + 1 == k_neu) caret_neu = static_cast<int>(aus.size());
  }
  if (n.anz_dec > 0) {
    aus += dez;
    const qsizetype basis = aus.size();
    aus += bruch;
    // A caret in the fraction is capped at its last place.
    if (caret_im_bruch) caret_neu = static_cast<int>(basis + std::min<qsizetype>(j_bruch, n.anz_dec));
  } else if (caret_im_bruch) {
    caret_neu = static_cast<int>(aus.size());
  }
  if (caret) *caret = caret_neu < 0 ? static_cast<int>(aus.size()) : caret_neu;
  return aus;
}

// ------------------------------------------------------------------ values

QString CQZEingabeFormat::ServerZuAnzeige(const QString& server, bool einzeilig) const {
  QString s = server;
  s.replace(kEuroServer, kEuro);
  switch (FFormat.FormatType) {
    case TQZEingabeFormatType::teef_mehrzeilig:
      s.replace(kZeilenMarke, QStringLiteral("\r\n"));
      return s;
    case TQZEingabeFormatType::teef_number: {
      // Server notation: "." decimal point, "," thousands.
      QString t;
      bool punkt = false;
      for (QChar c : s) {
        if (c == u',') continue;
        if (c == u'.' && !punkt) {
          punkt = true;
          t += FTrenner.dezimal;
        } else if (IstZiffer(c) || c == u'-') {
          t += c;
        } else {
          // A text that reads as no number (or not finite) shows as 0.
          return ZahlFormatieren(QString());
        }
      }
      return ZahlFormatieren(t);
    }
    case TQZEingabeFormatType::teef_date:
      return Datum_Anzeige(s);
    case TQZEingabeFormatType::teef_time:
      return Stunden_Anzeige(s);
    case TQZEingabeFormatType::teef_time_min: {
      bool ok = false;
      const qlonglong m = s.trimmed().toLongLong(&ok);
      if (!ok || m < 0) return QStringLiteral("00:00");
      // Minutes are capped at one day (24*60), and a negative or non-numeric value shows 00:00.
      return Minuten_Anzeige(QString::number(std::min<qlonglong>(m, 24 * 60)));
    }
    default:
      // Single-line display shows line marks as '|'.
      if (einzeilig) s.replace(kZeilenMarke, u'|');
      return IstMaske() ? Maskieren(s) : s;
  }
}

QString CQZEingabeFormat::AnzeigeZuServer(const QString& anzeige) const {
  QString s = anzeige;
  s.replace(kEuro, QString(kEuroServer));
  switch (FFormat.FormatType) {
    case TQZEingabeFormatType::teef_mehrzeilig:
      // A trailing lone CR is dropped; the remaining CRLF pairs and single LFs become the line
      // mark.
      if (s.endsWith(u'\r')) s.chop(1);
      s.replace(QStringLiteral("\r\n"), QString(kZeilenMarke));
      s.replace(u'\n', kZeilenMarke);
      return s;
    case TQZEingabeFormatType::teef_number: {
      QString t;
      // Local separators go back to server notation, and other characters pass through unchanged.
      for (QChar c : s) {
        if (!FTrenner.tausender.isNull() && c == FTrenner.tausender)
          t += u',';
        else if (c == FTrenner.dezimal)
          t += u'.';
        else
          t += c;
      }
      return t;
    }
    case TQZEingabeFormatType::teef_date:
      return Datum_Server(s);
    case TQZEingabeFormatType::teef_time:
      return Stunden_Server(s);
    case TQZEingabeFormatType::teef_time_min:
      return Minuten_Server(s);
    default:
      return s;
  }
}

bool CQZEingabeFormat::WerteGleich(const QString& a, const QString& b, bool anzeige) const {
  if (a == b) return true;
  switch (FFormat.FormatType) {
    case TQZEingabeFormatType::teef_number: {
      const QChar dez = anzeige ? FTrenner.dezimal : QChar(u'.');
      const QChar tsd = anzeige ? FTrenner.tausender : QChar(u',');
      QString na, nb;
      // Numbers compare by value after normalising, so in server notation 1,000.50 equals 1000.5;
      // a text that is not a number never matches.
      return ZahlNormal(a, dez, tsd, na) && ZahlNormal(b, dez, tsd, nb) && na == nb;
    }
    case TQZEingabeFormatType::teef_date: {
      QString sa = a, sb = b;
      if (anzeige) {
        sa.remove(u'.');
        sb.remove(u'.');
      }
      // Dates compare as digit strings read as integers, so leading zeros do not matter. Display
      // dots are removed first; empty texts, texts over 18 digits and texts with non-digits never
      // match.
      if (sa.isEmpty() || sb.isEmpty() || sa.size() > 18 || sb.size() > 18) return false;
      if (NurZiffern(sa) != sa || NurZiffern(sb) != sb) return false;
      return sa.toLongLong() == sb.toLongLong();
    }
    case TQZEingabeFormatType::teef_time:
    case TQZEingabeFormatType::teef_time_min: {
      double x = 0, y = 0;
      if (!ZeitZahl(a, x) || !ZeitZahl(b, y)) return false;
      // Times compare to hundredths, so "13:45" and "1345" are equal; beyond 1e12, only exact
      // equality counts.
      if (std::abs(x) > 1e12 || std::abs(y) > 1e12) return x == y;
      return std::llround(x * 100) == std::llround(y * 100);
    }
    default:
      return false;
  }
}
