// Opening and saving balancing jobs of 500, 5,000 and 20,000 devices (20
// outlets each) through the job store, against a bare QJsonDocument read and
// write of the same file with the same sync to disk (QSaveFile), and the
// ratio of the two. Each job file is built before its benchmark is timed.
//
//   build/rel/bench/palix_job_bench
#include "bench/bench_env.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/job_store.h"

#include <QElapsedTimer>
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

void JobStoreOpen(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(StoreOpen(f));
}

void JobBareRead(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(BareRead(f));
}

void JobStoreSave(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  const auto job = StoreOpen(f);
  for (auto _ : state) StoreSave(*job);
}

void JobBareWrite(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  const QJsonDocument doc = BareRead(f);
  for (auto _ : state) BareWrite(f, doc);
}

// Open and save through the store, then the bare read and write, in turn;
// the counter "ratio" is the store's time over the bare time.
void JobStoreOverBareRatio(benchmark::State& state) {
  const JobFile& f = FileOf(static_cast<int>(state.range(0)));
  qint64 store = 0, bare = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    StoreSave(*StoreOpen(f));
    store += t.nsecsElapsed();
    t.restart();
    BareWrite(f, BareRead(f));
    bare += t.nsecsElapsed();
  }
  state.counters["ratio"] = bare > 0 ? static_cast<double>(store) / static_cast<double>(bare) : 0.0;
}

#define PALIX_JOB_SIZES(B) BENCHMARK(B)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
PALIX_JOB_SIZES(JobStoreOpen);
PALIX_JOB_SIZES(JobBareRead);
PALIX_JOB_SIZES(JobStoreSave);
PALIX_JOB_SIZES(JobBareWrite);
PALIX_JOB_SIZES(JobStoreOverBareRatio);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  return bench::RunBenchmarks(argc, argv);
}
