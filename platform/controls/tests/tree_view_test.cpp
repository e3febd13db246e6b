// The tree view: nodes by key under sorted parents, tags and text colours,
// NodeClick from the technician only, and nodes read by a screen reader.
#include "platform/controls/tree_view.h"

#include "platform/controls/ole_color.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/error.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMap>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using controls::TreeView;

// A job tree: the root, two sorted branches, devices and a group.
void Fill(TreeView& tree) {
  tree.Add("", "kRoot", "North Wing");
  tree.setSorted("kRoot", true);
  tree.Add("kRoot", "kVAVs", "All VAV Boxes");
  tree.Add("kRoot", "kOther", "Other Equipment");
  tree.Add("kRoot", "kGP_Lobby", "Lobby");
  tree.setSorted("kVAVs", true);
  tree.Add("kVAVs", "kDV_2", "vav-2");
  tree.Add("kVAVs", "kDV_1", "VAV-1");
  tree.Add("kVAVs", "kDV_3", "VAV-3");
  tree.setTag("kDV_1", "VON17");
  tree.Add("kGP_Lobby", "kDG_1", "VAV-1");
  for (const char* key : {"kRoot", "kVAVs", "kGP_Lobby"}) tree.EnsureVisible(tree.Child(key));
}

TEST(TreeView, NodesByKeyUnderParentsThatSortTheirChildren) {
  TreeView tree;
  Fill(tree);
  EXPECT_EQ(tree.Count(), 8);
  EXPECT_EQ(tree.Keys(), QStringList({"kRoot", "kVAVs", "kDV_1", "kDV_2", "kDV_3", "kGP_Lobby", "kDG_1", "kOther"}));
  EXPECT_EQ(tree.Child("kVAVs"), "kDV_1");  // letter case aside: VAV-1, vav-2, VAV-3
  EXPECT_EQ(tree.Parent("kDG_1"), "kGP_Lobby");
  EXPECT_EQ(tree.Parent("kRoot"), "");
  EXPECT_EQ(tree.Child("kOther"), "");
  EXPECT_EQ(tree.Text("kDV_2"), "vav-2");
  EXPECT_EQ(tree.Tag("kDV_1"), "VON17");
  EXPECT_EQ(tree.Tag("kDV_2"), "");

  // A key already there, or a parent that is not, raises; the tree is unchanged.
  try {
    tree.Add("kVAVs", "kDV_1", "again");
    ADD_FAILURE();
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), platform::err::KeyAlreadyInCollection);
  }
  EXPECT_EQ(tree.Text("kDV_1"), "VAV-1");
  try {
    tree.Add("kGP_None", "kDG_9", "VAV-9");
    ADD_FAILURE();
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), platform::err::SubscriptOutOfRange);
  }
  EXPECT_FALSE(tree.Exists("kDG_9"));

  // Removing a node takes its children; its keys can be used again.
  tree.Remove("kGP_Lobby");
  EXPECT_FALSE(tree.Exists("kDG_1"));
  tree.Add("kRoot", "kGP_Lobby", "Lobby");
  EXPECT_EQ(tree.Children("kGP_Lobby"), 0);
  tree.Clear();
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_EQ(tree.SelectedItem(), "");
}

// Names as a site has them: letter case, digits, spaces and marks, texts
// that are the same (in the order they came) and the same but for case.
const char* const kMixedNames[] = {"vav-10", "VAV-2", "vav-2", "VAV-1", "Vav-1", "AHU", "ahu",    "AHU",
                                   "ahu 1",  "Ahu1",  "ahu_1", "10",    "9",     "",    "Zone B", "zone a",
                                   "Ärger",  "arger", "VAV-2", "b",     "B",     "a",   "vav-02"};
// The keys "k0".. of kMixedNames in the order a sorted branch shows them.
const char* const kMixedOrder = "k13 k11 k12 k21 k5 k7 k6 k8 k9 k10 k17 k20 k19 k22 k3 k4 k0 k1 k18 k2 k15 k14 k16";

// The keys of a node's children in the order shown, as "k1 k2 ...".
std::string ChildKeys(const TreeView& tree, const QString& parent) {
  QStringList keys;
  for (const QString& k : tree.Keys())
    if (tree.Parent(k) == parent) keys << k;
  return keys.join(' ').toStdString();
}

