/*
 * Builds and parses the menu data. QZMainMenue_Eintrag writes one entry as key, separator, text
 * and end mark. QZMainMenue_DatenLesen walks the string from one end mark to the next, splits each
 * piece at its first separator and takes an optional leading picture name in braces off the text.
 */
#include "objects/main_menue_daten.h"

#include "base/texts.h"

namespace {
constexpr qsizetype kMaxZeigen = 60;

QString Kurz(const QString& s) { return s.size() > kMaxZeigen ? s.left(kMaxZeigen) + "..." : s; }
}  // namespace

QString QZMainMenue_Eintrag(const QString& schluessel, const QString& text) {
  return schluessel + QChar(kListenTrenner) + text + QChar(kListenEnde);
}

QList<RQZMenueEintrag> QZMainMenue_DatenLesen(const QString& daten, QStringList* unlesbar) {
  QList<RQZMenueEintrag> r;
  const QChar ende(kListenEnde);
  const QChar trenner(kListenTrenner);
  qsizetype pos = 0;
  while (pos < daten.size()) {
    qsizetype e = daten.indexOf(ende, pos);
    const bool offen = e < 0;
    if (offen) e = daten.size();
    const QString eintrag = daten.mid(pos, e - pos);
    pos = e + 1;
    if (eintrag.isEmpty()) continue;
    const qsizetype t = eintrag.indexOf(trenner);
    // t is -1 without a separator and 0 with an empty key; both, like a piece that runs to the end
    // of the data, are skipped.
    if (offen || t <= 0) {
      if (unlesbar)
        unlesbar->append((offen ? QStringLiteral("ohne Ende: ") : QStringLiteral("ohne Schlüssel: ")) +
                         Kurz(eintrag));
      continue;
    }
    RQZMenueEintrag m;
    m.Schluessel = eintrag.left(t);
    m.Text = eintrag.mid(t + 1);
    // Example: "{Home}Start" gives Bild "Home" and Text "Start"; without a closing brace the text
    // stays whole.
    if (m.Text.startsWith(u'{')) {
      const qsizetype zu = m.Text.indexOf(u'}');
      if (zu > 0) {
        m.Bild = m.Text.mid(1, zu - 1);
        m.Text = m.Text.mid(zu + 1);
      }
    }
    r.append(m);
  }
  return r;
}
