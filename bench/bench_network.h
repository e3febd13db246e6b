#pragma once
// What the link and download benchmarks share: a described network of N VAV
// controllers of one program ID, and the process's CPU time.
#include "outside/lonsim/network.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <ctime>
#include <functional>
#include <memory>

namespace bench {

inline constexpr const char* kProgramId = "99F3A75202030410";

// N devices of model PVC-100 on the interface LON1, Neuron IDs 05C1 00000001
// upwards, named VAV-1 upwards; `shape` adds each device's own fields.
inline std::shared_ptr<lonsim::Network> MakeVavNetwork(int devices,
                                                       const std::function<void(QJsonObject&, int)>& shape) {
  QJsonArray list;
  for (int i = 0; i < devices; ++i) {
    QJsonObject device{{"neuronId", QStringLiteral("05C1%1").arg(i + 1, 8, 16, QLatin1Char('0')).toUpper()},
                       {"programId", kProgramId},
                       {"name", QStringLiteral("VAV-%1").arg(i + 1)},
                       {"model", "PVC-100"}};
    shape(device, i);
    list.append(device);
  }
  const QJsonObject doc{{"format", 1},
                        {"interfaces", QJsonArray{QJsonObject{{"name", "LON1"}, {"localNeuronId", "04A0B1C20001"}}}},
                        {"devices", list}};
  return lonsim::Network::FromBytes(QJsonDocument(doc).toJson(), "benchmark network");
}

inline double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace bench