TEST(TreeView, ASortedBranchOrdersMixedNamesTheSameHoweverItIsFilled) {
  for (const bool sortedFirst : {true, false}) {
    SCOPED_TRACE(sortedFirst ? "children added to a sorted branch" : "a filled branch sorted after");
    TreeView tree;
    tree.Add("", "kRoot", "Site");
    if (sortedFirst) tree.setSorted("kRoot", true);
    for (int i = 0; i < int(std::size(kMixedNames)); ++i)
      tree.Add("kRoot", QStringLiteral("k%1").arg(i), QString::fromUtf8(kMixedNames[i]));
    tree.setSorted("kRoot", true);
    tree.setSorted("kRoot", true);  // sorting again keeps the order
    EXPECT_EQ(ChildKeys(tree, "kRoot"), kMixedOrder);
    for (int i = 0; i < int(std::size(kMixedNames)); ++i)
      EXPECT_EQ(tree.Text(QStringLiteral("k%1").arg(i)), QString::fromUtf8(kMixedNames[i]));
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), "");
  }
}

TEST(TreeView, ARenamedNodeTakesItsPlaceAmongTheOthers) {
  struct Rename {
    const char* key;
    const char* text;
    const char* order;  // the branch afterwards
  };
  // Each rename on the branch as the one before left it, from a, B, b, c, d
  // (k0 to k4).
  const Rename renames[] = {
      {"k3", "C", "k0 k1 k2 k3 k4"},   // still between its neighbours
      {"k4", "aa", "k0 k4 k1 k2 k3"},  // forward
      {"k0", "z", "k4 k1 k2 k3 k0"},   // to the end
      {"k4", "b", "k1 k4 k2 k3 k0"},   // the same as a later one: before it
      {"k0", "b", "k1 k4 k2 k0 k3"},   // the same as earlier ones: after them
      {"k3", "0", "k3 k1 k4 k2 k0"},   // digits first
  };
  TreeView tree;
  tree.Add("", "kRoot", "Site");
  tree.setSorted("kRoot", true);
  const char* texts[] = {"a", "B", "b", "c", "d"};
  for (int i = 4; i >= 0; --i) tree.Add("kRoot", QStringLiteral("k%1").arg(i), texts[i]);
  ASSERT_EQ(ChildKeys(tree, "kRoot"), "k0 k1 k2 k3 k4");
  tree.setSelectedItem("k0");
  for (const Rename& r : renames) {
    SCOPED_TRACE(std::string(r.key) + " to " + r.text);
    tree.setText(r.key, r.text);
    EXPECT_EQ(tree.Text(r.key), r.text);
    EXPECT_EQ(ChildKeys(tree, "kRoot"), r.order);
  }
  EXPECT_EQ(tree.SelectedItem(), "k0");  // the selection moves with its node
}

TEST(TreeView, TextColoursAndExpansion) {
  TreeView tree;
  Fill(tree);
  EXPECT_EQ(tree.ForeColor("kDV_3"), controls::color::WindowText);
  tree.setForeColor("kDV_3", controls::color::GrayText);
  EXPECT_EQ(tree.ForeColor("kDV_3"), controls::color::GrayText);
  EXPECT_EQ(tree.findItems("VAV-3", Qt::MatchRecursive).first()->foreground(0).color(),
            tree.palette().color(QPalette::Disabled, QPalette::Text));
  EXPECT_TRUE(tree.Expanded("kVAVs"));
  tree.setExpanded("kVAVs", false);
  EXPECT_FALSE(tree.Expanded("kVAVs"));
  tree.EnsureVisible("kDV_2");
  EXPECT_TRUE(tree.Expanded("kVAVs"));
}

TEST(TreeView, NodeClickFollowsTheTechnicianNotTheCode) {
  TreeView tree;
  Fill(tree);
  tree.show();
  QStringList clicks;
  auto sub = tree.NodeClick.subscribe([&](const QString& key) { clicks << key; });
  tree.setSelectedItem("kRoot");
  EXPECT_EQ(tree.SelectedItem(), "kRoot");
  EXPECT_TRUE(clicks.isEmpty());

  QTreeWidgetItem* box = tree.findItems("vav-2", Qt::MatchRecursive).first();
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(box).center());
  EXPECT_EQ(clicks, QStringList({"kDV_2"}));
  EXPECT_EQ(tree.SelectedItem(), "kDV_2");
  // A click on the node already selected is a click too.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(box).center());
  tree.setFocus();
  QTest::keyClick(&tree, Qt::Key_Down);
  EXPECT_EQ(clicks, QStringList({"kDV_2", "kDV_2", "kDV_3"}));
}

