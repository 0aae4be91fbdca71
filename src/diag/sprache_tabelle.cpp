/*
 * Parses a language file into its lines, kept in file order, and an index from each upper-cased
 * name to the first line that carries it. Values can then be read and set without changing that
 * order, and the lines written back. sprache.cpp copies a table, sets the placeholder of a missing
 * id and the version line, and saves the result of Text().
 */
#include "diag/sprache_tabelle.h"

namespace {
const QString kStand = QStringLiteral("*STAND");
}

// Pads without cutting. Ids accepted by QZSprache_IstId have at most 15 characters, so "E_WERT"
// becomes "E_WERT" plus nine blanks.
QString QZSprache_IdName(const QString& id) { return id.leftJustified(15, u' '); }

CQZSprachTabelle CQZSprachTabelle::Lesen(const QByteArray& utf8, const QString& code) {
  CQZSprachTabelle t;
  t.code_ = code;
  QString text = QString::fromUtf8(utf8);
  while (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  qsizetype start = 0;
  const qsizetype n = text.size();
  while (start < n) {
    qsizetype ende = start;
    while (ende < n && text.at(ende) != u'\r' && text.at(ende) != u'\n') ++ende;
    const QString zeile = text.mid(start, ende - start);
    const qsizetype gleich = zeile.indexOf(u'=');
    // A line starting with "=" gets no name. Every line is still kept, so Text() writes it back.
    if (gleich > 0) {
      const QString name = zeile.left(gleich).toUpper();
      // Only the first line of a name is indexed. Later lines with that name are written back but
      // never read.
      if (!t.namen_.contains(name)) t.namen_.insert(name, int(t.zeilen_.size()));
    }
    t.zeilen_.append(zeile);
    // CR LF counts as one break; a lone CR or LF counts as one each. A final break adds no empty
    // line.
    if (ende < n && text.at(ende) == u'\r' && ende + 1 < n && text.at(ende + 1) == u'\n') ++ende;
    start = ende + 1;
  }
  return t;
}

bool CQZSprachTabelle::Wert(const QString& name, QString* wert) const {
  const auto it = namen_.constFind(name.toUpper());
  if (it == namen_.constEnd()) return false;
  const QString& zeile = zeilen_.at(*it);
  if (wert) *wert = zeile.mid(zeile.indexOf(u'=') + 1);
  return true;
}

void CQZSprachTabelle::WertSetzen(const QString& name, const QString& wert) {
  const QString schluessel = name.toUpper();
  const auto it = namen_.constFind(schluessel);
  if (it != namen_.constEnd()) {
    zeilen_[*it] = name + u'=' + wert;
    return;
  }
  if (schluessel == kStand) {
    zeilen_.prepend(name + u'=' + wert);
    // Every indexed line moves down by one.
    for (auto& index : namen_) ++index;
    namen_.insert(schluessel, 0);
    return;
  }
  namen_.insert(schluessel, int(zeilen_.size()));
  zeilen_.append(name + u'=' + wert);
}

QString CQZSprachTabelle::Stand() const {
  QString s;
  Wert(kStand, &s);
  return s;
}

bool CQZSprachTabelle::Freigegeben() const {
  const QString s = Stand();
  return !s.contains(QLatin1String("*UNKNOWN_ID*")) && !s.contains(QLatin1String("*NEW_ID*"));
}

QByteArray CQZSprachTabelle::Text() const {
  QByteArray out;
  for (const QString& zeile : zeilen_) {
    out += zeile.toUtf8();
    out += "\r\n";
  }
  return out;
}
