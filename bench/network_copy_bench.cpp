// The simulated network's user copy at the size of a large site: what its
// load (Network::OpenFile, which the balancing tool's live link and the flash
// wizard's link do on the main thread) and a write-back of every device
// (Network::save()) cost, each against a bare QJsonDocument of the same file.
//
// The sites are 1,000, 4,000 and 16,000 VAV boxes in two forms: "listed",
// every box's points in the file, as write-back leaves a copy the programs
// used; "initial", each box given by its VAV initial values only, as a site's
// description is written (its points are made at load).
//
//  - Load/<devices>/<form>: the load's time against a bare read and parse of
//    the file, paired (bench::RunPaired): the ratio is the median of the
//    iterations' ratios, ours to the bare parse's.
//  - Peak/<devices>/<form>: the peak memory of the load against that of the
//    bare parse, each in a process of its own (this program again, with
//    --child=...), by its peak resident memory (VmHWM) less that of a process that
//    does nothing; the ratio is the load's to the parse's.
//  - SaveAll/<devices>: save() of every device of a copy loaded from the
//    file (the file read again, each device's entry merged, the file written
//    whole) against a bare read, parse and whole write of the same file.
//  - With --instructions, in place of the runs: the instructions of the load
//    and of the bare parse, each in a process of its own under callgrind
//    (valgrind on the PATH) less those of a process that does nothing.
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DPALIX_BENCH=ON
//   cmake --build build/rel --target palix_network_bench
//   build/rel/bench/palix_network_bench [--instructions]
#include "bench/bench_env.h"
#include "bench/bench_network.h"
#include "outside/lonsim/network.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr const char* kForms[] = {"listed", "initial"};
constexpr int kSizes[] = {1000, 4000, 16000};

// The folder the site files are made in (once per size and form).
QTemporaryDir* g_sites = nullptr;

QString SitePath(int devices, int form) {
  return g_sites->filePath(QStringLiteral("site-%1-%2.json").arg(devices).arg(QLatin1String(kForms[form])));
}

// A site of VAV boxes given by their initial values, Neuron IDs 05C1 00000001
// upwards.
QJsonObject InitialSite(int devices) {
  QJsonArray list;
  for (int i = 0; i < devices; ++i)
    list.append(QJsonObject{{"neuronId", QStringLiteral("05C1%1").arg(i + 1, 8, 16, QLatin1Char('0')).toUpper()},
                            {"programId", bench::kProgramId},
                            {"deviceId", QStringLiteral("D%1").arg(i + 1, 7, 16, QLatin1Char('0')).toUpper()},
                            {"name", QStringLiteral("VAV-%1").arg(i + 1)},
                            {"model", "PVC-100"},
                            {"firmwareRevision", "2.01"},
                            {"location", QJsonArray{"Floor 1", QStringLiteral("Room %1").arg(i + 1)}},
                            {"vav", QJsonObject{{"trueFlowGain", 1.08},
                                                {"trueFlowOffset", 2.5},
                                                {"nominalFlow", 425},
                                                {"minFlow", 100},
                                                {"maxFlow", 400},
                                                {"minHeatFlow", 150},
                                                {"maxHeatFlow", 300},
                                                {"demandPercent", 40}}}});
  return QJsonObject{{"format", 1},
                     {"interfaces", QJsonArray{QJsonObject{{"name", "LON1"}, {"localNeuronId", "04A0B1C20001"}}}},
                     {"devices", list}};
}

// The site of that size and form, made on first use.
QString Site(int devices, int form) {
  const QString path = SitePath(devices, form);
  if (QFile::exists(path)) return path;
  QByteArray bytes = QJsonDocument(InitialSite(devices)).toJson(QJsonDocument::Indented);
  if (form == 0) bytes = QJsonDocument(lonsim::Network::FromBytes(bytes)->toJson()).toJson(QJsonDocument::Indented);
  platform::WriteWholeFile(path, bytes);
  return path;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// --- The children: one piece of work each, then its peak memory (KiB) on
// standard output.

// The process's peak resident memory: its VmHWM, which counts from the
// program's start (ru_maxrss would carry the parent's from before the exec).
long MaxRssKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s*(\\d+) kB"), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
  return m.hasMatch() ? m.captured(1).toLong() : -1;
}

