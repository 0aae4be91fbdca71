#pragma once
// Benchmarks of work that crosses to the main thread: the registered
// benchmarks run on a worker thread while the main thread runs the real Qt
// event loop (app.exec()), which is ended when they are done.
//
// The console report ends with the ratio of each measured benchmark's median
// real time to its baseline's median from the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

class BaselineRatioReporter : public benchmark::ConsoleReporter {
 public:
  BaselineRatioReporter()
      : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  // Report median(measured) / median(baseline), by registered function name.
  void AddRatio(std::string measured, std::string baseline) {
    ratios_.emplace_back(std::move(measured), std::move(baseline));
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double s = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration)
        single_[run.run_name.function_name] = s;
      else if (run.aggregate_name == "median")
        median_[run.run_name.function_name] = s;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    for (const auto& [measured, baseline] : ratios_) {
      const double m = seconds(measured);
      const double b = seconds(baseline);
      if (m <= 0 || b <= 0) continue;
      std::fprintf(stdout, "ratio %s / %s: %.2f (%.2f us / %.2f us)\n", measured.c_str(),
                   baseline.c_str(), m / b, m * 1e6, b * 1e6);
    }
    std::fflush(stdout);
    ConsoleReporter::Finalize();
  }

 private:
  // The median when the benchmark was repeated, otherwise its single run; 0 if unknown.
  double seconds(const std::string& name) const {
    if (auto it = median_.find(name); it != median_.end()) return it->second;
    if (auto it = single_.find(name); it != single_.end()) return it->second;
    return 0;
  }

  std::vector<std::pair<std::string, std::string>> ratios_;
  std::map<std::string, double> median_;
  std::map<std::string, double> single_;
};

// Call after benchmark::Initialize and after the application object exists.
inline void RunBenchmarksBesideEventLoop(QCoreApplication& app, benchmark::BenchmarkReporter& reporter) {
  std::thread worker([&] {
    benchmark::RunSpecifiedBenchmarks(&reporter);
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  app.exec();
  worker.join();
}
