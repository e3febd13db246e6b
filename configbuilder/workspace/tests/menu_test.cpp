// The commands: enabling and captions of the File and Edit items for each
// kind of focus and selection, the cut and copy states, and the events each
// command raises.
#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/cMenuCB.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/cStatusBarCB.h"
#include "configbuilder/workspace/modMain.h"
#include "configbuilder/workspace/tests/cb_fixture.h"
#include "outside/plugins/tests/pcf_files.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <map>
#include <memory>

namespace {

// A menu item that records its state. writes counts only setEnabled calls, so a test can tell
// whether an unchanged selection caused an update.
class FakeItem : public MenuItemControl {
 public:
  bool Enabled() const override { return enabled; }
  void setEnabled(bool b) override {
    enabled = b;
    ++writes;
  }
  QString Caption() const override { return caption; }
  void setCaption(const QString& s) override { caption = s; }
  bool Checked() const override { return checked; }
  void setChecked(bool b) override { checked = b; }
  bool Visible() const override { return visible; }
  void setVisible(bool b) override { visible = b; }
  bool enabled = true, checked = false, visible = true;
  QString caption;
  int writes = 0;
};

// A window whose menu items live in a map keyed by array and index. Items in most arrays are made
// on first use, which lets a test read any item, including one the menu never touched.
class FakeWindow : public MenuCBWindow {
 public:
  MenuItemControl* MenuItem(MenuArray array, int index) override {
    // mnuPopupFeature and mnuPIFeature behave like loaded control arrays: index 0 always exists,
    // and a higher index exists only after LoadMenuItem, so an unloaded one returns nullptr.
    if (Loaded(array) && index > 0 && !items.count({array, index})) return nullptr;
    return &items[{array, index}];
  }
  static bool Loaded(MenuArray a) { return a == MenuArray::mnuPopupFeature || a == MenuArray::mnuPIFeature; }
  MenuItemControl* LoadMenuItem(MenuArray array, int index) override { return &items[{array, index}]; }
  void UnloadMenuItem(MenuArray array, int index) override { items.erase({array, index}); }
  // Gives 0 first and then the loaded indexes above 0 in ascending order, since the map sorts by
  // array and index. For example, two loaded features give {0, 1, 2}.
  QList<int> MenuItemIndexes(MenuArray array) override {
    QList<int> indexes{0};
    for (const auto& [key, item] : items)
      if (key.first == array && key.second > 0) indexes << key.second;
    return indexes;
  }
  // Each button is recorded as "index caption tag", for example "2 &Summary 2".
  void LoadFeatureButton(int k, const QString& sCaption, int iTag) override {
    buttons << QStringLiteral("%1 %2 %3").arg(k).arg(sCaption).arg(iTag);
  }
  void ClearFeatureButtons() override { buttons.clear(); }
  QStringList buttons;
  FakeItem& item(MenuArray array, int index) { return items[{array, index}]; }
  int ListMouseRow() override { return listMouseRow; }
  void setListRow(int row) override { listRow = row; }
  int TreeMouseRow() override { return treeMouseRow; }
  void setTreeRow(int row) override { treeRow = row; }
  void PopupMenu(PopupMenuId menu, double X, double Y, bool bAtMouse) override {
    popups.push_back({menu, X, Y, bAtMouse});
  }
  void ShowOptions() override { log << "options"; }
  void ShowAbout() override { log << "about"; }
  PIWorkspaceWindow* Workspace() override { return nullptr; }

