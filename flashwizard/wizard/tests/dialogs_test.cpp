// The network-interface error dialog and the network settings dialog over
// the shared LonTalk settings.
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/frmOptions.h"
#include "outside/flash/flash_services.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/lonworks_drivers.h"
#include "outside/helpers/registry_helper.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/help.h"
#include "platform/registry.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/scripted_modals.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using flashsvc::FSServicesGlobal;
using helpers::LonTalkSettings;
using linksvc::LinkManager;

namespace {

using platform::testing::ScriptedBoxes;
// Name of the HKLM registry key whose subkeys are the LonWorks driver names: Drivers writes them,
// and SetUp and TearDown delete the whole key.
constexpr const char* kDriversKey = helpers::kDriversKey;

// Builds a simulated network as JSON: one FT-10 channel, no devices, and the caller's interface
// objects spliced into the array as given, so the caller supplies the commas between them.
QByteArray Network(const QByteArray& interfaces) {
  return R"({"channel": {"type": "FT-10"}, "interfaces": [ )" + interfaces + R"( ], "devices": []})";
}

// Reads the combo's entries in order, so a comparison checks both which interfaces are offered and
// their order.
QStringList Items(QComboBox* combo) {
  QStringList names;
  for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
  return names;
}

// Each test starts with LON1 configured, an empty domain ID, no help requests and no driver key.
// TearDown shuts down any link services a test started and drops the simulated network, so no test
// inherits another's link or interfaces.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests read HelpRequests().last(), which must come from this test's own Help clicks.
    platform::ClearHelpRequests();
    // Written through the shared store, so a fresh LonTalkSettings() object and the dialogs see
    // these values.
    settings.setNetworkInterface("LON1");
    settings.setDomainID("");
    // A driver list of our own in every test.
    platform::RegistryStore().DeleteKey(platform::Hive::HKLM, kDriversKey);
  }
  void TearDown() override {
    // The driver list a test wrote goes; the next opening seeds the installed one again.
    platform::RegistryStore().DeleteKey(platform::Hive::HKLM, kDriversKey);
    // The services exist only when the test called StartLink; otherwise there is nothing to stop.
    if (FSServicesGlobal::FSServices()) {
      FSServicesGlobal::FSServices()->StopLinkServices();
      FSServicesGlobal::Term();
    }
    lonsim::Network::SetCurrent(nullptr);
  }
  // Must come before StartLink, so the link finds these interfaces when it starts.
  void UseNetwork(const QByteArray& interfaces) {
    lonsim::Network::SetCurrent(lonsim::Network::FromBytes(Network(interfaces), "test network"));
  }
  // The link services running, as after Step 1.
  std::shared_ptr<LinkManager> StartLink() {
    // Init must run before StartLinkServices. The returned manager goes to frmNIError::InitLink;
    // frmOptions finds the running link on its own when it is constructed.
    FSServicesGlobal::Init();
    FSServicesGlobal::FSServices()->StartLinkServices();
    return FSServicesGlobal::FSServices()->LinkManager();
  }
  // The LonWorks driver list, written as an installer would.
  void Drivers(const QStringList& names) {
    // The parent key is created even for an empty list, so Drivers({}) gives the dialogs an empty
    // driver list rather than none.
    platform::RegistryStore store;
    store.CreateKey(platform::Hive::HKLM, kDriversKey);
    for (const QString& name : names) store.CreateKey(platform::Hive::HKLM, QString(kDriversKey) + "\\" + name);
  }

  // Help with no help file installed (none ships): the wizard's box names
  // the file looked for and the dialog's topic.
  static void ExpectNoHelpFile(ScriptedBoxes& boxes, int context) {
    // Queues one expected box per Help click, answered with OK. Context is the dialog's topic: 210
    // for the error dialog and 610 for Settings.
    boxes
        .expect("Palix Flash Download Wizard", "No help can be shown, as this help file is not installed:\n\n" +
                                                   QFileInfo(MHelp::HelpFile()).absoluteFilePath() +
                                                   "\n\nHelp topic: " + QString::number(context))
        .icon(platform::mb::Exclamation)
        .answer(platform::mr::OK);
  }

  platform::testing::ScriptedModals noModals;
  // Writes the starting values that each test's dialogs then read from the shared store.
  LonTalkSettings settings;
};

