#pragma once
// What every benchmark program does around its benchmarks: settings, the
// registry and the runtime folder in a temporary folder of its own (never
// the user's), the run of the benchmarks named on the command line, and the
// paired runs of a piece of work and its bare baseline, whose ratios hold on
// a busy machine.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace bench {

// Widgets offscreen, unless an X or Wayland display was given (or a
// platform named in QT_QPA_PLATFORM). Call before the QApplication is made.
inline void OffscreenUnlessDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline void UseTemporaryHome(const QTemporaryDir& home) {
  qputenv("PALIX_REGISTRY_FILE", home.filePath("registry.json").toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  qputenv("PALIX_RUNTIME_DIR", home.filePath("run").toUtf8());
}

// The seconds fn takes.
template <typename Fn>
double Seconds(Fn&& fn) {
  QElapsedTimer clock;
  clock.start();
  fn();
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A paired run: each iteration runs ours and the baseline back to back, the
// order alternating from one iteration to the next, so that both meet the
// same load on a busy machine. Each side returns the seconds it took (what
// it prepares may stay out of them), or a negative number when it failed.
// The run's time is ours (register it with UseManualTime() and a fixed
// number of Iterations()); its counters give the baseline's median time,
// and the median, lowest and highest of the iterations' ratios, ours to the
// baseline's: the median is the figure that counts.
inline void RunPaired(benchmark::State& state, const std::function<double()>& ours,
                      const std::function<double()>& base) {
  std::vector<double> ratios, baseTimes;
  bool oursFirst = true;
  for (auto _ : state) {
    double a = 0, b = 0;
    if (oursFirst) {
      a = ours();
      b = base();
    } else {
      b = base();
      a = ours();
    }
    oursFirst = !oursFirst;
    if (a < 0 || b <= 0) {
      state.SkipWithError("a run of the pair failed");
      break;
    }
    state.SetIterationTime(a);
    ratios.push_back(a / b);
    baseTimes.push_back(b);
  }
  if (ratios.empty()) return;
  state.counters["base_ms"] = Median(baseTimes) * 1e3;
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

// The processor time (user and system) of this process's children that have
// ended, in seconds.
inline double ChildrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A start of this program again with the one argument --child=<mode> (in
// this program's environment, or the one given), timed from its start until
// it ended; negative when it did not end well. cpuSeconds, when given, gets
// the processor time the child took.
inline double ChildSeconds(const char* mode,
                           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                           double* cpuSeconds = nullptr) {
  QProcess child;
  child.setProcessEnvironment(environment);
  const double cpuBefore = ChildrenCpuSeconds();
  QElapsedTimer clock;
  clock.start();
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=%1").arg(QLatin1String(mode))});
  if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return -1;
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (cpuSeconds) *cpuSeconds = ChildrenCpuSeconds() - cpuBefore;
  return seconds;
}

// The moment the first window of type W shows (measured from when clock was
// started), after which end runs from the event loop.
template <typename W>
class FirstShown : public QObject {
 public:
  explicit FirstShown(std::function<void(W*)> end) : end_(std::move(end)) { qApp->installEventFilter(this); }
  ~FirstShown() override { qApp->removeEventFilter(this); }
  qint64 shownAfterNs = -1;
  QElapsedTimer clock;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && shownAfterNs < 0 && watched->isWidgetType()) {
      if (W* window = qobject_cast<W*>(watched)) {
        shownAfterNs = clock.nsecsElapsed();
        QTimer::singleShot(0, window, [this, window] { end_(window); });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(W*)> end_;
};

inline int RunBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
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
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
        times_[run.benchmark_name()] = {run.real_accumulated_time / static_cast<double>(run.iterations),
                                        run.cpu_accumulated_time / static_cast<double>(run.iterations)};
        for (const auto& [counter, value] : run.counters) {
          counters_[run.run_name.function_name][counter] = static_cast<double>(value);
          // A run of several sizes is found by its name and size too.
          if (!run.run_name.args.empty())
            counters_[run.run_name.function_name + "/" + run.run_name.args][counter] = static_cast<double>(value);
        }
      }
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
  // Prints "what: value" of a counter of the run of that function name,
  // where it ran.
  void PrintCounter(const char* what, const std::string& function, const std::string& counter, int decimals = 2) const {
    const auto it = counters_.find(function);
    if (it != counters_.end() && it->second.count(counter))
      std::printf("%s: %.*f\n", what, decimals, it->second.at(counter));
  }
  // Prints "what: median ratio (the lowest to the highest)" of the
  // paired run (RunPaired) of that function name (and "/size" for one of a
  // run of several sizes), where it ran.
  void PrintPaired(const char* what, const std::string& function, int decimals = 2) const {
    const auto it = counters_.find(function);
    if (it == counters_.end() || !it->second.count("ratio")) return;
    const std::map<std::string, double>& c = it->second;
    std::printf("%s: %.*f (median of paired runs; %.*f to %.*f)\n", what, decimals, c.at("ratio"), decimals,
                c.at("ratio_min"), decimals, c.at("ratio_max"));
  }

 private:
  std::map<std::string, Times> times_;
  std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace bench