int RunChild(const char* mode) {
  int kept = 0;
  if (std::strncmp(mode, "parse:", 6) == 0) {
    const QByteArray bytes = ReadAll(QString::fromLocal8Bit(mode + 6));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    kept = doc.isObject() ? 1 : 0;
    benchmark::DoNotOptimize(doc);
    std::printf("%ld\n", MaxRssKiB());
  } else if (std::strncmp(mode, "load:", 5) == 0) {
    const auto network = lonsim::Network::OpenFile(QString::fromLocal8Bit(mode + 5));
    kept = network->devices().isEmpty() ? 0 : 1;
    benchmark::DoNotOptimize(network);
    std::printf("%ld\n", MaxRssKiB());
  } else if (std::strcmp(mode, "idle") == 0) {
    kept = 1;
    std::printf("%ld\n", MaxRssKiB());
  }
  std::fflush(stdout);
  return kept ? 0 : 1;
}

QString ChildMode(const char* what, const QString& path) {
  return path.isEmpty() ? QLatin1String(what) : QLatin1String(what) + ':' + path;
}

// A child's peak memory in KiB; negative when it did not end well.
double ChildPeakKiB(const QString& mode) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=") + mode});
  if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return -1;
  bool ok = false;
  const double kib = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
  return ok ? kib : -1;
}

// A child's instructions under callgrind; 0 when they could not be counted.
double ChildInstructions(const QString& valgrind, const QString& mode) {
  const QString out = g_sites->filePath(QStringLiteral("callgrind.out"));
  QFile::remove(out);
  QProcess child;
  child.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=") + out,
                         QCoreApplication::applicationFilePath(), QStringLiteral("--child=") + mode});
  if (!child.waitForFinished(3600000) || child.exitCode() != 0) return 0;
  const QRegularExpression totals(QStringLiteral("^(?:summary|totals): (\\d+)"), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = totals.match(QString::fromLatin1(ReadAll(out)));
  return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

int CountInstructions() {
  const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
  if (valgrind.isEmpty()) {
    std::fprintf(stderr, "valgrind is not on the PATH\n");
    return 1;
  }
  const double idle = ChildInstructions(valgrind, ChildMode("idle", QString()));
  if (idle <= 0) return 1;
  std::printf("The copy's load, instructions (callgrind, less a process doing nothing: %.0f)\n", idle);
  std::printf("  %-8s %8s %16s %16s %7s\n", "form", "devices", "load", "bare parse", "ratio");
  for (int form = 0; form < 2; ++form)
    for (const int devices : kSizes) {
      const QString site = Site(devices, form);
      const double load = ChildInstructions(valgrind, ChildMode("load", site)) - idle;
      const double parse = ChildInstructions(valgrind, ChildMode("parse", site)) - idle;
      std::printf("  %-8s %8d %16.0f %16.0f %7.2f\n", kForms[form], devices, load, parse,
                  parse > 0 ? load / parse : 0.0);
    }
  return 0;
}

// --- The runs.

struct PeakFigures {
  double loadMiB = 0, parseMiB = 0;
};
std::map<std::pair<int, int>, PeakFigures> g_peaks;
std::map<std::pair<int, int>, std::pair<double, double>> g_loads;  // ms: ours, the bare parse's
std::map<int, std::pair<double, double>> g_saves;                  // s: ours, the bare write's

void Load(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0)), form = static_cast<int>(state.range(1));
  const QString site = Site(devices, form);
  std::vector<double> ours, base;
  bench::RunPaired(
      state,
      [&] {
        std::shared_ptr<lonsim::Network> network;
        const double s = bench::Seconds([&] { network = lonsim::Network::OpenFile(site); });
        ours.push_back(s);
        return network->devices().size() == devices ? s : -1.0;
      },
      [&] {
        QJsonDocument doc;
        const double s = bench::Seconds([&] { doc = QJsonDocument::fromJson(ReadAll(site)); });
        base.push_back(s);
        return doc.isObject() ? s : -1.0;
      });
  g_loads[{devices, form}] = {bench::Median(ours) * 1e3, bench::Median(base) * 1e3};
}

