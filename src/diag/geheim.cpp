// Masking of secrets: the one step every log line, jump dump and crash
// report passes before it is written.
#include "diag/debug.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

const QString kMaske = QStringLiteral("*****");
constexpr qsizetype kMinLaenge = 3;
// Password answers are registered as they come; the oldest go first.
constexpr qsizetype kMaxGeheimnisse = 256;

struct Geheimnisse {
  std::mutex schreiben;
  // Longest first, so that a secret inside a longer one does not leave the
  // rest of the longer one readable.
  std::atomic<std::shared_ptr<const QStringList>> liste{std::make_shared<const QStringList>()};
  QStringList reihenfolge;  // registration order, under `schreiben`
};

Geheimnisse& geheimnisse() {
  static Geheimnisse* g = new Geheimnisse;  // outlives threads that log at exit
  return *g;
}

}  // namespace

void QZDebug_RegisterSecret(const QString& geheimnis) {
  if (geheimnis.size() < kMinLaenge) return;
  Geheimnisse& g = geheimnisse();
  std::lock_guard lock(g.schreiben);
  if (g.reihenfolge.contains(geheimnis)) return;
  g.reihenfolge.append(geheimnis);
  while (g.reihenfolge.size() > kMaxGeheimnisse) g.reihenfolge.removeFirst();
  QStringList sortiert = g.reihenfolge;
  std::stable_sort(sortiert.begin(), sortiert.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
  g.liste.store(std::make_shared<const QStringList>(std::move(sortiert)));
}

QString QZDebug_Maskiert(const QString& wert) {
  QZDebug_RegisterSecret(wert);
  return kMaske;
}

QString QZDebug_Schwaerzen(const QString& text) {
  const auto liste = geheimnisse().liste.load();
  if (liste->isEmpty()) return text;
  QString aus = text;
  for (const QString& geheimnis : *liste) aus.replace(geheimnis, kMaske);
  return aus;
}
