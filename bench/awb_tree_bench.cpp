// The balancing tool's device tree at 1,000, 4,000 and 16,000 devices
// (offscreen, or on the X display when one is given).
//
// "DeviceTree": the real tree (cAWBTree on the main window's tree view, shown)
// filled device by device as a job open or a discovery fills it, paired with
// a bare QTreeWidget given the same texts under the same branch and sorted
// once. "TreeLoad": the tree load of an open job holding that many devices
// on a link with none of them (each device is looked for on the link and
// added to the tree at the end of discovery), through the application
// manager with the real tree. The summary gives the time per device at
// every size, its growth from the smallest to the largest (1.00: a device
// costs the same however large the tree), and the paired ratio to the bare
// tree; with --benchmark_repetitions each figure is the median of the
// repetitions.
//
// For instruction counts, run one size alone under callgrind and divide the
// inclusive count of cAWBTree::AddDeviceToTree by the devices times the
// iterations; in build/rel:
//   valgrind --tool=callgrind --callgrind-out-file=cg.1000 bench/palix_awb_bench --benchmark_filter=DeviceTree/1000/
//   callgrind_annotate --inclusive=yes --threshold=100 cg.1000 | grep AddDeviceToTree
#include "balancing/core/tests/fake_views.h"
#include "balancing/views/cAWBTree.h"
#include "bench/bench_awb.h"
#include "bench/bench_env.h"
#include "bench/bench_network.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"
#include "platform/controls/tree_view.h"

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <random>

namespace {

using namespace awbtest;

// N device names as a site has them: numbered boxes in both cases, in no
// order, with some the same.
QStringList DeviceNames(int devices) {
  QStringList names;
  for (int i = 0; i < devices; ++i)
    names << (i % 7 == 0 ? QStringLiteral("vav-%1").arg(i / 2) : QStringLiteral("VAV-%1").arg(i / 2));
  std::shuffle(names.begin(), names.end(), std::mt19937(20261216));
  return names;
}

QString NeuronId(int i) { return QStringLiteral("05C1%1").arg(i + 1, 8, 16, QLatin1Char('0')).toUpper(); }

void DeviceTree(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  const QStringList names = DeviceNames(devices);
  std::vector<double> ours, bare;
  bench::RunPaired(
      state,
      [&] {
        controls::TreeView view;
        view.resize(300, 600);
        view.show();
        cAWBTree tree(&view);
        const double seconds = bench::Seconds([&] {
          tree.Init(QStringLiteral("Site"));
          for (int i = 0; i < devices; ++i)
            tree.AddDeviceToTree(false, true, QString(), NeuronId(i), names[i], QString(), false);
          QCoreApplication::processEvents();
        });
        if (view.Children(QStringLiteral("kVAVs")) != devices) return -1.0;
        tree.Term();
        ours.push_back(seconds);
        return seconds;
      },
      [&] {
        QTreeWidget view;
        view.setHeaderHidden(true);
        view.resize(300, 600);
        view.show();
        const double seconds = bench::Seconds([&] {
          auto* root = new QTreeWidgetItem(&view, {QStringLiteral("Site")});
          auto* branch = new QTreeWidgetItem(root, {QStringLiteral("All VAV Boxes")});
          new QTreeWidgetItem(root, {QStringLiteral("Other Equipment")});
          root->setExpanded(true);
          branch->setExpanded(true);
          for (const QString& name : names) new QTreeWidgetItem(branch, {name});
          branch->sortChildren(0, Qt::AscendingOrder);
          QCoreApplication::processEvents();
        });
        bare.push_back(seconds);
        return seconds;
      });
  benchawb::TreeFigures& f = benchawb::TreeRuns()["DeviceTree"][devices].emplace_back();
  f.oursSeconds = bench::Median(ours);
  f.bareSeconds = bench::Median(bare);
  f.ratio = state.counters.count("ratio") ? static_cast<double>(state.counters["ratio"]) : 0;
}

// The tree load of the job "Bench" holding the devices, every one in a group
// of 50, none of them on the link: the tree then holds each device twice.
void TreeLoad(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  const QStringList names = DeviceNames(devices);
  lonsim::Network::SetCurrent(bench::MakeVavNetwork(0, [](QJsonObject&, int) {}));
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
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
    // Every box in a group of 50, as floors hold them.
    std::shared_ptr<jobs::JobGroup> group;
    for (int i = 0; i < devices; ++i) {
      const auto device = job->Devices()->Add(NeuronId(i), bench::kProgramId, names[i], true, false);
      if (i % 50 == 0) group = job->Groups()->Add(QStringLiteral("Floor %1").arg(i / 50));
      group->AddDevice(device);
    }
    state.ResumeTiming();
    const double seconds = bench::Seconds([&] {
      main->AWBLoadDeviceTree.raise(true);
      if (!clock->RunUntil([&] { return wait && wait->calls.contains("Unload"); }, 24LL * 3600 * 1000))
        state.SkipWithError("the tree load did not end");
      QCoreApplication::processEvents();
    });
    state.PauseTiming();
    times.push_back(seconds);
    if (view.Children(QStringLiteral("kVAVs")) != devices) state.SkipWithError("a device is missing from the tree");
    main->Unload();
    linksvc::LinkServicesApp::Global().ReleaseLink();
    state.ResumeTiming();
  }
  lonsim::Network::SetCurrent(nullptr);
  benchawb::TreeRuns()["TreeLoad"][devices].push_back({bench::Median(times), 0, 0});
}

}  // namespace

BENCHMARK(DeviceTree)->Arg(1000)->Arg(4000)->Arg(16000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeLoad)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(3)->Unit(benchmark::kMillisecond);

namespace benchawb {

std::map<std::string, std::map<int, std::vector<TreeFigures>>>& TreeRuns() {
  static std::map<std::string, std::map<int, std::vector<TreeFigures>>> runs;
  return runs;
}

void PrintTreeSummary() {
  for (const auto& [kind, sizes] : TreeRuns()) {
    if (sizes.empty()) continue;
    const auto median = [](const std::vector<TreeFigures>& runs, double TreeFigures::*part) {
      std::vector<double> values;
      for (const TreeFigures& f : runs) values.push_back(f.*part);
      return bench::Median(values);
    };
    const int smallest = sizes.begin()->first, largest = sizes.rbegin()->first;
    std::printf("\n%s: time per device (us)\n  %-22s", kind.c_str(), "devices");
    for (const auto& [n, runs] : sizes) std::printf("%10d", n);
    std::printf("   %d / %d\n", largest, smallest);
    const auto row = [&](const char* what, double TreeFigures::*part, bool perDevice) {
      std::printf("  %-22s", what);
      for (const auto& [n, runs] : sizes) std::printf("%10.2f", median(runs, part) * (perDevice ? 1e6 / n : 1));
      const double first = median(sizes.begin()->second, part) / smallest;
      const double last = median(sizes.rbegin()->second, part) / largest;
      if (perDevice && first > 0) std::printf("   %.2f", last / first);
      std::printf("\n");
    };
    row("the tool's tree", &TreeFigures::oursSeconds, true);
    if (median(sizes.begin()->second, &TreeFigures::bareSeconds) > 0) {
      row("bare QTreeWidget", &TreeFigures::bareSeconds, true);
      row("ratio (paired median)", &TreeFigures::ratio, false);
    }
  }
}

}  // namespace benchawb
