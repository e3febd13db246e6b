#pragma once
// What every benchmark program does around its benchmarks: settings, the
// registry and the runtime folder in a temporary folder of its own (never
// the user's), the run of the benchmarks named on the command line, and the
// timing of a piece of work paired with its bare baseline.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

inline void UseTemporaryHome(const QTemporaryDir& home) {
  qputenv("PALIX_REGISTRY_FILE", home.filePath("registry.json").toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  qputenv("PALIX_RUNTIME_DIR", home.filePath("run").toUtf8());
}

inline int RunBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Times a piece of work and its bare baseline in turn in every iteration of
// one benchmark loop, so that both meet the same machine, page cache and
// heap; each runs once untimed first, so the timed runs find a warm heap.
// Reports the mean real time of each per iteration ("<what>_ms" and
// "bare_ms") and their ratio ("ratio"); the benchmark's own time is the
// pair's.
template <typename Work, typename Bare>
void TimePaired(benchmark::State& state, const std::string& what, Work&& work, Bare&& bare) {
  using Clock = std::chrono::steady_clock;
  work();
  bare();
  std::int64_t workNs = 0, bareNs = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    work();
    const Clock::time_point between = Clock::now();
    bare();
    const Clock::time_point end = Clock::now();
    workNs += std::chrono::duration_cast<std::chrono::nanoseconds>(between - start).count();
    bareNs += std::chrono::duration_cast<std::chrono::nanoseconds>(end - between).count();
  }
  const double perIteration = 1e-6 / static_cast<double>(state.iterations());
  state.counters[what + "_ms"] = static_cast<double>(workNs) * perIteration;
  state.counters["bare_ms"] = static_cast<double>(bareNs) * perIteration;
  state.counters["ratio"] = bareNs > 0 ? static_cast<double>(workNs) / static_cast<double>(bareNs) : 0.0;
}

// The console report, with the real and CPU time per iteration of each run
// kept for the ratios a benchmark prints at its end.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double real = 0;
    double cpu = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
        times_[run.benchmark_name()] = {run.real_accumulated_time / static_cast<double>(run.iterations),
                                        run.cpu_accumulated_time / static_cast<double>(run.iterations)};
    ConsoleReporter::ReportRuns(runs);
  }
  // The times of the run of that name; zero where it did not run.
  Times Time(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() ? Times() : it->second;
  }
  // Prints "what: ratio" of two runs' real times, where both ran.
  void PrintRatio(const char* what, const std::string& name, const std::string& base, int decimals = 2) const {
    const double a = Time(name).real, b = Time(base).real;
    if (a > 0 && b > 0) std::printf("%s: %.*f\n", what, decimals, a / b);
  }

 private:
  std::map<std::string, Times> times_;
};

}  // namespace bench
