/*
 * Prepares each test's image folder and removes saved configurations, and takes the engine down
 * afterwards. StopEngine ends the services first, then releases the link, empties MMain's
 * installed objects and wizard parts, and drops the fixture's subscriptions and objects.
 * StartEngine can then build a new run on top.
 */
#include "flashwizard/engine/tests/engine_fixture.h"

#include "outside/flash/flash_paths.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/image_catalog.h"
#include "outside/flash/image_file.h"
#include "outside/link/link_manager.h"

#include <QDir>

using flashsvc::FNServicesGlobal;
using flashsvc::FSServicesGlobal;
using flashsvc::ImageFileCatalog;
using linksvc::LinkServicesApp;

namespace fdwtest {

void EngineTest::UseImageFolder() {
  const QString folder = platform::testing::MakeTempFolder("images");
  flashsvc::ImageFile xif;
  xif.kind = flashsvc::ImageFileKind::Xif;
  xif.programId = "99F3A75202030410";
  xif.model = "PVC-100";
  xif.deviceType = "VAV Controller";
  xif.revision = "2.10";
  // The Nxe file copies every identity field of the Xif file, so the two describe the same
  // program, model and revision; only the kind and the image bytes differ.
  flashsvc::ImageFile nxe = xif;
  nxe.kind = flashsvc::ImageFileKind::Nxe;
  nxe.image = flashsvc::MakeImageBytes(4096, 1);
  flashsvc::WriteImageFile(folder + "/PVC100.xif", xif);
  flashsvc::WriteImageFile(folder + "/PVC100.nxe", nxe);
  // Both files go into a new temporary folder, so the catalogue sees only this one set.
  ImageFileCatalog().setImageFolder(folder);
}

void EngineTest::ForgetSavedConfigurations() { QDir(flashsvc::ConfigurationFolder()).removeRecursively(); }

void EngineTest::TearDown() { StopEngine(); }

void EngineTest::StopEngine() {
  // A std::exception while ending the services is swallowed, so the link release and the resets
  // below still run.
  try {
    if (auto fs = FSServicesGlobal::FSServices()) fs->StopLinkServices();
    FNServicesGlobal::Term();
    FSServicesGlobal::Term();
  } catch (const std::exception&) {
  }
  LinkServicesApp::Global().ReleaseLink();
  // Null objects go to MMain, so the start-up accessors no longer reach this run's state manager,
  // log manager or wizard.
  MMain::InstallObjects(nullptr, nullptr, nullptr, nullptr);
  MMain::SetWizardParts({});
  // The subscriptions go first, before the objects whose signals they hold are reset.
  subs.clear();
  stateMgr.reset();
  wizard.reset();
  wizardStateMgr.reset();
  network.reset();
  lonsim::Network::SetCurrent(nullptr);
}

}  // namespace fdwtest
