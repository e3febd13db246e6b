// Opening and saving balancing jobs of 500, 5,000 and 20,000 devices (20
// outlets each) through the job store, each paired in the same loop with a
// bare QJsonDocument read or write of the same file with the same sync to
// disk (QSaveFile): every iteration times the store's work and the bare one
// back to back, the order alternating (bench::RunPaired), after one untimed
// run of each, so both meet a warm heap and the same machine. The time is the
// store's; the counters give the bare one's median ("base_ms") and the
// median, lowest and highest ratio of the two; every benchmark runs three
// repetitions. The save saves a job that has changed (the technician
// in its header, as a technician's edit does), so each one writes the whole
// file; a save of an unchanged job would only look at the file. Each job
// file is built before its benchmark is timed.
//
// The open also gives its peak memory beside the bare parse's ("peak_MiB",
// "base_peak_MiB", "peak_ratio"): the most resident memory each adds, held
// result included, each run in a process of its own forked from this one
// with its heap trimmed (the median of three). The job list's read of the
// header of a job of each size is paired the same way with that of an empty
// job (its peaks are what the read adds to the program's). A job opened with
// its first device found and saved (to the journal, as a discovery's first
// answer) is paired with the bare parse too.
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_job_bench
//   build/rel/bench/palix_job_bench
//
// The system calls of one journal append: each timed append of JournalAppend
// is marked, outside its timing, by a getppid() before it and a getpgid()
// after it, so that a trace counts what lies between:
//
//   strace -f -o trace build/rel/bench/palix_job_bench --benchmark_filter='JournalAppend/500/'
//   awk '/getppid\(/{n=0;on=1;next} /getpgid\(/{if(on)print n;on=0;next} on{n++}' trace | sort -n | uniq -c
//
// and its instructions, run alone under callgrind (the inclusive count of
// jobs::Job::Save over its calls):
//
//   valgrind --tool=callgrind --callgrind-out-file=cg.append build/rel/bench/palix_job_bench
//     --benchmark_filter='JournalAppend/500/' --benchmark_repetitions=1   (one command line)
//   callgrind_annotate --inclusive=yes cg.append | grep 'jobs::Job::Save'
#include "bench/bench_env.h"
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/job_store.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace jobs;

namespace {

struct JobFile {
  QTemporaryDir dir;
  QString name;
  QString path;

  explicit JobFile(int devices) : name(QStringLiteral("Job %1").arg(devices)) {
    Job job(dir.path());
    job.Header()->setJobName(name);
    for (int i = 0; i < devices; ++i) {
      auto d = job.Devices()->Add(QStringLiteral("05C1%1").arg(i + 1, 8, 16, QLatin1Char('0')).toUpper(),
                                  "99F3A75202030410", QStringLiteral("VAV-%1").arg(i + 1), true, false);
      AirBalanceData& ab = *d->AirBalanceData();
      ab.setFlowGain("1.0505");
      ab.setMaxSensorInitial("410");
      ab.setMaxHoodInitial("431");
      ab.Outlets()->setCount(20);
      for (const auto& o : *ab.Outlets()) {
        o->setOutletType(6);
        o->setLocation(QStringLiteral("Room %1").arg(o->Index()));
        o->setLength("20.3");
        o->setArea("0.0324");
        o->setMaxDesign("120");
        o->setMinDesign("40");
        o->setMaxInitial("118");
        o->setMinInitial("41");
        o->setMaxCalibrated("121");
        o->setMinCalibrated("40");
        o->setMaxDP("25.5");
      }
    }
    if (!job.Save()) std::abort();
    path = job.FilePath();
  }
};

// One file per size, made outside every timed loop.
const JobFile& FileOf(int devices) {
  static std::map<int, std::unique_ptr<JobFile>> files;
  auto& file = files[devices];
  if (!file) file = std::make_unique<JobFile>(devices);
  return *file;
}

std::shared_ptr<Job> StoreOpen(const JobFile& f) { return JobStore::Global().OpenJob(f.name, f.dir.path()); }

void StoreSave(const Job& job) {
  if (!job.Save()) std::abort();
}

QJsonDocument BareRead(const JobFile& f) {
  QFile in(f.path);
  if (!in.open(QIODevice::ReadOnly)) std::abort();
  return QJsonDocument::fromJson(in.readAll());
}

void BareWrite(const JobFile& f, const QJsonDocument& doc) {
  QSaveFile out(f.path + ".bare");
  if (!out.open(QIODevice::WriteOnly)) std::abort();
  out.write(doc.toJson(QJsonDocument::Compact));
  if (!out.commit()) std::abort();
}

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

// The most resident memory a run of f adds, in MiB, measured in a child
// process of this one from a trimmed heap; negative when it could not be.
double PeakMiB(const std::function<void()>& f) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::malloc_trim(0);
    double mib = -1;
    if (std::ofstream("/proc/self/clear_refs") << "5") {  // the peak starts again from here
      const long base = StatusKb("VmHWM");
      f();
      mib = (StatusKb("VmHWM") - base) / 1024.0;
    }
    (void)!::write(fds[1], &mib, sizeof mib);
    ::_exit(0);
  }
  ::close(fds[1]);
  double mib = -1;
  if (pid < 0 || ::read(fds[0], &mib, sizeof mib) != sizeof mib) mib = -1;
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return mib;
}

