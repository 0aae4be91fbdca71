// Grid definitions from the server: element groups with their rows, table
// grids and grid boxes with sizes, widths, spans and objects in their cells,
// created in a window with real offscreen widgets and laid out.
// One definition per line: the first byte picks the type, the rest are the
// items after the object name, separated by "|".
#include "objects/fenster.h"
#include "objects/obj_typen.h"
#include "toolkit/ctrl_base.h"
#include "toolkit/fonts.h"
#include "toolkit/styles.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static auto* app = new QApplication(*argc, *argv);
  (void)app;
  EU_Schriften_Registrieren();
  QZStyle_Laden(QStringLiteral("STANDARD"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kTypen[] = {"ELEMENTGRUPPE", "ELEMENTGRUPPE_NEUE_ZEILE", "GRID_ZEILE_DEF",
                                       "GRID",          "GRIDBOX",                  "GRID_ENDE",
                                       "TEXT",          "BUTTON",                   "ELEMENTGRUPPE_ENDE"};
  if (size > 4096) return 0;  // widgets are slow; small inputs find the same faults
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QZ_Fenster fenster(QStringLiteral("F"), QStringLiteral("T"), QString());
  int n = 0;
  for (const QString& zeile : text.split(u'\n')) {
    if (zeile.isEmpty() || ++n > 40) continue;
    const auto wahl = static_cast<unsigned char>(zeile.front().toLatin1()) % std::size(kTypen);
    QStringList def{QStringLiteral("F"), QLatin1String(kTypen[wahl]), QStringLiteral("o%1").arg(n)};
    def += zeile.mid(1).split(u'|');
    QZ_ObjektErstellen(&fenster, def);
  }
  fenster.EndUpdate();
  fenster.QZ_Resize(800, 600);
  QZCtrl_Flush();
  fenster.QZ_Resize(300, 600);
  QZCtrl_Flush();
  return 0;
}
