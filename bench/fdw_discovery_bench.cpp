// The flash wizard's discovery of a large described network, through the
// engine and the wizard window, on the virtual clock: every device requests
// code, so each one writes a line to the status list. The time and the
// counters (CPU time per device) cover the discovery from Next to its end,
// not the window's creation and teardown; the label names the windowing
// platform it ran on. Offscreen, and on an X server (Xvfb), where drawing
// costs more. Run it on a release build (the sanitizer build in build/test
// is up to about 10 times slower):
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_fdw_bench
//   QT_QPA_PLATFORM=offscreen build/rel/bench/palix_fdw_bench
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/rel/bench/palix_fdw_bench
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
#include <QGuiApplication>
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
// the engine declares it complete. Returns the number of status lines and
// adds the process CPU time of the discovery to *cpu. When timed, the timer
// and the CPU time cover the discovery alone, from Next to its end: the
// window's creation and first page, and the end of the run (the services
// and the window), are left out of both.
int RunDiscovery(benchmark::State& state, bool timed, double* cpu) {
  if (timed) state.PauseTiming();
  platform::ScopedVirtualClock clock;
  bool ended = false;
  wizard::SetEndProgramHandler([&ended](int) { ended = true; });
  auto stateMgr = std::make_shared<CFDStateMgr>();
  auto wizardStateMgr = std::make_shared<CFDWizardStateMgr>();
  auto window = std::make_shared<frmWizard>();
  MMain::InstallObjects(stateMgr, wizardStateMgr, std::make_shared<CFDLogMgr>(), window);
  wizardStateMgr->Init(stateMgr);
  window->Show();
  clock->RunFor(2000);
  const double before = bench::ProcessCpuSeconds();
  if (timed) state.ResumeTiming();
  window->button(WizardCmd::Next)->click();
  const bool done =
      clock->RunUntil([&] { return stateMgr->ProgramState() == FDProgramState::DiscoveryComplete || ended; },
                      24LL * 3600 * 1000);
  if (timed) state.PauseTiming();
  *cpu += bench::ProcessCpuSeconds() - before;
  if (!done || stateMgr->ProgramState() != FDProgramState::DiscoveryComplete)
    state.SkipWithError("discovery did not complete");
  const int lines = window->lstS1StatusList->count();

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
    double ignored = 0;
    RunDiscovery(state, false, &ignored);
    lonsim::Network::SetCurrent(nullptr);
  }
  double cpu = 0;
  int lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lonsim::Network::SetCurrent(MakeNetwork(devices));
    state.ResumeTiming();
    lines = RunDiscovery(state, true, &cpu);
    state.PauseTiming();
    lonsim::Network::SetCurrent(nullptr);
    state.ResumeTiming();
  }
  if (lines < devices) state.SkipWithError("a device wrote no status line");
  state.SetComplexityN(devices);
  state.counters["status_lines"] = lines;
  state.counters["cpu_us_per_device"] = cpu * 1e6 / static_cast<double>(state.iterations()) / devices;
  state.SetLabel(QGuiApplication::platformName().toStdString());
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
  // Offscreen unless an X server (or a Wayland one) is there to draw on.
  bench::OffscreenUnlessDisplay();
  QApplication app(argc, argv);
  fdw::UseFDWStringTable();
  helpers::LonTalkSettings settings;
  settings.setNetworkInterface("LON1");
  settings.setDomainID("");
  return bench::RunBenchmarks(argc, argv);
}
