// Random server texts for the display, list, number, colour and date helpers.
// None of them may crash; the date and time readers may raise EQZFehler.
// Written results are checked for the shapes their callers rely on.
#include "base/date_time.h"
#include "base/error.h"
#include "base/numbers.h"
#include "base/text_utils.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A failed check calls std::abort, so the fuzzer reports a broken result shape just as it reports
// a crash.
void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

const QLocale& Locale(uint8_t wahl) {
  static const QLocale locales[] = {
      QLocale::c(),
      QLocale(QLocale::German, QLocale::Germany),
      QLocale(QLocale::English, QLocale::UnitedStates),
      QLocale(QLocale::French, QLocale::France),
      QLocale(QLocale::German, QLocale::Switzerland),
      QLocale(QLocale::Arabic, QLocale::Egypt),
  };
  // The index wraps over the six locales: the caller passes 0 to 15, so 7 picks entry 1 and 13
  // also picks entry 1.
  return locales[wahl % (sizeof locales / sizeof locales[0])];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Bit 0x80 of the first byte picks the text decoding, bit 0x40 the switch and the low bits the
  // locale; the rest of the input is the text.
  const uint8_t steuer = data[0];
  ++data;
  --size;
  // Mostly the 8-bit transfer form; sometimes UTF-16 for characters beyond it.
  const QString text = (steuer & 0x80) ? QString::fromUtf16(reinterpret_cast<const char16_t*>(data),
                                                            qsizetype(size / 2))
                                       : QString::fromLatin1(reinterpret_cast<const char*>(data),
                                                             qsizetype(size));
  const bool schalter = steuer & 0x40;
  QZLocale_Setzen(Locale(steuer & 0x0F));

  (void)AnzeigeText(text, schalter);
  const QStringList teile = ListeAufteilen(text);
  // The last character acts as the separator, so "a;b;" gives two items, matching the two ';'.
  // Texts shorter than two characters give no items.
  Pruefe(text.size() < 2 ? teile.isEmpty() : teile.size() == text.count(text.back()));
  Pruefe(ListeZahlen(text).size() == teile.size());
  if (!teile.isEmpty()) (void)AnzahlVorkommen(teile.front(), text, steuer & 0x07);

  // NAN is the default, so an unreadable text leaves wert as NaN and skips the round trip.
  const double wert = Zahl_Lesen(text, NAN, schalter);
  if (!std::isnan(wert)) {
    Pruefe(std::isfinite(wert));
    const double zurueck = Zahl_Lesen(Zahl_Schreiben(wert, schalter), NAN, schalter);
    // Writing and reading back must give the same number, exactly or within a relative 1e-14.
    Pruefe(zurueck == wert || std::fabs(zurueck - wert) <= 1e-14 * std::fabs(wert));
  }
  const quint32 farbe = Farbe_Lesen(text, schalter);
  // The top byte of every colour read must be 0xFF.
  Pruefe((farbe >> 24) == 0xFF);

  const QString server = Datum_Server(text);
  Pruefe(server.size() == 8);
  // The server date is either all zeros or a date that Datum_Pruefen accepts with no message.
  Pruefe(server == QLatin1String("00000000") || Datum_Pruefen(server).isEmpty());
  Pruefe(Datum_Anzeige(text).size() == 10);
  Pruefe(Datum_Anzeige(server).size() == 10);
  (void)Datum_Pruefen(text);
  Pruefe(Stunden_Anzeige(text).size() == 5);
  (void)Minuten_Anzeige(text);
  (void)Stunden_Server(text);
  (void)Minuten_Server(text);
  try {
    (void)Datum_Lesen(text);
  } catch (const EQZFehler&) {
  }
  try {
    (void)Uhrzeit_Lesen(text);
  } catch (const EQZFehler&) {
  }
  try {
    CQZNameValueList liste;
    // The first four characters are the name and the rest is the value, which may raise EQZFehler.
    Liste_WertSetzen(liste, text.left(4), text.mid(4));
    Liste_WertAnhaengen(liste, text.left(4), text.mid(4));
  } catch (const EQZFehler&) {
  }
  return 0;
}
