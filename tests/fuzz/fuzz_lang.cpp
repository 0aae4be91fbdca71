// Random language files: reading never fails, and a table written back reads
// as the same table (the file that records missing ids is read again later).
#include "diag/sprache_tabelle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  CQZSprachTabelle t = CQZSprachTabelle::Lesen(bytes, QStringLiteral("xx"));
  (void)t.Freigegeben();
  const QString stand = t.Stand();

  const QByteArray text = t.Text();
  const CQZSprachTabelle wieder = CQZSprachTabelle::Lesen(text, QStringLiteral("xx"));
  Pruefe(wieder.Anzahl() == t.Anzahl());
  Pruefe(wieder.Text() == text);
  Pruefe(wieder.Stand() == stand);

  // Looking up and setting lines keeps the table readable.
  QString wert;
  if (t.Wert(QZSprache_IdName(QStringLiteral("OK")), &wert)) Pruefe(!wert.contains(u'\n'));
  t.WertSetzen(QStringLiteral("*STAND"), stand + QStringLiteral("*NEED_UPDATE*"));
  t.WertSetzen(QZSprache_IdName(QStringLiteral("NEU")), QStringLiteral("[xx*NEU*]"));
  const CQZSprachTabelle neu = CQZSprachTabelle::Lesen(t.Text(), QStringLiteral("xx"));
  Pruefe(neu.Stand().endsWith(QStringLiteral("*NEED_UPDATE*")));
  Pruefe(neu.Wert(QZSprache_IdName(QStringLiteral("NEU")), &wert) && wert == QStringLiteral("[xx*NEU*]"));
  return 0;
}
