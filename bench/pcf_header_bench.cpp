// The configuration builder against plain programs doing the same work,
// each pair run back to back in one loop, the order alternating, so that
// the ratios (the median of the pairs') hold on a busy machine:
//  - the header read of a folder of 100, 1,000 and 10,000 configuration
//    files, and the whole load of the builder's file list over that folder
//    (the main window: the folder read, every file looked up once and its
//    header read, the rows made with their sizes and dates and sorted; the
//    texts of the rows in view are made as they are drawn), against a plain
//    POSIX loop that reads the folder and the first 175 bytes of each file;
//  - 1, 100 and 1,000 numbered copies of one file through Paste Special with
//    its progress window, against a plain copy loop with the paste's sync
//    policy;
//  - the builder's start, as its program's main makes it, until its main
//    window shows with the file list of its start-up folder (ten files),
//    against a bare Qt widgets program's until a main window of the same
//    kinds of widgets shows (a menu bar, a tree, a list of seven headed
//    columns, a status bar; all empty): each a process of its own.
// The report ends with each ratio, and the lowest and highest of its pairs;
// the start-up's also with the ratio of the processes' processor times.
// The windows show offscreen, or on the X display when one is given.
//
// On a release build (the sanitizer build in build/test is up to about 10 times
// slower):
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_cb_bench
//   build/rel/bench/palix_cb_bench               (offscreen without a display)
//   xvfb-run -a build/rel/bench/palix_cb_bench   (on an X server)
#include "bench/bare_window.h"
#include "bench/bench_env.h"
#include "common/windows/event_boundary.h"
#include "configbuilder/program/install_windows.h"
#include "configbuilder/windows/cfrmPasteN.h"
#include "configbuilder/windows/file_list_model.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/frmMain.h"
#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/cPCFInfo.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/msgbox.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The folder of that many configuration files, made on first use.
const QString& Folder(int files) {
  static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
  std::unique_ptr<QTemporaryDir>& dir = folders[files];
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    for (int i = 0; i < files; ++i) {
      QByteArray content(400, '-');
      const QByteArray signature = i % 3 == 0 ? "Palix" : i % 3 == 1 ? "Brind" : "00001";
      content.replace(0, 5, signature);
      content.replace(40 + i % 50, 16, "89F3A70A12030401");
      QFile f(dir->filePath(QStringLiteral("Box %1.pcf").arg(i)));
      f.open(QIODevice::WriteOnly);
      f.write(content);
    }
  }
  static std::map<int, QString> paths;
  return paths.emplace(files, dir->path()).first->second;
}

// The start-up folder: ten configuration files, as a technician's site
// folder might hold.
void MakeStartupFolder(const QString& folder) {
  QDir().mkpath(folder);
  for (int i = 1; i <= 10; ++i) {
    QByteArray content(400, '-');
    content.replace(0, 5, "Palix");
    content.replace(40, 16, "89F3A70A12030401");
    QFile f(QDir(folder).filePath(QStringLiteral("AHU %1.pcf").arg(i)));
    if (f.open(QIODevice::WriteOnly)) f.write(content);
  }
}

QStringList Names(int files) {
  return QDir(Folder(files)).entryList({QStringLiteral("*.pcf")}, QDir::Files, QDir::Unsorted);
}

// One header read of every file of the folder; negative when a header was
// not recognised.
double HeaderRead(int files) {
  const QDir dir(Folder(files));
  int found = 0;
  const double seconds = bench::Seconds([&] {
    cPCFInfo info;
    for (const QString& name : Names(files)) found += info.GetPCFProgID(dir.filePath(name)).isEmpty() ? 0 : 1;
  });
  return found == files ? seconds : -1;
}

// The plain POSIX read of the same headers: the folder read with readdir,
// the first 175 bytes of each ".pcf" file read.
double BareReadOf175Bytes(int files) {
  const QByteArray folder = QFile::encodeName(Folder(files));
  qint64 bytes = 0;
  const double seconds = bench::Seconds([&] {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    char header[175];
    while (const dirent* entry = ::readdir(dir)) {
      const std::size_t length = std::strlen(entry->d_name);
      if (length < 4 || std::strcmp(entry->d_name + length - 4, ".pcf") != 0) continue;
      const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      const ssize_t n = ::read(fd, header, sizeof header);
      if (n > 0) bytes += n;
      ::close(fd);
    }
    ::closedir(dir);
  });
  benchmark::DoNotOptimize(bytes);
  return bytes >= files * 112 ? seconds : -1;
}

