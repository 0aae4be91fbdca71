// Random texts with error tags and random lookups with parameters: rendering
// never crashes, always ends, and leaves text without tags unchanged.
#include "diag/sprache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool geladen = [] {
    QZSprache_Laden(QStringLiteral("de"));
    return true;
  }();
  (void)geladen;
  const QString eingabe = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

  QString text = eingabe;
  QZFehlertext_Aufloesen(text);
  if (!eingabe.contains(QLatin1String("<Error:")) && !eingabe.contains(QLatin1String("<Wert:")))
    Pruefe(text == eingabe);

  // "id \x01 p1 \x01 p2 ...": parameters come back unchanged unless they are ids.
  QStringList teile = eingabe.split(QChar(1));
  const QString id = teile.takeFirst();
  const QString ergebnis = QZSprache_Text(id, teile);
  if (!QZSprache_IstId(id) && !id.contains(u'%') && !id.contains(QLatin1String("**]")))
    Pruefe(ergebnis == id);
  return 0;
}
