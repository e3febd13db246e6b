// The start-up of each of the four programs against a bare Qt widgets
// program's (bench/bare_window.h), each until its first window shows: the
// main menu's window, the flash wizard's window, the balancing tool's welcome
// dialog (its main window stays behind it until a job is open) and the
// configuration builder's main window. Each start is a process of its own,
// as the program's main makes it (the palix_startup_* programs beside this
// one; the bare program is this one started again), in a temporary home with what a technician's machine holds: ten
// saved balancing jobs, ten configuration files in the builder's start-up
// folder, a network interface chosen.
//
// Two measures, each a ratio to the bare program's:
//  - the median of paired wall times (the two started back to back, the
//    order alternating; RunPaired), and the processor times;
//  - with --instructions, the instructions each start executes, counted by
//    callgrind (valgrind on the PATH): steady from one run to the next.
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_startup_bench
//   build/rel/bench/palix_startup_bench                  (paired wall times)
//   build/rel/bench/palix_startup_bench --instructions   (callgrind)
#include "bench/bare_window.h"
#include "bench/bench_env.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/registry_helper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

namespace {

// The programs: each one's start is a program of its own beside this one
// (startup_child.cpp).
struct Program {
  const char* child;
  const char* name;
};
constexpr Program kPrograms[] = {{"palix_startup_menu", "Palix"},
                                 {"palix_startup_fdw", "PalixFDW"},
                                 {"palix_startup_awb", "PalixAWB"},
                                 {"palix_startup_cb", "PalixCB"}};
constexpr const char* kBare = "bare";

// The program that starts as child: this one again as the bare program, or
// a program's start beside it.
QStringList Command(const char* child) {
  const QString self = QCoreApplication::applicationFilePath();
  if (QByteArray(child) == kBare) return {self, QStringLiteral("--child=bare")};
  return {QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(child))};
}

// The seconds from a child's start until it ended, and the processor time it
// took; negative when it did not end well.
double ChildSeconds(const char* child, double* cpuSeconds = nullptr) {
  const QStringList command = Command(child);
  QProcess process;
  const double cpuBefore = bench::ChildrenCpuSeconds();
  QElapsedTimer clock;
  clock.start();
  process.start(command.first(), command.mid(1));
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return -1;
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (cpuSeconds) *cpuSeconds = bench::ChildrenCpuSeconds() - cpuBefore;
  return seconds;
}

// The bare program: until its window shows.
int RunBare(int argc, char** argv) {
  QApplication app(argc, argv);
  bench::FirstShown<QMainWindow> first([](QMainWindow*) { std::_Exit(0); });
  QMainWindow window;
  bench::ShowBareMainWindow(window);
  app.exec();
  return 1;
}

// What a technician's machine holds: the suite's data folder with ten saved
// balancing jobs, the builder's program folder with the demo plug-in
// catalogue and ten configuration files in its start-up folder, and a
// network interface chosen.
void MakeHome(const QTemporaryDir& home) {
  const QString data = home.filePath(QStringLiteral("palix"));
  helpers::RegistryHelper::WriteString(helpers::RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix",
                                       "DataFolder", data);
  const QString jobs = QDir(data).filePath(QStringLiteral("Palix AWB"));
  QDir().mkpath(jobs);
  for (int i = 1; i <= 10; ++i) {
    QFile f(QDir(jobs).filePath(QStringLiteral("Job %1.awb").arg(i)));
    if (f.open(QIODevice::WriteOnly))
      f.write(QStringLiteral(R"({"format":"PalixAWB job","version":1,"header":{"JobName":"Job %1"}})").arg(i).toUtf8());
  }
  QDir().mkpath(home.filePath("program/demo/plugins"));
  QFile::copy(QStringLiteral(PALIX_DEMO_PLUGINS "/catalog.json"), home.filePath("program/demo/plugins/catalog.json"));
  const QString configs = home.filePath("program/Configs");
  QDir().mkpath(configs);
  for (int i = 1; i <= 10; ++i) {
    QByteArray content(400, '-');
    content.replace(0, 5, "Palix");
    content.replace(40, 16, "89F3A70A12030401");
    QFile f(QDir(configs).filePath(QStringLiteral("AHU %1.pcf").arg(i)));
    if (f.open(QIODevice::WriteOnly)) f.write(content);
  }
  qputenv("PALIX_PROGRAM_DIR", home.filePath("program").toUtf8());
  helpers::LonTalkSettings settings;
  settings.setNetworkInterface("LON1");
}

