// The balancing tool's start-up to its welcome dialog against a bare Qt
// widgets program's to a window with a modal dialog: each a process of its
// own (this program started again with --child=awb or --child=bare), timed
// from its start until it ended, which it does as soon as its dialog shows.
// The two are run back to back in one loop, the order alternating, so that
// the ratio (the median of the pairs') holds on a busy machine. The first
// ratio printed is the one that counts: it should stay within 1.5. The
// in-process runs, paired the same way, show where the tool's own time goes
// (the main window made, then the welcome dialog up with ten saved jobs
// listed).
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_awb_startup_bench
//   QT_QPA_PLATFORM=offscreen build/rel/bench/palix_awb_startup_bench
#include "balancing/core/awb_strings.h"
#include "balancing/core/awb_views.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/fAWBMain.h"
#include "bench/bench_env.h"
#include "outside/helpers/registry_helper.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using FirstDialog = bench::FirstShown<QDialog>;

// The bare program: a window and its modal dialog with one button, until
// the dialog ends.
void ShowBareWindowAndDialog() {
  QWidget window;
  window.resize(640, 480);
  window.show();
  QDialog dialog(&window);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
  dialog.exec();
}

// The bare window and dialog in this process, until the dialog shows.
double BareWindowAndDialog() {
  FirstDialog first([](QDialog* d) { d->reject(); });
  first.clock.start();
  ShowBareWindowAndDialog();
  return static_cast<double>(first.shownAfterNs) / 1e9;
}

// The balancing tool's main window and welcome dialog, until the dialog
// shows; Exit ends it.
double BalancingToolToWelcome() {
  FirstDialog first([](QDialog* d) {
    if (auto* exit = d->findChild<QPushButton*>(QStringLiteral("cmdOKCancelHelp1"))) exit->click();
    else d->reject();
  });
  first.clock.start();
  fAWBMain::ShowNew();
  if (auto* main = fAWBMain::Current()) main->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return static_cast<double>(first.shownAfterNs) / 1e9;
}

void InProcessToWelcome(benchmark::State& state) {
  bench::RunPaired(state, BalancingToolToWelcome, BareWindowAndDialog);
}

void MainWindowMadeOnly(benchmark::State& state) {
  for (auto _ : state) {
    fAWBMain window;
    benchmark::DoNotOptimize(&window);
  }
}

void StartToWelcome(benchmark::State& state) {
  bench::RunPaired(
      state, [] { return bench::ChildSeconds("awb"); }, [] { return bench::ChildSeconds("bare"); });
}

// The jobs folder with ten saved jobs for the welcome dialog to list.
void MakeJobs(const QString& data) {
  helpers::RegistryHelper::WriteString(helpers::RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix",
                                       "DataFolder", data);
  const QString jobs = QDir(data).filePath(QStringLiteral("Palix AWB"));
  QDir().mkpath(jobs);
  for (int i = 1; i <= 10; ++i) {
    QFile f(QDir(jobs).filePath(QStringLiteral("Job %1.awb").arg(i)));
    if (f.open(QIODevice::WriteOnly))
      f.write(QStringLiteral(R"({"format":"PalixAWB job","version":1,"header":{"JobName":"Job %1"}})").arg(i).toUtf8());
  }
}

// A child: the program's start until its first dialog shows, then the end.
int RunChild(int argc, char** argv, const QString& mode) {
  QApplication app(argc, argv);
  const FirstDialog first([](QDialog*) { std::_Exit(0); });
  if (mode == QLatin1String("bare")) {
    ShowBareWindowAndDialog();
    return 1;
  }
  platform::widgets::Install();
  awb::UseAWBStringTable();
  SetAWBViews(awbviews::Views());
  fAWBMain::ShowNew();
  return 1;
}

}  // namespace

BENCHMARK(StartToWelcome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(MainWindowMadeOnly)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(InProcessToWelcome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
  if (argc == 2 && QByteArray(argv[1]).startsWith("--child="))
    return RunChild(argc, argv, QString::fromLatin1(QByteArray(argv[1]).mid(8)));
  QTemporaryDir home;
  bench::UseTemporaryHome(home);  // the children inherit it
  QApplication app(argc, argv);
  platform::widgets::Install();
  awb::UseAWBStringTable();
  SetAWBViews(awbviews::Views());
  MakeJobs(home.filePath(QStringLiteral("palix")));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintPaired("Start-up to the welcome dialog / a bare Qt program's to its dialog (should stay within 1.5)",
                       "StartToWelcome");
  reporter.PrintPaired("In process: main window and welcome dialog / bare window and dialog", "InProcessToWelcome");
  benchmark::Shutdown();
  return 0;
}