TEST(TreeView, AScreenReaderReadsANodesText) {
  TreeView tree;
  Fill(tree);
  tree.show();
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&tree);
  ASSERT_NE(view, nullptr);
  QStringList names;
  for (int i = 0; i < view->childCount(); ++i) names << view->child(i)->text(QAccessible::Name);
  for (const char* text : {"North Wing", "All VAV Boxes", "VAV-1", "vav-2", "Lobby", "Other Equipment"})
    EXPECT_TRUE(names.contains(text)) << text << " in " << names.join(", ").toStdString();
}

// The tree shown with the keyboard focus in it.
void ShowFocused(TreeView& tree) {
  tree.show();
  QApplication::setActiveWindow(&tree);
  tree.setFocus();
}

// The tree's accessible items by their texts.
QMap<QString, QAccessibleInterface*> Items(TreeView& tree) {
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&tree);
  QMap<QString, QAccessibleInterface*> items;
  for (int i = 0; i < view->childCount(); ++i) {
    QAccessibleInterface* item = view->child(i);
    EXPECT_EQ(view->indexOfChild(item), i) << item->text(QAccessible::Name).toStdString();
    items.insert(item->text(QAccessible::Name), item);
  }
  return items;
}

TEST(TreeView, EveryNodeKeepsItsAccessibleObjectWhileTheTreeMovesAndChanges) {
  TreeView tree;
  Fill(tree);
  ShowFocused(tree);
  const QMap<QString, QAccessibleInterface*> before = Items(tree);
  ASSERT_EQ(before.size(), 7);
  EXPECT_EQ(before.value("vav-2")->role(), QAccessible::TreeItem);

  tree.setSelectedItem("kDV_1");
  QTest::keyClick(&tree, Qt::Key_Down);
  ASSERT_EQ(tree.SelectedItem(), "kDV_2");
  EXPECT_EQ(Items(tree), before);
  EXPECT_TRUE(before.value("vav-2")->state().focused);
  EXPECT_TRUE(before.value("vav-2")->state().selected);
  EXPECT_FALSE(before.value("VAV-1")->state().focused);

  // A node added before the others, a branch closed and opened, a node
  // renamed: the others keep theirs, in their new places.
  tree.Add("kVAVs", "kDV_0", "VAV-0");
  tree.setExpanded("kGP_Lobby", false);
  tree.setText("kDV_3", "AAA");
  tree.setExpanded("kGP_Lobby", true);
  QMap<QString, QAccessibleInterface*> after = Items(tree);
  EXPECT_EQ(after.size(), 8);
  EXPECT_EQ(after.take("AAA"), before.value("VAV-3"));
  after.remove("VAV-0");
  QMap<QString, QAccessibleInterface*> others = before;
  others.remove("VAV-3");
  EXPECT_EQ(after, others);

  // A node removed is no item any more.
  tree.Remove("kDV_2");
  EXPECT_FALSE(Items(tree).contains("vav-2"));
  EXPECT_EQ(Items(tree).value("VAV-1"), before.value("VAV-1"));
}

