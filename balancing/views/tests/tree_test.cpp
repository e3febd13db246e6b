// The device tree and the discovery wait window: the tree's nodes, keys,
// tags, colours and clicks on a tree of its own, the wait window's text, and
// the main window's tree load on the demo site behind the wait window, and
// what a move between boxes tells a screen reader.
#include "balancing/core/awb_strings.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/cAWBTree.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/fDlgFindingEquipment.h"
#include "common/windows/accessible_names.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/registry_helper.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/controls/ole_color.h"
#include "platform/controls/tree_view.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/widgets/real_modal.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using controls::TreeView;
using helpers::LonTalkSettings;
namespace color = controls::color;

struct Click {
  AWBNodeType type;
  QString identifier;
  bool activeVAV;
  bool operator==(const Click&) const = default;
};

void PrintTo(const Click& c, std::ostream* os) {
  *os << static_cast<long>(c.type) << " " << c.identifier.toStdString() << " " << c.activeVAV;
}

// Pictures of the windows, where AWB_SCREENSHOT_DIR names a folder.
void Grab(QWidget* w, const char* name) {
  const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
  if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(QLatin1String(name)));
}

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    awb::UseAWBStringTable();
    sub_ = tree_.NodeClicked.subscribe([this](AWBNodeType type, const QString& id, bool active) {
      clicks_.push_back({type, id, active});
    });
    tree_.Init("North Wing");
  }
  // The node clicked, as the technician's click reports it.
  Click click(const QString& key) {
    clicks_.clear();
    view_.setSelectedItem(key);
    view_.NodeClick.raise(key);
    return clicks_.empty() ? Click{AWBNodeType::Root, "no click", false} : clicks_.back();
  }
  QStringList texts(const QString& key) const {
    QStringList out;
    for (const QString& k : view_.Keys())
      if (view_.Parent(k) == key) out << view_.Text(k);
    return out;
  }

  TreeView view_;
  cAWBTree tree_{&view_};
  std::vector<Click> clicks_;
  platform::Subscription sub_;
};

TEST_F(TreeTest, ANewTreeShowsTheJobWithBothBranchesAndReportsTheRootOnce) {
  EXPECT_EQ(view_.Keys(), (QStringList{"kRoot", "kVAVs", "kOther"}));
  EXPECT_EQ(view_.Text("kRoot"), "North Wing");
  EXPECT_EQ(texts("kRoot"), (QStringList{"All VAV Boxes", "Other Equipment"}));
  EXPECT_EQ(clicks_, (std::vector<Click>{{AWBNodeType::Root, "North Wing", false}}));
  bool online = true;
  EXPECT_EQ(tree_.SelectedNodeType(online), AWBNodeType::Root);
  EXPECT_FALSE(online);
  EXPECT_EQ(tree_.SelectedNodeText(), "North Wing");

  // A second Init on the same tree starts over.
  tree_.AddDeviceToTree(true, false, "", "0B0000000004", "Plain", "", false);
  tree_.Init("South Wing");
  EXPECT_EQ(view_.Count(), 3);
  EXPECT_EQ(view_.Text("kRoot"), "South Wing");
}

