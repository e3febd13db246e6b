// The shared network dialogs as a program without the driver-list fallback
// and with the half-to-even length rule sets them up (the wizard's own setup
// is tested with the wizard's dialogs).
#include "common/windows/network_dialogs.h"

#include "common/windows/accessible_names.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "platform/testing/scripted_boxes.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using common::windows::NetworkInterfaceErrorDialog;
using common::windows::NetworkSettingsDialog;
using helpers::LonTalkSettings;
using linksvc::LinkServicesApp;

namespace {

class NetworkDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    LonTalkSettings().setNetworkInterface("LON2");
    LonTalkSettings().setDomainID("");
  }
  void TearDown() override {
    LinkServicesApp::Global().ReleaseLink();
    lonsim::Network::SetCurrent(nullptr);
  }
  // A network with these interfaces and its live link.
  std::shared_ptr<linksvc::LinkManager> Link(const QStringList& interfaces) {
    QByteArray list;
    int n = 0;
    for (const QString& name : interfaces)
      list += QByteArray(list.isEmpty() ? "" : ", ") + R"({"name": ")" + name.toUtf8() +
              R"(", "localNeuronId": "04A0B1C2000)" + QByteArray::number(++n) + R"("})";
    lonsim::Network::SetCurrent(lonsim::Network::FromBytes(R"({"channel": {"type": "FT-10"}, "interfaces": [ )" + list +
                                                               R"( ], "devices": []})",
                                                           "test network"));
    return LinkServicesApp::Global().LinkManager();
  }
  void UseTable() { platform::UseStringTable(":/strings/network_dialogs_test.txt"); }

  NetworkInterfaceErrorDialog::Design ErrorDesign() {
    NetworkInterfaceErrorDialog::Design d;
    d.showHelp = [this](QWidget* dialog) { helpShown.push_back(dialog); };
    d.useStringTable = [this] { UseTable(); };
    d.withoutLink = NetworkInterfaceErrorDialog::WithoutLink::Fails;
    return d;
  }
  NetworkSettingsDialog::Design SettingsDesign() {
    NetworkSettingsDialog::Design d;
    d.showHelp = [this](QWidget* dialog) { helpShown.push_back(dialog); };
    d.useStringTable = [this] { UseTable(); };
    d.linkManager = [] { return LinkServicesApp::Global().LinkManager(); };
    d.storedIdLength = NetworkSettingsDialog::StoredIdLength::HalfToEven;
    return d;
  }

  std::vector<QWidget*> helpShown;
};

TEST_F(NetworkDialogs, ErrorDialogWithoutALinkFailsToLoadAndWithOneListsItsInterfacesButThePipe) {
  {
    NetworkInterfaceErrorDialog dialog("fDlgNIError", ErrorDesign(), nullptr);
    dialog.InitLink(nullptr);
    try {
      dialog.Form_Load();
      ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), platform::err::ObjectNotSet);
    }
  }
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON2");  // an empty combo stores nothing

  NetworkInterfaceErrorDialog dialog("fDlgNIError", ErrorDesign(), nullptr);
  dialog.InitLink(Link({"PIPE", "LON3"}));
  dialog.Form_Load();
  EXPECT_EQ(dialog.objectName(), "fDlgNIError");
  EXPECT_EQ(dialog.windowTitle(), "Network Interface Error");
  EXPECT_EQ(dialog.lblNIError->text(),
            "Palix is unable to locate the network interface needed for communicating with devices.");
  EXPECT_EQ(dialog.cmdNIError[0]->text(), "Close");
  EXPECT_EQ(dialog.cmdNIError[1]->text(), "Retry");
  EXPECT_EQ(dialog.cmdNIError[2]->text(), "Help");
  ASSERT_EQ(dialog.cboNetworkInterface->count(), 1);
  EXPECT_EQ(dialog.cboNetworkInterface->currentText(), "LON3");  // not the configured LON2: the first
  EXPECT_FALSE(dialog.cboNetworkInterface->isEnabled());
  dialog.cmdNIError[2]->click();
  EXPECT_EQ(helpShown, std::vector<QWidget*>{&dialog});
  dialog.cmdNIError[0]->click();
  EXPECT_FALSE(dialog.m_RetryClicked());
  dialog.Unload();
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON3");  // Close stores the interface shown
}