TEST(TreeView, AMoveByTheKeyboardIsOneFocusEventForTheNodeThatBecameCurrent) {
  TreeView tree;
  Fill(tree);
  ShowFocused(tree);
  ASSERT_TRUE(tree.hasFocus());
  tree.setSelectedItem("kDV_1");
  const QMap<QString, QAccessibleInterface*> items = Items(tree);
  for (const auto& [key, text] : {std::pair{Qt::Key_Down, "vav-2"}, {Qt::Key_Down, "VAV-3"}, {Qt::Key_Up, "vav-2"}}) {
    SCOPED_TRACE(text);
    platform::testing::AccessibleEvents heard;
    QTest::keyClick(&tree, key);
    const auto focus = heard.of(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1);
    EXPECT_EQ(focus[0].name, text);
    EXPECT_EQ(focus[0].role, items.value(text)->role());
    // Nothing else: the node heard is the one selected.
    EXPECT_EQ(heard.all().size(), 1);
    EXPECT_TRUE(focus[0].state.selected);
  }
  // A key that changes the selection and moves nothing tells the change.
  platform::testing::AccessibleEvents heard;
  QTest::keyClick(&tree, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(tree.SelectedItem(), "");
  ASSERT_EQ(heard.all().size(), 1);
  EXPECT_EQ(heard.all()[0].type, QAccessible::SelectionRemove);
  EXPECT_EQ(heard.all()[0].name, "vav-2");
  // The code's or the mouse's change of the selection is told as it comes.
  heard.clear();
  tree.setSelectedItem("kDV_3");
  EXPECT_EQ(heard.of(QAccessible::SelectionAdd).size(), 1);
}

// A key that opens the current node says so, once, where the node stays
// current; a key that closes it, moves on, or opens nothing says nothing of it.
TEST(TreeView, ANodeTheKeysOpenIsSaidExpandedOnce) {
  TreeView tree;
  Fill(tree);
  ShowFocused(tree);
  tree.setExpanded("kVAVs", false);
  tree.setSelectedItem("kVAVs");
  struct Step {
    Qt::Key key;
    QStringList heard;
    bool expanded;
  };
  for (const Step& step :
       {Step{Qt::Key_Right, {"expanded"}, true}, Step{Qt::Key_Left, {}, false}, Step{Qt::Key_Plus, {"expanded"}, true},
        Step{Qt::Key_Plus, {}, true}, Step{Qt::Key_Right, {}, true}, Step{Qt::Key_Right, {}, true}}) {
    SCOPED_TRACE(static_cast<int>(step.key));
    platform::testing::AccessibleEvents heard;
    QTest::keyClick(&tree, step.key);
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.announcements(), step.heard);
    EXPECT_EQ(tree.Expanded("kVAVs"), step.expanded);
  }
  // The last two Rights went down to the first box, which has no children.
  EXPECT_EQ(tree.SelectedItem(), "kDV_1");
}

// Tab into the tree: its current node is heard after the tree itself; a
// tree with no current node says nothing more.
TEST(TreeView, TakingTheFocusTellsTheCurrentNode) {
  QWidget window;
  auto* before = new QLineEdit(&window);
  auto* tree = new TreeView(&window);
  tree->move(0, 40);
  Fill(*tree);
  window.show();
  QApplication::setActiveWindow(&window);
  before->setFocus();
  tree->setSelectedItem("kDV_1");
  ASSERT_TRUE(before->hasFocus());
  {
    platform::testing::AccessibleEvents heard;
    tree->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.focused(), QStringList{"VAV-1"});
  }

  before->setFocus();
  tree->setCurrentItem(nullptr);
  platform::testing::AccessibleEvents heard;
  tree->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(heard.focused(), QStringList());
}

// A key still comes to the window's focus widget while Qt counts no window
// active (between a window going and the next one's activation reaching
// Qt): the move is heard. While another window of ours is active, a move
// made from code is not the reader's focus.
TEST(TreeView, AMoveIsHeardWhileItsWindowGivesTheTreeTheKeysThoughNoWindowIsActive) {
  TreeView tree;
  Fill(tree);
  ShowFocused(tree);
  tree.setSelectedItem("kDV_1");
  QApplication::setActiveWindow(nullptr);
  ASSERT_FALSE(tree.hasFocus());
  ASSERT_EQ(tree.window()->focusWidget(), &tree);
  {
    platform::testing::AccessibleEvents heard;
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(heard.focused(), QStringList{"vav-2"});
    EXPECT_TRUE(Items(tree).value("vav-2")->state().focused);
  }

  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  platform::testing::AccessibleEvents heard;
  tree.setSelectedItem("kDV_3");
  EXPECT_EQ(heard.focused(), QStringList());
  EXPECT_FALSE(Items(tree).value("VAV-3")->state().focused);
}

// A job's tree with a device off the link, to look at: PALIX_SCREENSHOT_DIR
// names the folder.
TEST(TreeView, Pictures) {
  const QString dir = qEnvironmentVariable("PALIX_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "PALIX_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  TreeView tree;
  Fill(tree);
  tree.setForeColor("kDV_3", controls::color::GrayText);
  tree.Add("kOther", "kDO_4", "Fan 4");
  tree.EnsureVisible("kDO_4");
  tree.setSelectedItem("kDV_1");
  tree.resize(220, 220);
  tree.show();
  EXPECT_TRUE(tree.grab().save(dir + "/tree-devices.png"));
}

}  // namespace
