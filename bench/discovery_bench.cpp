// Discovery of a large described network on the virtual clock: the real time
// it takes per device, and how it grows with the number of devices.
//
// On a release build (the sanitizer build in build/test is up to about 10 times
// slower):
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_bench
//   build/rel/bench/palix_bench --benchmark_filter=Discovery
#include "bench/bench_env.h"
#include "bench/bench_network.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using helpers::LonTalkSettings;
using linksvc::LinkServicesApp;

namespace {

std::shared_ptr<lonsim::Network> MakeNetwork(int devices) {
  return bench::MakeVavNetwork(devices, [](QJsonObject& device, int) { device["firmwareRevision"] = "2.01"; });
}

void Discovery(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  auto network = MakeNetwork(devices);
  lonsim::Network::SetCurrent(network);
  LonTalkSettings().setNetworkInterface("LON1");
  std::int64_t virtualMs = 0;
  for (auto _ : state) {
    platform::ScopedVirtualClock clock;
    network->clearTrace();
    auto link = LinkServicesApp::Global().LinkManager();
    link->Open(0);
    int announced = 0;
    bool discovered = false;
    auto a = link->DeviceAddedToLink.subscribe(
        [&](const QString&, const QString&, const QString&, const QString&) { ++announced; });
    auto b = link->LinkDiscovered.subscribe([&](bool) { discovered = true; });
    bool started = false;
    link->StartDiscovery(false, 2, started);
    clock->RunUntil([&] { return discovered; }, 24LL * 3600 * 1000);
    if (announced != devices) state.SkipWithError("not every device was announced");
    virtualMs = clock->elapsedMs();
    LinkServicesApp::Global().ReleaseLink();
  }
  state.SetItemsProcessed(state.iterations() * devices);
  state.SetComplexityN(devices);
  state.counters["virtual_s"] = static_cast<double>(virtualMs) / 1000.0;
  state.counters["us_per_device"] =
      benchmark::Counter(static_cast<double>(devices),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  lonsim::Network::SetCurrent(nullptr);
}

}  // namespace

BENCHMARK(Discovery)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  QCoreApplication app(argc, argv);
  return bench::RunBenchmarks(argc, argv);
}