// The instructions a child's start executes under callgrind; 0 when it
// could not be counted.
double ChildInstructions(const QString& valgrind, const char* child, const QString& folder) {
  const QString out = QDir(folder).filePath(QStringLiteral("callgrind.%1").arg(QLatin1String(child)));
  QProcess process;
  process.start(valgrind,
                QStringList{QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=") + out} +
                    Command(child));
  if (!process.waitForFinished(600000) || process.exitCode() != 0) return 0;
  QFile f(out);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QRegularExpression totals(QStringLiteral("^(?:summary|totals): (\\d+)"), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = totals.match(QString::fromLatin1(f.readAll()));
  return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

int CountInstructions(const QTemporaryDir& home) {
  const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
  if (valgrind.isEmpty()) {
    std::fprintf(stderr, "valgrind is not on the PATH\n");
    return 1;
  }
  // A first start of each, untimed: the files it makes on its first start
  // (associations, settings) are there for the starts counted.
  for (const Program& p : kPrograms) (void)ChildSeconds(p.child);
  const double bare = ChildInstructions(valgrind, kBare, home.path());
  if (bare <= 0) return 1;
  std::printf("Start-up to the first window, instructions (callgrind) / the bare Qt program's (%.0f):\n", bare);
  for (const Program& p : kPrograms) {
    const double ours = ChildInstructions(valgrind, p.child, home.path());
    if (ours <= 0) std::printf("  %-9s did not start\n", p.name);
    else std::printf("  %-9s %.2f (%.0f)\n", p.name, ours / bare, ours);
  }
  return 0;
}

void StartToFirstWindow(benchmark::State& state, const char* child) {
  if (ChildSeconds(child) < 0) {  // its first start makes its files
    state.SkipWithError("the program did not start");
    return;
  }
  std::vector<double> cpu[2];
  const auto start = [&](const char* c, int side) {
    double used = 0;
    const double seconds = ChildSeconds(c, &used);
    cpu[side].push_back(used);
    return seconds;
  };
  bench::RunPaired(
      state, [&] { return start(child, 0); }, [&] { return start(kBare, 1); });
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(cpu[0].size(), cpu[1].size()); ++i)
    if (cpu[1][i] > 0) ratios.push_back(cpu[0][i] / cpu[1][i]);
  state.counters["cpu_ratio"] = bench::Median(ratios);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && QByteArray(argv[1]) == "--child=bare") return RunBare(argc, argv);
  bench::OffscreenUnlessDisplay();  // the children inherit it
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  QApplication app(argc, argv);
  MakeHome(home);
  if (argc == 2 && QByteArray(argv[1]) == "--instructions") return CountInstructions(home);
  for (const Program& p : kPrograms)
    benchmark::RegisterBenchmark((std::string("StartToFirstWindow/") + p.name).c_str(),
                                 [child = p.child](benchmark::State& state) { StartToFirstWindow(state, child); })
        ->UseManualTime()
        ->Iterations(15)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Program& p : kPrograms) {
    const std::string name = std::string("StartToFirstWindow/") + p.name;
    const std::string what = std::string(p.name) + " to its first window / the bare Qt program's (within 1.2)";
    reporter.PrintPaired(what.c_str(), name);
    reporter.PrintCounter("  the same, processor time", name, "cpu_ratio");
  }
  benchmark::Shutdown();
  return 0;
}