  struct Popup {
    PopupMenuId menu;
    double x, y;
    bool atMouse;
  };
  std::map<std::pair<MenuArray, int>, FakeItem> items;
  // Mouse rows of -1 mean no row under the mouse. The set rows start at -99 so that a test can see
  // whether the menu wrote one.
  int listMouseRow = -1, listRow = -99, treeMouseRow = -1, treeRow = -99;
  std::vector<Popup> popups;
  QStringList log;
};

class Menu : public cbtest::CBTest {
 protected:
  void SetUp() override {
    CBTest::SetUp();
    // Each test gets a new registry, so View choices stored by the menu in one test are not seen
    // by the next.
    modMain::g_oRegistry = std::make_shared<cRegistryCB>();
    // The View choices the commands start from, whatever an earlier test stored.
    modMain::g_oRegistry->setStatusBarMode(true);
    modMain::g_oRegistry->setAddressBarMode(true);
    folder_ = platform::testing::MakeTempFolder("menu");
    // New Folder asks for the current folder, which is the test's temporary folder, so a folder
    // made by a command lands there.
    subs_.push_back(ops_.GetCurrentFolder.subscribe([this](QString& f) { f = folder_; }));
    menu_ = std::make_unique<cMenuCB>();
    // The first Init has no status bar and no plug-in manager. MenuFeatures calls Init again with
    // both.
    menu_->Init(frm_, nullptr, &ops_, nullptr);
    // Builds a handler that ignores any arguments and records the signal's name, so one helper
    // fits signals of every signature.
    auto log = [this](const char* name) { return [this, name](auto&&...) { events_ << name; }; };
    subs_.push_back(menu_->BrowseFolder.subscribe(log("BrowseFolder")));
    subs_.push_back(menu_->DoNewPCF.subscribe(log("DoNewPCF")));
    subs_.push_back(menu_->GotoStartup.subscribe(log("GotoStartup")));
    subs_.push_back(menu_->RefreshTree.subscribe(log("RefreshTree")));
    subs_.push_back(
        menu_->Rename.subscribe([this](bool bFile) { events_ << (bFile ? "Rename file" : "Rename folder"); }));
    subs_.push_back(menu_->UpdatedOptions.subscribe(log("UpdatedOptions")));
    subs_.push_back(menu_->UpdateFileList.subscribe(log("UpdateFileList")));
    subs_.push_back(menu_->UpdateFileListIcons.subscribe(log("UpdateFileListIcons")));
    subs_.push_back(menu_->UpdateLayout.subscribe(log("UpdateLayout")));
  }
  // The subscriptions go first, then the menu, whose destruction writes the View choices into the
  // registry, and only then the registry.
  void TearDown() override {
    subs_.clear();
    menu_.reset();
    modMain::g_oRegistry.reset();
  }
  FakeItem& Files(int i) { return frm_.item(MenuArray::mnuFiles, i); }
  FakeItem& Edits(int i) { return frm_.item(MenuArray::mnuEdits, i); }
  // Enabled state of Cut, Copy, Paste, Paste Special.
  QString EditState() {
    QString s;
    for (int i = 0; i < 4; ++i) s += Edits(i).enabled ? '1' : '0';
    return s;
  }
  // Returns the events so far and leaves the list empty for the next step.
  QStringList TakeEvents() { return std::exchange(events_, {}); }