// The median peaks of ours and the base, three runs each, as counters.
void PeakCounters(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& base) {
  std::vector<double> a, b;
  for (int i = 0; i < 3; ++i) {
    a.push_back(PeakMiB(ours));
    b.push_back(PeakMiB(base));
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a[1] < 0 || b[1] < 0) {
    state.SkipWithError("the peak memory could not be measured");
    return;
  }
  state.counters["peak_MiB"] = a[1];
  state.counters["base_peak_MiB"] = b[1];
  if (b[1] > 0) state.counters["peak_ratio"] = a[1] / b[1];
}

// A job opened through the store against a bare read and parse of its file.
void JobOpen(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  const auto store = [&] { benchmark::DoNotOptimize(StoreOpen(f)); };
  const auto bare = [&] { benchmark::DoNotOptimize(BareRead(f)); };
  store();  // a warm heap for the timed runs
  bare();
  bench::RunPaired(
      state, [&] { return bench::Seconds(store); }, [&] { return bench::Seconds(bare); });
  PeakCounters(
      state, [&] { const auto job = StoreOpen(f); }, [&] { const QJsonDocument doc = BareRead(f); });
}

// The job list's read of a job's header against that of an empty job.
void JobListHeader(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  const JobFile& empty = FileOf(0);
  const auto header = [](const JobFile& of) {
    if (!JobStore::Global().ReadJobHeader(of.name, of.dir.path())) std::abort();
  };
  header(f);
  header(empty);
  bench::RunPaired(
      state, [&] { return bench::Seconds([&] { header(f); }); },
      [&] { return bench::Seconds([&] { header(empty); }); });
  PeakCounters(
      state, [&] { header(f); }, [&] { header(empty); });
}

// A changed job saved through the store (the whole file) against a bare
// write of the same document.
void ChangedJobSave(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  const auto job = StoreOpen(f);
  const QJsonDocument doc = BareRead(f);
  int saves = 0;
  const auto store = [&] {
    job->Header()->setTechnician(QStringLiteral("Technician %1").arg(++saves));
    StoreSave(*job);
  };
  const auto bare = [&] { BareWrite(f, doc); };
  store();  // a warm heap for the timed runs
  bare();
  bench::RunPaired(
      state, [&] { return bench::Seconds(store); }, [&] { return bench::Seconds(bare); });
  // Each save wrote the file: the last change is on the disk.
  const auto header = JobStore::Global().ReadJobHeader(f.name, f.dir.path());
  if (!header || header->Technician() != QStringLiteral("Technician %1").arg(saves))
    state.SkipWithError("the save did not write the job");
}

