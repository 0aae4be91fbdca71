// What the path guard adds to file work:
//   BM_PfadAufloesen      HoleUndBereinigePfad of "*Daten*" + a file below two folders
//   BM_PfadLexikalisch    the same text work without the guard (baseline: ids replaced, "\" turned)
//   BM_OrdnerInhalt       Ordner_Inhalt with details over 500 files in 10 subfolders
//   BM_OrdnerRoh          the same listing with QDirIterator and QFileInfo (baseline)
#include "services/file_ctrl.h"
#include "services/file_paths.h"
#include "services/file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Home {
  QTemporaryDir tmp;
  std::unique_ptr<CFileCtrl> ctrl;
  Home() {
    ctrl = std::make_unique<CFileCtrl>(CFileCtrl_Optionen{{tmp.path() + "/home"}});
    const QString basis = QZDateiPfade().daten + "liste/";
    for (int o = 0; o < 10; ++o) {
      QDir().mkpath(basis + QString::number(o));
      for (int d = 0; d < 50; ++d) {
        QFile f(basis + QString::number(o) + "/datei_" + QString::number(d) + ".txt");
        if (f.open(QIODevice::WriteOnly)) f.write("x");
      }
    }
    QDir().mkpath(QZDateiPfade().daten + "a/b");
  }
};

// Made in main and freed before it returns, while the program is still whole.
std::unique_ptr<Home> g_home;
Home& Umgebung() { return *g_home; }

void BM_PfadAufloesen(benchmark::State& state) {
  Umgebung();
  for (auto _ : state) benchmark::DoNotOptimize(HoleUndBereinigePfad(QStringLiteral("*Daten*a\\b\\c.txt")));
}

void BM_PfadLexikalisch(benchmark::State& state) {
  Umgebung();
  const QString daten = QZDateiPfade().daten;
  for (auto _ : state) {
    QString p = QStringLiteral("*Daten*a\\b\\c.txt");
    p.replace(u'\\', u'/');
    p.replace(QLatin1String("*Daten*"), daten);
    benchmark::DoNotOptimize(p);
  }
}

void BM_OrdnerInhalt(benchmark::State& state) {
  Umgebung();
  for (auto _ : state) {
    QStringList liste;
    Ordner_Inhalt(liste, QStringLiteral("*Daten*liste"), true, true, 0);
    if (liste.size() != 510) state.SkipWithError("unexpected listing");
  }
}

void BM_OrdnerRoh(benchmark::State& state) {
  Umgebung();
  const QString basis = QZDateiPfade().daten + "liste";
  for (auto _ : state) {
    QStringList liste;
    QDirIterator it(basis, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      const QFileInfo info = it.fileInfo();
      liste << info.fileName() + QString::number(info.size()) + info.lastModified().toString();
    }
    if (liste.size() != 510) state.SkipWithError("unexpected listing");
  }
}

BENCHMARK(BM_PfadAufloesen);
BENCHMARK(BM_PfadLexikalisch);
BENCHMARK(BM_OrdnerInhalt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdnerRoh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  g_home = std::make_unique<Home>();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_home.reset();
  return 0;
}