TEST_F(TreeTest, DevicesGetTheirKeysTagsAndColoursOnceAndGroupsSortAmongTheBranches) {
  tree_.AddDeviceToTree(true, true, "00000A01", "05C1A2000101", "VAV-101", "Floor 1", false);
  tree_.AddDeviceToTree(false, true, "ignored", "05C1A2000102", "VAV-102", "Floor 1", false);
  tree_.AddDeviceToTree(true, false, "00000A03", "0B2200A10001", "Sensor", "", false);
  tree_.AddDeviceToTree(true, true, "00000A04", "05C1A2000100", "AHU box", "Zone 9", false);
  // Again, and once more as live: the first node stays as it was.
  tree_.AddDeviceToTree(true, true, "00000A01", "05C1A2000101", "Renamed", "Floor 1", false);
  tree_.AddDeviceToTree(true, true, "00000A02", "05C1A2000102", "VAV-102", "Floor 1", false);

  struct Node {
    const char* key;
    const char* parent;
    const char* text;
    const char* tag;
    long color;
  };
  for (const Node& n : {Node{"kDV_05C1A2000101", "kVAVs", "VAV-101", "VON00000A01", color::WindowText},
                        Node{"kDG_05C1A2000101", "kGP_Floor 1", "VAV-101", "VON00000A01", color::WindowText},
                        Node{"kDV_05C1A2000102", "kVAVs", "VAV-102", "VOF", color::GrayText},
                        Node{"kDG_05C1A2000102", "kGP_Floor 1", "VAV-102", "VOF", color::GrayText},
                        Node{"kDO_0B2200A10001", "kOther", "Sensor", "GON", color::WindowText},
                        Node{"kGP_Floor 1", "kRoot", "Floor 1", "", color::WindowText}}) {
    SCOPED_TRACE(n.key);
    ASSERT_TRUE(view_.Exists(n.key));
    EXPECT_EQ(view_.Parent(n.key), n.parent);
    EXPECT_EQ(view_.Text(n.key), n.text);
    EXPECT_EQ(view_.Tag(n.key), n.tag);
    EXPECT_EQ(view_.ForeColor(n.key), n.color);
  }
  EXPECT_EQ(view_.Count(), 3 + 2 + 4 + 3);  // root and branches, two groups, four devices, three members
  EXPECT_EQ(texts("kRoot"), (QStringList{"All VAV Boxes", "Floor 1", "Other Equipment", "Zone 9"}));
  EXPECT_EQ(texts("kVAVs"), (QStringList{"AHU box", "VAV-101", "VAV-102"}));
  // Grey as the palette draws it.
  auto* item = view_.findItems("VAV-102", Qt::MatchExactly | Qt::MatchRecursive).value(0);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->foreground(0).color(), controls::ToQColor(color::GrayText, view_.palette()));
  EXPECT_NE(item->foreground(0).color(), controls::ToQColor(color::WindowText, view_.palette()));

  // Members only: the group's node gets the member, the branches nothing new.
  tree_.AddDeviceToTree(false, false, "", "0B0000000009", "Boiler", "Plant", true);
  EXPECT_FALSE(view_.Exists("kDO_0B0000000009"));
  EXPECT_EQ(view_.Parent("kDG_0B0000000009"), "kGP_Plant");
  // No group: no group node.
  EXPECT_FALSE(view_.Exists("kGP_"));
}

TEST_F(TreeTest, ClicksReportTheNodesTypeAndIdentifier) {
  tree_.AddDeviceToTree(true, true, "00000A01", "05C1A2000101", "VAV-101", "Floor 1", false);
  tree_.AddDeviceToTree(false, true, "", "05C1A2000102", "VAV-102", "Floor 1", false);
  tree_.AddDeviceToTree(true, false, "00000A03", "0B2200A10001", "Sensor", "Floor 1", false);
  struct Case {
    const char* key;
    Click expected;
    bool online;
  };
  for (const Case& c : {
           Case{"kRoot", {AWBNodeType::Root, "North Wing", false}, false},
           Case{"kVAVs", {AWBNodeType::AllVAVBoxes, "All VAV Boxes", false}, false},
           Case{"kOther", {AWBNodeType::OtherEquipment, "Other Equipment", false}, false},
           Case{"kGP_Floor 1", {AWBNodeType::Group, "Floor 1", false}, false},
           Case{"kDV_05C1A2000101", {AWBNodeType::VAVDevice, "00000A01", true}, true},
           Case{"kDG_05C1A2000101", {AWBNodeType::VAVDevice, "00000A01", true}, true},
           Case{"kDV_05C1A2000102", {AWBNodeType::VAVDevice, "05C1A2000102", false}, false},
           Case{"kDG_05C1A2000102", {AWBNodeType::VAVDevice, "05C1A2000102", false}, false},
           Case{"kDO_0B2200A10001", {AWBNodeType::OtherDevice, "0B2200A10001", false}, true},
           Case{"kDG_0B2200A10001", {AWBNodeType::OtherDevice, "0B2200A10001", false}, true},
       }) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(click(c.key), c.expected);
    bool online = !c.online;
    EXPECT_EQ(tree_.SelectedNodeType(online), c.expected.type);
    EXPECT_EQ(online, c.online);
    EXPECT_EQ(tree_.SelectedNodeText(), view_.Text(c.key));
  }
}

