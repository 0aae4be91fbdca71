// Start-up cost of the maintenance steps: the file controller's set-up as
// every start runs it (home choice, work folders, and the maintenance steps:
// instance lock taken shared twice, uninstall / update / cleanup markers
// looked for, start-up cleanup, OpenSSL check), with the part the maintenance
// steps take measured inside it. Cases:
//   leer        a second start in an existing home with nothing to clean
//   aufzuraeumen  tmp and Downloads with 100 files each, Debug with 200 files
//                half of them older than the age limit (made anew before each
//                start, outside the time)
//   andere      another instance of the same home runs (holds the lock
//                shared): no cleanup, one failed exclusive try
// Prints median and max over the starts of each case.
#include "services/file_ctrl.h"
#include "services/file_lock.h"
#include "services/file_paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kStarts = 40;

void Dateien(const QString& ordner, int anzahl, bool alt) {
  QDir().mkpath(ordner);
  for (int i = 0; i < anzahl; ++i) {
    QFile f(ordner + (alt ? "alt_" : "neu_") + QString::number(i) + ".txt");
    if (!f.open(QIODevice::WriteOnly)) continue;
    f.write("x");
    if (alt) f.setFileTime(QDateTime::currentDateTime().addDays(-60), QFileDevice::FileModificationTime);
  }
}

struct RZahlen {
  std::vector<double> wartung, start;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Ausgeben(const char* fall, const RZahlen& z) {
  std::printf("%-13s starts %zu: maintenance median %.3f ms (max %.3f), whole set-up median %.3f ms (max %.3f)\n", fall,
              z.wartung.size(), Median(z.wartung), *std::max_element(z.wartung.begin(), z.wartung.end()),
              Median(z.start), *std::max_element(z.start.begin(), z.start.end()));
}

RZahlen Messen(const QString& home, const std::function<void()>& vorher) {
  RZahlen z;
  for (int i = 0; i < kStarts + 3; ++i) {
    if (vorher) vorher();
    auto ctrl = std::make_unique<CFileCtrl>(CFileCtrl_Optionen{{home}});
    if (!ctrl->Bereit()) {
      std::fprintf(stderr, "set-up failed: %s\n", qPrintable(ctrl->Fehler()));
      std::exit(1);
    }
    if (i >= 3) {  // the first starts make the folders and warm the caches
      z.wartung.push_back(ctrl->WartungUs() / 1000.0);
      z.start.push_back(ctrl->StartUs() / 1000.0);
    }
  }
  return z;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir tmp;
  const QString home = tmp.filePath("home");

  Ausgeben("leer", Messen(home, {}));
  Ausgeben("aufzuraeumen", Messen(home, [&] {
             const RQZDateiPfade p = QZDateiPfade();
             Dateien(p.tmp.isEmpty() ? home + "/tmp/" : p.tmp, 100, false);
             Dateien(p.downloads.isEmpty() ? home + "/Downloads/" : p.downloads, 100, false);
             Dateien(p.debug.isEmpty() ? home + "/Debug/" : p.debug, 100, false);
             Dateien(p.debug.isEmpty() ? home + "/Debug/" : p.debug, 100, true);
           }));
  // Another instance: a shared hold on the same lock file (the home the
  // starts chose is still set).
  CQZFileLock andere;
  if (!CheckFileLock(andere, QString::fromLatin1(kQZLock_Instanz), kQZLock_Geteilt, QString(), false))
    std::fprintf(stderr, "no shared hold for the other instance\n");
  Ausgeben("andere", Messen(home, {}));
  andere.Freigeben();
  return 0;
}
