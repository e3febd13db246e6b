// The balancing tool's discovery of a large site into a job, on the virtual
// clock: the application manager's tree load opens the link, and every VAV
// box announced is probed, recorded in the job and the job saved, as the
// technician's discovery does: the device tree is the real one (cAWBTree on
// the main window's tree view, shown), the other views are the core's fakes,
// so the time is the core's, the tree's and the job store's. The job is a new
// one, so its file is written whole once and then each device found goes to
// its journal.
//
// "Journal" runs 1,000, 4,000 and 16,000 devices. Reported per run: the real
// time of the discovery against the channel's own time for it (the virtual
// clock's advance: the Query Status messages and the reads of each box), and
// the process CPU time per device in three parts: the whole discovery, the
// devices announced (until the link reports the last one) and the end of
// discovery (from there until the wait window goes: the job's devices that
// the link did not find are added to the tree). At the end a table gives
// each part's CPU time per device at every size and its growth from the
// smallest size to the largest (1.00: a device costs the same however large
// the site). "WholeFile" (250 and 1,000 devices) makes each save write the
// whole file (a change besides the device, as before the journal), so its
// cost per device grows with the job, for comparison. After each run the job
// on disk is opened again and must hold every device. With
// --benchmark_repetitions each figure of the table is the median of the
// repetitions. The device tree's own runs are in awb_tree_bench.cpp.
//
// Process CPU times vary with the load other programs put on the machine;
// instruction counts do not. For a repeatable check of the growth run each
// size alone under callgrind and divide the inclusive counts of
// platform::VirtualClock::RunUntil (the whole discovery),
// cAWBAppMgr::m_oLinkManager_NewLinkDevice (the tool's work for the devices
// announced) and cAWBAppMgr::m_oLinkManager_LoadActiveLinkComplete (the end
// of discovery) by three runs times the devices; in build/rel:
//   valgrind --tool=callgrind --callgrind-out-file=cg.1000 bench/palix_awb_bench --benchmark_filter=Journal/1000/
//   callgrind_annotate --inclusive=yes --threshold=100 cg.1000 | grep -E 'RunUntil|NewLinkDevice|LoadActiveLink'
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DPALIX_BENCH=ON
//   cmake --build build/rel --target palix_awb_bench
//   QT_QPA_PLATFORM=offscreen build/rel/bench/palix_awb_bench
#include "balancing/core/tests/fake_views.h"
#include "balancing/views/cAWBTree.h"
#include "bench/bench_awb.h"
#include "bench/bench_env.h"
#include "bench/bench_network.h"
#include "outside/jobs/job_store.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"
#include "platform/controls/tree_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace awbtest;

// What a run gave, per kind ("Journal", "WholeFile") and size, one entry per
// repetition, for the summary.
struct Figures {
  double realSeconds = 0, channelSeconds = 0;
  double cpuPerDevice = 0, announcedPerDevice = 0, endPerDevice = 0;  // seconds
};
std::map<std::string, std::map<int, std::vector<Figures>>> g_figures;

// The median of one figure over the repetitions.
double MedianOf(const std::vector<Figures>& runs, double Figures::*part) {
  std::vector<double> values;
  for (const Figures& f : runs) values.push_back(f.*part);
  return bench::Median(values);
}

struct Run {
  double channelMs = 0;
  double real = 0;        // the whole discovery
  double cpu = 0;         // the whole discovery
  double announcing = 0;  // until the link reports the last device (the end of discovery follows)
  int recorded = 0;
  int onDisk = 0;
  long inTree = 0;
};

// One discovery of the network into a new job "Bench" in a fresh data folder.
Run Discover(benchmark::State& state, bool wholeFile) {
  state.PauseTiming();
  Run run;
  QTemporaryDir data;
  helpers::RegistryHelper::WriteString(helpers::RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix",
                                       "DataFolder", data.path());
  platform::ScopedVirtualClock clock;
  Script script;
  script.passes = {Open("Bench")};
  std::shared_ptr<FakeWelcome> welcome;
  std::shared_ptr<FakeWait> wait;
  controls::TreeView view;
  view.resize(300, 600);
  view.show();
  AWBViews views;
  views.createWelcome = [&] { return welcome = std::make_shared<FakeWelcome>(script); };
  views.createFindingEquipment = [&] { return wait = std::make_shared<FakeWait>(); };
  views.createTree = [&](IAWBMain&) { return std::make_shared<cAWBTree>(&view); };
  SetAWBViews(std::move(views));
  auto main = std::make_shared<FakeMain>();
  main->mgr = cAWBAppMgr::Create();
  if (!main->mgr->InitAWBApp(main) || !main->mgr->RunAWBApp()) state.SkipWithError("no job");
  const auto job = main->mgr->CurrentJob();
  (void)job->Save();  // the new job's file, written whole once

  platform::Subscription change;
  if (wholeFile)
    change = linksvc::LinkServicesApp::Global().LinkManager()->DeviceAddedToLink.subscribe(
        [&](const QString&, const QString&, const QString&, const QString&) {
          job->Header()->setTechnician(QStringLiteral("Ann"));
        });
  const std::int64_t before = clock->elapsedMs();
  const double cpuBefore = bench::ProcessCpuSeconds();
  QElapsedTimer real;
  real.start();
  auto ended = linksvc::LinkServicesApp::Global().LinkManager()->LinkDiscovered.subscribe(
      [&](bool) { run.announcing = bench::ProcessCpuSeconds() - cpuBefore; });
  state.ResumeTiming();
  main->AWBLoadDeviceTree.raise(true);
  const bool done = clock->RunUntil([&] { return wait && wait->calls.contains("Unload"); }, 24LL * 3600 * 1000);
  state.PauseTiming();
  run.cpu = bench::ProcessCpuSeconds() - cpuBefore;
  run.real = static_cast<double>(real.nsecsElapsed()) / 1e9;
  run.channelMs = static_cast<double>(clock->elapsedMs() - before);
  if (!done) state.SkipWithError("discovery did not end");
  change.reset();
  run.recorded = job->Devices()->Count();
  run.inTree = view.Children(QStringLiteral("kVAVs"));
  run.onDisk = jobs::JobStore::Global().OpenJob("Bench", job->JobsFolder())->Devices()->Count();
  main->Unload();
  linksvc::LinkServicesApp::Global().ReleaseLink();
  state.ResumeTiming();
  return run;
}

