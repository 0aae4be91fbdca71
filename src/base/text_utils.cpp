/*
 * Turns server texts into display form, splits texts by the list rule and keeps name/value lists.
 * AnzeigeText replaces the special marks and trims line breaks at both ends through
 * UmbruecheHintenEntfernen. ListeZahlen reads ListeAufteilen's items as dot-form numbers.
 * Liste_WertSetzen checks name and value with PruefeListenText before writing the entry it finds
 * through IndexOfName. Liste_WertAnhaengen builds on Value and Liste_WertSetzen to keep a set of
 * values in one entry.
 */
#include "base/text_utils.h"

#include "base/error.h"
#include "base/numbers.h"
#include "base/texts.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}  // namespace

QString AnzeigeText(const QString& text, bool double_ampersands) {
  QString s = text;
  s.replace(QChar(kEuroTransfer), QChar(0x20AC));
  s.replace(QChar(kZeilenMarke), kCrLf);
  s.replace(QChar(kListenEnde), QChar(0x203A));
  if (double_ampersands) s.replace(u'&', QStringLiteral("&&"));
  // Leading CR LF pairs are skipped only while more than two characters remain, so a lone "\r\n"
  // survives here and is emptied by UmbruecheHintenEntfernen. "\r\n\r\nabc\r\n" loses four
  // characters here and its trailing pair there, giving "abc".
  qsizetype vorne = 0;
  while (s.size() - vorne > 2 && QStringView(s).sliced(vorne).startsWith(kCrLf)) vorne += 2;
  if (vorne > 0) s.remove(0, vorne);
  return UmbruecheHintenEntfernen(s);
}

QString UmbruecheHintenEntfernen(const QString& text) {
  // "\r\n\r\n" stops at length 2 and then becomes empty; "a\r\n" stops at 1 and gives "a".
  qsizetype laenge = text.size();
  while (laenge > 2 && QStringView(text).first(laenge).endsWith(kCrLf)) laenge -= 2;
  if (laenge == 2 && QStringView(text).first(2) == kCrLf) return QString();
  return text.first(laenge);
}

QStringList ListeAufteilen(const QString& text) {
  if (text.size() < 2) return {};
  // Whatever character ends the text is the separator. "a;b;" gives "a" and "b", ";;" gives two
  // empty items, and "ab" gives "a" because "b" is the separator.
  const QChar trenner = text.back();
  // Straight from the text: one copy of its items, not two.
  const QStringView v = QStringView(text).chopped(1);
  QStringList items;
  qsizetype pos = 0;
  // Each pass takes the item up to the next separator. The last item runs to the end of the view,
  // and it is empty when the chopped text itself ends in a separator.
  for (;;) {
    const qsizetype e = v.indexOf(trenner, pos);
    items.append(v.sliced(pos, (e < 0 ? v.size() : e) - pos).toString());
    if (e < 0) return items;
    pos = e + 1;
  }
}

QString Text_Gekuerzt(QStringView text, qsizetype max) {
  if (text.size() <= max) return text.toString();
  return text.first(max).toString() + " ...(" + QString::number(text.size()) + " Zeichen)";
}

QList<double> ListeZahlen(const QString& text) {
  const QStringList teile = ListeAufteilen(text);
  QList<double> zahlen;
  zahlen.reserve(teile.size());
  for (const QString& teil : teile) zahlen.append(Zahl_Lesen(teil, 0.0, true));
  return zahlen;
}

int AnzahlVorkommen(const QString& teil, const QString& text, int limit) {
  if (teil.isEmpty()) return 0;
  int anzahl = 0;
  qsizetype pos = text.indexOf(teil);
  while (pos >= 0) {
    ++anzahl;
    if (limit != 0 && anzahl >= limit) break;
    // Searching on from the end of the match keeps occurrences from overlapping: "aa" occurs twice
    // in "aaaa", not three times.
    pos = text.indexOf(teil, pos + teil.size());
  }
  return anzahl;
}

int CQZNameValueList::IndexOfName(const QString& name) const {
  for (qsizetype i = 0; i < Eintraege.size(); ++i) {
    const QString& e = Eintraege[i];
    // Only the first separator splits, so the entry "a=b=c" has the name "a". The first entry with
    // a matching name wins.
    const qsizetype sep = e.indexOf(NameValueSeparator);
    if (sep >= 0 && QStringView(e).first(sep) == name) return int(i);
  }
  return -1;
}

QString CQZNameValueList::Value(const QString& name) const {
  const int i = IndexOfName(name);
  if (i < 0) return QString();
  const QString& e = Eintraege[i];
  // The value is everything after the first separator.
  return e.sliced(e.indexOf(NameValueSeparator) + 1);
}

QString CQZNameValueList::Text() const {
  QString s;
  // The last entry is followed by the line break too.
  for (const QString& e : Eintraege) s += e + LineBreak;
  return s;
}

namespace {

void PruefeListenText(const CQZNameValueList& liste, const QString& was, const QString& text,
                      const QString& name, const QString& value) {
  const QString details = kCrLf + "Name:" + kCrLf + name + kCrLf + "Value:" + kCrLf + value;
  // A null separator means the list has none, so there is nothing to check for it.
  if (!liste.NameValueSeparator.isNull() && text.contains(liste.NameValueSeparator))
    throw EQZFehler(was + " contains NameValueSeparator " + "'" + liste.NameValueSeparator + "'" +
                    details);
  // An empty line break would be "contained" in every text.
  if (!liste.LineBreak.isEmpty() && text.contains(liste.LineBreak))
    throw EQZFehler(was + " " + "'" + text + "'" + " contains LineBreak" + details);
}

}  // namespace

void Liste_WertSetzen(CQZNameValueList& liste, const QString& name, const QString& value,
                      int position) {
  PruefeListenText(liste, QStringLiteral("Name"), name, name, value);
  PruefeListenText(liste, QStringLiteral("Value"), value, name, value);
  const QString eintrag = name + liste.NameValueSeparator + value;
  const int index = liste.IndexOfName(name);
  // An existing name keeps its place whatever position is given. Otherwise kListeAnhaengen or any
  // position past the end appends, and a negative position matches no branch, leaving the list as
  // it was.
  if (index >= 0) {
    liste.Eintraege[index] = eintrag;
  } else if (position == kListeAnhaengen || position >= liste.Eintraege.size()) {
    liste.Eintraege.append(eintrag);
  } else if (position >= 0) {
    liste.Eintraege.insert(position, eintrag);
  }
}

void Liste_WertAnhaengen(CQZNameValueList& liste, const QString& name, const QString& value) {
  QChar c;
  // Takes the first candidate that is neither the separator nor a one-character line break, so the
  // mark added after each value is never either of them.
  for (const char16_t kandidat : {kZeilenMarke, kListenEnde, kListenTrenner}) {
    if (liste.NameValueSeparator != QChar(kandidat) && liste.LineBreak != QString(QChar(kandidat))) {
      c = QChar(kandidat);
      break;
    }
  }
  if (c.isNull()) throw EQZFehler(QStringLiteral("NoAppendChar"));
  const QString aktuell = liste.Value(name);
  // Putting the mark in front bounds the first value too. With mark "|" and current value "a|b|",
  // the text "|a|b|" contains "|b|", so "b" is not added again, and "a" is found the same way.
  if ((c + aktuell).contains(c + value + c)) return;
  Liste_WertSetzen(liste, name, aktuell + value + c);
}
