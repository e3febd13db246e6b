// Opening and saving a large balancing job (500 devices with 20 outlets
// each) through the job store, against a bare JSON read and write of the same
// file, and the ratio of the two.
//
// On a release build (the sanitizer build in build/test is up to about 10 times
// slower):
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_bench
//   build/rel/bench/palix_bench --benchmark_filter=Job
#include "outside/jobs/job_model.h"
#include "outside/jobs/job_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace jobs;

namespace {

struct BigJob {
  QTemporaryDir dir;
  QString path;

  BigJob() {
    Job job(dir.path());
    job.Header()->setJobName("Big");
    for (int i = 0; i < 500; ++i) {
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
    job.Save();
    path = job.FilePath();
  }
};

BigJob& Fixture() {
  static BigJob job;
  return job;
}

void StoreOpenSave() {
  auto job = JobStore::Global().OpenJob("Big", Fixture().dir.path());
  if (!job->Save()) std::abort();
}

void BareOpenSave() {
  QFile in(Fixture().path);
  in.open(QIODevice::ReadOnly);
  const QJsonDocument doc = QJsonDocument::fromJson(in.readAll());
  QFile out(Fixture().path + ".bare");
  out.open(QIODevice::WriteOnly);
  out.write(doc.toJson(QJsonDocument::Compact));
}

void JobStoreOpenAndSave(benchmark::State& state) {
  for (auto _ : state) StoreOpenSave();
}
BENCHMARK(JobStoreOpenAndSave)->Unit(benchmark::kMillisecond);

// The two halves apart.
void JobStoreOpen(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(JobStore::Global().OpenJob("Big", Fixture().dir.path()));
}
BENCHMARK(JobStoreOpen)->Unit(benchmark::kMillisecond);

void JobStoreSave(benchmark::State& state) {
  auto job = JobStore::Global().OpenJob("Big", Fixture().dir.path());
  for (auto _ : state) benchmark::DoNotOptimize(job->Save());
}
BENCHMARK(JobStoreSave)->Unit(benchmark::kMillisecond);

void JobBareJsonReadAndWrite(benchmark::State& state) {
  for (auto _ : state) BareOpenSave();
}
BENCHMARK(JobBareJsonReadAndWrite)->Unit(benchmark::kMillisecond);

// Both in turn; the counter "ratio" is the job store's time over the bare time.
void JobStoreOverBareJsonRatio(benchmark::State& state) {
  qint64 store = 0, bare = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    StoreOpenSave();
    store += t.nsecsElapsed();
    t.restart();
    BareOpenSave();
    bare += t.nsecsElapsed();
  }
  state.counters["ratio"] = bare > 0 ? static_cast<double>(store) / static_cast<double>(bare) : 0.0;
}
BENCHMARK(JobStoreOverBareJsonRatio)->Unit(benchmark::kMillisecond);

}  // namespace
