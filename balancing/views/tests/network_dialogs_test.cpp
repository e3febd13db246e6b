// The balancing tool's network dialogs: the interface error dialog without
// and with a live link, the settings dialog storing a domain, and the
// welcome dialog's Settings button showing it.
#include "balancing/core/awb_strings.h"
#include "balancing/views/fDlgNIError.h"
#include "balancing/views/fDlgOptions.h"
#include "balancing/views/fWelcome.h"
#include "balancing/views/tests/shown_and_spoken.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/app.h"
#include "platform/error.h"
#include "platform/help.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/widgets/scripted_modals.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using helpers::LonTalkSettings;
using linksvc::LinkServicesApp;

// Each test starts with LON2 as the stored interface and an empty domain, and TearDown releases
// the link and then clears the simulated network, so no test inherits another's link.
class NetworkDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    awb::UseAWBStringTable();
    platform::ClearHelpRequests();
    // LON2 is stored first so that a test can check the dialog preselects it, and can later see
    // that the user's choice (LON1) replaced it.
    LonTalkSettings().setNetworkInterface("LON2");
    LonTalkSettings().setDomainID("");
  }
  void TearDown() override {
    LinkServicesApp::Global().ReleaseLink();
    lonsim::Network::SetCurrent(nullptr);
  }
  // A network with the interfaces LON1, PIPE and LON2 and its live link.
  static std::shared_ptr<linksvc::LinkManager> Link() {
    // PIPE is on the network, yet both dialogs are expected to list only LON1 and LON2. The link
    // manager is fetched only once this network is current.
    lonsim::Network::SetCurrent(lonsim::Network::FromBytes(
        R"({"channel": {"type": "FT-10"}, "interfaces": [ {"name": "LON1", "localNeuronId": "04A0B1C20001"},
            {"name": "PIPE", "localNeuronId": "04A0B1C20002"}, {"name": "LON2", "localNeuronId": "04A0B1C20003"} ],
            "devices": []})",
        "test network"));
    return LinkServicesApp::Global().LinkManager();
  }
  // Pictures of the dialogs, where AWB_SCREENSHOT_DIR names a folder.
  static void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
    // Nothing is saved unless the variable names a folder, so the tests behave the same with or
    // without it.
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(QLatin1String(name)));
  }
  // Help with no help file installed (none ships): the tool's message names
  // the file looked for and the dialog's topic.
  static void ExpectNoHelpFile(platform::testing::ScriptedBoxes& boxes, int context) {
    // The expected text joins the program folder, the help file path and the topic. For example,
    // context 210 gives a message ending "Help topic: 210". The box is answered OK.
    boxes
        .expect("Help Not Installed", "No help can be shown, as this help file is not installed:\n\n" +
                                          platform::ProgramFolder() + "/help/PalixPlexa5.chm" +
                                          "\n\nHelp topic: " + QString::number(context))
        .icon(platform::mb::Exclamation)
        .answer(platform::mr::OK);
  }
  static QStringList Items(const QComboBox* combo) {
    QStringList names;
    // Item texts are collected in list order, so comparing the lists also checks their order.
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    return names;
  }
};

