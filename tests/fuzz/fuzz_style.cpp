// Style sheets from the Resources folder are outside input: parse them, load
// them as the current sheet and resolve properties for every state.
#include "services/work_dirs.h"
#include "toolkit/styles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

struct Umgebung {
  Umgebung() {
    static int argc = 1;
    static char name[] = "fuzz_style";
    static char* argv[] = {name, nullptr};
    app = new QCoreApplication(argc, argv);
    QDir().mkpath(dir.path() + QStringLiteral("/Resources"));
    QZWorkDirs::SetHome(dir.path());
    QZStyle_Laden(QStringLiteral("STANDARD"));
  }
  QCoreApplication* app;
  QTemporaryDir dir;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Umgebung umgebung;
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto eintraege = QZStyle_Parsen(text);
  QZStyle_Text(eintraege);

  // Loaded from a file as the current sheet, then asked like the controls ask.
  {
    QFile f(umgebung.dir.path() + QStringLiteral("/Resources/qzstyle_fuzz.style"));
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(text);
  }
  QZStyle_Laden(QStringLiteral("fuzz"));
  QStringList gruppen = {QStringLiteral("Button"), QStringLiteral("Text")};
  for (int i = 0; i < eintraege.size() && i < 8; ++i) gruppen << eintraege[i].key.section(u'*', 0, 0);
  for (const QString& g : gruppen) {
    for (int z = 0; z < 4; ++z) {
      QString zusatz;
      bool aktiv = false;
      QZStyle_Zustand(g, z & 1, z & 2, zusatz, aktiv);
      for (const char* e : {"Frame_FuellFarbe", "Frame_RandAbstand", "Text_Groesse", ".StyleAktiv"})
        QZStyle_Aufloesen(g, zusatz, aktiv, QLatin1String(e), QString(), true);
    }
  }
  QZStyle_Speichern();
  return 0;
}