// --- frmNIError --------------------------------------------------------------------

TEST_F(DialogTest, ErrorDialogListsTheLinksInterfacesButThePipeAndShowsTheConfiguredOne) {
  // Three interfaces; PIPE is in the middle so the test can see it dropped while the order of the
  // others is kept.
  UseNetwork(
      R"({"name": "LON1", "localNeuronId": "04A0B1C20001"}, {"name": "PIPE", "localNeuronId": "04A0B1C20002"}, {"name": "LON2", "localNeuronId": "04A0B1C20003"})");
  settings.setNetworkInterface("LON2");
  frmNIError dialog;
  // The link has to be handed over before Form_Load, which fills the list from it.
  dialog.InitLink(StartLink());
  dialog.Form_Load();
  EXPECT_EQ(dialog.windowTitle(), "Network Interface Error");
  EXPECT_EQ(dialog.lblNIError->text(),
            "Palix is unable to locate the network interface needed for communicating with devices.  Click the Help "
            "button and follow the instructions to re-establish network communications.  To change your network "
            "interface, select from the options below.");
  EXPECT_EQ(dialog.cmdNIError[0]->text(), "Close");
  EXPECT_EQ(dialog.cmdNIError[1]->text(), "Retry");
  EXPECT_EQ(dialog.cmdNIError[2]->text(), "Help");
  // Retry is the button that Enter presses when no other button has the focus.
  EXPECT_TRUE(dialog.cmdNIError[1]->isDefault());
  EXPECT_EQ(Items(dialog.cboNetworkInterface), (QStringList{"LON1", "LON2"}));
  EXPECT_EQ(dialog.cboNetworkInterface->currentText(), "LON2");
  EXPECT_TRUE(dialog.cboNetworkInterface->isEnabled());
}

// Without a link the list is the driver subkeys, PIPE included. The configured LON1 shares its
// first four letters with LON1X, so the combo shows LON1 itself.
TEST_F(DialogTest, ErrorDialogWithoutALinkListsTheDriversAndMatchesByTheFirstFourLetters) {
  Drivers({"LON1X", "PIPE"});
  frmNIError dialog;
  dialog.InitLink(nullptr);
  dialog.Form_Load();
  EXPECT_EQ(Items(dialog.cboNetworkInterface), (QStringList{"LON1X", "PIPE"}));
  EXPECT_EQ(dialog.cboNetworkInterface->currentText(), "LON1");  // the configured name
  EXPECT_TRUE(dialog.cboNetworkInterface->isEnabled());

  settings.setNetworkInterface("LON1XY");  // longer than four letters: never matches
  frmNIError longer;
  longer.InitLink(nullptr);
  longer.Form_Load();
  EXPECT_EQ(longer.cboNetworkInterface->currentText(), "LON1X");  // the first entry
}

// With a single driver the combo is disabled. The configured LON9 matches nothing, so LON3, the
// first entry, is selected.
TEST_F(DialogTest, ErrorDialogWithOneInterfaceIsDisabledAndAnUnknownConfiguredNameGivesTheFirst) {
  Drivers({"LON3"});
  settings.setNetworkInterface("LON9");
  {
    frmNIError dialog;
    dialog.InitLink(nullptr);
    dialog.Form_Load();
    EXPECT_EQ(dialog.cboNetworkInterface->currentText(), "LON3");
    EXPECT_FALSE(dialog.cboNetworkInterface->isEnabled());
    dialog.cmdNIError[0]->click();
    EXPECT_FALSE(dialog.m_RetryClicked());
    // The selection is stored by the time the dialog is unloaded, so the fresh settings object
    // below reads LON3.
    dialog.Unload();
  }
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON3");  // Close keeps the selection too
}