TEST_F(NetworkDialogsTest, TheErrorDialogFailsWithoutALinkAndWithOneOffersItsInterfacesAndStoresTheChoice) {
  {
    fDlgNIError dialog;
    IDlgNIError& shown = dialog;
    // With a null link, ShowModal must throw before anything is stored. The check after the block
    // confirms LON2 is unchanged.
    shown.InitLink(nullptr);
    try {
      shown.ShowModal();
      // This line is reached only if ShowModal returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), platform::err::ObjectNotSet);
    }
  }
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON2");

  platform::testing::ScriptedBoxes boxes;
  ExpectNoHelpFile(boxes, 210);
  platform::testing::ScriptedModals modals;
  // The handler runs when the next modal window opens. Any window other than this dialog is
  // recorded as a failure.
  modals.onNext([](QWidget* window) -> int {
    auto* dialog = qobject_cast<fDlgNIError*>(window);
    if (dialog == nullptr) {
      ADD_FAILURE() << "another window";
      return 0;
    }
    EXPECT_EQ(dialog->objectName(), "fDlgNIError");
    Grab(dialog, "ni_error.png");
    EXPECT_EQ(dialog->windowTitle(), "Network Interface Error");
    EXPECT_EQ(awbtest::SpokenNameBreaches(dialog), QStringList{});
    EXPECT_EQ(awbtest::TextsCut(dialog), QStringList{});
    EXPECT_EQ(Items(dialog->cboNetworkInterface), (QStringList{"LON1", "LON2"}));
    EXPECT_EQ(dialog->cboNetworkInterface->currentText(), "LON2");
    // Button 2 asks for help, which the scripted box meets with topic 210. Then LON1 (index 0) is
    // picked and button 1 is pressed. The test expects that press to set m_RetryClicked and store
    // LON1.
    dialog->cmdNIError[2]->click();
    dialog->cboNetworkInterface->setCurrentIndex(0);
    dialog->cmdNIError[1]->click();
    return 0;
  });
  {
    // The dialog is driven through its interface, and the scope ends it before the help request
    // and the stored interface are checked.
    std::shared_ptr<IDlgNIError> shown = std::make_shared<fDlgNIError>();
    shown->InitLink(Link());
    shown->ShowModal();
    EXPECT_TRUE(shown->m_RetryClicked());
  }
  ASSERT_FALSE(platform::HelpRequests().isEmpty());
  EXPECT_EQ(platform::HelpRequests().last().context, 210);
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON1");
}

TEST_F(NetworkDialogsTest, SettingsFromTheWelcomeDialogShowTheSettingsDialogAndOKStoresTheDomain) {
  // The network is made current before the welcome dialog opens, so the settings dialog it shows
  // can list the interfaces.
  Link();
  platform::testing::ScriptedBoxes boxes;
  ExpectNoHelpFile(boxes, 610);
  platform::testing::ScriptedModals modals;
  // Two modal windows are scripted in order. The welcome dialog comes first: its button 3 must be
  // enabled, and clicking it shows the settings dialog, handled by the second handler. Button 1
  // then closes the welcome dialog.
  modals.onNext([](QWidget* window) -> int {
    auto* welcome = dynamic_cast<fWelcome*>(window);
    if (welcome == nullptr) {
      ADD_FAILURE() << "another window";
      return 0;
    }
    EXPECT_TRUE(welcome->cmdOKCancelHelp[3]->isEnabled());
    welcome->cmdOKCancelHelp[3]->click();
    welcome->cmdOKCancelHelp[1]->click();
    return 0;
  });
  modals.onNext([](QWidget* window) -> int {
    auto* dialog = qobject_cast<fDlgOptions*>(window);
    if (dialog == nullptr) {
      ADD_FAILURE() << "another window";
      return 0;
    }
    EXPECT_EQ(dialog->objectName(), "fDlgOptions");
    Grab(dialog, "options.png");
    EXPECT_EQ(dialog->windowTitle(), "Network Settings");
    EXPECT_EQ(awbtest::SpokenNameBreaches(dialog), QStringList{});
    EXPECT_EQ(awbtest::TextsCut(dialog), QStringList{});
    EXPECT_EQ(Items(dialog->cboNetworkInterface), (QStringList{"LON1", "LON2"}));
    // Help is asked for first, and the scripted box expects topic 610 for it.
    dialog->cmdHelp->click();
    dialog->cboNetworkInterface->setCurrentIndex(0);
    dialog->optDomainLength.at(3)->click();
    dialog->txtDomain->setText("0A1B2C");
    dialog->cmdOK->click();
    // OK must hide the dialog. Its stored values are checked only after the welcome dialog has
    // returned.
    EXPECT_TRUE(dialog->isHidden());
    return 0;
  });
  fWelcome welcome;
  welcome.setJobListData({});
  (void)platform::ShowModal(&welcome);
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON1");
  EXPECT_EQ(LonTalkSettings().DomainID(), "0A1B2C");
  ASSERT_FALSE(platform::HelpRequests().isEmpty());
  EXPECT_EQ(platform::HelpRequests().last().context, 610);
}

}  // namespace