void AWBDiscoveryIntoJob(benchmark::State& state, bool wholeFile) {
  const int devices = static_cast<int>(state.range(0));
  // VAV boxes of the maker: each is bound and read as the Equipment tab would.
  lonsim::Network::SetCurrent(bench::MakeVavNetwork(devices, [](QJsonObject& device, int) {
    device["vav"] = QJsonObject{{"nominalFlow", 425}, {"minFlow", 100},     {"maxFlow", 400},
                                {"minHeatFlow", 150}, {"maxHeatFlow", 300}, {"responseMs", 0}};
  }));
  Run run;
  double real = 0, cpu = 0, channelMs = 0, announcing = 0;
  for (auto _ : state) {
    run = Discover(state, wholeFile);
    real += run.real;
    cpu += run.cpu;
    announcing += run.announcing;
    channelMs += run.channelMs;
  }
  lonsim::Network::SetCurrent(nullptr);
  if (run.recorded != devices || run.onDisk != devices) state.SkipWithError("a device is missing from the job");
  if (run.inTree != devices) state.SkipWithError("a device is missing from the tree");
  const double perRun = 1.0 / static_cast<double>(state.iterations());
  Figures& f = g_figures[wholeFile ? "WholeFile" : "Journal"][devices].emplace_back();
  f.realSeconds = real * perRun;
  f.channelSeconds = channelMs / 1000.0 * perRun;
  f.cpuPerDevice = cpu * perRun / devices;
  f.announcedPerDevice = announcing * perRun / devices;
  f.endPerDevice = (cpu - announcing) * perRun / devices;
  state.counters["channel_s"] = f.channelSeconds;
  state.counters["cpu_us_per_device"] = f.cpuPerDevice * 1e6;
  state.counters["announced_us_per_device"] = f.announcedPerDevice * 1e6;
  state.counters["end_us_per_device"] = f.endPerDevice * 1e6;
  state.counters["on_disk"] = run.onDisk;
}

void Journal(benchmark::State& state) { AWBDiscoveryIntoJob(state, false); }
void WholeFile(benchmark::State& state) { AWBDiscoveryIntoJob(state, true); }

// Each part's CPU time per device at every size that ran, and its growth
// from the smallest to the largest; then the real time against the
// channel's at the largest.
void PrintSummary(const std::string& kind, const std::map<int, std::vector<Figures>>& sizes) {
  if (sizes.empty()) return;
  const auto& [smallest, first] = *sizes.begin();
  const auto& [largest, last] = *sizes.rbegin();
  std::printf("\n%s: CPU time per device (us)\n  %-26s", kind.c_str(), "devices");
  for (const auto& [n, runs] : sizes) std::printf("%10d", n);
  std::printf("   %d / %d\n", largest, smallest);
  const auto row = [&](const char* what, double Figures::*part) {
    std::printf("  %-26s", what);
    for (const auto& [n, runs] : sizes) std::printf("%10.1f", MedianOf(runs, part) * 1e6);
    if (MedianOf(first, part) > 0) std::printf("   %.2f", MedianOf(last, part) / MedianOf(first, part));
    std::printf("\n");
  };
  row("whole discovery", &Figures::cpuPerDevice);
  row("devices announced", &Figures::announcedPerDevice);
  row("end of discovery", &Figures::endPerDevice);
  const double channel = MedianOf(last, &Figures::channelSeconds), real = MedianOf(last, &Figures::realSeconds);
  if (channel > 0)
    std::printf("%s: %d devices in %.3f s for %.1f s of the channel's time (%.1f %%)\n", kind.c_str(), largest, real,
                channel, 100.0 * real / channel);
}

}  // namespace

BENCHMARK(Journal)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WholeFile)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  bench::OffscreenUnlessDisplay();
  QApplication app(argc, argv);
  awb::UseAWBStringTable();
  helpers::LonTalkSettings settings;
  settings.setNetworkInterface("LON1");
  settings.setDomainID("");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& [kind, sizes] : g_figures) PrintSummary(kind, sizes);
  benchawb::PrintTreeSummary();
  benchmark::Shutdown();
  return 0;
}
