// The balancing tool's discovery of a large site into a job, on the virtual
// clock: the application manager's tree load opens the link, and every VAV
// box announced is probed, recorded in the job and the job saved, as the
// technician's discovery does (the views are the core's fakes, so the time
// is the core's and the job store's). The job is a new one, so its file is
// written whole once and then each device found goes to its journal.
//
// Reported per run: the real time of the discovery against the channel's own
// time for it (the virtual clock's advance: the Query Status messages and
// the reads of each box), and the CPU time per device, for the whole run and
// for the devices announced alone (the end of discovery, which adds the
// job's devices that are not live, looks each up in the live list); the
// ratio of the cost per device announced at 1,000 devices to that at 250
// shows that a device announced costs the same however many the job holds. "WholeFile" makes each
// save write the whole file (a change besides the device, as before the
// journal) for comparison. At the end the job on disk is opened again and
// must hold every device.
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DPALIX_BENCH=ON
//   cmake --build build/rel --target palix_awb_bench
//   build/rel/bench/palix_awb_bench
#include "balancing/core/tests/fake_views.h"
#include "bench/bench_env.h"
#include "bench/bench_network.h"
#include "outside/jobs/job_store.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

namespace {

using namespace awbtest;

// The channel's time of a discovery, by kind and size, for the summary.
std::map<std::pair<bool, int>, double> g_channelSeconds;
// The CPU time per device announced (probe, record, save), by kind and size.
std::map<std::pair<bool, int>, double> g_announcedPerDevice;

struct Run {
  double channelMs = 0;
  double cpu = 0;         // the whole discovery
  double announcing = 0;  // until the link reports the last device (the job's others are added after)
  int recorded = 0;
  int onDisk = 0;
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
  AWBViews views;
  views.createWelcome = [&] { return welcome = std::make_shared<FakeWelcome>(script); };
  views.createFindingEquipment = [&] { return wait = std::make_shared<FakeWait>(); };
  views.createTree = [](IAWBMain&) { return std::make_shared<FakeTree>(); };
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
  auto ended = linksvc::LinkServicesApp::Global().LinkManager()->LinkDiscovered.subscribe(
      [&](bool) { run.announcing = bench::ProcessCpuSeconds() - cpuBefore; });
  state.ResumeTiming();
  main->AWBLoadDeviceTree.raise(true);
  const bool done = clock->RunUntil([&] { return wait && wait->calls.contains("Unload"); }, 24LL * 3600 * 1000);
  state.PauseTiming();
  run.cpu = bench::ProcessCpuSeconds() - cpuBefore;
  run.channelMs = static_cast<double>(clock->elapsedMs() - before);
  if (!done) state.SkipWithError("discovery did not end");
  change.reset();
  run.recorded = job->Devices()->Count();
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
  double cpu = 0, channelMs = 0, announcing = 0;
  for (auto _ : state) {
    run = Discover(state, wholeFile);
    cpu += run.cpu;
    announcing += run.announcing;
    channelMs += run.channelMs;
  }
  lonsim::Network::SetCurrent(nullptr);
  if (run.recorded != devices || run.onDisk != devices) state.SkipWithError("a device is missing from the job");
  const double iterations = static_cast<double>(state.iterations());
  state.SetComplexityN(devices);
  state.counters["channel_s"] = channelMs / 1000.0 / iterations;
  g_channelSeconds[{wholeFile, devices}] = channelMs / 1000.0 / iterations;
  state.counters["cpu_us_per_device"] = cpu * 1e6 / iterations / devices;
  state.counters["announced_us_per_device"] = announcing * 1e6 / iterations / devices;
  g_announcedPerDevice[{wholeFile, devices}] = announcing / iterations / devices;
  state.counters["on_disk"] = run.onDisk;
}

void Journal(benchmark::State& state) { AWBDiscoveryIntoJob(state, false); }
void WholeFile(benchmark::State& state) { AWBDiscoveryIntoJob(state, true); }

}  // namespace

BENCHMARK(Journal)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);
BENCHMARK(WholeFile)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  QCoreApplication app(argc, argv);
  awb::UseAWBStringTable();
  helpers::LonTalkSettings settings;
  settings.setNetworkInterface("LON1");
  settings.setDomainID("");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Real time per device at 1,000 against 250 (1.0: no growth with the job),
  // and real time against the channel's own time for the discovery.
  const auto perDevice = [&](const std::string& name, int n) { return reporter.Time(name).real / n; };
  for (const bool wholeFile : {false, true}) {
    const std::string name = wholeFile ? "WholeFile" : "Journal";
    const double small = perDevice(name + "/250/iterations:3", 250);
    const double large = perDevice(name + "/1000/iterations:3", 1000);
    if (small > 0 && large > 0)
      std::printf("%s: real time per device at 1000 / at 250: %.2f\n", name.c_str(), large / small);
    const double announcedSmall = g_announcedPerDevice[{wholeFile, 250}];
    const double announcedLarge = g_announcedPerDevice[{wholeFile, 1000}];
    if (announcedSmall > 0 && announcedLarge > 0)
      std::printf("%s: CPU time per device announced at 1000 / at 250: %.2f (%.0f us at 1000)\n", name.c_str(),
                  announcedLarge / announcedSmall, announcedLarge * 1e6);
    const double real = reporter.Time(name + "/1000/iterations:3").real;
    const double channel = g_channelSeconds[{wholeFile, 1000}];
    if (real > 0 && channel > 0)
      std::printf("%s: 1000 devices in %.3f s for %.1f s of the channel's time (%.1f %%)\n", name.c_str(), real,
                  channel, 100.0 * real / channel);
  }
  benchmark::Shutdown();
  return 0;
}
