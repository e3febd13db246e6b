// The flash wizard's discovery of a large described network, through the
// engine and the wizard window (offscreen), on the virtual clock: every
// device requests code, so each one writes a line to the status list. The
// counters give the CPU time per device; run it on a release build:
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_fdw_bench
//   QT_QPA_PLATFORM=offscreen build/rel/bench/palix_fdw_bench
#include "bench/bench_env.h"
#include "bench/bench_network.h"
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/wizard_program.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/image_catalog.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <ctime>

namespace {

// N devices, every one applicationless: each is announced as requesting code.
std::shared_ptr<lonsim::Network> MakeNetwork(int devices) {
  return bench::MakeVavNetwork(devices, [](QJsonObject& device, int) { device["mode"] = 3; });
}

// One discovery: the wizard opens, Next starts discovery, and it runs until
// the engine declares it complete. Returns the number of status lines.
// The end of the run (the services and the window) is not timed when timed.
int RunDiscovery(benchmark::State& state, bool timed = true) {
  platform::ScopedVirtualClock clock;
  wizard::SetEndProgramHandler([] {});
  auto stateMgr = std::make_shared<CFDStateMgr>();
  auto wizardStateMgr = std::make_shared<CFDWizardStateMgr>();
  auto window = std::make_shared<frmWizard>();
  MMain::InstallObjects(stateMgr, wizardStateMgr, std::make_shared<CFDLogMgr>(), window);
  wizardStateMgr->Init(stateMgr);
  window->Show();
  clock->RunFor(2000);
  window->button(WizardCmd::Next)->click();
  const bool done = clock->RunUntil(
      [&] { return stateMgr->ProgramState() == FDProgramState::DiscoveryComplete || wizard::ProgramEnded(); },
      24LL * 3600 * 1000);
  if (!done || stateMgr->ProgramState() != FDProgramState::DiscoveryComplete)
    state.SkipWithError("discovery did not complete");
  const int lines = window->lstS1StatusList->count();

  if (timed) state.PauseTiming();
  try {
    if (auto fs = flashsvc::FSServicesGlobal::FSServices()) fs->StopLinkServices();
    flashsvc::FNServicesGlobal::Term();
    flashsvc::FSServicesGlobal::Term();
  } catch (const std::exception&) {
  }
  linksvc::LinkServicesApp::Global().ReleaseLink();
  MMain::InstallObjects(nullptr, nullptr, nullptr, nullptr);
  window->hide();
  window.reset();
  wizardStateMgr.reset();
  stateMgr.reset();
  if (timed) state.ResumeTiming();
  return lines;
}

void WizardDiscovery(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  // The demo's image sets know the devices' program, so they are named.
  flashsvc::ImageFileCatalog().setImageFolder(QStringLiteral(PALIX_DEMO_IMAGES));
  // The process's first window loads its fonts and styles: that is not the
  // discovery's cost, so a small discovery runs first, untimed.
  static bool warm = false;
  if (!warm) {
    warm = true;
    lonsim::Network::SetCurrent(MakeNetwork(50));
    RunDiscovery(state, false);
    lonsim::Network::SetCurrent(nullptr);
  }
  double cpu = 0;
  int lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lonsim::Network::SetCurrent(MakeNetwork(devices));
    const double before = bench::ProcessCpuSeconds();
    state.ResumeTiming();
    lines = RunDiscovery(state);
    state.PauseTiming();
    cpu += bench::ProcessCpuSeconds() - before;
    lonsim::Network::SetCurrent(nullptr);
    state.ResumeTiming();
  }
  if (lines < devices) state.SkipWithError("a device wrote no status line");
  state.SetComplexityN(devices);
  state.counters["status_lines"] = lines;
  state.counters["cpu_us_per_device"] = cpu * 1e6 / static_cast<double>(state.iterations()) / devices;
}

}  // namespace

BENCHMARK(WizardDiscovery)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  fdw::UseFDWStringTable();
  helpers::LonTalkSettings settings;
  settings.setNetworkInterface("LON1");
  settings.setDomainID("");
  return bench::RunBenchmarks(argc, argv);
}
