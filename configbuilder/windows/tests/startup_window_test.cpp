// The window start-up shows: the plug-in of the file named on the command
// line in the workspace frame, edited through the workspace control.
#include "configbuilder/windows/startup_main_window.h"
#include "configbuilder/workspace/cCmdLine.h"
#include "configbuilder/workspace/modMain.h"
#include "outside/plugins/tests/pcf_files.h"
#include "outside/plugins/vav_plugin.h"
#include "platform/clock.h"
#include "platform/testing/test_env.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace pluginstest;

namespace {

class StartupWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every window reads its texts from the builder's table, and each test writes its files into a
    // fresh temporary folder.
    modMain::UseCBStringTable();
    folder_ = platform::testing::MakeTempFolder("window");
  }
  // Parses the given text as the whole command line, where an empty text sets nothing. It then
  // builds the window, loads it from the command line and runs pending events so the workspace
  // control is laid out and visible before the checks.
  std::unique_ptr<StartupMainWindow> openWith(const QString& file) {
    modMain::g_oCmdLine = std::make_shared<cCmdLine>();
    modMain::g_oCmdLine->Parse(file);
    auto w = std::make_unique<StartupMainWindow>();
    w->LoadFromCommandLine();
    w->show();
    platform::DoEvents();
    return w;
  }
  QString folder_;
};

TEST_F(StartupWindow, TheNamedFilesValuesAreShownAndAChangeIsWrittenToTheFile) {
  // The header names the cooling model and the plug-in section sets a single value, which the
  // grid's first row shows.
  const QString file = WritePcf(folder_ + "/VAV-101.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=180\n");
  auto w = openWith(file);
  // Loading consumes the command line and clears the global.
  EXPECT_EQ(modMain::g_oCmdLine, nullptr);  // read and released
  EXPECT_EQ(w->windowTitle(), "Palix Configuration Builder");
  auto* workspace = w->fraWorkspace->findChild<QWidget*>("ctlWorkspace");
  ASSERT_NE(workspace, nullptr);
  EXPECT_TRUE(workspace->isVisible());
  EXPECT_EQ(workspace->findChild<QLabel*>("lblCaption")->text(),
            "Palix Configuration Builder - PVC-100 VAV Controller");
  auto* grid = workspace->findChild<QTableWidget*>("grdValues");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(grid->isVisible());
  // One row per value of the PVC-100 model.
  ASSERT_EQ(grid->rowCount(), plugins::vav::Model::Find("PVC-100")->values.size());
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Value");
  EXPECT_EQ(grid->item(0, 0)->text(), "Minimum airflow setpoint");
  EXPECT_EQ(grid->item(0, 1)->text(), "180");
  // The name column cannot be edited; only the value column takes input.
  EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(w->grab().save(platform::testing::MakeTempFolder("grab") + "/startup_values.png"));

  // Typed into the value cell.
  grid->setCurrentCell(1, 1);
  // The grid's editor is a QLineEdit child, and selectAll makes the typed text replace the old
  // value instead of adding to it.
  grid->editItem(grid->item(1, 1));
  auto* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "925");
  QTest::keyClick(editor, Qt::Key_Return);
  platform::DoEvents();
  // The file's contents are printed when the check fails.
  EXPECT_TRUE(ReadAll(file).contains("\nMaxAirflow=925\n")) << ReadAll(file).constData();
  EXPECT_EQ(grid->item(1, 1)->text(), "925");

  // Out of range: refused, explained, the file unchanged.
  grid->item(1, 1)->setText("99999");
  EXPECT_EQ(grid->item(1, 1)->text(), "925");
  auto* problem = workspace->findChild<QLabel*>("lblProblem");
  EXPECT_TRUE(problem->isVisible());
  EXPECT_TRUE(problem->text().contains("Maximum airflow setpoint")) << problem->text().toStdString();
  EXPECT_TRUE(ReadAll(file).contains("\nMaxAirflow=925\n"));

  // The summary, run as the feature menu would.
  w->PIManager().RunPIFeature(plugins::vav::VavPlugIn::Summary, &w->Frame());
  auto* summary = workspace->findChild<QPlainTextEdit*>("txtSummary");
  EXPECT_TRUE(summary->isVisible());
  EXPECT_TRUE(summary->toPlainText().contains("Firmware revision: 2.10")) << summary->toPlainText().toStdString();
  EXPECT_TRUE(w->grab().save(platform::testing::MakeTempFolder("grab") + "/startup_summary.png"));

  // Another selection removes the control.
  w->PIManager().PCFSelectionChanged(QString(), &w->Frame());
  EXPECT_EQ(w->fraWorkspace->findChild<QWidget*>("ctlWorkspace"), nullptr);
}

TEST_F(StartupWindow, AFileOfAnUnknownProgramIdOrNoFileLeavesTheFrameEmpty) {
  // Two cases: a file whose header carries a program id no plug-in knows, and no file at all.
  for (const QString& file : {WritePcf(folder_ + "/x.pcf", Header("99F3A75201010101") + "\n"), QString()}) {
    auto w = openWith(file);
    EXPECT_EQ(w->fraWorkspace->findChild<QWidget*>("ctlWorkspace"), nullptr);
    EXPECT_FALSE(w->PIManager().HasReadyPlugIn());
    // The file is still recorded as selected even though no plug-in is ready for it.
    EXPECT_EQ(w->PIManager().SelectedFile(), file.isEmpty() ? QString() : file);
  }
}

}  // namespace
