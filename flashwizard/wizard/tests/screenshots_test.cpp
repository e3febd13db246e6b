// Pictures of the wizard's pages and dialogs for a person to look at:
// written only when PALIX_SCREENSHOT_DIR names a folder.
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/frmOptions.h"
#include "flashwizard/wizard/frmStep3Status.h"
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "platform/controls/list_view.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QPixmap>

namespace wizardtest {
namespace {

class Screenshots : public WizardTest {
 protected:
  // Save() writes the widget's grab to folder_/name.png. A failed write fails the test and prints
  // the path.
  void Save(QWidget* w, const QString& name) {
    const QString path = QDir(folder_).filePath(name + ".png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
  }
  // Read once when the fixture is built; when the variable is unset it is empty, and both tests
  // skip.
  QString folder_ = qEnvironmentVariable("PALIX_SCREENSHOT_DIR");
};

TEST_F(Screenshots, PagesAndDialogs) {
  if (folder_.isEmpty()) GTEST_SKIP() << "PALIX_SCREENSHOT_DIR not set";
  // mkpath creates the folder and any missing parents, and does nothing if it already exists.
  QDir().mkpath(folder_);
  StartAndEnable();
  Save(window.get(), "page0-intro");
  ASSERT_TRUE(Discover());
  Save(window.get(), "page1-discover");
  Click(WizardCmd::Next);
  Save(window.get(), "page2-image");
  // This image is picked only for its picture. The targets are listed for PVC100-210, chosen
  // below.
  window->cboS2Files->setCurrentIndex(window->cboS2Files->findText("PVC200H-320"));
  Save(window.get(), "page2-image-both");
  {
    // Listing the PVC100-210 targets raises the box for VAV-104, which does not answer. The box is
    // expected only within this scope.
    platform::testing::ScriptedBoxes boxes;
    boxes.expect(wizardtest::Title, wizardtest::Silent);
    window->cboS2Files->setCurrentIndex(window->cboS2Files->findText("PVC100-210"));
    Click(WizardCmd::Next);
  }
  // Row 0 is ticked so the shot shows a checked row.
  window->lvwS3HTargetDevicesList->topLevelItem(0)->setCheckState(0, Qt::Checked);
  Save(window.get(), "page3-targets");
  Click(WizardCmd::Back);
  window->cboS2Files->setCurrentIndex(window->cboS2Files->findText("RS20-15"));
  {
    platform::testing::ScriptedBoxes boxes;
    boxes.expect(wizardtest::Title, wizardtest::Silent);
    Click(WizardCmd::Next);
  }
  Save(window.get(), "page4-other-makers");
  // Frames 5 and 6 are grabbed straight from fraStep, without moving the wizard to them.
  for (int page : {5, 6}) Save(window->fraStep[page], QString("page%1-frame").arg(page));
  {
    frmOptions options(window.get());
    options.show();
    Save(&options, "dialog-settings");
  }
  {
    frmNIError error(window.get());
    error.InitLink(nullptr);
    error.Form_Load();
    error.show();
    Save(&error, "dialog-interface-error");
  }
}

TEST_F(Screenshots, ConfirmationDownloadAndStatusWindow) {
  if (folder_.isEmpty()) GTEST_SKIP() << "PALIX_SCREENSHOT_DIR not set";
  QDir().mkpath(folder_);
  ToTargets("PVC100-210", [](platform::testing::ScriptedBoxes& b) { b.expect(wizardtest::Title, wizardtest::Silent); });
  Tick(H(), 0);
  Tick(H(), 1);
  Click(WizardCmd::Next);
  Save(window.get(), "page5-confirm");
  bool running = false;
  // On each row added to the download status list, the last line is checked. The first time it
  // reads the transfer to VAV-102, the window is saved mid-download, and the running flag stops
  // any second shot.
  QObject::connect(window->lblS5StatusList->model(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
    const wizard::StatusList* list = window->lblS5StatusList;
    if (!running && list->item(list->count() - 1)->text() == "Transferring NXE file to VAV-102...") {
      running = true;
      Save(window.get(), "page6-download-running");
    }
  });
  Click(WizardCmd::Download);
  Save(window.get(), "page6-download-summary");
  frmStep3Status status(window.get());
  Save(&status, "dialog-step3-status");
}

}  // namespace
}  // namespace wizardtest
