// The registry store at 100, 1,000 and 10,000 keys: a read of one value (the
// file unchanged since the last look, and just replaced by another program),
// a change of one value, against a bare parse and a bare atomic write (same
// sync) of the same JSON; and the configuration builder's start-up (its
// settings store, the association check, the main window loaded and shown,
// offscreen) with each store. The report ends with each ratio and the size
// it ran at. Run it on a release build (the sanitizer build in build/test
// is up to about 10 times slower):
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_registry_bench
//   build/rel/bench/palix_registry_bench
#include "bench/bench_env.h"
#include "configbuilder/windows/frmMain.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <thread>

namespace {

// A store of `keys` keys under HKLM "Software\Fill", one value each, as
// the store saves it, in a file of its own.
QByteArray StoreText(int keys) {
  static std::map<int, QByteArray> made;
  QByteArray& text = made[keys];
  if (text.isEmpty()) {
    const QString file = QDir::tempPath() + QStringLiteral("/palix-registry-bench-fill.json");
    QFile::remove(file);
    QByteArray raw = R"({"format": "palix-registry", "version": 1, "hives": {"HKLM": {"name": "HKLM", "keys": [)"
                     R"({"name": "Software", "keys": [{"name": "Fill", "keys": [)";
    for (int i = 0; i < keys; ++i)
      raw += (i ? "," : "") +
             QStringLiteral(R"({"name": "Key %1", "values": [{"name": "v", "type": "dword", "data": %1}]})")
                 .arg(i)
                 .toUtf8();
    raw += "]}]}]}}}";
    if (!platform::ParseRegistryFile(raw, &text)) std::abort();
  }
  return text;
}

QString StoreFile(const QByteArray& text) {
  static QTemporaryDir dir;
  static int n = 0;
  const QString file = dir.filePath(QStringLiteral("store%1/registry.json").arg(++n));
  QDir().mkpath(QFileInfo(file).absolutePath());
  QSaveFile f(file);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  f.commit();
  return file;
}

void SetCounters(benchmark::State& state) {
  state.SetComplexityN(state.range(0));
  state.counters["keys"] = static_cast<double>(state.range(0));
}

void RegistryRead(benchmark::State& state) {
  platform::RegistryStore store(StoreFile(StoreText(static_cast<int>(state.range(0)))));
  // The first read parses; a file as old as a store usually is (past the
  // store's check of a file written a moment ago) is then only looked at.
  store.DwordValue(platform::Hive::HKLM, "Software\\Fill\\Key 7", "v");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (auto _ : state) benchmark::DoNotOptimize(store.DwordValue(platform::Hive::HKLM, "Software\\Fill\\Key 7", "v"));
  SetCounters(state);
}

void RegistryReadAfterAnotherProgramsChange(benchmark::State& state) {
  const QByteArray text = StoreText(static_cast<int>(state.range(0)));
  const QString file = StoreFile(text);
  platform::RegistryStore store(file);
  for (auto _ : state) {
    state.PauseTiming();
    {
      QSaveFile f(file);  // a whole new version, as another program saves it
      f.open(QIODevice::WriteOnly);
      f.write(text);
      f.commit();
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.DwordValue(platform::Hive::HKLM, "Software\\Fill\\Key 7", "v"));
  }
  SetCounters(state);
}

void RegistryWrite(benchmark::State& state) {
  platform::RegistryStore store(StoreFile(StoreText(static_cast<int>(state.range(0)))));
  quint32 n = 0;
  for (auto _ : state) store.SetDword(platform::Hive::HKLM, "Software\\Fill\\Key 7", "v", ++n);
  SetCounters(state);
}

void BareParse(benchmark::State& state) {
  const QByteArray text = StoreText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
  SetCounters(state);
}

void BareWrite(benchmark::State& state) {
  const QString file = StoreFile(StoreText(static_cast<int>(state.range(0))));
  const QJsonDocument doc = QJsonDocument::fromJson(StoreText(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    QSaveFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(doc.toJson(QJsonDocument::Indented));
    if (!f.commit()) state.SkipWithError("the file was not written");
  }
  SetCounters(state);
}

// The file's version: its inode and change time.
std::pair<ino_t, qint64> Version(const QString& file) {
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return {0, 0};
  return {st.st_ino, static_cast<qint64>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// What PalixCB does with its settings store before its window opens; the
// window's close (which saves its places) is not timed, and the next start
// comes a moment later (past the store's check of a file written a moment
// ago), as a technician's next start does.
void BuilderStartUp(benchmark::State& state) {
  const QString file = StoreFile(state.range(0) ? StoreText(static_cast<int>(state.range(0))) : QByteArray());
  qputenv("PALIX_REGISTRY_FILE", file.toUtf8());
  // The first start associates ".pcf" files; the starts timed find them
  // associated.
  modMain::g_oRegistry = std::make_shared<cRegistryCB>();
  modMain::CheckPCFAssociation();
  modMain::g_oRegistry.reset();
  int writes = 0;
  for (auto _ : state) {
    const auto before = Version(file);
    modMain::g_oRegistry = std::make_shared<cRegistryCB>();
    modMain::CheckPCFAssociation();
    auto* w = new frmMain();
    w->Form_Load();
    w->show();
    QApplication::processEvents();
    state.PauseTiming();
    writes += Version(file) != before ? 1 : 0;
    w->close();
    delete w;
    modMain::g_oRegistry.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    state.ResumeTiming();
  }
  SetCounters(state);
  state.counters["starts_that_wrote"] = writes;
}

constexpr int kSizes[] = {100, 1000, 10000};

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
}

BENCHMARK(BareParse)->Apply(Sizes);
BENCHMARK(RegistryRead)->Apply(Sizes);
BENCHMARK(RegistryReadAfterAnotherProgramsChange)->Apply(Sizes);
BENCHMARK(BareWrite)->Apply(Sizes);
BENCHMARK(RegistryWrite)->Apply(Sizes);
BENCHMARK(BuilderStartUp)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The ratio of real times (what the technician waits, a write's sync
// included) and of CPU times (steadier on a busy machine).
void Ratio(const bench::TimesReporter& r, const char* what, const char* name, const char* base, int keys,
           int baseKeys) {
  const bench::TimesReporter::Times t = r.Time(std::string(name) + "/" + std::to_string(keys));
  const bench::TimesReporter::Times b = r.Time(std::string(base) + "/" + std::to_string(baseKeys));
  if (t.real > 0 && b.real > 0 && b.cpu > 0)
    std::printf("%-48s %6d keys: real %7.3f  CPU %7.3f\n", what, keys, t.real / b.real, t.cpu / b.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  qputenv("PALIX_PROGRAM_DIR", home.filePath("program").toUtf8());
  QDir().mkpath(home.filePath("program"));
  QApplication app(argc, argv);
  modMain::UseCBStringTable();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int keys : kSizes) {
    Ratio(reporter, "Read (file unchanged) / bare parse", "RegistryRead", "BareParse", keys, keys);
    Ratio(reporter, "Read (file just replaced) / bare parse", "RegistryReadAfterAnotherProgramsChange", "BareParse",
          keys, keys);
    Ratio(reporter, "Change of one value / bare write", "RegistryWrite", "BareWrite", keys, keys);
    Ratio(reporter, "Builder start-up / start-up with an empty store", "BuilderStartUp", "BuilderStartUp", keys, 0);
  }
  benchmark::Shutdown();
  return 0;
}