// The folder sizes: a technician's small site folder, a large one, and the
// largest.
void FolderSizes(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000)->Arg(10000); }

void HeaderReadOfFolder(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  bench::RunPaired(
      state, [files] { return HeaderRead(files); }, [files] { return BareReadOf175Bytes(files); });
  state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(HeaderReadOfFolder)->Apply(FolderSizes)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void FileListLoad(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  modMain::g_oRegistry = std::make_shared<cRegistryCB>();
  modMain::g_oRegistry->setStartupFolder(Folder(files));
  frmMain w;
  w.Form_Load();  // the first load
  w.show();
  bench::RunPaired(
      state,
      [&] {
        const double seconds = bench::Seconds([&] { w.LoadFileList(); });
        return w.ListModel().rowCount() == files ? seconds : -1;
      },
      [files] { return BareReadOf175Bytes(files); });
  state.SetItemsProcessed(state.iterations() * files);
  w.close();
}
BENCHMARK(FileListLoad)->Apply(FolderSizes)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// A fresh folder for each round of copies, and the file they copy.
struct CopyFolders {
  QTemporaryDir dir;
  QString source;
  int round = 0;
  CopyFolders() {
    source = dir.filePath(QStringLiteral("AHU1.pcf"));
    QFile f(source);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(4000, '-'));
  }
  QString Next() {
    const QString folder = dir.filePath(QStringLiteral("round%1").arg(++round));
    QDir().mkpath(folder);
    return folder;
  }
};

// That many numbered copies through Paste Special into a fresh folder.
class NumberedPaste {
 public:
  NumberedPaste(CopyFolders& folders, int copies) : folders_(folders), copies_(copies) {
    cfrmPasteN::InstallAsDefault();
    // The dialog answers: 99 copies is its up-down's limit, the box takes
    // what is typed.
    platform::SetModalResponder([copies](QWidget* window) {
      if (auto* dlg = qobject_cast<cfrmPasteN*>(window)) {
        dlg->txtFilename->setText(QStringLiteral("Box [#]"));
        dlg->txtNumber[3]->setMaxLength(4);
        dlg->txtNumber[3]->setText(QString::number(copies));
        dlg->cmdPaste->click();
      }
      return 0;
    });
  }
  ~NumberedPaste() { platform::SetModalResponder(nullptr); }
  double operator()() {
    folder_ = folders_.Next();
    const double seconds = bench::Seconds([&] { ops_.PasteFileN(folders_.source, false); });
    return QDir(folder_).entryList(QDir::Files).size() == copies_ ? seconds : -1;
  }

 private:
  CopyFolders& folders_;
  int copies_;
  QString folder_;
  cFileOps ops_;
  platform::Subscription current_ = ops_.GetCurrentFolder.subscribe([this](QString& f) { f = folder_; });
};

// A plain copy with the paste's sync policy: written under a temporary name
// in the folder, the times and mode kept, then renamed into place; a new
// file is not synced (the paste syncs only a copy that replaces a file).
bool PlainCopy(const QByteArray& from, const QByteArray& folder, const QByteArray& name) {
  const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  ::fstat(in, &st);
  QByteArray temporary = folder + "/.copy-XXXXXX";
  const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return false;
  }
  char buffer[64 * 1024];
  bool ok = true;
  for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;)
    if (::write(out, buffer, static_cast<size_t>(n)) != n) ok = false;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out, times);
  ::fchmod(out, st.st_mode & 07777);
  ok = ::close(out) == 0 && ok;
  ::close(in);
  ok = ok && ::rename(temporary.constData(), (folder + "/" + name).constData()) == 0;
  if (!ok) ::unlink(temporary.constData());
  return ok;
}

// The same copies by the plain copy loop.
double BareCopyLoop(CopyFolders& folders, int copies) {
  const QByteArray source = QFile::encodeName(folders.source);
  const QByteArray folder = QFile::encodeName(folders.Next());
  int made = 0;
  const double seconds = bench::Seconds([&] {
    for (int n = 1; n <= copies; ++n)
      made += PlainCopy(source, folder, "Box " + QByteArray::number(n) + ".pcf") ? 1 : 0;
  });
  return made == copies ? seconds : -1;
}

