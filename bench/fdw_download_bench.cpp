// Whole download runs of a Neuron image through the flash engine, on the
// virtual clock: save, remove, transfer, add and restore for N targets on a
// described network, with the wizard's window and state manager faked.
//
// The process's CPU time over the run is split by sampling: a profiling timer
// interrupts the process every 250 microseconds of its CPU time and takes the
// call stack, and each sample is charged to the innermost frame on it that
// belongs to one of these parts:
//   network  the simulated LonTalk network (lonsim::)
//   outside  the outside services layered on it (linksvc::, flashsvc::, helpers::)
//   pump     the event pump: the virtual clock's DoEvents and Qt's event delivery
//   engine   the flash engine itself (its classes and modules)
// (a sample on none of them, e.g. in the benchmark's own set-up, is "other").
// Code that the compiler inlined counts with the function it was inlined into.
// The counters give each part's CPU in ms and as a share of the run, the
// engine's own CPU per target and against the time the run takes on the
// channel (the clock time lonsim charges for the messages, the devices'
// programming and resets, and the program's own waits); the timed figure and
// the complexity fit are of the engine's own CPU. Run it on a release build
// (the sanitizer build in build/test is up to about 10 times slower):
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
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/time.h>
#include <unordered_map>
#include <vector>

// An address of the program whose symbol-table entry is known by name.
extern "C" __attribute__((noinline)) void PalixDownloadBenchAnchor() { asm volatile(""); }

namespace {

// --- Sampling the process's call stacks -------------------------------------------------

enum Part { Engine, Network, Outside, Pump, Other, PartCount };
constexpr const char* kPartNames[PartCount] = {"engine", "network", "outside", "pump", "other"};

constexpr int kSampleUs = 250;
constexpr int kDepth = 48;
constexpr int kMaxSamples = 40000;
std::array<std::array<void*, kDepth>, kMaxSamples> g_frames;
std::array<int, kMaxSamples> g_depths;
std::atomic<int> g_samples{0};
volatile std::sig_atomic_t g_sampling = 0;

void OnProfTick(int) {
  if (!g_sampling) return;
  const int i = g_samples.fetch_add(1, std::memory_order_relaxed);
  if (i >= kMaxSamples) return;
  g_depths[i] = backtrace(g_frames[i].data(), kDepth);
}

Part PartOfName(const QString& name) {
  auto starts = [&](const char* prefix) { return name.startsWith(QLatin1String(prefix)); };
  if (starts("lonsim::")) return Network;
  if (starts("linksvc::") || starts("flashsvc::") || starts("helpers::")) return Outside;
  if (name.contains(QLatin1String("VirtualClock::doEvents")) || starts("platform::DoEvents") ||
      starts("QCoreApplication::processEvents") || starts("QCoreApplication::sendPostedEvents") ||
      starts("QCoreApplicationPrivate::sendPostedEvents") || starts("QEventLoop::") || starts("QEventDispatcher"))
    return Pump;
  for (const char* engine : {"CFD", "CFH", "IFD", "FlashCommon::", "MMain::", "Global::", "fdw::"})
    if (starts(engine)) return Engine;
  return PartCount;  // none: the frame's caller decides
}

// The program's functions from its symbol table, by address, with their part.
class Symbols {
 public:
  Symbols() {
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-C"), QStringLiteral("--defined-only"), QStringLiteral("-n"),
                                    QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))});
    nm.waitForFinished(120000);
    std::uintptr_t anchor = 0;
    while (nm.canReadLine()) {
      const QString line = QString::fromUtf8(nm.readLine()).trimmed();
      const int a = line.indexOf(QLatin1Char(' '));
      if (a < 0 || line.size() < a + 3) continue;
      const QChar type = line.at(a + 1).toLower();
      if (type != QLatin1Char('t') && type != QLatin1Char('w')) continue;
      const std::uintptr_t address = line.left(a).toULongLong(nullptr, 16);
      const QString name = line.mid(a + 3);
      if (name == QLatin1String("PalixDownloadBenchAnchor")) anchor = address;
      table_.push_back({address, PartOfName(name)});
    }
    bias_ = reinterpret_cast<std::uintptr_t>(&PalixDownloadBenchAnchor) - anchor;
    ok_ = anchor != 0 && !table_.empty();
  }
  bool ok() const { return ok_; }

  Part partOf(void* pc) {
    const auto found = cache_.find(pc);
    if (found != cache_.end()) return found->second;
    Part part = PartCount;
    Dl_info info{};
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(pc) - 1;  // inside the call, not after it
    if (dladdr(reinterpret_cast<void*>(at), &info) && info.dli_sname) {
      int status = 0;
      char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
      part = PartOfName(QString::fromUtf8(status == 0 && demangled ? demangled : info.dli_sname));
      std::free(demangled);
    } else {
      const std::uintptr_t address = at - bias_;
      auto it = std::upper_bound(table_.begin(), table_.end(), address,
                                 [](std::uintptr_t a, const Entry& e) { return a < e.address; });
      if (it != table_.begin()) part = std::prev(it)->part;
    }
    cache_.emplace(pc, part);
    return part;
  }

 private:
  struct Entry {
    std::uintptr_t address;
    Part part;
  };
  std::vector<Entry> table_;
  std::uintptr_t bias_ = 0;
  bool ok_ = false;
  std::unordered_map<void*, Part> cache_;
};

