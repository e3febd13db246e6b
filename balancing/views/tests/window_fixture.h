#pragma once
// What the balancing tool's window tests share: a fixture with the tool's
// string table, views and a temporary data folder whose jobs folder the
// welcome dialog lists; and, for tests whose main window loads the device
// tree on its first activation and after Open Another Job, a live link with
// no devices on it (so the lists hold the job's devices only) and a wait
// until the load has ended and the window is enabled again; and the steps
// that open a saved job from the welcome dialog and choose a device.
#include "balancing/core/awb_strings.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/fAWBMain.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/registry_helper.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/controls/tree_view.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/real_modal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace awbtest {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    awb::UseAWBStringTable();
    helpers::RegistryHelper::WriteString(helpers::RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix",
                                         "DataFolder", data_);
    SetAWBViews(awbviews::Views());
  }
  void TearDown() override {
    if (auto* main = fAWBMain::Current()) main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString jobs() const { return QDir(data_).filePath("Palix AWB"); }
  // A saved job of that name; headerFields are further members of its
  // header ("\"Technician\":\"Ann\"").
  void writeJob(const QString& name, const QString& headerFields = QString()) const {
    QDir().mkpath(jobs());
    QFile f(QDir(jobs()).filePath(name + ".awb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString more = headerFields.isEmpty() ? QString() : QLatin1Char(',') + headerFields;
    f.write(QStringLiteral(R"({"format":"PalixAWB job","version":1,"header":{"JobName":"%1"%2}})")
                .arg(name, more)
                .toUtf8());
  }

  QString data_ = platform::testing::MakeTempFolder("data");
};

class EmptyLink {
 public:
  EmptyLink() {
    lonsim::Network::SetCurrent(lonsim::Network::FromBytes(
        R"({"format":1,"interfaces":[{"name":"LON1","localNeuronId":"04A0B1C20001"}],"devices":[]})", "empty site"));
    helpers::LonTalkSettings().setNetworkInterface("LON1");
  }
  ~EmptyLink() {
    linksvc::LinkServicesApp::Global().ReleaseLink();
    lonsim::Network::SetCurrent(nullptr);
  }
  EmptyLink(const EmptyLink&) = delete;
  EmptyLink& operator=(const EmptyLink&) = delete;
};

// The next steps of the loop: in the welcome dialog, Open Existing Job, the
// saved job of that row of the list, OK.
inline platform::testing::RealModalLoop& OpenSavedJob(platform::testing::RealModalLoop& loop, int row = 0) {
  return loop.then([](QWidget* welcome) { platform::testing::PostClick(welcome, "optWelcome1"); })
      .then([row](QWidget* welcome) {
        auto* list = welcome->findChild<QTreeWidget*>("lvwWelcome");
        list->setCurrentItem(list->topLevelItem(row));
        platform::testing::PostClick(welcome, "cmdOKCancelHelp0");
      });
}

// Runs the virtual clock until the window's tree load has ended.
inline bool TreeLoaded(platform::ScopedVirtualClock& clock, QWidget* window) {
  return clock->RunUntil([&] { return window && window->isEnabled(); }, 600000);
}

// The saved job of that row opened from the welcome dialog, in the main
// window, active, its tree loaded (nullptr when no window came).
inline fAWBMain* OpenSavedJobWindow(platform::ScopedVirtualClock& clock, int row = 0) {
  {
    platform::testing::RealModalLoop loop;
    OpenSavedJob(loop, row);
    fAWBMain::ShowNew();
  }
  fAWBMain* main = fAWBMain::Current();
  if (!main) return nullptr;
  QApplication::setActiveWindow(main);
  EXPECT_TRUE(TreeLoaded(clock, main));
  return main;
}

// The technician clicks the device's node in the tree.
inline void SelectDevice(fAWBMain* main, const QString& neuronId) {
  const QString key = QStringLiteral("kDV_") + neuronId;
  ASSERT_TRUE(main->treMain->Exists(key));
  main->treMain->setSelectedItem(key);
  main->treMain->NodeClick.raise(key);
}

}  // namespace awbtest
