// Operations per second of the settings database on a real encrypted file
// with full synchronisation, 1,000 keys per iteration:
//   BM_WriteKey_Neu        new keys in the system's order (assign, read, write)
//   BM_WriteKey_Update     existing keys, read then written
//   BM_ReadKey             existing keys read
// and as the baseline one bare parameterised INSERT per key on the same kind
// of connection (what a write costs the engine without the store's rules):
//   BM_Roh_Insert
#include "runtime/main_callbacks.h"
#include "services/datenbank.h"
#include "services/sqlcipher_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Each iteration handles 1,000 keys, and every benchmark reports items as iterations × kKeys.
constexpr int kKeys = 1000;
// The same key text opens both the store and the raw SQL file.
const QString kSchluessel = QStringLiteral("Bench-Schluessel-0123456789abcdef");

// For example, lauf 2 and i 7 give "L2_K7".
QString KeyName(int lauf, int i) { return QStringLiteral("L%1_K%2").arg(lauf).arg(i); }

// The order is set the key, read, set the record, then write. ReadKey's result is ignored here,
// and only WriteKey's result decides success.
bool Schreibe(CDatenbank& db, const QString& key, const QString& wert) {
  db.SetKey(key);
  db.ReadKey();
  db.SetDatensatz(wert);
  return db.WriteKey();
}

void BM_WriteKey_Neu(benchmark::State& state) {
  QTemporaryDir dir;
  CDatenbank db(QStringLiteral("system"), QStringLiteral("settings"), dir.path(), kSchluessel);
  if (!db.Connect()) return state.SkipWithError(qPrintable(db.Y8_ERR_MSG()));
  // lauf rises with each iteration, so every iteration writes 1,000 names not stored before.
  int lauf = 0;
  for (auto _ : state) {
    for (int i = 0; i < kKeys; ++i)
      if (!Schreibe(db, KeyName(lauf, i), QStringLiteral("Wert %1").arg(i)))
        return state.SkipWithError(qPrintable(db.Y8_ERR_MSG()));
    ++lauf;
  }
  // Three iterations, for example, report 3,000 items.
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_WriteKey_Update(benchmark::State& state) {
  QTemporaryDir dir;
  CDatenbank db(QStringLiteral("system"), QStringLiteral("settings"), dir.path(), kSchluessel);
  // The keys are filled with "alt" before the timed loop, so only updates are measured.
  for (int i = 0; i < kKeys; ++i)
    if (!Schreibe(db, KeyName(0, i), QStringLiteral("alt")))
      return state.SkipWithError(qPrintable(db.Y8_ERR_MSG()));
  int lauf = 0;
  for (auto _ : state) {
    for (int i = 0; i < kKeys; ++i) {
      db.SetKey(KeyName(0, i));
      if (!db.ReadKey()) return state.SkipWithError(qPrintable(db.Y8_ERR_MSG()));
      // The value changes with each pass ("neu 0", "neu 1", …), so every write stores different
      // text for the same 1,000 names.
      db.SetDatensatz(QStringLiteral("neu %1").arg(lauf));
      if (!db.WriteKey()) return state.SkipWithError(qPrintable(db.Y8_ERR_MSG()));
    }
    ++lauf;
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_ReadKey(benchmark::State& state) {
  QTemporaryDir dir;
  CDatenbank db(QStringLiteral("system"), QStringLiteral("settings"), dir.path(), kSchluessel);
  for (int i = 0; i < kKeys; ++i)
    if (!Schreibe(db, KeyName(0, i), QStringLiteral("Wert %1").arg(i)))
      return state.SkipWithError(qPrintable(db.Y8_ERR_MSG()));
  for (auto _ : state) {
    for (int i = 0; i < kKeys; ++i) {
      db.SetKey(KeyName(0, i));
      if (!db.ReadKey()) return state.SkipWithError(qPrintable(db.Y8_ERR_MSG()));
      // DoNotOptimize keeps the read value from being discarded by the compiler.
      benchmark::DoNotOptimize(db.Datensatz());
    }
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_Roh_Insert(benchmark::State& state) {
  QTemporaryDir dir;
  CQZSqlVerbindung v;
  try {
    v.Oeffnen(QDir(dir.path()).filePath(QStringLiteral("roh.sqldb")), kSchluessel.toUtf8(), 60000);
    // The table has a CHAR(255) primary key and a VARCHAR(1000) value column.
    v.Ausfuehren(QStringLiteral("CREATE TABLE t (k CHAR(255) NOT NULL PRIMARY KEY, d VARCHAR(1000))"));
    int lauf = 0;
    for (auto _ : state) {
      for (int i = 0; i < kKeys; ++i) {
        // The statement is prepared anew for every key, so preparation is part of the timed cost.
        CQZSqlAnweisung a(v, QStringLiteral("INSERT INTO t (k, d) VALUES (?1, ?2)"));
        // The key is padded with spaces to 255 characters, so "L0_K7" is followed by 250 spaces.
        a.BindeText(1, KeyName(lauf, i).leftJustified(255, u' '));
        a.BindeText(2, QStringLiteral("Wert %1").arg(i));
        a.Schritt();
      }
      // A new lauf per iteration keeps the primary keys unique across passes.
      ++lauf;
    }
  } catch (const EQZSqlFehler& e) {
    // Any EQZSqlFehler from opening, creating or inserting ends the benchmark with its message.
    return state.SkipWithError(qPrintable(e.Meldung()));
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

// The write benchmarks are fixed at 3 iterations, while the read benchmark lets the library choose
// its count.
BENCHMARK(BM_Roh_Insert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteKey_Neu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteKey_Update)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadKey)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The QCoreApplication exists before any benchmark runs and stays alive until main returns.
  QCoreApplication app(argc, argv);
  QZMain_Callbacks::SetBeenden([] { return false; });
  benchmark::Initialize(&argc, argv);
  // Unknown command-line arguments end the run with exit code 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
