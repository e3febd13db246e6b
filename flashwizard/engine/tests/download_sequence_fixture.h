#pragma once
// Whole download runs on a simulated network of three boxes, as the
// download page starts them: the network, the image set of each kind, the
// ticked targets and the wizard's calls for one run.
#include "flashwizard/engine/CFDDownloadStateMgr.h"
#include "flashwizard/engine/tests/download_fixture.h"
#include "flashwizard/engine/tests/summary_lines.h"
#include "outside/flash/flash_host_download.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/tests/image_fixture.h"
#include "outside/link/link_manager.h"

namespace fdwtest {

inline const char* const kA = "05C1A2000301";
inline const char* const kB = "05C1A2000302";
inline const char* const kC = "05C1A2000303";
inline const char* const kHostProgram = "99F3A75205030420";
inline const char* const kTitle = "Palix Flash Download Wizard";

inline QByteArray HostVav(const char* neuronId, const char* deviceId, const char* name, const QByteArray& extra) {
  return QByteArray(R"({"neuronId": ")") + neuronId + R"(", "programId": ")" + kHostProgram + R"(", "deviceId": ")" +
         deviceId + R"(", "name": ")" + name +
         R"(", "model": "PVC-200H", "firmwareRevision": "3.10", "host": {"hardwareModel": 12, "hostCode": 3, "revisionA": "1.10"})" +
         (extra.isEmpty() ? "" : ", " + extra) + "}";
}

inline const QStringList& kSuccess = kSuccessSummary;

