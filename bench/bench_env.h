#pragma once
// What every benchmark program does around its benchmarks: settings, the
// registry and the runtime folder in a temporary folder of its own (never
// the user's), and the run of the benchmarks named on the command line.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

}  // namespace bench
