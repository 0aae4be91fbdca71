// Cost of the toolkit's controls, offscreen:
//   BM_Steuerelemente_1000 / _10000  create, lay out and paint N text and
//                                    button controls (half each) in a scroll box
//   BM_Scrollen_10000                one frame of scrolling the 10,000-control
//                                    box: move the view and repaint it
//   BM_Bildknoepfe_1000              resident memory of 1,000 shown buttons
//                                    without a picture and, beside them,
//                                    1,000 showing one picture (logo, 640x500)
// The report ends with the ratio 10,000 / 1,000 (linear: about 10).
#include "bench_event_loop.h"
#include "toolkit/containers.h"
#include "toolkit/fonts.h"
#include "toolkit/styles.h"

#include <QApplication>
#include <QWindow>

#include <fstream>

#include <memory>

namespace {

std::unique_ptr<CQZScrollbox> Fenster(int anzahl) {
  auto box = std::make_unique<CQZScrollbox>(nullptr, new CQZContentVertical);
  box->SetQZ_Align(TQZAlign::Client);
  box->resize(800, 600);
  for (int i = 0; i < anzahl; ++i) {
    if (i % 2 == 0) {
      auto* t = new CQZText;
      t->QZ_Text()->SetText(QStringLiteral("Zeile %1: ein Text, der umbrechen darf").arg(i));
      box->QZ_AddChild(t);
    } else {
      auto* b = new CQZButton;
      b->SetQZ_Value(i % 4 == 1 ? QStringLiteral("{IP_32_OK}Knopf %1").arg(i) : QStringLiteral("Knopf %1").arg(i));
      box->QZ_AddChild(b);
    }
  }
  return box;
}

void Steuerelemente(benchmark::State& state, int anzahl) {
  bool ausgelegt = true;
  for (auto _ : state) {
    auto box = Fenster(anzahl);
    box->show();
    QZCtrl_Flush();
    box->repaint();
    QCoreApplication::processEvents();
    state.PauseTiming();
    ausgelegt = ausgelegt && box->ScrollContent()->height() >= anzahl * 14;
    box.reset();
    state.ResumeTiming();
  }
  if (!ausgelegt) state.SkipWithError("not laid out");
  state.counters["Steuerelemente"] = anzahl;
}

void BM_Steuerelemente_1000(benchmark::State& state) { Steuerelemente(state, 1000); }
void BM_Steuerelemente_10000(benchmark::State& state) { Steuerelemente(state, 10000); }

void BM_Scrollen_10000(benchmark::State& state) {
  auto box = Fenster(10000);
  box->show();
  QZCtrl_Flush();
  QCoreApplication::processEvents();
  const double ende = box->Scrollbox()->MaxPosition().y();
  if (ende < 100000) state.SkipWithError("content not scrollable");
  if (!box->windowHandle() || !box->windowHandle()->isExposed()) state.SkipWithError("window not exposed");
  double y = 0;
  for (auto _ : state) {
    y += 97;  // a wheel step and a bit, never a whole page
    if (y > ende) y = 0;
    box->ScrollToY(static_cast<float>(y));
    // The whole visible area painted afresh through the window's backing
    // store: the upper bound of a frame (a scroll alone repaints the strip
    // that comes into view).
    box->repaint();
  }
  state.counters["Hoehe"] = ende;
}

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long seiten = 0, resident = 0;
  statm >> seiten >> resident;
  return resident * 4096.0 / (1024.0 * 1024.0);
}

// Both windows stay alive while the second is measured, so freed memory of
// the first cannot hide the second's cost.
std::unique_ptr<CQZScrollbox> Knoepfe(const QString& bild) {
  auto box = std::make_unique<CQZScrollbox>(nullptr, new CQZContentVertical);
  box->SetQZ_Align(TQZAlign::Client);
  box->resize(800, 600);
  for (int i = 0; i < 1000; ++i) {
    auto* b = new CQZButton;
    b->QZ_Text()->SetText(QStringLiteral("Knopf %1").arg(i));
    if (!bild.isEmpty()) b->QZ_Bild()->SetBild(bild);
    box->QZ_AddChild(b);
  }
  box->show();
  QZCtrl_Flush();
  // Paint every button once, not only those in view.
  for (double y = 0; y <= box->Scrollbox()->MaxPosition().y(); y += 500) {
    box->ScrollToY(static_cast<float>(y));
    box->repaint();
  }
  QCoreApplication::processEvents();
  return box;
}

void BM_Bildknoepfe_1000(benchmark::State& state) {
  double ohne = 0, mit = 0;
  for (auto _ : state) {
    const double a = ResidentMiB();
    auto ohne_bild = Knoepfe(QString());
    const double b = ResidentMiB();
    auto mit_bild = Knoepfe(QStringLiteral("LOGO"));
    const double c = ResidentMiB();
    ohne = b - a;
    mit = c - b;
  }
  state.counters["MiB_ohne_Bild"] = ohne;
  state.counters["MiB_mit_Bild"] = mit;
  state.counters["MiB_Bild_mehr"] = mit - ohne;
}

BENCHMARK(BM_Steuerelemente_1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Steuerelemente_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Scrollen_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Bildknoepfe_1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  EU_Schriften_Registrieren();
  QZStyle_Laden(QStringLiteral("STANDARD"));

  BaselineRatioReporter reporter;
  reporter.AddRatio("BM_Steuerelemente_10000", "BM_Steuerelemente_1000");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
