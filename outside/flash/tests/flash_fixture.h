#pragma once
// The flash services over a simulated network, with image sets in a
// temporary folder.
#include "outside/flash/flash_services.h"
#include "outside/flash/tests/image_fixture.h"
#include "outside/link/tests/link_fixture.h"
#include "platform/testing/test_env.h"

namespace flashtest {

// The flash-support services started for each test, over a network the
// test installs (UseNetwork). What the fixture starts it ends after the test
// through the services' own calls: the link services of StartLink, the
// flash-support services.
class FlashTest : public linktest::LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    images_ = platform::testing::MakeTempFolder("images");
    const QString pvc100 = "99F3A75202030410", pvc200 = "99F3A75205030420";
    Write(images_, "V.xif", Xif(pvc100, "PVC-100", "PVC-100 VAV", "2.10"));
    Write(images_, "V.nxe", Nxe(pvc100, "PVC-100", "PVC-100 VAV", "2.10", 16 * 1024));
    Write(images_, "H.xif", Xif(pvc200, "PVC-200H", "PVC-200H VAV", "3.20"));
    Write(images_, "H.nxe", Nxe(pvc200, "PVC-200H", "PVC-200H VAV", "3.20", 16 * 1024));
    Write(images_, "H.img", Img(pvc200, "PVC-200H", "PVC-200H VAV", "1.20", 8 * 1024));
    Write(images_, "HO.img", Img(pvc200, "PVC-200H", "PVC-200H VAV", "1.21", 8 * 1024));
    linktest::UseNetwork({});
    flashsvc::FSServicesGlobal::Init();
    fs_ = flashsvc::FSServicesGlobal::FSServices();
    fs_->ImageFileCatalog()->setImageFolder(images_);
  }
  void TearDown() override {
    if (linkStarted_) flashsvc::FSServicesGlobal::FSServices()->StopLinkServices();
    fs_.reset();
    flashsvc::FSServicesGlobal::Term();
    LinkTest::TearDown();
  }

  // Starts the link services and opens the link; discovers when asked. The
  // fixture stops the link services after the test.
  std::shared_ptr<linksvc::LinkManager> StartLink(bool discover = true) {
    fs_->StartLinkServices();
    linkStarted_ = true;
    auto link = fs_->LinkManager();
    link->Open(0);
    if (discover) {
      bool started = false;
      link->StartDiscovery(false, 1, started);
      clock_->RunFor(20000);
    }
    return link;
  }

  // A download record for a device of the network, with its download device.
  std::shared_ptr<flashsvc::DownloadDeviceInfo> Record(const lonsim::Device& d, const QString& imageFile,
                                                       bool host = false, const QString& hostCode = "") {
    auto r = std::make_shared<flashsvc::DownloadDeviceInfo>();
    r->setNeuronID(d.neuronId);
    r->setProgramID(d.programId);
    r->setDeviceID(d.deviceId);
    r->setName(d.name);
    const QString stem = imageFile.section('.', 0, 0);
    r->setNxePath(images_ + "/" + stem + ".nxe");
    r->setXifPath(images_ + "/" + stem + ".xif");
    r->setDownloadDevice(fs_->CreateDownloadDevice(imageFile, d.programId, host, d.mode == 3, hostCode));
    return r;
  }

  QString images_;
  std::shared_ptr<flashsvc::FSServices> fs_;
  bool linkStarted_ = false;
};

}  // namespace flashtest
