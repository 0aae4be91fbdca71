// What the always-on jump history and the debug log cost their callers:
//   BM_JumpEnterLeave        QZJump_Enter + QZJump_Leave with history lines
//   BM_JumpEnterLeaveStill   the same pair without history (ohne_historie)
//   BM_MutexPair             baseline: lock + unlock of an uncontended mutex
//   BM_LogOff                QZDebug_Log while the controller is off
//   BM_LogCategoryOff        logging on, the line's category switched off
//   BM_LogToFile             logging on, category on: one line into the file
//   BM_RawFileLine           baseline: the same bytes written and flushed by hand
// The jump pair also runs on 4 threads at once (they share one lock).
#include "diag/debug.h"
#include "diag/debug_ctrl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

namespace {

void BM_JumpEnterLeave(benchmark::State& state) {
  const QString name = QStringLiteral("CQZBench.Routine");
  for (auto _ : state) {
    QZJump_Enter(name);
    QZJump_Leave(name);
  }
}
BENCHMARK(BM_JumpEnterLeave);
BENCHMARK(BM_JumpEnterLeave)->Threads(4)->UseRealTime();

void BM_JumpEnterLeaveStill(benchmark::State& state) {
  const QString name = QStringLiteral("CQZBench.Getter");
  for (auto _ : state) {
    QZJump_Enter(name, true);
    QZJump_Leave(name, true);
  }
}
BENCHMARK(BM_JumpEnterLeaveStill);

void BM_MutexPair(benchmark::State& state) {
  static std::mutex m;
  for (auto _ : state) {
    m.lock();
    benchmark::ClobberMemory();
    m.unlock();
  }
}
BENCHMARK(BM_MutexPair);

const QString kText = QStringLiteral("Antwort vom Server erhalten: OK (Laenge 42, Dauer 12 ms)");

// A controller in the state each log benchmark needs.
struct Log {
  QTemporaryDir dir;
  std::unique_ptr<CQZDebug> ctrl;
  explicit Log(bool an) {
    QZDiag_SetDebugDir(dir.path());
    ctrl = std::make_unique<CQZDebug>();
    if (an) ctrl->Debug_Start(QStringLiteral("bench.qzlog"));
    ctrl->Option_Set(QStringLiteral("TCP"), true);
  }
  ~Log() {
    ctrl.reset();
    QZDiag_SetDebugDir(QString());
  }
};

void BM_LogOff(benchmark::State& state) {
  Log log(false);
  for (auto _ : state) QZDebug_Log(QStringLiteral("TCP"), QStringLiteral("CTCP_Client.Lesen"), kText);
}
BENCHMARK(BM_LogOff);

void BM_LogCategoryOff(benchmark::State& state) {
  Log log(true);
  for (auto _ : state) QZDebug_Log(QStringLiteral("DB"), QStringLiteral("CDatenbank.Lesen"), kText);
}
BENCHMARK(BM_LogCategoryOff);

void BM_LogToFile(benchmark::State& state) {
  Log log(true);
  for (auto _ : state) QZDebug_Log(QStringLiteral("TCP"), QStringLiteral("CTCP_Client.Lesen"), kText);
}
BENCHMARK(BM_LogToFile);

void BM_RawFileLine(benchmark::State& state) {
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("raw.qzlog")));
  if (!f.open(QIODevice::WriteOnly)) {
    state.SkipWithError("cannot create file");
    return;
  }
  const QString zeile = QStringLiteral("20240131_0905_07042 - 0905_07042>*TCP(CTCP_Client.Lesen)*****************") +
                        kText + QStringLiteral("\r\n");
  QByteArray bytes(zeile.size() * 2, Qt::Uninitialized);
  qToLittleEndian<char16_t>(zeile.utf16(), zeile.size(), bytes.data());
  for (auto _ : state) {
    f.write(bytes);
    f.flush();
  }
}
BENCHMARK(BM_RawFileLine);

}  // namespace

BENCHMARK_MAIN();