class DownloadSequence : public DownloadTest {
 protected:
  // Three boxes (host boxes for kinds 2 and 3), the second with extra
  // fields; the link open and discovered; the image set of the kind. Each
  // box has a configuration property and a writable network variable whose
  // values are not zero, not the image's defaults and differ per box.
  void Start(int imageKind, const QByteArray& secondExtra = "", const QByteArray& faults = "{}") {
    kind = imageKind;
    selected = std::make_shared<CFDDownloadStateMgr::SelectedDevices>();
    hostInfo = std::make_shared<CFDDownloadStateMgr::HostDeviceInfos>();
    const char* ids[] = {kA, kB, kC};
    QByteArray devices;
    for (int i = 0; i < 3; ++i) {
      const QByteArray n = QByteArray::number(i + 1);
      QByteArray extra =
          R"("configProperties": [{"name": "nciMaxFlow", "scope": 0, "type": 51, "value": "01A)" + n +
          R"(", "default": "0190"}], "networkVariables": [{"name": "nviFlowSetpoint", "selfDoc": "@1|1;Setpoint", "value": "00)" +
          n + R"(5", "writable": true}])";
      if (i == 1 && !secondExtra.isEmpty()) extra += ", " + secondExtra;
      const QByteArray deviceId = QByteArray("0000030") + QByteArray::number(i + 1);
      const QByteArray name = "VAV-30" + QByteArray::number(i + 1);
      if (i > 0) devices += ",";
      devices += kind == 1 ? Vav(ids[i], deviceId, name, extra) : HostVav(ids[i], deviceId, name, extra);
    }
    if (kind != 1) {
      using namespace flashtest;
      const QString folder = flashsvc::ImageFileCatalog().ImageFolder();
      Write(folder, "H.xif", Xif(kHostProgram, "PVC-200H", "PVC-200H VAV", "3.20"));
      Write(folder, "H.nxe", Nxe(kHostProgram, "PVC-200H", "PVC-200H VAV", "3.20", 4 * 1024));
      Write(folder, "H.img", Img(kHostProgram, "PVC-200H", "PVC-200H VAV", "1.20", 4 * 1024));
      Write(folder, "HO.img", Img(kHostProgram, "PVC-200H", "PVC-200H VAV", "1.21", 4 * 1024));
    }
    UseNetwork(Description(devices, faults));
    OpenLink();
    ASSERT_TRUE(Discover());
    const auto catalog = flashsvc::FSServicesGlobal::FSServices()->ImageFileCatalog();
    imageSet = catalog->ImageFilesInfoByName(kind == 1 ? "PVC100.nxe" : kind == 2 ? "HO.img" : "H.nxe");
    ASSERT_TRUE(imageSet);
    ASSERT_EQ(imageSet->ImageKind(), kind);
    if (kind != 1) imgInfo = catalog->ImgFileInfoByName(imageSet->ImgFileName());
    const auto entries = flashsvc::FSServicesGlobal::FSServices()->DeviceDirectory()->AllEntries();
    for (const char* nid : ids) {
      const auto entry = entries->Item(nid);
      selected->Add(entry, nid);
      if (kind != 1)
        hostInfo->Add(std::make_shared<flashsvc::HostDeviceInfo>(12, "1.10", "", false, 3), entry->DeviceID());
    }
    wizard->s5Lines.clear();
  }

  // The wizard's calls for one run; for kinds 2 and 3 the run then goes on
  // by events until the host step has ended.
  void Run() {
    MMain::FDLogMgr()->Init();
    sequence = std::make_shared<CFDDownloadStateMgr>();
    stateMgr->SetProgramState(State(1));
    sequence->InitDwnldSeq(stateMgr, imageSet, imgInfo, hostInfo, selected, 5);
    stateMgr->SetProgramState(State(2));
    sequence->RunDwnldSeq();
    if (kind != 1) clock->RunUntil([this] { return !wizardStateMgr->morphs.isEmpty(); }, 3600000);
  }

  // The summary: the lines from the first one after the last device line.
  QStringList Tail(int n) const { return wizard->s5Lines.mid(wizard->s5Lines.size() - n); }
  // The captions, each step once.
  QStringList Captions() const {
    QStringList steps;
    for (const QString& c : wizard->s5Captions)
      if (steps.isEmpty() || steps.last() != c) steps << c;
    return steps;
  }
  QString Revision(const char* nid) const {
    const lonsim::Device* d = network->findDevice(nid);
    return kind == 2 ? d->host->revisionA : d->firmwareRevision;
  }
  bool Downloaded(const char* nid) const { return MMain::FDLogMgr()->DownloadSuccess(nid); }
  // The box's configuration as the network holds it: its property and its
  // writable variable, in hex.
  QString Configuration(const char* nid) const {
    const lonsim::Device* d = network->findDevice(nid);
    QString out;
    for (const auto& cp : d->configProperties) out += QString::fromLatin1(cp.value.toHex().toUpper()) + " ";
    for (const auto& nv : d->networkVariables)
      if (nv.writable) out += QString::fromLatin1(nv.value.toHex().toUpper()) + " ";
    return out.trimmed();
  }
  // The configuration each box starts with.
  static QString InitialConfiguration(const char* nid) {
    const QString n = QString(nid).right(1);
    return "01A" + n + " 00" + n + "5";
  }
  // Only these of the three boxes are ticked.
  void Select(const QStringList& nids) {
    auto kept = std::make_shared<CFDDownloadStateMgr::SelectedDevices>();
    for (const QString& nid : nids) kept->Add(selected->Item(nid), nid);
    selected = kept;
  }

  int kind = 1;
  std::shared_ptr<flashsvc::ImageFilesInfo> imageSet;
  std::shared_ptr<flashsvc::ImgFileInfo> imgInfo;
  std::shared_ptr<CFDDownloadStateMgr::HostDeviceInfos> hostInfo =
      std::make_shared<CFDDownloadStateMgr::HostDeviceInfos>();
  std::shared_ptr<CFDDownloadStateMgr::SelectedDevices> selected =
      std::make_shared<CFDDownloadStateMgr::SelectedDevices>();
  std::shared_ptr<CFDDownloadStateMgr> sequence;
};

}  // namespace fdwtest
