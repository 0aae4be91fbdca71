#pragma once
// Numbers, colours and sizes in the user's notation, and the locale snapshot
// they are read and written with.
#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <memory>

// The user's number and date notation, taken once on first use (the shell
// touches it at start-up) and kept for the life of the program, so that
// texts read and written in one run always agree.
struct QZLocaleDaten {
  QLocale locale;
  QString dezimal;     // decimal separator
  QString tausender;   // thousands separator
  QString datum_kurz;  // short date format (Qt notation), years always four digits
};
std::shared_ptr<const QZLocaleDaten> QZLocale();
// Replaces the snapshot; for tests that need a fixed notation.
void QZLocale_Setzen(const QLocale& locale);

// Reads a number. In dot form "." is the decimal point and "," is ignored,
// whatever the locale; otherwise the user's notation is read ("1.234,5" on a
// German locale). Thousands separators are dropped, an empty text is 0, and
// anything unreadable (or not finite) gives `standard`.
double Zahl_Lesen(const QString& text, double standard = 0.0, bool dot_form = false);

// Shortest decimal text of up to 15 significant digits, without thousands
// separators; very large or small values in exponent form ("1E20",
// "1.5E-7"). Dot form writes "." as decimal point.
QString Zahl_Schreiben(double wert, bool dot_form = false);

// The number padded in front with `pad` up to `breite` characters; width 0
// leaves it as it is. A number longer than the width raises EQZFehler.
QString Zahl_Auffuellen(qint64 zahl, int breite, const QString& pad);

// "R G B" (decimal, blank-separated, optionally after "RGB:"/"RGB") as an
// opaque ARGB value. Unreadable components are 0 (255 with white_default),
// only their low 8 bits count; any other number of parts gives opaque black
// (white with white_default).
quint32 Farbe_Lesen(const QString& text, bool white_default = false);

// "1,5 KB": bytes in B/KB/MB/GB/TB with two decimals at most.
QString Groesse_Text(qint64 bytes);

// 10 ^ (wert / (10 n)) and its inverse 10 n log10(wert).
double dB_Linear(double wert, double n);
double Linear_dB(double wert, double n);
