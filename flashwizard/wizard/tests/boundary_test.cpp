// An error nobody caught in a handler of the wizard's windows, run through
// the dialogs' real modal loops: the wizard's report, then its end.
#include "flashwizard/wizard/frmOptions.h"
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "flashwizard/wizard/wizard_program.h"
#include "platform/boundary.h"
#include "platform/testing/widgets/real_modal.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using namespace wizardtest;
using platform::testing::PostClick;
using platform::testing::RealModalLoop;
using platform::testing::ScriptedBoxes;

class BoundaryTest : public WizardTest {
 public:
  void SetUp() override {
    WizardTest::SetUp();
    platform::boundary::SetUnhandledErrorEnd(wizard::UnhandledErrorEnd());
  }
};

// The registry store's lock cannot be taken (here a folder stands where its
// lock file would be, which fails at once rather than after the 20 s wait that
// another program's lock takes): OK in Settings raises error 75 inside the
// dialog's own loop.
TEST_F(BoundaryTest, AnErrorInTheSettingsDialogIsReportedAndEndsTheWizard) {
  StartAndEnable();
  const QString store = qEnvironmentVariable("PALIX_REGISTRY_FILE");
  ASSERT_FALSE(store.isEmpty());
  RealModalLoop loop;
  loop.then([&](QWidget* dialog) {
    auto* options = qobject_cast<frmOptions*>(dialog);
    ASSERT_NE(options, nullptr);
    options->optDomainLength[1]->click();
    options->txtDomain->setText("1A");
    QFile::remove(store + ".lock");
    ASSERT_TRUE(QDir().mkpath(store + ".lock"));
    PostClick(dialog, "cmdOK");
  });
  ScriptedBoxes boxes;
  boxes
      .expect(Title, QStringLiteral("Error 75: Path/File access error: %1: the lock file %1.lock cannot be taken (Is a "
                                    "directory)  The wizard will now shut down.")
                         .arg(store))
      .icon(platform::mb::Critical);
  Click(WizardCmd::Settings);
  QDir().rmdir(store + ".lock");

  EXPECT_EQ(loop.shows(), 1);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(endStatus, 1);
  EXPECT_TRUE(window->unloaded());
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
  EXPECT_EQ(helpers::LonTalkSettings().DomainID(), "");
}

// An error in a handler of the engine's events (here the wizard window has
// gone when a server turns up) is the wizard's unhandled error: its report,
// then its end; it never goes back into the engine that raised the event.
TEST_F(BoundaryTest, AnErrorInAHandlerOfTheEnginesEventsIsReportedAndEndsTheWizard) {
  StartAndEnable();
  MMain::InstallObjects(stateMgr, wizardStateMgr, MMain::FDLogMgr(), nullptr);
  ScriptedBoxes boxes;
  boxes.expect(Title, "Error 424: Object required  The wizard will now shut down.").icon(platform::mb::Critical);
  bool bConnect = true;
  bool bPermanent = false;
  EXPECT_NO_THROW(stateMgr->ServerFoundConnect.raise(bConnect, bPermanent));
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
  MMain::InstallObjects(stateMgr, wizardStateMgr, MMain::FDLogMgr(), window);
}

}  // namespace