TEST_F(NetworkDialogs, HalfToEvenPicksTheLengthOfAStoredIdAndRunsItsClick) {
  struct Case {
    QString stored;
    int option;  // -1: none checked
    QString shown;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"7A", 1, "7A"},
      {"A", 0, ""},                          // half of 1 rounds to 0: emptied
      {"ABC", -1, "ABC"},                    // 1.5 rounds to 2: no option
      {"ABCDE", -1, "ABCDE"},                // 2.5 rounds to 2
      {"0123456789A", 6, "0123456789A"},     // 5.5 rounds to 6
      {"0123456789ABC", 6, "0123456789AB"},  // 6.5 rounds to 6: cut to 12
      {"0123456789ABCDEF", -1, "0123456789ABCDEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    LonTalkSettings().setDomainID(c.stored);
    NetworkSettingsDialog dialog("fDlgOptions", SettingsDesign(), nullptr);
    for (int length : NetworkSettingsDialog::kDomainLengths)
      EXPECT_EQ(dialog.optDomainLength.at(length)->isChecked(), length == c.option) << length;
    EXPECT_EQ(dialog.txtDomain->text(), c.shown);
    EXPECT_EQ(dialog.txtDomain->isEnabled(), c.option != 0);
    if (c.option == -1) {
      // No length chosen: OK refuses the id until one is.
      platform::testing::ScriptedBoxes boxes;
      boxes.expect("Entry Invalid", "Invalid DSN entry.");
      dialog.cmdOK->click();
      EXPECT_EQ(LonTalkSettings().DomainID(), c.stored);
    }
  }
  // The wizard's rule for comparison: the nearest length, the id kept.
  EXPECT_EQ(NetworkSettingsDialog::StoredLengthOption(1, NetworkSettingsDialog::StoredIdLength::Nearest), 1);
  EXPECT_EQ(NetworkSettingsDialog::StoredLengthOption(13, NetworkSettingsDialog::StoredIdLength::Nearest), 6);
  EXPECT_EQ(NetworkSettingsDialog::StoredLengthOption(3, NetworkSettingsDialog::StoredIdLength::Nearest), 1);
}

TEST_F(NetworkDialogs, SettingsTakeTheirTextsIconHelpAndLinkFromTheProgram) {
  Link({"LON1", "PIPE", "LON2"});
  NetworkSettingsDialog::Design design = SettingsDesign();
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::red);
  design.icon = QIcon(pixmap);
  NetworkSettingsDialog dialog("fDlgOptions", design, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Network Settings");
  EXPECT_FALSE(dialog.windowIcon().isNull());
  EXPECT_EQ(dialog.cmdHelp->text(), "Help");  // this table's 152
  EXPECT_EQ(dialog.cmdHelp->accessibleName(), "Help");
  EXPECT_EQ(dialog.cboNetworkInterface->accessibleName(), "Network Interface");
  EXPECT_EQ(dialog.cboNetworkInterface->count(), 2);
  EXPECT_EQ(dialog.cboNetworkInterface->currentText(), "LON2");
  dialog.cmdHelp->click();
  EXPECT_EQ(helpShown, std::vector<QWidget*>{&dialog});

  // Link services that fail: the configured interface alone, disabled.
  design.linkManager = []() -> std::shared_ptr<linksvc::LinkManager> { platform::Raise(platform::err::ObjectNotSet); };
  NetworkSettingsDialog failing("fDlgOptions", design, nullptr);
  EXPECT_EQ(failing.cboNetworkInterface->currentText(), "LON2");
  EXPECT_FALSE(failing.cboNetworkInterface->isEnabled());
}

