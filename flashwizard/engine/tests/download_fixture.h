#pragma once
// The engine on a simulated network with download records for its devices,
// and a listener that records the download events in the order they come
// (in place of the download sequence, which listens to them in a run).
#include "flashwizard/engine/tests/engine_fixture.h"
#include "outside/flash/download_records.h"
#include "outside/flash/image_catalog.h"

#include <QStringList>
#include <initializer_list>

namespace fdwtest {

class DownloadTest : public EngineTest {
 protected:
  // A download record for a device of the network, with the download device
  // of an image of that kind (1 Neuron, 2 host, 3 both) and the set's paths
  // in the image folder.
  std::shared_ptr<flashsvc::DownloadDeviceInfo> Record(const QString& neuronId, int imageKind = 1,
                                                       const QString& hostCode = "3",
                                                       const QString& imageFile = "PVC100.nxe") {
    const lonsim::Device* d = network->findDevice(neuronId);
    auto r = std::make_shared<flashsvc::DownloadDeviceInfo>();
    r->setNeuronID(d->neuronId);
    r->setProgramID(d->programId);
    r->setDeviceID(d->deviceId);
    r->setName(d->name);
    const QString stem = flashsvc::ImageFileCatalog().ImageFolder() + "/" + imageFile.section('.', 0, 0);
    r->setNxePath(stem + ".nxe");
    r->setXifPath(stem + ".xif");
    r->setDownloadDevice(std::make_shared<flashsvc::DownloadDevice>(imageFile, imageKind, d->programId, imageKind != 1,
                                                                    d->mode == 3, imageKind == 1 ? "" : hostCode));
    return r;
  }
  static std::shared_ptr<flashsvc::DeviceCollection> List(
      std::initializer_list<std::shared_ptr<flashsvc::DownloadDeviceInfo>> records) {
    auto list = std::make_shared<flashsvc::DeviceCollection>();
    for (const auto& r : records) list->Add(r->NeuronID(), r);
    return list;
  }
  static QStringList Keys(const std::shared_ptr<flashsvc::DeviceCollection>& list) {
    QStringList keys;
    if (list)
      for (const auto& r : *list) keys << r->NeuronID();
    return keys;
  }

  // Records the state manager's per-device events: "state <count> <Neuron
  // ID or -> <step>" and "log <ok|failed> <Neuron ID> <step>", each with the
  // clock time in events.times.
  void ListenToStateMgr() {
    subs.push_back(stateMgr->DownloadDeviceState.subscribe(
        [this](short& count, std::shared_ptr<flashsvc::DownloadDeviceInfo>& record, int& step) {
          note(QString("state %1 %2 %3").arg(count).arg(record ? record->NeuronID() : "-").arg(step));
        }));
    subs.push_back(stateMgr->DownloadStatusLog.subscribe(
        [this](bool& ok, std::shared_ptr<flashsvc::DownloadDeviceInfo>& record, int& step) {
          note(QString("log %1 %2 %3").arg(ok ? "ok" : "failed", record ? record->NeuronID() : "-").arg(step));
        }));
  }
  void note(const QString& event) {
    events << event;
    eventTimes << clock->elapsedMs();
  }

  QStringList events;
  QList<std::int64_t> eventTimes;
};

}  // namespace fdwtest
