// What the ORDNER_INHALT command costs over a bare directory walk:
//   BM_OrdnerInhaltBefehl  the command through the dispatcher with sizes and
//                          times over a folder of 10,000 files (the whole
//                          answer as it goes on the wire)
//   BM_OrdnerWalkRoh       the same folder with QDirIterator and QFileInfo
//                          (name, size, time; baseline)
#include "base/texts.h"
#include "comm/dispatcher.h"
#include "comm/tcp_nachricht.h"
#include "commands/lokale_befehle.h"
#include "runtime/main_callbacks.h"
#include "services/file_ctrl.h"
#include "services/file_paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// This is the number of files created, and also the number of list entries each answer must
// contain.
constexpr int kDateien = 10000;

// Owns the file control rooted at tmp/home, the dispatcher with the local commands registered, and
// the folder of one-byte files.
struct Home {
  QTemporaryDir tmp;
  std::unique_ptr<CFileCtrl> ctrl;
  CQZDispatcher dispatcher;
  std::unique_ptr<CQZLokaleBefehle> befehle;
  QString ordner;
  Home() {
    ctrl = std::make_unique<CFileCtrl>(CFileCtrl_Optionen{{tmp.path() + "/home"}});
    // The folder path is read after ctrl has been made, and both the setup and the raw walk use
    // it.
    ordner = QZDateiPfade().downloads + "viele/";
    QDir().mkpath(ordner);
    for (int d = 0; d < kDateien; ++d) {
      QFile f(ordner + "datei_" + QString::number(d) + ".pdf");
      if (f.open(QIODevice::WriteOnly)) f.write("x");
    }
    RQZLokaleZiele z;
    // The lambda captures this, which holds because Home owns both ctrl and befehle.
    z.FileCtrl = [this] { return ctrl.get(); };
    befehle = std::make_unique<CQZLokaleBefehle>(std::move(z), &dispatcher);
    // Registers the local commands on the dispatcher, so tcp_process can route ORDNER_INHALT.
    befehle->Registrieren();
  }
};

// Created in main before the benchmarks run and reset before main returns.
std::unique_ptr<Home> g_home;

void BM_OrdnerInhaltBefehl(benchmark::State& state) {
  // The message reads "FUNK", field separator, "ORDNER_INHALT", field separator, the path
  // "*Download*viele" and "FILEINFO;" each followed by an item separator, and a final field
  // separator.
  const QString nachricht = "FUNK" + QString(QChar(kTcpFeld)) + "ORDNER_INHALT" + QChar(kTcpFeld) +
                            "*Download*viele" + QChar(kTcpItem) + "FILEINFO;" + QChar(kTcpItem) + QChar(kTcpFeld);
  for (auto _ : state) {
    const RQZTcpProzess r = g_home->dispatcher.tcp_process(nachricht);
    // The answer must contain exactly one kListenEnde character per file.
    if (r.Funktion_Antwort.count(QChar(kListenEnde)) != kDateien) state.SkipWithError("unexpected listing");
  }
  state.SetItemsProcessed(state.iterations() * kDateien);
}

void BM_OrdnerWalkRoh(benchmark::State& state) {
  for (auto _ : state) {
    QString text;
    int n = 0;
    // Without the Subdirectories flag only the folder's top level is walked, which matches the
    // flat set of files.
    QDirIterator it(g_home->ordner, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
      it.next();
      const QFileInfo info = it.fileInfo();
      // Each entry's name, size and ISO time are appended, so the work resembles building the
      // command's answer.
      text += info.fileName() + QString::number(info.size()) + info.lastModified().toString(Qt::ISODate);
      ++n;
    }
    if (n != kDateien) state.SkipWithError("unexpected listing");
  }
  state.SetItemsProcessed(state.iterations() * kDateien);
}

}  // namespace

BENCHMARK(BM_OrdnerInhaltBefehl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdnerWalkRoh)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The callback is set before Home and the benchmarks are created.
  QZMain_Callbacks::SetBeenden([] { return false; });
  g_home = std::make_unique<Home>();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_home.reset();
  return 0;
}