TEST_F(TreeTest, LostCommunicationGreysEveryNodeOfTheDeviceButKeepsItOnlineAndGroupsReset) {
  tree_.AddDeviceToTree(true, true, "00000A01", "05C1A2000101", "VAV-101", "Floor 1", false);
  tree_.AddDeviceToTree(true, true, "00000A02", "05C1A2000102", "VAV-102", "Floor 1", false);
  tree_.ToggleLiveDeviceComm(false, "05C1A2000101");
  EXPECT_EQ(view_.ForeColor("kDV_05C1A2000101"), color::GrayText);
  EXPECT_EQ(view_.ForeColor("kDG_05C1A2000101"), color::GrayText);
  EXPECT_EQ(view_.ForeColor("kDV_05C1A2000102"), color::WindowText);
  EXPECT_EQ(click("kDG_05C1A2000101"), (Click{AWBNodeType::VAVDevice, "00000A01", true}));
  tree_.ToggleLiveDeviceComm(true, "05C1A2000101");
  EXPECT_EQ(view_.ForeColor("kDV_05C1A2000101"), color::WindowText);

  tree_.ResetGroup("Floor 1", false);
  EXPECT_TRUE(view_.Exists("kGP_Floor 1"));
  EXPECT_EQ(view_.Children("kGP_Floor 1"), 0);
  EXPECT_TRUE(view_.Exists("kDV_05C1A2000101"));
  tree_.ResetGroup("Nowhere", true);
  tree_.ResetGroup("Floor 1", true);
  EXPECT_FALSE(view_.Exists("kGP_Floor 1"));

  tree_.Term();
  EXPECT_EQ(view_.Count(), 0);
  tree_.Term();  // on an empty tree
}

// A device's nodes are found wherever they stand now: moved to another group,
// its group gone, under Other Equipment; nodes of other devices and a group
// named like the device keep their colours.
TEST_F(TreeTest, LostCommunicationFindsTheDevicesNodesAfterGroupsChange) {
  tree_.AddDeviceToTree(true, true, "00000A01", "05C1A2000101", "VAV-101", "Floor 1", false);
  tree_.AddDeviceToTree(true, true, "00000A11", "05C1A2000111", "VAV-111", "Floor 1", false);
  tree_.AddDeviceToTree(true, false, "", "0B2200A10001", "Sensor", "Roof", false);
  tree_.AddDeviceToTree(true, false, "", "0B2200A10002", "Meter", "05C1A2000101", false);
  // VAV-101 moves from Floor 1 to Floor 2: Floor 1 is emptied and refilled without it.
  tree_.ResetGroup("Floor 1", false);
  tree_.AddDeviceToTree(true, true, "00000A11", "05C1A2000111", "VAV-111", "Floor 1", true);
  tree_.AddDeviceToTree(true, true, "00000A01", "05C1A2000101", "VAV-101", "Floor 2", true);
  tree_.ResetGroup("Roof", true);

  tree_.ToggleLiveDeviceComm(false, "05C1A2000101");
  tree_.ToggleLiveDeviceComm(false, "0B2200A10001");
  tree_.ToggleLiveDeviceComm(false, "05C1A2999999");  // in no node
  for (const auto& [key, colour] : std::vector<std::pair<QString, long>>{
           {"kDV_05C1A2000101", color::GrayText},
           {"kDG_05C1A2000101", color::GrayText},
           {"kDO_0B2200A10001", color::GrayText},
           {"kDV_05C1A2000111", color::WindowText},
           {"kDG_05C1A2000111", color::WindowText},
           {"kGP_05C1A2000101", color::WindowText},
           {"kDG_0B2200A10002", color::WindowText},
       }) {
    SCOPED_TRACE(key.toStdString());
    ASSERT_TRUE(view_.Exists(key));
    EXPECT_EQ(view_.ForeColor(key), colour);
  }
  EXPECT_EQ(view_.Parent("kDG_05C1A2000101"), "kGP_Floor 2");
  EXPECT_FALSE(view_.Exists("kDG_0B2200A10001"));
  // Back on the link: both of its nodes again, the tag as it was.
  tree_.ToggleLiveDeviceComm(true, "05C1A2000101");
  EXPECT_EQ(view_.ForeColor("kDV_05C1A2000101"), color::WindowText);
  EXPECT_EQ(view_.ForeColor("kDG_05C1A2000101"), color::WindowText);
  EXPECT_EQ(view_.Tag("kDG_05C1A2000101"), "VON00000A01");
}