// One copy, a hundred, a thousand.
void NumberedCopies(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  CopyFolders folders;
  NumberedPaste paste(folders, copies);
  bench::RunPaired(state, std::ref(paste), [&] { return BareCopyLoop(folders, copies); });
  state.SetItemsProcessed(state.iterations() * copies);
}
BENCHMARK(NumberedCopies)->Arg(1)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The builder's start to its main window (the file list of its start-up
// folder loaded) against a bare Qt widgets program's to a main window of the
// same kinds of widgets, empty: each a process of its own, this program
// started again as --child=cb or --child=bare, timed from its start until it
// ended, which it does as soon as its window showed.
void StartToWindow(benchmark::State& state) {
  // A settings store of their own: the builder starts in its standard
  // folder, not in the large one the list loads above remembered.
  static QTemporaryDir store;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PALIX_REGISTRY_FILE"), store.filePath(QStringLiteral("registry.json")));
  // The first start associates ".pcf" files; the starts timed find them
  // associated, as a technician's every later start does.
  if (bench::ChildSeconds("cb", environment) < 0) state.SkipWithError("the builder did not start");
  // The children's processor times too, paired the same way: steadier than
  // the time to the window where other programs share the processors.
  std::vector<double> cpu[2];
  const auto start = [&](const char* mode, int side) {
    double used = 0;
    const double seconds = bench::ChildSeconds(mode, environment, &used);
    cpu[side].push_back(used);
    return seconds;
  };
  bench::RunPaired(
      state, [&] { return start("cb", 0); }, [&] { return start("bare", 1); });
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(cpu[0].size(), cpu[1].size()); ++i)
    if (cpu[1][i] > 0) ratios.push_back(cpu[0][i] / cpu[1][i]);
  state.counters["cpu_ratio"] = bench::Median(ratios);
}
BENCHMARK(StartToWindow)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// A child: the builder's start as its program's main makes it, or a bare
// program's, until the window shows; then the end. The bare window has what
// the builder's has, empty: a menu bar, a folder tree and a file list with
// its seven headed columns side by side, and a status bar.
int RunChild(int argc, char** argv, const QByteArray& mode) {
  QApplication app(argc, argv);
  if (mode == "bare") {
    bench::FirstShown<QMainWindow> first([](QMainWindow*) { std::_Exit(0); });
    QMainWindow window;
    bench::ShowBareMainWindow(window);
    app.exec();
    return 1;
  }
  bench::FirstShown<frmMain> first([](frmMain*) { std::_Exit(0); });
  platform::widgets::Install();
  platform::SetCommandLine(QStringLiteral("/FULL"));
  platform::boundary::SetUnhandledErrorEnd(common::boundary::ReportHideAndExit());
  modMain::InstallWindows();
  if (!modMain::Main()) return 1;
  app.exec();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && QByteArray(argv[1]).startsWith("--child=")) return RunChild(argc, argv, QByteArray(argv[1]).mid(8));
  bench::OffscreenUnlessDisplay();  // the children inherit it
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  // The program folder with the demo site's plug-in catalogue, as installed,
  // and the start-up folder of configuration files beside it.
  QDir().mkpath(home.filePath("program/demo/plugins"));
  QFile::copy(QStringLiteral(PALIX_DEMO_PLUGINS "/catalog.json"), home.filePath("program/demo/plugins/catalog.json"));
  MakeStartupFolder(home.filePath("program/Configs"));
  qputenv("PALIX_PROGRAM_DIR", home.filePath("program").toUtf8());
  QApplication app(argc, argv);
  modMain::UseCBStringTable();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* files : {"100", "1000", "10000"}) {
    std::printf("%s files:\n", files);
    reporter.PrintPaired("  header read / plain POSIX 175-byte read", std::string("HeaderReadOfFolder/") + files);
    reporter.PrintPaired("  file-list load / plain POSIX 175-byte read (within 3)",
                         std::string("FileListLoad/") + files);
  }
  for (const char* copies : {"1", "100", "1000"})
    reporter.PrintPaired(
        (std::string(copies) + " numbered copies / plain copy loop (same sync policy, within 3)").c_str(),
        std::string("NumberedCopies/") + copies);
  reporter.PrintPaired("Start-up to the main window / a bare Qt program's to its window (within 1.3)", "StartToWindow");
  reporter.PrintCounter("  the same, processor time", "StartToWindow", "cpu_ratio");
  benchmark::Shutdown();
  return 0;
}
