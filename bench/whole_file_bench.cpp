// The whole-file writer under a file's lock in a crowded folder, each run
// paired with the same work in a folder of its own (the order alternating,
// so that the ratios hold on a busy machine):
//  - a header-size save (112 bytes) under the file's lock, as the job store
//    and the registry make theirs, of one file again and again, beside
//    10,000 other files, against the same save alone in its folder;
//  - the same, each save of a file the program has not written before (a
//    new name each time), beside 10,000 other files, against alone;
//  - a value changed in a configuration file through the builder's plug-in
//    (the file read again, written under its lock), in a folder of 10,000
//    configuration files, against the same change in a folder of its own.
// Each is timed twice: by the wall clock (/0), and by the processor time of
// the thread (/1, the system's work for it included: a folder read, but not
// the wait for the disk, whose syncs make the wall times of a busy machine
// spread widely). The report ends with each ratio (the median of the
// pairs', with the lowest and highest).
//
// On a release build (the sanitizer build in build/test is up to about 10 times
// slower):
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_whole_file_bench
//   build/rel/bench/palix_whole_file_bench
//
// A tree whose writer takes no options is measured with
// -DPALIX_BENCH_WRITER_WITHOUT_OPTIONS (its saves take the lock alike).
#include "bench/bench_env.h"
#include "outside/plugins/plugin_catalog.h"
#include "outside/plugins/plugin_server.h"
#include "outside/plugins/vav_plugin.h"
#include "platform/file_lock.h"
#include "platform/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kOthers = 10000;
constexpr int kIterations = 200;

QByteArray HeaderOf(const char* programId) {
  return (QByteArray("Palix Configuration File  Program ID ") + programId).leftJustified(112, ' ', true);
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A folder of its own and one beside 10,000 other configuration files.
struct Folders {
  QTemporaryDir alone;
  QTemporaryDir crowded;
  bool ok = false;
  Folders() {
    ok = alone.isValid() && crowded.isValid();
    const QByteArray other = HeaderOf("99F3A75202030410") + "\n";
    for (int i = 0; ok && i < kOthers; ++i)
      ok = WriteFile(crowded.filePath(QStringLiteral("other-%1.pcf").arg(i, 5, 10, QLatin1Char('0'))), other);
  }
};

Folders& TheFolders() {
  static Folders folders;
  return folders;
}

// The seconds fn takes: by the wall clock, or (cpu) in the thread's
// processor time.
bool g_cpu = false;
template <typename Fn>
double Timed(Fn&& fn) {
  if (!g_cpu) return bench::Seconds(fn);
  const auto now = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  const double start = now();
  fn();
  return now() - start;
}

// A save of bytes to path under its lock: the seconds it took.
double SaveUnderLock(const QString& path, const QByteArray& bytes) {
  return Timed([&] {
    platform::FileLock lock(path, 2000);
    if (!lock.locked()) return;
#ifdef PALIX_BENCH_WRITER_WITHOUT_OPTIONS
    (void)platform::TryWriteWholeFile(path, bytes);
#else
    (void)platform::TryWriteWholeFile(path, bytes, {.underLock = true});
#endif
  });
}

void BM_SaveUnderLockBesideOthers(benchmark::State& state) {
  g_cpu = state.range(0) == 1;
  Folders& folders = TheFolders();
  if (!folders.ok) return state.SkipWithError("the folders could not be made");
  const QByteArray bytes = HeaderOf("99F3A75202030410");
  const QString crowded = folders.crowded.filePath(QStringLiteral("Job.awb"));
  const QString alone = folders.alone.filePath(QStringLiteral("Job.awb"));
  bench::RunPaired(
      state, [&] { return SaveUnderLock(crowded, bytes); }, [&] { return SaveUnderLock(alone, bytes); });
}
BENCHMARK(BM_SaveUnderLockBesideOthers)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

void BM_FirstSaveOfAFileUnderLockBesideOthers(benchmark::State& state) {
  g_cpu = state.range(0) == 1;
  Folders& folders = TheFolders();
  if (!folders.ok) return state.SkipWithError("the folders could not be made");
  const QByteArray bytes = HeaderOf("99F3A75202030410");
  // Each save a file of a name not saved before in the program (in neither
  // run), removed after it with its lock file, so that the folder keeps its
  // size.
  static int n = 0;
  const auto firstSave = [&](QTemporaryDir& folder) {
    const QString path = folder.filePath(QStringLiteral("New-%1.awb").arg(++n));
    const double seconds = SaveUnderLock(path, bytes);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
    return seconds;
  };
  bench::RunPaired(
      state, [&] { return firstSave(folders.crowded); }, [&] { return firstSave(folders.alone); });
}
BENCHMARK(BM_FirstSaveOfAFileUnderLockBesideOthers)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

void BM_PcfEditBesideOthers(benchmark::State& state) {
  g_cpu = state.range(0) == 1;
  Folders& folders = TheFolders();
  if (!folders.ok) return state.SkipWithError("the folders could not be made");
  QTemporaryDir catalogFolder;
  const QString catalog = catalogFolder.filePath(QStringLiteral("catalog.json"));
  WriteFile(catalog, R"({"format": 1, "plugIns": [{"id": "PalixVAV"}],
      "programs": [{"programId": "99F3A75202030410", "plugIn": "PalixVAV", "items": {"Model": "PVC-100"}}]})");
  plugins::UseCatalogFile(catalog);
  const auto info = plugins::PIDInfoGlobal::GetPlugInInfo(
      plugins::PIDInfoGlobal::GetProgramIdInfo(QStringLiteral("99F3A75202030410")));
  if (!info) return state.SkipWithError("no plug-in for the program ID");
  const QByteArray bytes = HeaderOf("99F3A75202030410") + "\n";
  const QString crowded = folders.crowded.filePath(QStringLiteral("box.pcf"));
  const QString alone = folders.alone.filePath(QStringLiteral("box.pcf"));
  if (!WriteFile(crowded, bytes) || !WriteFile(alone, bytes)) return state.SkipWithError("no configuration file");
  plugins::vav::VavPlugIn inCrowd(*info);
  plugins::vav::VavPlugIn onItsOwn(*info);
  inCrowd.RunFeature(plugins::vav::VavPlugIn::EditValues, crowded);
  onItsOwn.RunFeature(plugins::vav::VavPlugIn::EditValues, alone);
  int n = 0;
  const auto edit = [&](plugins::vav::VavPlugIn& plugIn) {
    const QString value = QString::number(1.0 + (++n % 500) * 0.001, 'f', 3);
    bool ok = false;
    const double seconds = Timed([&] { ok = plugIn.setValue(QStringLiteral("KFactor"), value); });
    return ok ? seconds : -1;
  };
  bench::RunPaired(
      state, [&] { return edit(inCrowd); }, [&] { return edit(onItsOwn); });
}
BENCHMARK(BM_PcfEditBesideOthers)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  for (const auto& [what, name] :
       {std::pair{"save under lock beside 10,000 files / alone", "BM_SaveUnderLockBesideOthers"},
        {"first save of a file under lock beside 10,000 files / alone", "BM_FirstSaveOfAFileUnderLockBesideOthers"},
        {".pcf edit in a 10,000-file folder / alone", "BM_PcfEditBesideOthers"}})
    for (const auto& [clock, arg] : {std::pair{"wall", "0"}, {"processor", "1"}}) {
      const std::string line = std::string(what) + ", " + clock;
      reporter.PrintPaired(line.c_str(), std::string(name) + "/" + arg);
    }
  return 0;
}