TEST(FindingEquipmentTest, TheWaitWindowNamesTheDomainOrZLAndCancelHidesIt) {
  awb::UseAWBStringTable();
  for (const auto& [domain, text] :
       std::vector<std::pair<QString, QString>>{{"", "Finding equipment on domain ZL..."},
                                                {"1A", "Finding equipment on domain 1A..."}}) {
    LonTalkSettings().setDomainID(domain);
    const auto wait = fDlgFindingEquipment::Make();
    EXPECT_EQ(wait->windowTitle(), "Finding Equipment on Link");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(wait.get())->text(QAccessible::Name), "Finding Equipment on Link");
    EXPECT_EQ(wait->lblWaitForDiscovery->text(), text);
    EXPECT_EQ(wait->lblWaitForDiscovery->alignment(), Qt::AlignCenter);
    EXPECT_EQ(wait->CancelButton->text(), "Cancel");
    EXPECT_EQ(common::names::NameRuleBreaches(wait.get()), QStringList{});
    int ended = 0, cancelled = 0;
    auto a = wait->WaitEnded.subscribe([&] { ++ended; });
    auto b = wait->CancelDiscovery.subscribe([&] { ++cancelled; });
    wait->show();
    wait->CancelButton->click();
    EXPECT_FALSE(wait->isVisible());
    wait->show();
    wait->CancelWait();
    EXPECT_FALSE(wait->isVisible());
    EXPECT_EQ(std::make_pair(ended, cancelled), std::make_pair(1, 1));
  }
  LonTalkSettings().setDomainID("");
}

// The main window on the demo site: the tree load behind the wait window.
class TreeLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    awb::UseAWBStringTable();
    helpers::RegistryHelper::WriteString(helpers::RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix",
                                         "DataFolder", data_);
    LonTalkSettings().setNetworkInterface("LON1");
    LonTalkSettings().setDomainID("");
    lonsim::Network::SetCurrent(lonsim::Network::OpenFile(QStringLiteral(PALIX_DEMO_NETWORK)));
    SetAWBViews(awbviews::Views());
  }
  void TearDown() override {
    if (auto* main = fAWBMain::Current()) main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    linksvc::LinkServicesApp::Global().ReleaseLink();
    lonsim::Network::SetCurrent(nullptr);
  }
  // The welcome dialog, when it shows in the loop: Open Existing Job, the
  // job of that row, OK.
  static void openJobInWelcome(platform::testing::RealModalLoop& loop, int row) {
    loop.then([](QWidget* dialog) { platform::testing::PostClick(dialog, "optWelcome1"); })
        .then([row](QWidget* dialog) {
          auto* list = dialog->findChild<QTreeWidget*>("lvwWelcome");
          list->setCurrentItem(list->topLevelItem(row));
          platform::testing::PostClick(dialog, "cmdOKCancelHelp0");
        });
  }
  // The main window on the first job of the welcome dialog, active, once
  // its tree has loaded; none when it did not come up.
  fAWBMain* showJobChosen(platform::testing::RealModalLoop& loop) {
    openJobInWelcome(loop, 0);
    fAWBMain::ShowNew();
    fAWBMain* w = fAWBMain::Current();
    if (!w) return nullptr;
    QApplication::setActiveWindow(w);
    return clock_->RunUntil([&] { return w->isEnabled(); }, 600000) ? w : nullptr;
  }
  void writeJob(const QString& name, const QJsonArray& devices) const {
    const QString folder = QDir(data_).filePath("Palix AWB");
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(name + ".awb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{"format", "PalixAWB job"},
                                      {"version", 1},
                                      {"header", QJsonObject{{"JobName", name}}},
                                      {"devices", devices}})
                .toJson());
  }

  platform::ScopedVirtualClock clock_;
  QString data_ = platform::testing::MakeTempFolder("data");
};

