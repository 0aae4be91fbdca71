// Cost of filling a server window, offscreen, from the server's message to
// the window painted:
//   BM_ObjekteErstellen_1000 / _10000  one FENSTER_OBJEKTE_ERSTELLEN message
//     with N definitions (texts, buttons, switches, pictures, a new row every
//     ten) through the dispatcher, FENSTER_ANZEIGEN, layout and paint
// The report ends with the ratio 10,000 / 1,000 (linear: about 10).
//   BM_EinFluss/N  N texts and buttons in one flowing container (no new
//     rows): show and paint must grow linearly from 5,000 to 80,000
//   BM_Speicher/<Art>  heap bytes per object of a shown and painted window
//     of 10,000 texts, buttons or the mix above, over the same window empty
//     (malloc's bytes in use, so freed memory Qt keeps cached does not count)
#include "bench_event_loop.h"
#include "comm/dispatcher.h"
#include "objects/obj_ctrl.h"
#include "toolkit/fonts.h"
#include "toolkit/styles.h"

#include <QApplication>
#include <QWidget>

#include <memory>

#include <malloc.h>
#include <time.h>

namespace {

QString Nachricht(const QString& name, const QStringList& items) {
  QString liste;
  for (const QString& i : items) liste += i + QChar(0x03);
  return "FUNK\x02" + name + "\x02" + liste + "\x02";
}

QString Def(const QStringList& items) { return items.join(u'|') + u'|'; }

// Only texts and buttons, no new row: everything flows in one container.
QString FlussStapel(int anzahl) {
  QStringList defs;
  defs.reserve(anzahl);
  for (int i = 0; i < anzahl; ++i) {
    const QString n = QString::number(i);
    if (i % 2)
      defs << Def({"W", "BUTTON", "b" + n, "", "Knopf " + n, "TAB", "", "", "", "0"});
    else
      defs << Def({"W", "TEXT", "t" + n, "Text " + n, "", "000 000 000", "TRANSP", "0", ""});
  }
  return Nachricht(QStringLiteral("FENSTER_OBJEKTE_ERSTELLEN"), defs);
}

// Only one kind: "TEXT" or "BUTTON".
QString EineArt(int anzahl, const QString& art) {
  QStringList defs;
  defs.reserve(anzahl);
  for (int i = 0; i < anzahl; ++i) {
    const QString n = QString::number(i);
    if (art == QLatin1String("BUTTON"))
      defs << Def({"W", "BUTTON", "b" + n, "", "Knopf " + n, "TAB", "", "", "", "0"});
    else
      defs << Def({"W", "TEXT", "t" + n, "Zeile " + n + ": ein Text, der umbrechen darf", "", "000 000 000",
                   "TRANSP", "0", ""});
  }
  return Nachricht(QStringLiteral("FENSTER_OBJEKTE_ERSTELLEN"), defs);
}

QString Stapel(int anzahl) {
  QStringList defs;
  defs.reserve(anzahl);
  for (int i = 0; i < anzahl; ++i) {
    const QString n = QString::number(i);
    switch (i % 10) {
      case 0:
        defs << Def({"W", "GRUPPE"});
        break;
      case 1: case 3: case 5:
        defs << Def({"W", "TEXT", "t" + n, "Zeile " + n + ": ein Text, der umbrechen darf", "", "000 000 000",
                     "TRANSP", "0", ""});
        break;
      case 2: case 4: case 6: case 8:
        defs << Def({"W", "BUTTON", "b" + n, i % 4 == 0 ? "IP_32_OK" : "", "Knopf " + n, "TAB", "", "", "", "0"});
        break;
      case 7:
        defs << Def({"W", "SWITCH", "s" + n, "Schalter " + n, "", "", "", "0", "J"});
        break;
      default:
        defs << Def({"W", "BILD", "p" + n, "IP_32_OK", ""});
        break;
    }
  }
  return Nachricht(QStringLiteral("FENSTER_OBJEKTE_ERSTELLEN"), defs);
}

// CPU seconds of the calling thread: the machine may be shared, so the
// phases are reported in CPU time besides the wall-clock total.
double CpuSek() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

QString Funk(const QString& nachricht) { return CQZDispatcher::Instance().tcp_process(nachricht).Funktion_Antwort; }

void ObjekteErstellen(benchmark::State& state, int anzahl, bool fluss = false) {
  QWidget client;
  client.resize(1100, 800);
  client.show();
  QCoreApplication::processEvents();  // exposed and painted once, as a real form is
  CQZObjCtrl ctrl(&client);
  const QString stapel = fluss ? FlussStapel(anzahl) : Stapel(anzahl);
  bool ok = true;
  double erstellen = 0, anzeigen = 0, malen = 0, loeschen = 0;
  for (auto _ : state) {
    const double t0 = CpuSek();
    ok = ok && Funk(Nachricht("FENSTER_ERSTELLEN", {"W", "Bench"})) == QLatin1String("OK");
    ok = ok && Funk(stapel) == QLatin1String("OK");
    const double t1 = CpuSek();
    ok = ok && Funk(Nachricht("FENSTER_ANZEIGEN", {"W"})) == QLatin1String("OK");
    QZCtrl_Flush();
    const double t2 = CpuSek();
    // The first paint: what the show left pending, then the whole window.
    QCoreApplication::processEvents();
    QZ_Fenster* f = ctrl.GetActiveWindow();
    f->repaint();
    const double t3 = CpuSek();
    state.PauseTiming();
    erstellen += t1 - t0;
    anzeigen += t2 - t1;
    malen += t3 - t2;
    ok = ok && f->Scrollbox()->ContentSize().height() > anzahl * 4;
    const double t4 = CpuSek();
    ok = ok && Funk(Nachricht("FENSTER_LOESCHEN", {"W"})) == QLatin1String("OK");
    QCoreApplication::processEvents();
    loeschen += CpuSek() - t4;
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("window not filled");
  state.counters["Objekte"] = anzahl;
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms_erstellen"] = erstellen / n * 1000;
  state.counters["cpu_ms_anzeigen"] = anzeigen / n * 1000;
  state.counters["cpu_ms_malen"] = malen / n * 1000;
  state.counters["cpu_ms_loeschen"] = loeschen / n * 1000;  // not timed: FENSTER_LOESCHEN
}

// N windows of one text each, created, then deleted one by one: both must
// grow linearly with N.
void BM_VieleFenster(benchmark::State& state) {
  QWidget client;
  client.resize(1100, 800);
  client.show();
  CQZObjCtrl ctrl(&client);
  const int anzahl = static_cast<int>(state.range(0));
  bool ok = true;
  double erstellen = 0, loeschen = 0;
  for (auto _ : state) {
    const double t0 = CpuSek();
    for (int i = 0; i < anzahl && ok; ++i) {
      const QString w = "W" + QString::number(i);
      ok = Funk(Nachricht("FENSTER_ERSTELLEN", {w, "Bench"})) == QLatin1String("OK") &&
           Funk(Nachricht("FENSTER_OBJEKTE_ERSTELLEN", {Def({w, "TEXT", "t", "Text", "", "000 000 000", "TRANSP", "0", ""})})) ==
               QLatin1String("OK");
    }
    const double t1 = CpuSek();
    for (int i = 0; i < anzahl && ok; ++i)
      ok = Funk(Nachricht("FENSTER_LOESCHEN", {"W" + QString::number(i)})) == QLatin1String("OK");
    QCoreApplication::processEvents();
    erstellen += t1 - t0;
    loeschen += CpuSek() - t1;
  }
  if (!ok) state.SkipWithError("window commands failed");
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms_erstellen"] = erstellen / n * 1000;
  state.counters["cpu_ms_loeschen"] = loeschen / n * 1000;
}

double HeapBytes() { return static_cast<double>(mallinfo2().uordblks); }

// Heap in use once the window is shown, laid out and painted (posted work
// done), less the same with the window empty; per object.
void Speicher(benchmark::State& state, const QString& art) {
  constexpr int kAnzahl = 10000;
  QWidget client;
  client.resize(1100, 800);
  client.show();
  QCoreApplication::processEvents();
  CQZObjCtrl ctrl(&client);
  const QString stapel = art.isEmpty() ? Stapel(kAnzahl) : EineArt(kAnzahl, art);
  auto fertig = [&] {
    QZCtrl_Flush();
    QCoreApplication::processEvents();
    if (QZ_Fenster* f = ctrl.GetActiveWindow()) f->repaint();
    QCoreApplication::processEvents();
    malloc_trim(0);
  };
  bool ok = true;
  double leer = 0, voll = 0, loeschen = 0;
  for (auto _ : state) {
    ok = ok && Funk(Nachricht("FENSTER_ERSTELLEN", {"W", "Bench"})) == QLatin1String("OK");
    ok = ok && Funk(Nachricht("FENSTER_ANZEIGEN", {"W"})) == QLatin1String("OK");
    fertig();
    const double h0 = HeapBytes();
    ok = ok && Funk(Nachricht("FENSTER_LOESCHEN", {"W"})) == QLatin1String("OK");
    ok = ok && Funk(Nachricht("FENSTER_ERSTELLEN", {"W", "Bench"})) == QLatin1String("OK");
    ok = ok && Funk(stapel) == QLatin1String("OK");
    ok = ok && Funk(Nachricht("FENSTER_ANZEIGEN", {"W"})) == QLatin1String("OK");
    fertig();
    const double h1 = HeapBytes();
    const double t0 = CpuSek();
    ok = ok && Funk(Nachricht("FENSTER_LOESCHEN", {"W"})) == QLatin1String("OK");
    QCoreApplication::processEvents();
    loeschen += CpuSek() - t0;
    leer += h0;
    voll += h1;
  }
  if (!ok) state.SkipWithError("window commands failed");
  const double n = static_cast<double>(state.iterations());
  state.counters["bytes_pro_objekt"] = (voll - leer) / n / kAnzahl;
  state.counters["heap_leer_MB"] = leer / n / 1e6;
  state.counters["cpu_ms_loeschen"] = loeschen / n * 1000;
}

void BM_Speicher_Texte(benchmark::State& state) { Speicher(state, QStringLiteral("TEXT")); }
void BM_Speicher_Buttons(benchmark::State& state) { Speicher(state, QStringLiteral("BUTTON")); }
void BM_Speicher_Gemischt(benchmark::State& state) { Speicher(state, QString()); }

void BM_ObjekteErstellen_1000(benchmark::State& state) { ObjekteErstellen(state, 1000); }
void BM_ObjekteErstellen_10000(benchmark::State& state) { ObjekteErstellen(state, 10000); }
// One flowing container of N objects: show and paint must grow linearly.
void BM_EinFluss(benchmark::State& state) { ObjekteErstellen(state, static_cast<int>(state.range(0)), true); }

BENCHMARK(BM_ObjekteErstellen_1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ObjekteErstellen_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VieleFenster)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Speicher_Texte)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Speicher_Buttons)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Speicher_Gemischt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_EinFluss)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  EU_Schriften_Registrieren();
  QZStyle_Laden(QStringLiteral("STANDARD"));

  BaselineRatioReporter reporter;
  reporter.AddRatio("BM_ObjekteErstellen_10000", "BM_ObjekteErstellen_1000");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
