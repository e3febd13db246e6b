#pragma once
// What the balancing tool's window tests share: a fixture with the tool's
// string table, views and a temporary data folder whose jobs folder the
// welcome dialog lists; and, for tests whose main window loads the device
// tree on its first activation and after Open Another Job, a live link with
// no devices on it (so the lists hold the job's devices only) and a wait
// until the load has ended and the window is enabled again.
#include "balancing/core/awb_strings.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/fAWBMain.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/registry_helper.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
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

// Runs the virtual clock until the window's tree load has ended.
inline bool TreeLoaded(platform::ScopedVirtualClock& clock, QWidget* window) {
  return clock->RunUntil([&] { return window && window->isEnabled(); }, 600000);
}

// A new main window on the first job the welcome dialog lists, active,
// after its tree load; nullptr when no window came up.
inline fAWBMain* OpenFirstJob(platform::ScopedVirtualClock& clock) {
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* dialog) { platform::testing::PostClick(dialog, "optWelcome1"); }).then([](QWidget* dialog) {
    auto* list = dialog->findChild<QTreeWidget*>("lvwWelcome");
    list->setCurrentItem(list->topLevelItem(0));
    platform::testing::PostClick(dialog, "cmdOKCancelHelp0");
  });
  fAWBMain::ShowNew();
  fAWBMain* w = fAWBMain::Current();
  if (!w) return nullptr;
  QApplication::setActiveWindow(w);
  EXPECT_TRUE(TreeLoaded(clock, w));
  return w;
}

}  // namespace awbtest
