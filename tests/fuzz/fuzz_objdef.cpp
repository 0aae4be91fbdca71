// Object definitions come from the server: read them and (for some inputs)
// create the objects they describe in a window with real offscreen widgets.
// One definition per line; each line is a list (its last character
// separates the items).
#include "base/error.h"
#include "base/text_utils.h"
#include "objects/fenster.h"
#include "objects/obj_typen.h"
#include "toolkit/ctrl_base.h"
#include "toolkit/fonts.h"
#include "toolkit/styles.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The font cache of the system keeps its allocations for the process.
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
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList zeilen = text.split(u'\n');
  QList<QStringList> defs;
  for (const QString& zeile : zeilen) {
    defs.append(ListeAufteilen(zeile));
    try {
      QZObjDef_Lesen(defs.last());
    } catch (const EQZFehler&) {
    }
  }
  QZObj_OptObjBreite(text);
  QZObj_KoordZahl(text);

  // The first character "W" (flowing window) or "K" (placed by coordinates)
  // also creates the objects; widgets are slow, so only some inputs do.
  if (text.isEmpty() || (text.front() != u'W' && text.front() != u'K')) return 0;
  QZ_Fenster fenster(QStringLiteral("F"), QStringLiteral("T"),
                     text.front() == u'K' ? QStringLiteral("FIXKOORD") : QString());
  for (QStringList& def : defs) {
    if (!def.isEmpty()) def[0] = QStringLiteral("F");
    QZ_ObjektErstellen(&fenster, def);
  }
  fenster.EndUpdate();
  fenster.QZ_Resize(800, 600);
  QZCtrl_Flush();
  return 0;
}
