// Menu data arrive with HAUPTMENUE: entries key U+009C text U+009B.
#include "objects/main_menue_daten.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Latin-1 as on the wire, so the separators U+009B/U+009C are one byte.
  const QString daten = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QStringList unlesbar;
  const QList<RQZMenueEintrag> e = QZMainMenue_DatenLesen(daten, &unlesbar);
  for (const RQZMenueEintrag& m : e)
    if (m.Schluessel.isEmpty()) std::abort();  // an entry without key is never shown
  return 0;
}