TEST_F(TreeLoadTest, DiscoveryRunsBehindTheWaitWindowAndTheTreeShowsLiveDevicesInTextColourAndTheOthersGrey) {
  writeJob(
      "Demo",
      {QJsonObject{{"NeuronID", "05C1A2000101"}, {"DeviceName", "VAV-101"}, {"GroupName", "Floor 1"}, {"IsVAV", true}},
       QJsonObject{{"NeuronID", "05C1A20009FF"}, {"DeviceName", "Old box"}, {"IsVAV", true}}});
  platform::testing::RealModalLoop loop;
  openJobInWelcome(loop, 0);
  platform::testing::AccessibleEvents heard;
  fAWBMain::ShowNew();
  fAWBMain* w = fAWBMain::Current();
  ASSERT_NE(w, nullptr);

  // Halfway through, the wait window is up over the disabled main window,
  // its Cancel button usable, and the tree shows what was found so far.
  int announced = 0;
  bool sawWait = false;
  auto watch = linksvc::LinkServicesApp::Global().LinkManager()->DeviceAddedToLink.subscribe(
      [&](const QString&, const QString&, const QString&, const QString&) {
        if (++announced != 6) return;
        QWidget* wait = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->objectName() == "fDlgFindingEquipment" && top->isVisible()) wait = top;
        ASSERT_TRUE(wait);
        sawWait = true;
        EXPECT_EQ(wait->template findChild<QLabel*>("lblWaitForDiscovery")->text(),
                  "Finding equipment on domain ZL...");
        EXPECT_TRUE(wait->template findChild<QPushButton*>("CancelButton")->isEnabled());
        EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(wait->cursor().shape(), Qt::WaitCursor);
        EXPECT_EQ(w->cursor().shape(), Qt::WaitCursor);
        EXPECT_EQ(w->treMain->Count(), 3 + 5 + 2);  // root, branches, five devices, a group and its member
        Grab(wait, "finding_equipment.png");
        Grab(w, "tree_during_discovery.png");
      });
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(clock_->RunUntil([&] { return w->isEnabled(); }, 600000));
  EXPECT_TRUE(sawWait);
  EXPECT_EQ(announced, 11);  // VAV-104 does not answer
  // The wait is heard once, as it begins.
  EXPECT_EQ(heard.announcements().count("Finding equipment on domain ZL..."), 1)
      << heard.announcements().join(" | ").toStdString();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == "fDlgFindingEquipment") {
      EXPECT_FALSE(top->isVisible());
    }
  }
  EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);

  controls::TreeView& tree = *w->treMain;
  QStringList rootChildren;
  for (const QString& k : tree.Keys())
    if (tree.Parent(k) == "kRoot") rootChildren << tree.Text(k);
  EXPECT_EQ(rootChildren, (QStringList{"All VAV Boxes", "Floor 1", "Other Equipment"}));
  // Every device announced, and the job's old box, once under a branch.
  EXPECT_EQ(tree.Children("kVAVs") + tree.Children("kOther"), 11 + 1);
  EXPECT_FALSE(tree.Exists("kDV_05C1A2000104") || tree.Exists("kDO_05C1A2000104"));
  EXPECT_EQ(tree.ForeColor("kDV_05C1A2000101"), color::WindowText);
  EXPECT_EQ(tree.ForeColor("kDG_05C1A2000101"), color::WindowText);
  EXPECT_EQ(tree.ForeColor("kDO_0B2200A10001"), color::WindowText);
  EXPECT_EQ(tree.ForeColor("kDV_05C1A20009FF"), color::GrayText);
  EXPECT_EQ(tree.Tag("kDV_05C1A20009FF"), "VOF");
  EXPECT_TRUE(tree.Tag("kDV_05C1A2000101").startsWith("VON"));
  EXPECT_EQ(tree.Tag("kDV_05C1A2000101").size(), 3 + 8);
  EXPECT_EQ(tree.Text("kRoot"), "Demo");
  for (const char* key : {"kVAVs", "kOther", "kGP_Floor 1"}) tree.setExpanded(key, true);
  Grab(w, "tree_after_discovery.png");

  // A click on a live box brings its Equipment tab.
  tree.setSelectedItem("kDV_05C1A2000101");
  tree.NodeClick.raise(QStringLiteral("kDV_05C1A2000101"));
  EXPECT_EQ(w->ssTabMain->currentIndex(), 2);
}

TEST_F(TreeLoadTest, CancelInTheWaitWindowShowsTheWelcomeAgainAndTheNextJobsTreeLoadsAnew) {
  writeJob("Demo", {});
  writeJob("Other", {});
  platform::testing::RealModalLoop loop;
  openJobInWelcome(loop, 0);
  fAWBMain::ShowNew();
  fAWBMain* w = fAWBMain::Current();
  ASSERT_NE(w, nullptr);

  // The third device announced: Cancel. The welcome dialog comes back and
  // the technician opens the other job, whose tree loads in full.
  int announced = 0;
  platform::testing::RealModalLoop again;
  openJobInWelcome(again, 1);
  auto cancel = linksvc::LinkServicesApp::Global().LinkManager()->DeviceAddedToLink.subscribe(
      [&](const QString&, const QString&, const QString&, const QString&) {
        if (++announced != 3) return;
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->objectName() == "fDlgFindingEquipment" && top->isVisible())
            top->findChild<QPushButton*>("CancelButton")->click();
      });
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(clock_->RunUntil([&] { return w->isEnabled(); }, 600000));
  EXPECT_EQ(again.shows(), 1);
  EXPECT_EQ(w->treMain->Text("kRoot"), "Other");
  EXPECT_EQ(w->treMain->Children("kVAVs") + w->treMain->Children("kOther"), 11);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int waits = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) waits += top->objectName() == "fDlgFindingEquipment";
  EXPECT_EQ(waits, 0);  // both wait windows are gone
}

