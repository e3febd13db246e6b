#pragma once
// What the dialog tests share: the string table, a settings store of its
// own, and the suite's data folder (with its shared templates folder) in a
// temporary folder.
#include "configbuilder/windows/modHTMLHelp.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modMain.h"
#include "outside/helpers/registry_helper.h"
#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace dialogtest {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    modMain::UseCBStringTable();
    modMain::g_oRegistry = std::make_shared<cRegistryCB>();
    // The settings of a first run (the store lives as long as the process).
    for (const char* name : {"NewPCFWindowPos", "NewPCFGrid", "OptionsWindowPos"})
      modMain::g_oRegistry->SetTextProperty(name, "");
    modMain::g_oRegistry->setShowNewConfig(false);
    dataFolder_ = platform::testing::MakeTempFolder("data");
    helpers::RegistryHelper::WriteString(helpers::RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix",
                                         "DataFolder", dataFolder_);
    configs_ = dataFolder_ + "/Holmak Shared/Configs";
  }
  void TearDown() override {
    helpers::RegistryHelper::WriteString(helpers::RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix",
                                         "DataFolder", "");
  }
  // Makes the shared templates folder; returns its path.
  QString makeConfigsFolder() {
    QDir().mkpath(configs_);
    return configs_;
  }

  // Where a test saves a picture of its window: $PALIX_SCREENSHOT_DIR when
  // set, else a temporary folder.
  static QString ShotFolder() {
    const QString shots = qEnvironmentVariable("PALIX_SCREENSHOT_DIR");
    return shots.isEmpty() ? platform::testing::MakeTempFolder("grab") : shots;
  }

  // Help with no help file installed (none ships): the builder's box names
  // the file looked for and the window's topic.
  static void ExpectNoHelpFile(platform::testing::ScriptedBoxes& boxes, int context) {
    boxes
        .expect("Help Not Installed", "No help can be shown, as this help file is not installed:\n\n" +
                                          modHTMLHelp::HelpFile() + "\n\nHelp topic: " + QString::number(context))
        .icon(platform::mb::Exclamation)
        .answer(platform::mr::OK);
  }

  QString dataFolder_;
  QString configs_;
};

}  // namespace dialogtest
