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
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_job_bench
//   build/rel/bench/palix_job_bench
#include "bench/bench_env.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/job_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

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

// A job opened through the store against a bare read and parse of its file.
void JobOpen(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  const auto store = [&] { benchmark::DoNotOptimize(StoreOpen(f)); };
  const auto bare = [&] { benchmark::DoNotOptimize(BareRead(f)); };
  store();  // a warm heap for the timed runs
  bare();
  bench::RunPaired(
      state, [&] { return bench::Seconds(store); }, [&] { return bench::Seconds(bare); });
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

#define PALIX_JOB_SIZES(B) \
  BENCHMARK(B)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3)
PALIX_JOB_SIZES(JobOpen);
PALIX_JOB_SIZES(ChangedJobSave);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  return bench::RunBenchmarks(argc, argv);
}