void Peak(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0)), form = static_cast<int>(state.range(1));
  const QString site = Site(devices, form);
  PeakFigures f;
  for (auto _ : state) {
    const double idle = ChildPeakKiB(ChildMode("idle", QString()));
    const double load = ChildPeakKiB(ChildMode("load", site));
    const double parse = ChildPeakKiB(ChildMode("parse", site));
    if (idle < 0 || load < 0 || parse < 0) {
      state.SkipWithError("a child did not end well");
      return;
    }
    f.loadMiB = (load - idle) / 1024.0;
    f.parseMiB = (parse - idle) / 1024.0;
  }
  g_peaks[{devices, form}] = f;
  state.counters["load_MiB"] = f.loadMiB;
  state.counters["parse_MiB"] = f.parseMiB;
  state.counters["ratio"] = f.parseMiB > 0 ? f.loadMiB / f.parseMiB : 0;
}

void SaveAll(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  const QString site = Site(devices, 0);
  const QString copy = g_sites->filePath(QStringLiteral("copy-%1.json").arg(devices));
  std::vector<double> ours, base;
  bench::RunPaired(
      state,
      [&] {
        QFile::remove(copy);
        if (!QFile::copy(site, copy)) return -1.0;
        auto network = lonsim::Network::OpenFile(copy);
        const double s = bench::Seconds([&] { network->save(); });
        ours.push_back(s);
        return s;
      },
      [&] {
        QFile::remove(copy);
        if (!QFile::copy(site, copy)) return -1.0;
        const double s = bench::Seconds([&] {
          const QJsonDocument doc = QJsonDocument::fromJson(ReadAll(copy));
          platform::WriteWholeFile(copy, doc.toJson(QJsonDocument::Indented));
        });
        base.push_back(s);
        return s;
      });
  g_saves[devices] = {bench::Median(ours), bench::Median(base)};
}

void PrintSummary() {
  if (!g_loads.empty()) {
    std::printf("\nThe copy's load, ms (median) / a bare read and parse of the file\n");
    for (const auto& [key, t] : g_loads)
      std::printf("  %-8s %6d devices %10.1f / %8.1f  = %.2f\n", kForms[key.second], key.first, t.first, t.second,
                  t.second > 0 ? t.first / t.second : 0.0);
  }
  if (!g_peaks.empty()) {
    std::printf("\nThe copy's peak memory, MiB / a bare parse of the file's\n");
    for (const auto& [key, f] : g_peaks)
      std::printf("  %-8s %6d devices %10.1f / %8.1f  = %.2f\n", kForms[key.second], key.first, f.loadMiB, f.parseMiB,
                  f.parseMiB > 0 ? f.loadMiB / f.parseMiB : 0.0);
  }
  if (!g_saves.empty()) {
    std::printf("\nsave() of every device, s (median) / a bare read, parse and whole write of the file\n");
    for (const auto& [devices, t] : g_saves)
      std::printf("  %6d devices %10.3f / %8.3f  = %.2f\n", devices, t.first, t.second,
                  t.second > 0 ? t.first / t.second : 0.0);
  }
}

}  // namespace

BENCHMARK(Load)
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Peak)->ArgsProduct({{1000, 4000, 16000}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAll)->Arg(1000)->Arg(4000)->Arg(16000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--child=", 8) == 0) return RunChild(argv[i] + 8);
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  QCoreApplication app(argc, argv);
  QTemporaryDir sites;
  g_sites = &sites;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--instructions") == 0) return CountInstructions();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