TEST_F(NetworkDialogs, EveryControlIsNamedAndTabEntersTheLengthsAtTheOneThatIsSet) {
  NetworkInterfaceErrorDialog error("fDlgNIError", ErrorDesign(), nullptr);
  error.InitLink(Link({"LON1", "LON2"}));
  error.Form_Load();
  EXPECT_EQ(common::names::NameRuleBreaches(&error), QStringList());
  EXPECT_EQ(error.cboNetworkInterface->lineEdit()->accessibleName(), "Network interface");
  error.Unload();

  // Stored: a domain of three bytes. With one interface the combo box is
  // disabled and the dialog opens on the length that is set.
  LonTalkSettings().setDomainID("0A0B0C");
  for (const QStringList& interfaces : {QStringList{"LON2"}, QStringList{"LON1", "LON2"}}) {
    SCOPED_TRACE(interfaces.join(' ').toStdString());
    LinkServicesApp::Global().ReleaseLink();
    Link(interfaces);
    NetworkSettingsDialog dialog("fDlgOptions", SettingsDesign(), nullptr);
    EXPECT_EQ(common::names::NameRuleBreaches(&dialog), QStringList());
    EXPECT_EQ(dialog.cboNetworkInterface->lineEdit()->accessibleName(), "Network Interface");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    const bool oneInterface = interfaces.size() == 1;
    EXPECT_EQ(QApplication::focusWidget(),
              oneInterface ? static_cast<QWidget*>(dialog.optDomainLength.at(3)) : dialog.cboNetworkInterface);
    if (!oneInterface) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.optDomainLength.at(3));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.txtDomain);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.optDomainLength.at(3));
    // The arrows choose another length, where Tab then comes back; so does
    // the length Defaults sets.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(dialog.optDomainLength.at(6)->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.optDomainLength.at(6));
    dialog.cmdDefaults->click();
    dialog.txtDomain->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.optDomainLength.at(0));
    dialog.cmdCancel->click();
  }
}

}  // namespace

namespace {

// A reader says a frame's caption as the focus enters the frame: none of
// its controls is labelled by it again (a reader would say it a second time
// as the lengths' group), each is heard by its own caption, and the frame
// holds its captions itself, by which a reader tells it.
TEST_F(NetworkDialogs, TheDiscoveryFrameIsHeardOnceAndLabelsNoneOfItsControls) {
  Link({"LON1", "LON2"});
  NetworkSettingsDialog dialog("fDlgOptions", SettingsDesign(), nullptr);
  QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(dialog.fraDiscovery);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->text(QAccessible::Name), "Discovery DSN");
  QList<QWidget*> controls{dialog.txtDomain};
  for (const auto& [length, option] : dialog.optDomainLength) controls << option;
  for (QWidget* control : controls) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_TRUE(dialog.fraDiscovery->isAncestorOf(control));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(face, nullptr);
    for (const auto& [other, relation] : face->relations(QAccessible::Label))
      EXPECT_NE(other ? other->object() : nullptr, static_cast<QObject*>(dialog.fraDiscovery));
    EXPECT_FALSE(face->text(QAccessible::Name).contains("Discovery DSN"));
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.optDomainLength.at(3))->text(QAccessible::Name),
            "Domain Length 3");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.txtDomain)->text(QAccessible::Name), "Domain ID (hex)");
  // Every control is found inside the frame, none by the frame's name; its
  // captions are the frame's own.
  QList<QObject*> held, own;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* face) {
    for (int i = 0; i < face->childCount(); ++i)
      if (QAccessibleInterface* child = face->child(i)) {
        held << child->object();
        EXPECT_NE(child->text(QAccessible::Name), "Discovery DSN");
        if (face == frame) own << child->object();
        walk(child);
      }
  };
  walk(frame);
  for (QWidget* control : controls) EXPECT_TRUE(held.contains(control)) << control->objectName().toStdString();
  EXPECT_TRUE(own.contains(dialog.lblDomainLength));
  EXPECT_TRUE(own.contains(dialog.lblDomain));
}

}  // namespace
