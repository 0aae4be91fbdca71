// Throughput of the protocol core on one 64 KiB stream of server messages
// (function calls with argument lists, as the object controller gets them):
//   BM_FrameBuild_T / _W     QZ-TCP frame of that data, in clear / compressed+encrypted
//   BM_FrameParse_T / _W     reading those frames back
//   BM_SplitDispatch         cutting the stream into messages (4 KiB reads) and
//                            dispatching each to a stub handler
// against baselines on the same bytes in the same run:
//   BM_Memcpy, BM_ZlibCompress (default level), BM_ZlibInflate.
// The report ends with time ratios (measured / baseline) per 64 KiB.
#include "bench_event_loop.h"

#include "comm/dispatcher.h"
#include "comm/qztcp_protokoll.h"
#include "comm/tcp_nachricht.h"

#include <QCoreApplication>
#include <QString>

#include <zlib.h>

#include <cstring>
#include <random>

namespace {

const QString kPasswort = QStringLiteral("4i8flt5lO@upf-NVdyQ");

// Function calls "FUNK\x02OBJEKT_AENDERN\x02" + changes + "\x02\x01" until 64 KiB.
QByteArray& Strom() {
  // Built once on the first call and shared by every benchmark; the fixed seed 42 gives the same
  // bytes in each run, so the build, parse and baseline figures all measure one input.
  static QByteArray strom = [] {
    const char* woerter[] = {"Kunde", "Auftrag", "Menge", "Preis", "Lager", "Bemerkung", "Status",
                             "offen", "geliefert", "Artikel", "Datum", "Summe", "Rabatt", "Name"};
    std::mt19937 rng(42);
    QByteArray s;
    int nr = 0;
    // Only whole messages are appended, so the stream always ends with "\x01". The last message
    // may carry it past 64 KiB - 300.
    while (s.size() < 64 * 1024 - 300) {
      QByteArray args;
      // Each message carries 3 to 8 arguments, because rng() % 6 gives 0 to 5.
      const int teile = 3 + int(rng() % 6);
      for (int i = 0; i < teile; ++i) {
        // Field names cycle over 500 numbers. "\x05" separates the three parts of one argument and
        // "\x03" ends it.
        args += "FENSTER1_Feld" + QByteArray::number(nr++ % 500) + '\x05';
        args += QByteArray(woerter[rng() % 14]) + '\x05';
        args += QByteArray(woerter[rng() % 14]) + ' ' + QByteArray::number(int(rng() % 100000)) + '\x03';
      }
      s += "FUNK\x02OBJEKT_AENDERN\x02" + args + "\x02\x01";
    }
    return s;
  }();
  return strom;
}

int MessageCount() {
  // Each message ends with exactly one "\x01", so this counts the messages; it is computed once
  // and cached.
  static const int n = int(Strom().count('\x01'));
  return n;
}

void Durchsatz(benchmark::State& state) {
  // Called after the loop, so iterations() is final; each iteration counts as one whole stream.
  state.SetBytesProcessed(state.iterations() * Strom().size());
}

void BM_Memcpy(benchmark::State& state) {
  const QByteArray& quelle = Strom();
  // The target is allocated outside the loop so that only the copy is timed.
  QByteArray ziel(quelle.size(), Qt::Uninitialized);
  for (auto _ : state) {
    std::memcpy(ziel.data(), quelle.constData(), size_t(quelle.size()));
    // These two calls keep the compiler from dropping the copy as unused.
    benchmark::DoNotOptimize(ziel.data());
    benchmark::ClobberMemory();
  }
  Durchsatz(state);
}

void BM_ZlibCompress(benchmark::State& state) {
  const QByteArray& quelle = Strom();
  // compressBound is zlib's worst case, so compress2 always has room for its output.
  QByteArray ziel(qsizetype(compressBound(uLong(quelle.size()))), Qt::Uninitialized);
  for (auto _ : state) {
    // Reset each iteration, because compress2 overwrites n with the compressed length.
    uLong n = uLong(ziel.size());
    compress2(reinterpret_cast<Bytef*>(ziel.data()), &n, reinterpret_cast<const Bytef*>(quelle.constData()),
              uLong(quelle.size()), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(n);
  }
  Durchsatz(state);
}

void BM_ZlibInflate(benchmark::State& state) {
  const QByteArray& quelle = Strom();
  QByteArray gepackt(qsizetype(compressBound(uLong(quelle.size()))), Qt::Uninitialized);
  // Compressed once, outside the timing; g then holds the packed length used as the input size
  // below.
  uLong g = uLong(gepackt.size());
  compress2(reinterpret_cast<Bytef*>(gepackt.data()), &g, reinterpret_cast<const Bytef*>(quelle.constData()),
            uLong(quelle.size()), Z_DEFAULT_COMPRESSION);
  QByteArray ziel(quelle.size(), Qt::Uninitialized);
  for (auto _ : state) {
    // Reset each time, because uncompress writes the unpacked length into n.
    uLongf n = uLongf(ziel.size());
    uncompress(reinterpret_cast<Bytef*>(ziel.data()), &n, reinterpret_cast<const Bytef*>(gepackt.constData()), g);
    benchmark::DoNotOptimize(n);
  }
  Durchsatz(state);
}

QZTcpProt_Datensatz Codec(bool transformieren) {
  QZTcpProt_Datensatz d(kPasswort);
  d.Verschluesseln = transformieren;
  d.Komprimieren = transformieren;
  // In clear mode the threshold of 1 << 30 is far above the stream, so no frame is compressed. In
  // transformed mode everything from 1024 bytes is compressed, which this stream always exceeds.
  d.KomprimierenAb = transformieren ? 1024 : 1 << 30;
  return d;
}

void FrameBuild(benchmark::State& state, bool transformieren) {
  // fromLatin1 maps each byte to one character, so the text is the same 64 KiB.
  const QString daten = QString::fromLatin1(Strom());
  QZTcpProt_Datensatz d = Codec(transformieren);
  for (auto _ : state) benchmark::DoNotOptimize(d.DatensatzErstellen(QStringLiteral("QZNotif"), daten));
  // Checked once after the loop, so it reflects the last build only.
  if (!d.Fehler.isEmpty()) state.SkipWithError("build failed");
  Durchsatz(state);
}
void BM_FrameBuild_T(benchmark::State& state) { FrameBuild(state, false); }
void BM_FrameBuild_W(benchmark::State& state) { FrameBuild(state, true); }

void FrameParse(benchmark::State& state, bool transformieren) {
  const QString daten = QString::fromLatin1(Strom());
  QZTcpProt_Datensatz d = Codec(transformieren);
  // The frame is built once with the same codec settings, so the loop reads back exactly what
  // FrameBuild writes.
  const QString frame = d.DatensatzErstellen(QStringLiteral("QZNotif"), daten);
  for (auto _ : state) benchmark::DoNotOptimize(d.DatensatzAufloesen(frame));
  // Daten holds the result of the last parse; comparing it with the input checks the round trip.
  if (d.Daten != daten) state.SkipWithError("parse failed");
  Durchsatz(state);
}
void BM_FrameParse_T(benchmark::State& state) { FrameParse(state, false); }
void BM_FrameParse_W(benchmark::State& state) { FrameParse(state, true); }

void BM_SplitDispatch(benchmark::State& state) {
  CQZDispatcher d;
  d.SetEndeWartezeit(0);
  int64_t aufrufe = 0;
  // Every message in the stream is OBJEKT_AENDERN, so this prefix handler receives each one. It
  // counts their arguments and answers "OK".
  d.RegistrierePrefix(QStringLiteral("OBJEKT_"), [&](const QStringList& args, IQZSendeVorgang*) {
    aufrufe += args.size();
    return QStringLiteral("OK");
  });
  const QByteArray& strom = Strom();
  constexpr qsizetype kLesen = 4096;
  CQZTcpEmpfang empfang;
  QString nachricht;
  int64_t antworten = 0;
  for (auto _ : state) {
    // Reads are cut at 4096 bytes regardless of message boundaries, so messages arrive split
    // across reads; the last read is shorter.
    for (qsizetype pos = 0; pos < strom.size(); pos += kLesen) {
      empfang.Anhaengen(strom.constData() + pos, std::min(kLesen, strom.size() - pos));
      // Drains every complete message after each read; a partial message waits for the next read.
      while (empfang.Naechste(nachricht)) {
        const RQZTcpProzess r = d.tcp_process(nachricht);
        if (r.AntwortSenden()) {
          // The answer frame is built only when the dispatcher asks for one.
          benchmark::DoNotOptimize(QZTcp_FunkAntwort(r.Funktion, r.Funktion_Antwort));
          ++antworten;
        }
      }
    }
  }
  // Each message must produce one answer per iteration; for example, 3 iterations need 3 ×
  // MessageCount() answers.
  if (antworten != state.iterations() * MessageCount()) state.SkipWithError("messages lost");
  Durchsatz(state);
  state.SetItemsProcessed(antworten);
  state.counters["msgs_per_64KiB"] = MessageCount();
}

void configure(benchmark::internal::Benchmark* b) {
  // Five repetitions of at least 0.3 s each, reported only as their aggregates.
  b->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Memcpy)->Apply(configure);
BENCHMARK(BM_ZlibCompress)->Apply(configure);
BENCHMARK(BM_ZlibInflate)->Apply(configure);
BENCHMARK(BM_FrameBuild_T)->Apply(configure);
BENCHMARK(BM_FrameParse_T)->Apply(configure);
BENCHMARK(BM_FrameBuild_W)->Apply(configure);
BENCHMARK(BM_FrameParse_W)->Apply(configure);
BENCHMARK(BM_SplitDispatch)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  QCoreApplication app(argc, argv);

  BaselineRatioReporter reporter;
  // Clear framing is compared with plain copying, and transformed framing with zlib on the same
  // bytes.
  reporter.AddRatio("BM_FrameBuild_T", "BM_Memcpy");
  reporter.AddRatio("BM_FrameParse_T", "BM_Memcpy");
  reporter.AddRatio("BM_FrameBuild_W", "BM_ZlibCompress");
  reporter.AddRatio("BM_FrameParse_W", "BM_ZlibInflate");
  // Splitting and dispatching is set against both a plain copy and an inflate of the stream.
  reporter.AddRatio("BM_SplitDispatch", "BM_Memcpy");
  reporter.AddRatio("BM_SplitDispatch", "BM_ZlibInflate");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
