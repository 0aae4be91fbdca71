/*
 * Reads and writes decimal numbers through a process-wide locale snapshot, pads integers, reads
 * RGB colour texts, formats byte sizes and converts decibels. QZLocale builds the snapshot from
 * the system locale on first use under a mutex, and QZLocale_Setzen replaces it. Callers hold a
 * shared_ptr, so a replacement never changes a snapshot already handed out. Zahl_Schreiben writes
 * ASCII digits with the locale's decimal separator and no grouping, the form Zahl_Lesen reads
 * back.
 */
#include "base/numbers.h"

#include "base/error.h"
#include "base/text_utils.h"

#include <cmath>
#include <mutex>

namespace {

std::shared_ptr<const QZLocaleDaten> SnapshotVon(const QLocale& locale) {
  auto d = std::make_shared<QZLocaleDaten>();
  d->locale = locale;
  // Grouping is switched off in the stored locale. Short date formats with two-digit years become
  // four-digit, so "dd.MM.yy" turns into "dd.MM.yyyy".
  d->locale.setNumberOptions(QLocale::OmitGroupSeparator);
  d->dezimal = locale.decimalPoint();
  d->tausender = locale.groupSeparator();
  d->datum_kurz = locale.dateFormat(QLocale::ShortFormat);
  if (!d->datum_kurz.contains(QStringLiteral("yyyy")))
    d->datum_kurz.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
  return d;
}

std::mutex g_locale_lock;
std::shared_ptr<const QZLocaleDaten> g_locale;

}  // namespace

std::shared_ptr<const QZLocaleDaten> QZLocale() {
  std::lock_guard g(g_locale_lock);
  if (!g_locale) g_locale = SnapshotVon(QLocale::system());
  return g_locale;
}

void QZLocale_Setzen(const QLocale& locale) {
  // Built outside the lock, so readers wait only for the swap.
  auto neu = SnapshotVon(locale);
  std::lock_guard g(g_locale_lock);
  g_locale = std::move(neu);
}

double Zahl_Lesen(const QString& text, double standard, bool dot_form) {
  const auto loc = QZLocale();
  QString s = text;
  if (dot_form && !(loc->tausender == u',' && loc->dezimal == u'.')) {
    s.remove(u',');
    s.replace(u'.', loc->dezimal);
  }
  if (!loc->tausender.isEmpty()) s.remove(loc->tausender);
  // An empty text reads as 0, not as `standard`.
  if (s.isEmpty()) return 0.0;
  // ASCII digits with the locale's decimal separator, the form Zahl_Schreiben
  // writes; read in C notation so that every locale reads the same digits.
  if (loc->dezimal != u'.') {
    if (s.contains(u'.')) return standard;
    s.replace(loc->dezimal, QStringLiteral("."));
  }
  bool ok = false;
  const double wert = s.toDouble(&ok);
  return ok && std::isfinite(wert) ? wert : standard;
}

namespace {

// The general format of 15 significant digits with "." as decimal point:
// fixed notation from 1E-5 up to 15 integer digits, exponent form beyond.
QString ZahlTextPunkt(double wert) {
  if (std::isnan(wert)) return QStringLiteral("NAN");
  if (std::isinf(wert)) return wert < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (wert == 0.0) return QStringLiteral("0");
  // "-d.dddddddddddddde+XX": correctly rounded to 15 digits, locale-free.
  const QString e = QString::number(wert, 'e', 14);
  const qsizetype epos = e.indexOf(u'e');
  const bool negativ = e.startsWith(u'-');
  QString ziffern = e.mid(negativ ? 1 : 0, epos - (negativ ? 1 : 0)).remove(u'.');
  const int exponent = e.mid(epos + 1).toInt();
  while (ziffern.size() > 1 && ziffern.endsWith(u'0')) ziffern.chop(1);

  QString s = negativ ? QStringLiteral("-") : QString();
  if (exponent >= 15 || exponent < -5) {
    s += ziffern.front();
    if (ziffern.size() > 1) s += u'.' + ziffern.mid(1);
    s += u'E' + QString::number(exponent);
  } else if (exponent >= 0) {
    const qsizetype ganz = exponent + 1;
    if (ziffern.size() <= ganz) {
      s += ziffern + QString(ganz - ziffern.size(), u'0');
    } else {
      s += ziffern.first(ganz) + u'.' + ziffern.sliced(ganz);
    }
  } else {
    s += QStringLiteral("0.") + QString(-exponent - 1, u'0') + ziffern;
  }
  return s;
}

}  // namespace

QString Zahl_Schreiben(double wert, bool dot_form) {
  QString s = ZahlTextPunkt(wert);
  // Only the point changes; a sign and the exponent letter stay.
  if (!dot_form) s.replace(u'.', QZLocale()->dezimal);
  return s;
}

QString Zahl_Auffuellen(qint64 zahl, int breite, const QString& pad) {
  QString s = QString::number(zahl);
  if (breite == 0) return s;
  if (s.size() > breite)
    throw EQZFehler("Zahl " + QStringLiteral("'") + s + "'" + " zu größ für Formatierunglänge " +
                    QString::number(breite) + "!");
  if (pad.isEmpty()) return s;  // nothing to pad with
  while (s.size() < breite) s.prepend(pad);
  return s;
}

quint32 Farbe_Lesen(const QString& text, bool white_default) {
  const quint32 standard = white_default ? 0xFFFFFFFFu : 0xFF000000u;
  QString s = text;
  for (const char* vorsatz : {"RGB: ", "RGB:", "RGB ", "RGB"}) {
    const QLatin1String v(vorsatz);
    if (s.startsWith(v)) s.remove(0, v.size());
  }
  const QStringList teile = ListeAufteilen(s + u' ');
  if (teile.size() != 3) return standard;
  quint32 farbe = 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    int wert = teile[i].toInt(&ok);
    if (!ok) wert = white_default ? 255 : 0;
    // Each part is cut to 8 bits and placed as 0xFFRRGGBB, so parts 255, 128 and 0 give
    // 0xFFFF8000. An unreadable part counts as 255 or 0, depending on `white_default`.
    farbe |= (quint32(wert) & 0xFFu) << (16 - 8 * i);
  }
  return farbe;
}

QString Groesse_Text(qint64 bytes) {
  static const char* const kEinheiten[] = {"B", "KB", "MB", "GB", "TB"};
  double wert = double(bytes);
  int einheit = 0;
  // Stops at TB. 1536 bytes become 1.5 with unit "KB" after rounding to two decimals.
  while (wert / 1024 >= 1 && einheit < 4) {
    wert /= 1024;
    ++einheit;
  }
  wert = std::round(wert * 100) / 100;
  return Zahl_Schreiben(wert) + u' ' + QLatin1String(kEinheiten[einheit]);
}

// n = 1 is the power form and n = 2 the amplitude form: dB_Linear(20, 2) = 10 and Linear_dB(10, 2)
// = 20.
double dB_Linear(double wert, double n) { return std::pow(10.0, wert / (10.0 * n)); }

double Linear_dB(double wert, double n) { return 10.0 * n * std::log10(wert); }
