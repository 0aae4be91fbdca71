// Cost of the choice control with long lists, offscreen:
//   BM_Oeffnen_10000 / _100000   the server's list text to a shown, painted
//                                list (split, read, model, layout, one frame)
//   BM_Filtern_10000 / _100000   one typed character in the search box: the
//                                filter and the repainted list
//   BM_ErstesZeichen_10000 / _100000
//                                the first character typed into a list just
//                                opened, after the events a person's key
//                                waits behind (the list's idle work)
// The report ends with the ratios 100,000 / 10,000 (linear: about 10).
#include "bench_event_loop.h"
#include "toolkit/auswahl_liste.h"
#include "toolkit/ctrl_auswahl.h"
#include "toolkit/fonts.h"
#include "toolkit/styles.h"
#include "toolkit/ui_context.h"

#include <QApplication>
#include <QLineEdit>
#include <QWindow>

#include <memory>

namespace {

QString Daten(int anzahl) {
  QString t;
  // Builds the list text for `anzahl` entries, each with key k<i> and text "Eintrag i Stadt
  // i%977". Before every 100th entry comes a header entry, so 10,000 entries get 100 headers;
  // entry 250 falls in "Gruppe 2". Every tenth text gets the {IP_32_OK} prefix.
  t.reserve(anzahl * 40);
  for (int i = 0; i < anzahl; ++i) {
    if (i % 100 == 0) t += QStringLiteral("*AC_HEADER*\x9c" "Gruppe %1\x9b").arg(i / 100);
    t += QStringLiteral("k%1\x9c").arg(i);
    if (i % 10 == 0) t += QStringLiteral("{IP_32_OK}");
    t += QStringLiteral("Eintrag %1 Stadt %2\x9b").arg(i).arg(i % 977);
  }
  return t;
}

// The control is a child of the returned host, so `a` is valid only while the host lives. The wait
// loop can end after 100 rounds with the window still unexposed, so callers check exposure
// themselves.
std::unique_ptr<QWidget> Fenster(CQZAuswahl*& a) {
  auto host = std::make_unique<QWidget>();
  host->resize(420, 640);
  a = new CQZAuswahl(host.get());
  a->SetQZ_AuswahlAnzeige(QStringLiteral("LISTE"));
  a->SucheImmerSichtbar = true;
  host->show();
  // Until the window is exposed a repaint paints nothing.
  for (int i = 0; i < 100 && !(host->windowHandle() && host->windowHandle()->isExposed()); ++i)
    QCoreApplication::processEvents();
  return host;
}

void Oeffnen(benchmark::State& state, int anzahl) {
  const QString text = Daten(anzahl);
  int zeilen = 0;
  bool gemalt = true;
  // Only setting the text, flushing, resizing and one repaint are timed; building and destroying
  // the window are paused. `gemalt` must hold in every iteration, while `zeilen` keeps only the
  // last iteration's count.
  for (auto _ : state) {
    state.PauseTiming();
    CQZAuswahl* a = nullptr;
    auto host = Fenster(a);
    // Flushing before timing resumes keeps the window's own pending work out of the figure.
    QZCtrl_Flush();
    state.ResumeTiming();
    a->SetQZ_DataText(text);
    QZCtrl_Flush();
    a->QZ_Resize(400, 600);
    // repaint() paints at once rather than queueing, so the frame falls inside the timed section.
    host->repaint();
    state.PauseTiming();
    zeilen = a->ListView()->model()->rowCount();
    gemalt = gemalt && host->windowHandle()->isExposed();
    // Resetting the host also deletes the control, with timing paused.
    host.reset();
    state.ResumeTiming();
  }
  if (zeilen < anzahl) state.SkipWithError("list not filled");
  if (!gemalt) state.SkipWithError("window not exposed");
  state.counters["Eintraege"] = anzahl;
}

void Filtern(benchmark::State& state, int anzahl) {
  CQZAuswahl* a = nullptr;
  // The window is built once outside the loop, so only the keystrokes and repaints are timed.
  auto host = Fenster(a);
  a->SetQZ_DataText(Daten(anzahl));
  QZCtrl_Flush();
  a->QZ_Resize(400, 600);
  host->repaint();
  if (!host->windowHandle()->isExposed()) state.SkipWithError("window not exposed");
  // What a person types, one character at a time, then the box is emptied.
  const QString eingabe = QStringLiteral("stadt 12 eintrag 4");
  int i = 0;
  for (auto _ : state) {
    // The input is 18 characters long, so `i` runs 1..18 and then 0, which empties the box: a
    // cycle of 19. 190 iterations are 10 full cycles and 57 are 3.
    i = (i + 1) % (eingabe.size() + 1);
    a->SuchEingabe()->setText(eingabe.left(i));
    a->ListView()->viewport()->repaint();
  }
  state.counters["Eintraege"] = anzahl;
}

void ErstesZeichen(benchmark::State& state, int anzahl) {
  const QString text = Daten(anzahl);
  int zeilen = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CQZAuswahl* a = nullptr;
    auto host = Fenster(a);
    a->SetQZ_DataText(text);
    QZCtrl_Flush();
    a->QZ_Resize(400, 600);
    host->repaint();
    // Pending events get up to 100 ms before timing starts; whatever work still remains then runs
    // in front of the typed character.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    state.ResumeTiming();
    a->SuchEingabe()->setText(QStringLiteral("s"));
    a->ListView()->viewport()->repaint();
    state.PauseTiming();
    zeilen = a->ListView()->model()->rowCount();
    host.reset();
    state.ResumeTiming();
  }
  // After filtering on "s" the list must still hold at least `anzahl` rows, the number of entries
  // `Daten` made.
  if (zeilen < anzahl) state.SkipWithError("filter lost entries");
  state.counters["Eintraege"] = anzahl;
}

void BM_Oeffnen_10000(benchmark::State& state) { Oeffnen(state, 10000); }
void BM_Oeffnen_100000(benchmark::State& state) { Oeffnen(state, 100000); }
void BM_Filtern_10000(benchmark::State& state) { Filtern(state, 10000); }
void BM_Filtern_100000(benchmark::State& state) { Filtern(state, 100000); }
void BM_ErstesZeichen_10000(benchmark::State& state) { ErstesZeichen(state, 10000); }
void BM_ErstesZeichen_100000(benchmark::State& state) { ErstesZeichen(state, 100000); }

// Wall time is reported, so the event processing inside each call counts as well.
BENCHMARK(BM_Oeffnen_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Oeffnen_100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Filtern_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(190);
BENCHMARK(BM_Filtern_100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(57);
BENCHMARK(BM_ErstesZeichen_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ErstesZeichen_100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The platform has to be set before QApplication is constructed; a value the caller already set
  // is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Fonts and the style are loaded once, before any control exists.
  EU_Schriften_Registrieren();
  QZStyle_Laden(QStringLiteral("STANDARD"));

  // Each ratio divides the 100,000 figure by the 10,000 one; a linear cost gives about 10.
  BaselineRatioReporter reporter;
  reporter.AddRatio("BM_Oeffnen_100000", "BM_Oeffnen_10000");
  reporter.AddRatio("BM_Filtern_100000", "BM_Filtern_10000");
  reporter.AddRatio("BM_ErstesZeichen_100000", "BM_ErstesZeichen_10000");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
