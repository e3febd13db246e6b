// The header read of a folder of 10,000 configuration files, and the whole
// load of the builder's file list over that folder (the main window
// offscreen: every header read, the rows filled and sorted), against a plain
// POSIX loop that reads the folder and the first 175 bytes of each file; and
// 1,000 numbered copies of one file through Paste Special with its progress
// window, against a plain copy loop with the paste's sync policy. The report
// ends with the ratio of each to its plain loop.
//
// On a release build (the sanitizer build in build/test is up to about 10 times
// slower):
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_cb_bench
//   QT_QPA_PLATFORM=offscreen build/rel/bench/palix_cb_bench
#include "bench/bench_env.h"
#include "configbuilder/windows/cfrmPasteN.h"
#include "configbuilder/windows/file_list_model.h"
#include "configbuilder/windows/frmMain.h"
#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/cPCFInfo.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <string>

namespace {

constexpr int Files = 10000;

const QString& Folder() {
  static QTemporaryDir dir;
  static bool made = false;
  if (!made) {
    made = true;
    for (int i = 0; i < Files; ++i) {
      QByteArray content(400, '-');
      const QByteArray signature = i % 3 == 0 ? "Palix" : i % 3 == 1 ? "Brind" : "00001";
      content.replace(0, 5, signature);
      content.replace(40 + i % 50, 16, "89F3A70A12030401");
      QFile f(dir.filePath(QStringLiteral("Box %1.pcf").arg(i)));
      f.open(QIODevice::WriteOnly);
      f.write(content);
    }
  }
  static const QString path = dir.path();
  return path;
}

QStringList Names() { return QDir(Folder()).entryList({QStringLiteral("*.pcf")}, QDir::Files, QDir::Unsorted); }

void HeaderReadOfFolder(benchmark::State& state) {
  const QDir dir(Folder());
  for (auto _ : state) {
    cPCFInfo info;
    int found = 0;
    for (const QString& name : Names()) found += info.GetPCFProgID(dir.filePath(name)).isEmpty() ? 0 : 1;
    if (found != Files) state.SkipWithError("a header was not recognised");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * Files);
}
BENCHMARK(HeaderReadOfFolder)->Unit(benchmark::kMillisecond);

void FileListLoad(benchmark::State& state) {
  modMain::g_oRegistry = std::make_shared<cRegistryCB>();
  modMain::g_oRegistry->setStartupFolder(Folder());
  frmMain w;
  w.Form_Load();  // the first load
  w.show();
  for (auto _ : state) {
    w.LoadFileList();
    if (w.ListModel().rowCount() != Files) state.SkipWithError("a file was not listed");
  }
  state.SetItemsProcessed(state.iterations() * Files);
  w.close();
}
BENCHMARK(FileListLoad)->Unit(benchmark::kMillisecond);

// The plain POSIX read of the same headers: the folder read with readdir,
// the first 175 bytes of each ".pcf" file read.
void BareReadOf175Bytes(benchmark::State& state) {
  const QByteArray folder = QFile::encodeName(Folder());
  for (auto _ : state) {
    qint64 bytes = 0;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
      state.SkipWithError("the folder cannot be read");
      break;
    }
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
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * Files);
}
BENCHMARK(BareReadOf175Bytes)->Unit(benchmark::kMillisecond);

constexpr int Copies = 1000;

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

void NumberedPaste(benchmark::State& state) {
  CopyFolders folders;
  cfrmPasteN::InstallAsDefault();
  // The dialog answers: 99 copies is its up-down's limit, the box takes
  // what is typed.
  platform::SetModalResponder([](QWidget* window) {
    if (auto* dlg = qobject_cast<cfrmPasteN*>(window)) {
      dlg->txtFilename->setText(QStringLiteral("Box [#]"));
      dlg->txtNumber[3]->setMaxLength(4);
      dlg->txtNumber[3]->setText(QString::number(Copies));
      dlg->cmdPaste->click();
    }
    return 0;
  });
  QString folder;
  cFileOps ops;
  auto current = ops.GetCurrentFolder.subscribe([&](QString& f) { f = folder; });
  for (auto _ : state) {
    state.PauseTiming();
    folder = folders.Next();
    state.ResumeTiming();
    ops.PasteFileN(folders.source, false);
    if (QDir(folder).entryList(QDir::Files).size() != Copies) state.SkipWithError("a copy was not made");
  }
  platform::SetModalResponder(nullptr);
  state.SetItemsProcessed(state.iterations() * Copies);
}
BENCHMARK(NumberedPaste)->Unit(benchmark::kMillisecond);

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

void BareCopyLoop(benchmark::State& state) {
  CopyFolders folders;
  const QByteArray source = QFile::encodeName(folders.source);
  for (auto _ : state) {
    state.PauseTiming();
    const QByteArray folder = QFile::encodeName(folders.Next());
    state.ResumeTiming();
    int made = 0;
    for (int n = 1; n <= Copies; ++n)
      made += PlainCopy(source, folder, "Box " + QByteArray::number(n) + ".pcf") ? 1 : 0;
    benchmark::DoNotOptimize(made);
  }
  state.SetItemsProcessed(state.iterations() * Copies);
}
BENCHMARK(BareCopyLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  // The program folder with the demo site's plug-in catalogue, as installed.
  QDir().mkpath(home.filePath("program/demo/plugins"));
  QFile::copy(QStringLiteral(PALIX_DEMO_PLUGINS "/catalog.json"), home.filePath("program/demo/plugins/catalog.json"));
  qputenv("PALIX_PROGRAM_DIR", home.filePath("program").toUtf8());
  QApplication app(argc, argv);
  modMain::UseCBStringTable();
  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("Header read / plain POSIX 175-byte read", "HeaderReadOfFolder", "BareReadOf175Bytes");
  reporter.PrintRatio("File-list load / plain POSIX 175-byte read", "FileListLoad", "BareReadOf175Bytes");
  reporter.PrintRatio("1,000 numbered copies / plain copy loop (same sync policy, within 3)", "NumberedPaste",
                      "BareCopyLoop");
  benchmark::Shutdown();
  return 0;
}
