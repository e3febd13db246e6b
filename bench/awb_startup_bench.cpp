// The balancing tool's start-up to its welcome dialog against a bare Qt
// widgets program's to a window with a modal dialog: each a process of its
// own (this program started again with --child=awb or --child=bare), timed
// from its start until its dialog shows, when it ends. The first ratio
// printed is the one that counts: it should stay within 1.5. The in-process
// runs show where the tool's own time goes (the main window made, then the
// welcome dialog up with ten saved jobs listed).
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
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Notes the moment the first dialog shows and ends it with the given action.
class FirstDialog : public QObject {
 public:
  explicit FirstDialog(std::function<void(QDialog*)> end) : end_(std::move(end)) { qApp->installEventFilter(this); }
  ~FirstDialog() override { qApp->removeEventFilter(this); }
  qint64 shownAfterNs = -1;
  QElapsedTimer clock;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog && event->type() == QEvent::Show && shownAfterNs < 0) {
      shownAfterNs = clock.nsecsElapsed();
      QTimer::singleShot(0, dialog, [this, dialog] { end_(dialog); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(QDialog*)> end_;
};

void BareWindowAndDialog(benchmark::State& state) {
  for (auto _ : state) {
    FirstDialog first([](QDialog* d) { d->reject(); });
    first.clock.start();
    {
      QWidget window;
      window.resize(640, 480);
      window.show();
      QDialog dialog(&window);
      auto* layout = new QVBoxLayout(&dialog);
      layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
      dialog.exec();
    }
    state.SetIterationTime(static_cast<double>(first.shownAfterNs) / 1e9);
  }
}

void BalancingToolToWelcome(benchmark::State& state) {
  for (auto _ : state) {
    FirstDialog first([](QDialog* d) {
      if (auto* exit = d->findChild<QPushButton*>(QStringLiteral("cmdOKCancelHelp1"))) exit->click();
      else d->reject();
    });
    first.clock.start();
    fAWBMain::ShowNew();
    if (auto* main = fAWBMain::Current()) main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.SetIterationTime(static_cast<double>(first.shownAfterNs) / 1e9);
  }
}

void MainWindowMadeOnly(benchmark::State& state) {
  for (auto _ : state) {
    fAWBMain window;
    benchmark::DoNotOptimize(&window);
  }
}

// One start of this program as a child in that mode, until it ended.
void ChildStart(benchmark::State& state, const char* mode) {
  for (auto _ : state) {
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=%1").arg(QLatin1String(mode))});
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
      state.SkipWithError("the child did not end well");
      break;
    }
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
  }
}
void BareProgramStart(benchmark::State& state) { ChildStart(state, "bare"); }
void BalancingToolStart(benchmark::State& state) { ChildStart(state, "awb"); }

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
  FirstDialog first([](QDialog*) { std::_Exit(0); });
  if (mode == QLatin1String("bare")) {
    QWidget window;
    window.resize(640, 480);
    window.show();
    QDialog dialog(&window);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
    dialog.exec();
    return 1;
  }
  platform::widgets::Install();
  awb::UseAWBStringTable();
  SetAWBViews(awbviews::Views());
  fAWBMain::ShowNew();
  return 1;
}

}  // namespace

BENCHMARK(BareProgramStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BalancingToolStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(MainWindowMadeOnly)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BareWindowAndDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BalancingToolToWelcome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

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
  reporter.PrintRatio("Start-up to the welcome dialog / a bare Qt program's to its dialog (should stay within 1.5)",
                      "BalancingToolStart/iterations:10/manual_time", "BareProgramStart/iterations:10/manual_time");
  reporter.PrintRatio("In process: main window and welcome dialog / bare window and dialog",
                      "BalancingToolToWelcome/iterations:20/manual_time",
                      "BareWindowAndDialog/iterations:20/manual_time");
  benchmark::Shutdown();
  return 0;
}