Symbols& ProgramSymbols() {
  static Symbols symbols;
  return symbols;
}

void StartSampling() {
  static const bool armed = [] {
    void* warm[4];
    (void)backtrace(warm, 4);  // loads the unwinder outside the signal handler
    struct sigaction action {};
    action.sa_handler = OnProfTick;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, nullptr);
    itimerval timer{};
    timer.it_interval.tv_usec = kSampleUs;
    timer.it_value.tv_usec = kSampleUs;
    setitimer(ITIMER_PROF, &timer, nullptr);
    return true;
  }();
  (void)armed;
  g_samples.store(0);
  g_sampling = 1;
}

// The samples taken since StartSampling, counted by part.
std::array<int, PartCount> StopSampling() {
  g_sampling = 0;
  std::array<int, PartCount> counts{};
  const int n = std::min(g_samples.load(), kMaxSamples);
  Symbols& symbols = ProgramSymbols();
  for (int i = 0; i < n; ++i) {
    Part part = Other;
    // Frame 0 is the handler, frame 1 the signal's return: the interrupted code follows.
    for (int f = 2; f < g_depths[i]; ++f) {
      const Part p = symbols.partOf(g_frames[i][f]);
      if (p != PartCount) {
        part = p;
        break;
      }
    }
    ++counts[part];
  }
  return counts;
}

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
  std::array<int, PartCount> samples{};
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
  StartSampling();
  auto sequence = std::make_shared<CFDDownloadStateMgr>();
  stateMgr->SetProgramState(FDProgramState::Initializing);
  sequence->InitDwnldSeq(stateMgr, imageSet, nullptr, std::make_shared<CFDDownloadStateMgr::HostDeviceInfos>(),
                         selected, CFDDownloadStateMgr::kDownloadWizardState);
  stateMgr->SetProgramState(FDProgramState::Ready);
  sequence->RunDwnldSeq();
  run.samples = StopSampling();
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
  if (!ProgramSymbols().ok()) {
    state.SkipWithError("the program's symbol table could not be read (nm)");
    return;
  }
  double cpu = 0;
  double clockMs = 0;
  std::array<double, PartCount> partCpu{};
  int samplesTaken = 0;
  for (auto _ : state) {
    const Run run = DownloadAll(devices);
    if (!run.succeeded) state.SkipWithError("the download did not succeed");
    int samples = 0;
    for (int n : run.samples) samples += n;
    samplesTaken += samples;
    double engineCpu = 0;
    for (int p = 0; p < PartCount; ++p) {
      const double share = samples > 0 ? static_cast<double>(run.samples[p]) / samples : 0.0;
      partCpu[p] += run.cpuSeconds * share;
      if (p == Engine) engineCpu = run.cpuSeconds * share;
    }
    cpu += run.cpuSeconds;
    clockMs += static_cast<double>(run.clockMs);
    state.SetIterationTime(engineCpu);
  }
  const double n = static_cast<double>(state.iterations());
  state.SetComplexityN(devices);
  state.counters["targets"] = devices;
  state.counters["samples"] = samplesTaken;
  state.counters["process_cpu_ms"] = cpu * 1e3 / n;
  for (int p = 0; p < PartCount; ++p) {
    state.counters[std::string(kPartNames[p]) + "_cpu_ms"] = partCpu[p] * 1e3 / n;
    state.counters[std::string(kPartNames[p]) + "_pct"] = cpu > 0 ? partCpu[p] / cpu * 100.0 : 0.0;
  }
  state.counters["engine_ms_per_target"] = partCpu[Engine] * 1e3 / n / devices;
  state.counters["channel_s"] = clockMs / 1e3 / n;
  state.counters["engine_per_channel_pct"] = clockMs > 0 ? partCpu[Engine] * 1e3 / clockMs * 100.0 : 0.0;
}

}  // namespace

BENCHMARK(NeuronDownloadRun)
    ->Arg(8)
    ->Arg(32)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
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