// Each move between boxes is told of the window shown alone: the Equipment
// tab's values that changed (its boxes' new texts kept to themselves) and
// the tree's own item, nothing of the air-balancing window the move makes
// out of sight, no name that stays as it was. Qt tells of its widgets only
// where a reader listens (run under the screen reader's desktop, "-platform xcb").
TEST_F(TreeLoadTest, AMoveBetweenBoxesTellsTheReaderOfTheWindowShownAloneAndOfWhatChanged) {
  writeJob("Demo", {});
  platform::testing::RealModalLoop loop;
  fAWBMain* w = showJobChosen(loop);
  ASSERT_NE(w, nullptr);
  // (The layer finds the reader as the window first shows.)
  if (!platform::testing::AccessibleEvents::live()) GTEST_SKIP() << "no reader listens";
  TreeView& tree = *w->treMain;
  tree.setExpanded("kVAVs", true);
  tree.setFocus();
  QStringList boxes;
  for (const QString& key : tree.Keys())
    if (tree.Parent(key) == "kVAVs") boxes << key;
  ASSERT_GE(boxes.size(), 4);
  tree.setSelectedItem(boxes[0]);
  tree.NodeClick.raise(boxes[0]);
  for (const QString& key : boxes.mid(1, 3)) {
    SCOPED_TRACE(key.toStdString());
    QHash<const QObject*, QString> names;
    for (QWidget* widget : w->findChildren<QWidget*>())
      names.insert(widget, QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name));
    platform::testing::AccessibleEvents heard(platform::testing::AccessibleEvents::AlsoQts);
    tree.setSelectedItem(key);
    tree.NodeClick.raise(key);
    EXPECT_EQ(w->lblUnitValue->text(), tree.Text(key));
    for (const auto& e : heard.all()) {
      const QString what = e.object ? e.object->objectName() : QStringLiteral("an item");
      EXPECT_TRUE(e.shown) << what.toStdString() << " " << e.type;
      if (e.type == QAccessible::NameChanged && e.object && names.contains(e.object)) {
        EXPECT_NE(e.name, names.value(e.object)) << what.toStdString();
      }
    }
    // The tab's boxes keep their new texts to themselves: the reader is in the tree.
    for (const auto& e : heard.all())
      EXPECT_FALSE(e.type == QAccessible::TextUpdated || e.type == QAccessible::TextInserted ||
                   e.type == QAccessible::TextRemoved || e.type == QAccessible::TextCaretMoved)
          << (e.object ? e.object->objectName().toStdString() : std::string("an item"));
    EXPECT_EQ(heard.of(QAccessible::Focus).size(), 1);
    EXPECT_LE(heard.all().size(), 20);
  }
}

// Down through the boxes by the keyboard, as a reader follows it: each move
// is one focus event for the box reached, sent as the key is handled, and
// the Equipment tab shows the box.
TEST_F(TreeLoadTest, EachKeyboardMoveThroughTheBoxesIsOneFocusEventForTheBoxReached) {
  writeJob("Demo", {});
  platform::testing::RealModalLoop loop;
  fAWBMain* w = showJobChosen(loop);
  ASSERT_NE(w, nullptr);
  TreeView& tree = *w->treMain;
  tree.setExpanded("kVAVs", true);
  tree.setFocus();
  tree.setSelectedItem("kVAVs");
  for (int move = 0; move < 4; ++move) {
    SCOPED_TRACE(move);
    platform::testing::AccessibleEvents heard;
    QTest::keyClick(&tree, Qt::Key_Down);
    const QString box = tree.SelectedItem();
    ASSERT_EQ(tree.Parent(box), "kVAVs");
    ASSERT_EQ(heard.all().size(), 1);
    EXPECT_EQ(heard.all()[0].type, QAccessible::Focus);
    EXPECT_EQ(heard.all()[0].name, tree.Text(box));
    EXPECT_EQ(w->ssTabMain->currentIndex(), 2);
    EXPECT_EQ(w->lblUnitValue->text(), tree.Text(box));
  }
}

}  // namespace