  FakeWindow frm_;
  QString folder_;
  cFileOps ops_;
  std::unique_ptr<cMenuCB> menu_;
  QStringList events_;
  std::vector<platform::Subscription> subs_;
};

// Files(1) is Open, Files(3) Delete and Files(4) Rename. With the list focused, both follow only
// the selected file, whatever the folder flags are. With the tree focused, the captions name the
// folder, Delete follows setFolderHasPCFsOnly, Rename follows setCanRenameFolder, and every Edit
// item is off. Setting the tree's focus clears the list's, as the focus checks show.
TEST_F(Menu, FileAndEditItemsFollowFocusSelectionAndFolder) {
  EXPECT_FALSE(Files(1).enabled);  // Open waits for features
  struct Case {
    const char* what;
    bool list, tree, selected, deletable, renamable;
    const char* deleteCaption;
    const char* renameCaption;
    bool deleteOn, renameOn;
    const char* edits;
  };
  const Case cases[] = {
      {"list, a file", true, false, true, false, false, "&Delete File", "&Rename File", true, true, "1100"},
      {"list, no file", true, false, false, true, true, "&Delete File", "&Rename File", false, false, "0000"},
      {"tree, deletable", false, true, true, true, false, "&Delete Folder", "&Rename Folder", true, false, "0000"},
      {"tree, renamable", false, true, true, false, true, "&Delete Folder", "&Rename Folder", false, true, "0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    menu_->setSelectedFilename(c.selected ? "/f/a.pcf" : "");
    menu_->setFolderHasPCFsOnly(c.deletable);
    menu_->setCanRenameFolder(c.renamable);
    if (c.list) menu_->setListHasFocus(true);
    if (c.tree) menu_->setTreeHasFocus(true);
    EXPECT_EQ(menu_->ListHasFocus(), c.list);
    EXPECT_EQ(menu_->TreeHasFocus(), c.tree);
    EXPECT_EQ(Files(3).caption, c.deleteCaption);
    EXPECT_EQ(Files(4).caption, c.renameCaption);
    EXPECT_EQ(Files(3).enabled, c.deleteOn);
    EXPECT_EQ(Files(4).enabled, c.renameOn);
    EXPECT_EQ(EditState(), c.edits);
  }
  // Neither pane: both disabled, captions kept.
  menu_->setTreeHasFocus(false);
  EXPECT_FALSE(Files(3).enabled);
  EXPECT_FALSE(Files(4).enabled);
  EXPECT_EQ(Files(3).caption, "&Delete Folder");

  // The same selection written twice updates the items once.
  menu_->setListHasFocus(true);
  // A changed file name makes one write, and the same name again makes none.
  const int writes = Files(3).writes;
  menu_->setSelectedFilename("/f/b.pcf");
  menu_->setSelectedFilename("/f/b.pcf");
  EXPECT_EQ(Files(3).writes, writes + 1);
}

// Copy leaves CutFilename empty, turns on all four Edit items and raises UpdateFileListIcons.
// Pasting keeps a copy pending, while pasting a cut ends it and turns the Paste items off. A paste
// with nothing pending still raises UpdateFileListIcons.
TEST_F(Menu, CutAndCopyStates) {
  menu_->setListHasFocus(true);
  menu_->setSelectedFilename("/f/a.pcf");
  TakeEvents();

  menu_->DoEditsMenu(1);  // Copy
  EXPECT_EQ(menu_->CutFilename(), "");
  EXPECT_EQ(EditState(), "1111");
  EXPECT_EQ(TakeEvents(), QStringList{"UpdateFileListIcons"});
  menu_->DoEditsMenu(2);  // Paste keeps a copy pending
  menu_->DoEditsMenu(2);
  EXPECT_EQ(EditState(), "1111");

  menu_->DoEditsMenu(0);  // Cut turns it into a cut
  EXPECT_EQ(menu_->CutFilename(), "/f/a.pcf");
  TakeEvents();
  menu_->DoEditsMenu(2);  // the paste ends the cut
  EXPECT_EQ(menu_->CutFilename(), "");
  EXPECT_EQ(EditState(), "1100");
  EXPECT_EQ(TakeEvents(), QStringList{"UpdateFileListIcons"});
  menu_->DoEditsMenu(2);  // nothing pending: only the clearing
  EXPECT_EQ(TakeEvents(), QStringList{"UpdateFileListIcons"});

  // Cut with no file selected forgets a pending copy.
  menu_->DoEditsMenu(1);
  menu_->setSelectedFilename("");
  menu_->DoEditsMenu(0);
  EXPECT_EQ(EditState(), "0000");

  // In the tree: Cut and Copy off, Paste follows the pending copy.
  menu_->setSelectedFilename("/f/a.pcf");
  menu_->DoEditsMenu(1);
  menu_->setTreeHasFocus(true);
  EXPECT_EQ(EditState(), "0011");
  menu_->DoNewMenu(1);  // New Folder keeps it (the folder is made in a test folder)
  EXPECT_EQ(EditState(), "0011");
  TakeEvents();
  menu_->DoNewMenu(0);  // New file clears it
  EXPECT_EQ(EditState(), "0000");
  EXPECT_EQ(TakeEvents(), (QStringList{"UpdateFileListIcons", "DoNewPCF"}));

  // Rename clears a cut too.
  menu_->setListHasFocus(true);
  menu_->DoEditsMenu(0);
  TakeEvents();
  menu_->DoFilesMenu(4);
  EXPECT_EQ(menu_->CutFilename(), "");
  EXPECT_EQ(TakeEvents(), (QStringList{"Rename file", "UpdateFileListIcons"}));
}

// View 0 switches the status bar and its check mark, and View 1 switched twice brings the address
// bar back, each raising UpdateLayout. The events then show View 3 raising GotoStartup, View 4
// BrowseFolder, and View 5 RefreshTree, or UpdateFileList once the list has focus. Tools 0 opens
// the window's options and then raises UpdatedOptions, and Help 3 shows About. View 2 and File 6
// raise nothing.
TEST_F(Menu, ViewToolsAndHelpCommands) {
  EXPECT_TRUE(menu_->ShowStatus());  // as the settings hold it
  EXPECT_TRUE(frm_.item(MenuArray::mnuViews, 0).checked);
  menu_->DoViewsMenu(0);
  EXPECT_FALSE(menu_->ShowStatus());
  EXPECT_FALSE(frm_.item(MenuArray::mnuViews, 0).checked);
  menu_->DoViewsMenu(1);
  menu_->DoViewsMenu(1);
  EXPECT_TRUE(menu_->ShowAddress());
  EXPECT_EQ(TakeEvents(), (QStringList{"UpdateLayout", "UpdateLayout", "UpdateLayout"}));

  menu_->DoViewsMenu(3);
  menu_->DoViewsMenu(4);
  menu_->DoViewsMenu(5);
  menu_->setListHasFocus(true);
  menu_->DoViewsMenu(5);
  menu_->DoViewsMenu(2);  // a separator
  menu_->DoFilesMenu(6);  // Exit is the window's
  menu_->DoToolsMenu(0, frm_);
  menu_->DoHelpsMenu(3, frm_);
  EXPECT_EQ(TakeEvents(),
            (QStringList{"GotoStartup", "BrowseFolder", "RefreshTree", "UpdateFileList", "UpdatedOptions"}));
  EXPECT_EQ(frm_.log, (QStringList{"options", "about"}));

  // The View choices are written when the commands end.
  menu_.reset();
  EXPECT_FALSE(modMain::g_oRegistry->StatusBarMode());
  EXPECT_TRUE(modMain::g_oRegistry->AddressBarMode());
}

// In the list, row -1 or the header row 0 gives the new-file pop-up. Row -2 with coordinates of -1
// takes the mouse row, here 3, selects it and opens the pop-up at the mouse. With no feature, the
// feature separator is hidden. After a Copy, the Paste items are shown in both list pop-ups, and
// given coordinates mean the pop-up does not open at the mouse.
TEST_F(Menu, PopupsShowTheirPasteItemsWhileSomethingIsPending) {
  using A = MenuArray;
  // The list: no row or the header gives the new-file pop-up.
  for (int row : {-1, 0}) {
    menu_->ShowListPopup(frm_, row, 100, 200);
    EXPECT_EQ(frm_.popups.back().menu, PopupMenuId::mnuNewFilePopup);
    EXPECT_FALSE(frm_.item(A::mnuNewEditPopup, 2).visible);
  }
  frm_.listMouseRow = 3;
  menu_->ShowListPopup(frm_, -2, -1, -1);
  EXPECT_EQ(frm_.popups.back().menu, PopupMenuId::mnuListPopup);
  EXPECT_TRUE(frm_.popups.back().atMouse);
  EXPECT_EQ(frm_.listRow, 3);
  EXPECT_FALSE(frm_.item(A::mnuPIPopupSep, 0).visible);  // no feature
  EXPECT_FALSE(frm_.item(A::mnuEditPopup, 2).visible);

  menu_->setListHasFocus(true);
  menu_->setSelectedFilename("/f/a.pcf");
  menu_->DoEditsMenu(1);
  menu_->ShowListPopup(frm_, 2, 100, 200);
  EXPECT_TRUE(frm_.item(A::mnuEditPopup, 3).visible);
  EXPECT_FALSE(frm_.popups.back().atMouse);
  menu_->ShowListPopup(frm_, -1, 100, 200);
  EXPECT_TRUE(frm_.item(A::mnuNewEditPopup, 3).visible);
  EXPECT_TRUE(frm_.item(A::mnuNewEditPopup, 3).enabled);

  // The tree: outside any row nothing; on a row its Delete and Rename follow the File menu.
  const size_t shown = frm_.popups.size();
  menu_->ShowTreePopup(frm_, -2, -1, -1);
  EXPECT_EQ(frm_.popups.size(), shown);
  menu_->setFolderHasPCFsOnly(true);
  menu_->setTreeHasFocus(true);
  menu_->ShowTreePopup(frm_, 2, 50, 60);
  EXPECT_EQ(frm_.treeRow, 2);
  EXPECT_EQ(frm_.popups.back().menu, PopupMenuId::mnuTreePopup);
  EXPECT_TRUE(frm_.item(A::mnuEditPopup2, 4).visible);
  EXPECT_TRUE(frm_.item(A::mnuFolderPopup, 3).enabled);
  EXPECT_FALSE(frm_.item(A::mnuFolderPopup, 4).enabled);
}

// Feature items from the selected file's plug-in, menu help and plug-in help.
class Bar : public StatusBarControl {
 public:
  void setStyle(int s) override { style = s; }
  void setSimpleText(const QString& t) override { simple = t; }
  void setPanelText(int, const QString&) override {}
  int style = 0;
  QString simple;
};

// The catalog maps the program ID in a.pcf's header to the PalixVAV plug-in, whose help file is
// "help/vav.CHM". b.pcf has no header, so it gets no plug-in.
class MenuFeatures : public Menu {
 protected:
  void SetUp() override {
    Menu::SetUp();
    using pluginstest::WritePcf;
    WritePcf(folder_ + "/catalog.json", R"({"format": 1,
      "plugIns": [{"id": "PalixVAV", "helpFile": "help/vav.CHM"}, {"id": "PalixVAV2", "helpFile": "vav.hlp"}],
      "programs": [{"programId": "99F3A75202030410", "deviceType": "PVC-100", "plugIn": "PalixVAV",
                    "items": {"Model": "PVC-100"}}]})");
    plugins::UseCatalogFile(folder_ + "/catalog.json");
    status_.Init(bar_);
    // Init runs again on the same menu, now with the status bar and the plug-in manager, so
    // feature items and menu help can work.
    menu_->Init(frm_, &status_, &ops_, &pim_);
    subs_.push_back(menu_->PIFeaturesChanged.subscribe([this] { events_ << "PIFeaturesChanged"; }));
    withPlugIn_ = WritePcf(folder_ + "/a.pcf", pluginstest::Header(pluginstest::kCooling) + "\nPalixVAV 1\n");
    without_ = WritePcf(folder_ + "/b.pcf", "not a configuration file");
  }
  // The menu, which was given status_ and pim_, is destroyed here before Menu::TearDown clears the
  // subscriptions and the registry.
  void TearDown() override {
    menu_.reset();
    Menu::TearDown();
  }
  // Menu help is read only while the bar is in style 1. Style 0 counts as no help, so the result
  // is empty.
  QString Help() const { return bar_->style == 1 ? bar_->simple : QString(); }

  cPIManagerCB pim_;
  cStatusBarCB status_;
  std::shared_ptr<Bar> bar_ = std::make_shared<Bar>();
  QString withPlugIn_, without_;
};

// Selecting a.pcf loads feature items 1 and 2 and hides placeholder 0. It also enables Open, adds
// one button per feature and raises PIFeaturesChanged. Selecting b.pcf unloads them all, shows the
// placeholder again, disables Open and clears the buttons.
TEST_F(MenuFeatures, SelectionBuildsTheFeatureItemsAndButtons) {
  using A = MenuArray;
  pim_.PCFSelectionChanged(withPlugIn_, nullptr);
  EXPECT_EQ(menu_->SelectedFilename(), withPlugIn_);
  EXPECT_EQ(frm_.MenuItemIndexes(A::mnuPIFeature), (QList<int>{0, 1, 2}));
  EXPECT_EQ(frm_.item(A::mnuPIFeature, 2).caption, "&Summary");
  EXPECT_TRUE(frm_.item(A::mnuPIFeature, 2).enabled);
  EXPECT_FALSE(frm_.item(A::mnuPIFeature, 0).visible);
  EXPECT_TRUE(Files(1).enabled);  // Open
  EXPECT_EQ(frm_.buttons, (QStringList{"1 Edit &Configuration Values 1", "2 &Summary 2"}));
  EXPECT_EQ(TakeEvents().last(), "PIFeaturesChanged");

  // The list pop-up copies them, with the separator.
  menu_->ShowListPopup(frm_, 1, 10, 10);
  EXPECT_EQ(frm_.MenuItemIndexes(A::mnuPopupFeature), (QList<int>{0, 1, 2}));
  EXPECT_EQ(frm_.item(A::mnuPopupFeature, 1).caption, "Edit &Configuration Values");
  EXPECT_FALSE(frm_.item(A::mnuPopupFeature, 0).visible);
  EXPECT_TRUE(frm_.item(A::mnuPIPopupSep, 0).visible);

  // A file without a plug-in removes them all.
  pim_.PCFSelectionChanged(without_, nullptr);
  EXPECT_EQ(frm_.MenuItemIndexes(A::mnuPIFeature), QList<int>{0});
  EXPECT_TRUE(frm_.item(A::mnuPIFeature, 0).visible);
  EXPECT_FALSE(Files(1).enabled);
  EXPECT_TRUE(frm_.buttons.isEmpty());
  EXPECT_EQ(TakeEvents().last(), "PIFeaturesChanged");
  menu_->ShowListPopup(frm_, 1, 10, 10);
  EXPECT_EQ(frm_.MenuItemIndexes(A::mnuPopupFeature), QList<int>{0});
  EXPECT_FALSE(frm_.item(A::mnuPIPopupSep, 0).visible);
}

// Captions are matched with their '&' and shortcut text as they appear. "&Summary" has no text
// until a file with that feature is selected. An empty caption, an obsolete one or a pop-up's name
// leaves style 0, as does closing the menu.
TEST_F(MenuFeatures, MenuHelpShowsTheFeatureOrTableText) {
  menu_->m_oMinMax_MenuBrowse("Cu&t\tCtrl+X");
  EXPECT_EQ(Help(), "Cuts the selected Palix configuration file.");
  menu_->m_oMinMax_MenuBrowse("&Summary");  // no feature list yet: no text
  EXPECT_EQ(Help(), "");
  EXPECT_EQ(bar_->style, 0);
  pim_.PCFSelectionChanged(withPlugIn_, nullptr);
  menu_->m_oMinMax_MenuBrowse("&Summary");
  EXPECT_EQ(Help(), "Sums up the configuration file and the controller it is for");
  menu_->m_oMinMax_MenuBrowse("Paste &Special...");
  EXPECT_EQ(Help(), "Pastes multiple copies of the selected Palix configuration file in the current folder.");
  for (const char* none : {"", "[obsolete]x", "List Popup"}) {
    menu_->m_oMinMax_MenuBrowse(none);
    EXPECT_EQ(bar_->style, 0) << none;
  }
  menu_->m_oMinMax_MenuBrowse("E&xit");
  menu_->m_oMinMax_MenuClose();
  EXPECT_EQ(bar_->style, 0);
}

// Without a plug-in, Help 1 requests nothing. With a.pcf selected, it records one request for the
// plug-in's file, with context 0. Since the file is not installed, a box names it, resolved
// against the current folder. Help 0 then shows the same box for the builder's own help file, and
// the script must be used up.
TEST_F(MenuFeatures, PluginHelpOpensTheHelpFileOfTheSelectedFilesPlugIn) {
  platform::ClearHelpRequests();
  menu_->DoHelpsMenu(1, frm_);  // no plug-in: nothing
  EXPECT_TRUE(platform::HelpRequests().isEmpty());
  pim_.PCFSelectionChanged(withPlugIn_, nullptr);
  // No help file is installed (none ships): the plug-in's help and the
  // builder's contents each say so, naming the file looked for.
  platform::testing::ScriptedBoxes boxes;
  for (const QString& file : {QDir::current().absoluteFilePath("help/vav.CHM"), cMenuCB::HelpFile()})
    boxes
        .expect("Help Not Installed",
                "No help can be shown, as this help file is not installed:\n\n" + file + "\n\nHelp topic: 0")
        .icon(platform::mb::Exclamation)
        .answer(platform::mr::OK);
  menu_->DoHelpsMenu(1, frm_);
  ASSERT_EQ(platform::HelpRequests().size(), 1);
  EXPECT_TRUE(platform::HelpRequests()[0].helpFile.endsWith("vav.CHM"));
  EXPECT_EQ(platform::HelpRequests()[0].context, 0);
  menu_->DoHelpsMenu(0, frm_);
  EXPECT_EQ(boxes.remaining(), 0);
}

}  // namespace
