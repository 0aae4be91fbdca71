/*
 * Reads option lists such as "TAB;BADGE=3". Normalisiert wraps the list in ";" so the first and
 * last items match like any other. Opt_Flag looks for a whole ";NAME;" item, Opt_Wert cuts the
 * value after ";NAME=" or ";NAME:", and Opt_Zahl reads that value as a number.
 */
#include "base/options.h"

#include "base/numbers.h"

#include <cmath>
#include <limits>

namespace {

// An empty list stays empty, so callers test for it first. "A;B" becomes ";A;B;".
QString Normalisiert(const QString& liste) {
  if (liste.isEmpty()) return liste;
  QString s = liste;
  if (!s.startsWith(u';')) s.prepend(u';');
  if (!s.endsWith(u';')) s.append(u';');
  return s;
}

}  // namespace

bool Opt_Flag(const QString& liste, const QString& name) {
  if (liste.isEmpty() || name.isEmpty()) return false;
  return Normalisiert(liste).contains(u';' + name + u';');
}

QString Opt_Wert(const QString& liste, const QString& name) {
  if (liste.isEmpty() || name.isEmpty()) return QString();
  const QString s = Normalisiert(liste);
  qsizetype pos = s.indexOf(u';' + name + u'=');
  if (pos < 0) pos = s.indexOf(u';' + name + u':');
  if (pos < 0) return QString();
  // Skips the ";", the name and the "=" or ":". In ";TAB;BADGE=3;" BADGE is found at 4, so the
  // value starts at 4+5+2=11, the "3".
  const qsizetype start = pos + name.size() + 2;
  if (start < s.size() && s.at(start) == u'"') {
    const qsizetype ende = s.indexOf(u'"', start + 1);
    if (ende >= 0) return s.mid(start + 1, ende - start - 1);
    // Normalisiert leaves a trailing ";", so this search always finds one.
    return s.mid(start + 1, s.indexOf(u';', start + 1) - start - 1);
  }
  return s.mid(start, s.indexOf(u';', start) - start);
}

int Opt_Zahl(const QString& liste, const QString& name) {
  const double wert = Zahl_Lesen(Opt_Wert(liste, name), 0.0);
  if (!std::isfinite(wert)) return 0;
  const double r = std::round(wert);
  // Clamping the rounded value keeps the cast defined for numbers outside the int range;
  // non-finite values were already turned into 0 above.
  if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}