// A job opened and its first device found saved, as a discovery's first
// answer saves it (to the journal), against a bare read and parse of its
// file; the counter "first_save_ms" is the save's own median time. The
// journal goes after each round, untimed, so every round's save is a first.
void FirstDeviceAfterOpen(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  std::vector<double> saves;
  const auto store = [&] {
    double save = 0;
    const double seconds = bench::Seconds([&] {
      const auto job = StoreOpen(f);
      job->Devices()->Add(QStringLiteral("05C1FFFFFFFF"), "99F3A75202030410", QStringLiteral("VAV-new"), true, true);
      save = bench::Seconds([&] { StoreSave(*job); });
    });
    if (!QFile::exists(JobJournalPath(f.path)) || !QFile::remove(JobJournalPath(f.path))) return -1.0;
    saves.push_back(save);
    return seconds;
  };
  (void)store();  // a warm heap for the timed runs
  (void)BareRead(f);
  bench::RunPaired(state, store, [&] { return bench::Seconds([&] { benchmark::DoNotOptimize(BareRead(f)); }); });
  std::sort(saves.begin(), saves.end());
  if (!saves.empty()) state.counters["first_save_ms"] = saves[saves.size() / 2] * 1e3;
}

// A device found in an open job and saved (appended to the journal, as each
// answer of a discovery after the first is) against a bare append of the
// same record to a file of its own with the same sync of its data. Every 50
// appends the job is opened again with no journal, untimed, and its first
// device saved untimed too (FirstDeviceAfterOpen times that one), so the
// journal never grows to the job's size and is folded in.
void JournalAppend(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  const QString journal = JobJournalPath(f.path);
  const QByteArray bare = QFile::encodeName(f.path + ".bare-journal");
  std::shared_ptr<Job> job;
  int found = 0, appended = 0;
  const auto add = [&] {
    ++found;
    return job->Devices()->Add(QStringLiteral("05C2%1").arg(found, 8, 16, QLatin1Char('0')).toUpper(),
                               "99F3A75202030410", QStringLiteral("VAV-new %1").arg(found), true, true);
  };
  const auto fresh = [&] {
    if (job) job->Close();
    job.reset();
    QFile::remove(journal);
    job = StoreOpen(f);
    add();
    StoreSave(*job);
    appended = 0;
  };
  const auto store = [&] {
    if (appended == 50) fresh();
    ++appended;
    add();
    (void)::getppid();  // the trace's marks of one append (see the header)
    const double seconds = bench::Seconds([&] { StoreSave(*job); });
    (void)::getpgid(0);
    return QFileInfo(journal).size() > 0 ? seconds : -1.0;
  };
  const QByteArray record = WriteJournalRecord(JobDevice("05C1FFFFFFFF", "99F3A75202030410", "VAV-new", true, true));
  const auto base = [&] {
    return bench::Seconds([&] {
      const int fd = ::open(bare.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0 || ::write(fd, record.constData(), size_t(record.size())) != record.size() || ::fdatasync(fd) != 0)
        std::abort();
      ::close(fd);
    });
  };
  fresh();
  (void)store();  // a warm heap for the timed runs
  (void)base();
  bench::RunPaired(state, store, base);
  job->Close();
  QFile::remove(journal);
  QFile::remove(QFile::decodeName(bare));
}

#define PALIX_JOB_SIZES(B) \
  BENCHMARK(B)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3)
PALIX_JOB_SIZES(JobOpen);
PALIX_JOB_SIZES(ChangedJobSave);
PALIX_JOB_SIZES(JobListHeader);
PALIX_JOB_SIZES(FirstDeviceAfterOpen);
PALIX_JOB_SIZES(JournalAppend);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  return bench::RunBenchmarks(argc, argv);
}
