// Whole download runs of a Neuron image through the flash engine, on the
// virtual clock: save, remove, transfer, add and restore for N targets on a
// described network, with the wizard's window and state manager faked. The
// counters set the engine's own CPU time against the time the run takes on
// the channel (the clock time lonsim charges for the messages, the devices'
// programming and resets, and the program's own waits), as a ratio, and the
// CPU time per target. Run it on a release build (the sanitizer build in
// build/test is up to about 10 times slower):
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_fdw_download_bench
//   build/rel/bench/palix_fdw_download_bench
#include "bench/bench_env.h"
#include "bench/bench_network.h"
#include "flashwizard/engine/CFDDownloadStateMgr.h"
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/engine/tests/fakes.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/image_catalog.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <ctime>

namespace {

std::shared_ptr<lonsim::Network> MakeNetwork(int devices) {
  return bench::MakeVavNetwork(devices, [](QJsonObject& device, int i) {
    device["deviceId"] = QStringLiteral("D%1").arg(i + 1, 7, 10, QLatin1Char('0'));
    device["firmwareRevision"] = "2.01";
  });
}

struct Run {
  double cpuSeconds = 0;
  std::int64_t clockMs = 0;
  bool succeeded = false;
};

// Opens the link and discovers (not measured), then runs one download to
// every device of the network (measured), then ends the services.
Run DownloadAll(int devices) {
  Run run;
  platform::ScopedVirtualClock clock;
  lonsim::Network::SetCurrent(MakeNetwork(devices));
  auto stateMgr = std::make_shared<CFDStateMgr>();
  auto wizard = std::make_shared<fdwtest::FakeWizard>();
  auto wizardStateMgr = std::make_shared<fdwtest::FakeWizardStateMgr>();
  auto log = std::make_shared<CFDLogMgr>();
  MMain::InstallObjects(stateMgr, wizardStateMgr, log, wizard);
  int completions = 0;
  const platform::Subscription tick = wizard->timer.Tick.subscribe([&] {
    if (stateMgr->CheckDiscoveryComplete()) ++completions;
  });
  for (int state : {0, 1, 2, 3, 7, 9}) stateMgr->StateChange(FDProgramState{state});
  clock->RunUntil([&] { return completions > 0; }, 24LL * 3600 * 1000);

  const auto fs = flashsvc::FSServicesGlobal::FSServices();
  const auto imageSet = fs->ImageFileCatalog()->ImageFilesInfoByName("PVC100-210.nxe");
  auto selected = std::make_shared<CFDDownloadStateMgr::SelectedDevices>();
  const auto entries = fs->DeviceDirectory()->AllEntries();
  for (const auto& entry : *entries) selected->Add(entry, entry->NeuronID());
  log->Init();

  const double cpuBefore = bench::ProcessCpuSeconds();
  const std::int64_t clockBefore = clock->elapsedMs();
  auto sequence = std::make_shared<CFDDownloadStateMgr>();
  stateMgr->SetProgramState(FDProgramState::Initializing);
  sequence->InitDwnldSeq(stateMgr, imageSet, nullptr, std::make_shared<CFDDownloadStateMgr::HostDeviceInfos>(),
                         selected, CFDDownloadStateMgr::kDownloadWizardState);
  stateMgr->SetProgramState(FDProgramState::Ready);
  sequence->RunDwnldSeq();
  run.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore;
  run.clockMs = clock->elapsedMs() - clockBefore;
  run.succeeded = log->DownloadSuccess(QString()) && log->SuccessLogCount() > 0;

  sequence.reset();
  try {
    if (auto services = flashsvc::FSServicesGlobal::FSServices()) services->StopLinkServices();
    flashsvc::FNServicesGlobal::Term();
    flashsvc::FSServicesGlobal::Term();
  } catch (const std::exception&) {
  }
  linksvc::LinkServicesApp::Global().ReleaseLink();
  MMain::InstallObjects(nullptr, nullptr, nullptr, nullptr);
  lonsim::Network::SetCurrent(nullptr);
  return run;
}

void NeuronDownloadRun(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  flashsvc::ImageFileCatalog().setImageFolder(QStringLiteral(PALIX_DEMO_IMAGES));
  double cpu = 0;
  double clockMs = 0;
  for (auto _ : state) {
    const Run run = DownloadAll(devices);
    if (!run.succeeded) state.SkipWithError("the download did not succeed");
    cpu += run.cpuSeconds;
    clockMs += static_cast<double>(run.clockMs);
    state.SetIterationTime(run.cpuSeconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.SetComplexityN(devices);
  state.counters["engine_cpu_ms"] = cpu * 1e3 / n;
  state.counters["channel_s"] = clockMs / 1e3 / n;
  state.counters["cpu_per_channel_pct"] = clockMs > 0 ? cpu * 1e3 / clockMs * 100.0 : 0.0;
  state.counters["cpu_ms_per_target"] = cpu * 1e3 / n / devices;
}

}  // namespace

BENCHMARK(NeuronDownloadRun)
    ->Arg(2)
    ->Arg(8)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  QCoreApplication app(argc, argv);
  fdw::UseFDWStringTable();
  helpers::LonTalkSettings settings;
  settings.setNetworkInterface("LON1");
  settings.setDomainID("");
  return bench::RunBenchmarks(argc, argv);
}