// Each case runs on a new dialog, so the Retry flag never carries over from the case before.
TEST_F(DialogTest, ErrorDialogRetryAnswersTrueOnlyWhenRetryWasTheLastButton) {
  Drivers({"LON1", "LON2"});
  struct Case {
    const char* name;
    std::function<void(frmNIError&)> act;
    bool retry;
  };
  const Case cases[] = {
      {"retry", [](frmNIError& d) { d.cmdNIError[1]->click(); }, true},
      {"close", [](frmNIError& d) { d.cmdNIError[0]->click(); }, false},
      {"help then close",
       [](frmNIError& d) {
         d.cmdNIError[2]->click();
         d.cmdNIError[0]->click();
       },
       false},
      {"close box", [](frmNIError& d) { d.reject(); }, false},
      {"help then close box",
       [](frmNIError& d) {
         d.cmdNIError[2]->click();
         d.reject();
       },
       false},
      {"escape", [](frmNIError& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
  };
  // One box set covers the whole loop: its two expectations are used up by the two cases that
  // click Help.
  ScriptedBoxes boxes;
  for (int n = 0; n < 2; ++n) ExpectNoHelpFile(boxes, 210);  // the two cases with Help
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmNIError dialog;
    dialog.InitLink(nullptr);
    dialog.Form_Load();
    dialog.show();
    c.act(dialog);
    EXPECT_EQ(dialog.m_RetryClicked(), c.retry);
    // Every case hides the dialog, even after Help. Help alone leaves it up, as the Enter test
    // shows.
    EXPECT_FALSE(dialog.isVisible());
  }
  ASSERT_FALSE(platform::HelpRequests().isEmpty());
  EXPECT_EQ(platform::HelpRequests().last().context, 210);
  EXPECT_EQ(platform::HelpRequests().last().helpFile, MHelp::HelpFile());
}

// An empty driver list leaves the combo empty and disabled, and Close writes nothing over the
// configured LON5.
TEST_F(DialogTest, ErrorDialogWithNoInterfaceListedKeepsTheConfiguredInterface) {
  Drivers({});
  settings.setNetworkInterface("LON5");
  {
    frmNIError dialog;
    dialog.InitLink(nullptr);
    dialog.Form_Load();
    EXPECT_EQ(dialog.cboNetworkInterface->count(), 0);
    EXPECT_FALSE(dialog.cboNetworkInterface->isEnabled());
    dialog.cmdNIError[0]->click();
  }  // unloaded
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON5");
}

// --- frmOptions ----------------------------------------------------------------------

QRadioButton* Option(frmOptions& d, int index) { return d.optDomainLength.at(index); }

TEST_F(DialogTest, SettingsShowTheirTextsAndTheLinksInterfaces) {
  UseNetwork(
      R"({"name": "LON1", "localNeuronId": "04A0B1C20004"}, {"name": "PIPE", "localNeuronId": "04A0B1C20005"}, {"name": "LON2", "localNeuronId": "04A0B1C20006"})");
  // Started before the dialog is built, because frmOptions reads the link's interfaces in its
  // constructor.
  StartLink();
  settings.setNetworkInterface("LON2");
  settings.setDomainID("1A2B3C");
  frmOptions dialog;
  EXPECT_EQ(dialog.windowTitle(), "Network Settings");
  EXPECT_EQ(dialog.lblAdvanced->text(), "Network Interface");
  EXPECT_EQ(dialog.lblDomainLength->text(), "Domain Length:");
  EXPECT_EQ(dialog.lblDomain->text(), "Domain ID (hex):");
  EXPECT_EQ(dialog.cmdDefaults->text(), "Defaults");
  EXPECT_EQ(dialog.cmdOK->text(), "OK");
  EXPECT_EQ(dialog.cmdCancel->text(), "Cancel");
  EXPECT_EQ(dialog.cmdHelp->text(), "&Help");
  EXPECT_EQ(Items(dialog.cboNetworkInterface), (QStringList{"LON1", "LON2"}));
  EXPECT_EQ(dialog.cboNetworkInterface->currentText(), "LON2");
  EXPECT_TRUE(dialog.cboNetworkInterface->isEnabled());
  // The options count bytes and each byte is two hex characters, so the six-character 1A2B3C
  // checks option 3.
  EXPECT_TRUE(Option(dialog, 3)->isChecked());
  EXPECT_EQ(dialog.txtDomain->text(), "1A2B3C");
  ScriptedBoxes boxes;
  ExpectNoHelpFile(boxes, 610);
  dialog.cmdHelp->click();
  EXPECT_EQ(platform::HelpRequests().last().context, 610);
}

// With no link, the combo shows the configured name and cannot be changed. The empty domain ID
// checks option 0, which disables the ID box.
TEST_F(DialogTest, SettingsWithoutTheLinkShowTheConfiguredInterfaceDisabled) {
  settings.setNetworkInterface("LON2");
  frmOptions dialog;
  EXPECT_EQ(dialog.cboNetworkInterface->currentText(), "LON2");
  EXPECT_FALSE(dialog.cboNetworkInterface->isEnabled());
  EXPECT_TRUE(Option(dialog, 0)->isChecked());
  EXPECT_FALSE(dialog.txtDomain->isEnabled());
}

// Each case stores an ID, edits it in a new dialog and presses OK. An invalid entry shows a box,
// leaves the dialog open and keeps the stored ID; a valid one closes the dialog and stores the
// value shown.
TEST_F(DialogTest, SettingsDomainRulesAndWhatASecondSettingsObjectSees) {
  struct Case {
    const char* name;
    QString stored;
    std::function<void(frmOptions&)> edit;
    bool valid;
    QString storedAfter;
    QString shownAfter;
  };
  // Builds an edit that only clicks the option with this index.
  auto choose = [](int index) { return [index](frmOptions& d) { Option(d, index)->click(); }; };
  const Case cases[] = {
      {"one byte, one character", "",
       [](frmOptions& d) {
         Option(d, 1)->click();
         // One character for one byte: OK pads it to "07".
         QTest::keyClicks(d.txtDomain, "7");
       },
       true, "07", "07"},
      {"three bytes, two characters", "",
       [](frmOptions& d) {
         Option(d, 3)->click();
         // Three bytes need six characters. "AB" is short, so OK refuses it and the text stays as
         // typed.
         QTest::keyClicks(d.txtDomain, "AB");
       },
       false, "", "AB"},
      {"length 0 empties the id", "0A", choose(0), true, "", ""},
      {"length 1 after 6 keeps two characters", "0123456789AB", choose(1), true, "01", "01"},
      {"lower case is upper case, others refused", "",
       [](frmOptions& d) {
         Option(d, 3)->click();
         // The filter uppercases b, c and a and drops G, - and z, which leaves BC91A0: six
         // characters, three bytes.
         QTest::keyClicks(d.txtDomain, "bG-c9z1a0");
       },
       true, "BC91A0", "BC91A0"},
      {"defaults", "0A0B0C", [](frmOptions& d) { d.cmdDefaults->click(); }, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LonTalkSettings().setDomainID(c.stored);
    frmOptions dialog;
    dialog.show();
    c.edit(dialog);
    // Built inside the loop, so the invalid-entry box is expected only in the case that should
    // show it.
    ScriptedBoxes boxes;
    if (!c.valid)
      boxes.expect("Entry Invalid", "Invalid DSN entry.").icon(platform::mb::Exclamation).buttons(platform::mb::OKOnly);
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.isVisible(), !c.valid);
    EXPECT_EQ(dialog.txtDomain->text(), c.shownAfter);
    // A fresh settings object, so this checks what was really stored, not the dialog's copy.
    EXPECT_EQ(LonTalkSettings().DomainID(), c.valid ? c.storedAfter : c.stored);
  }
}

TEST_F(DialogTest, SettingsWriteTheChosenInterfaceAndCancelWritesNothing) {
  UseNetwork(R"({"name": "LON1", "localNeuronId": "04A0B1C20007"}, {"name": "LON2", "localNeuronId": "04A0B1C20008"})");
  StartLink();
  settings.setDomainID("0C");
  {
    frmOptions dialog;
    // Index 1 is LON2; the dialog opens on LON1, the interface SetUp configured.
    dialog.cboNetworkInterface->setCurrentIndex(1);
    dialog.cmdCancel->click();
  }
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON1");
  {
    frmOptions dialog;
    dialog.cboNetworkInterface->setCurrentIndex(1);
    dialog.cmdOK->click();
  }
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON2");
  // OK also writes the domain box, which shows the stored 0C unchanged, so the ID stays 0C.
  EXPECT_EQ(LonTalkSettings().DomainID(), "0C");
}

TEST_F(DialogTest, EnterPressesTheFocusedButtonAndTheDefaultOnlyWhenNoButtonHasTheFocus) {
  UseNetwork(R"({"name": "LON1", "localNeuronId": "04A0B1C20007"}, {"name": "LON2", "localNeuronId": "04A0B1C20008"})");
  StartLink();
  {
    frmOptions dialog;
    dialog.show();
    dialog.activateWindow();
    dialog.cboNetworkInterface->setCurrentIndex(1);
    dialog.cmdCancel->setFocus();
    // Enter on the focused Cancel presses Cancel, not OK, the dialog's default.
    QTest::keyClick(dialog.cmdCancel, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
  }
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON1");  // Cancel stored nothing
  {
    frmOptions dialog;
    dialog.show();
    dialog.activateWindow();
    dialog.cboNetworkInterface->setCurrentIndex(1);
    dialog.txtDomain->setFocus();
    QTest::keyClick(dialog.txtDomain, Qt::Key_Return);  // no button has the focus: OK
    EXPECT_FALSE(dialog.isVisible());
  }
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON2");

  // The error dialog gets no link here, so it lists these drivers.
  Drivers({"LON1", "LON2"});
  ScriptedBoxes boxes;
  ExpectNoHelpFile(boxes, 210);
  for (int button : {0, 2}) {  // Close, Help
    SCOPED_TRACE(button);
    frmNIError dialog;
    dialog.InitLink(nullptr);
    dialog.Form_Load();
    dialog.show();
    dialog.activateWindow();
    dialog.cmdNIError[button]->setFocus();
    // On Help, Enter shows the no-help box and leaves the dialog open, and neither button sets the
    // Retry flag.
    QTest::keyClick(dialog.cmdNIError[button], Qt::Key_Return);
    EXPECT_FALSE(dialog.m_RetryClicked());
    if (button == 2) {
      EXPECT_TRUE(dialog.isVisible());  // Help leaves the dialog up
      EXPECT_EQ(platform::HelpRequests().last().context, 210);
    } else {
      EXPECT_FALSE(dialog.isVisible());
    }
  }
}

// A stored ID of a length no option offers is shown as stored, neither padded nor cut. The option
// checked for each length is as listed: 4 characters give 3, 1 and 3 give 1, and 10 and 16 give 6.
TEST_F(DialogTest, SettingsLoadAStoredIdOfAnUnofferedLengthAsItIs) {
  struct Case {
    QString id;
    int option;
  };
  for (const Case& c :
       {Case{"ABCD", 3}, Case{"A", 1}, Case{"ABC", 1}, Case{"ABCDEF0123", 6}, Case{"ABCDEF0123456789", 6}}) {
    SCOPED_TRACE(c.id.toStdString());
    LonTalkSettings().setDomainID(c.id);
    frmOptions dialog;
    EXPECT_EQ(dialog.txtDomain->text(), c.id);
    EXPECT_TRUE(Option(dialog, c.option)->isChecked());
    EXPECT_TRUE(dialog.txtDomain->isEnabled());
  }
}

// The ID box keeps neither key: Tab moves the focus on without touching the text, and Esc reaches
// the dialog.
TEST_F(DialogTest, SettingsDomainBoxLeavesTabAndEscToTheDialog) {
  settings.setDomainID("0A");
  frmOptions dialog;
  dialog.show();
  dialog.txtDomain->setFocus();
  QTest::keyClick(dialog.txtDomain, Qt::Key_Tab);
  EXPECT_NE(dialog.focusWidget(), dialog.txtDomain);
  EXPECT_EQ(dialog.txtDomain->text(), "0A");
  dialog.txtDomain->setFocus();
  QTest::keyClick(dialog.txtDomain, Qt::Key_Escape);  // the Cancel button
  EXPECT_FALSE(dialog.isVisible());
}

// Lower-case hex letters come back upper case. Digits, upper-case hex, backspace (8) and return
// (13) pass unchanged, and any other key becomes 0, which drops it.
TEST(DomainKeyFilter, PassesHexDigitsAndEditingKeysOnly) {
  EXPECT_EQ(frmOptions::FilterDomainKey('b'), 'B');
  EXPECT_EQ(frmOptions::FilterDomainKey('F'), 'F');
  EXPECT_EQ(frmOptions::FilterDomainKey('0'), '0');
  EXPECT_EQ(frmOptions::FilterDomainKey(8), 8);
  EXPECT_EQ(frmOptions::FilterDomainKey(13), 13);
  EXPECT_EQ(frmOptions::FilterDomainKey('G'), 0);
  EXPECT_EQ(frmOptions::FilterDomainKey('g'), 0);
  EXPECT_EQ(frmOptions::FilterDomainKey('-'), 0);
}

}  // namespace
