// The main window over a temporary folder tree: the tree's lazy expansion,
// rename and keys, the file list's columns, sorting and rename in place, the
// commands' enabling by selection, cut and copy, the pop-up menus, and the
// layout that is kept across runs.
#include "configbuilder/windows/tests/list_keys.h"
#include "common/windows/accessible_names.h"
#include "common/windows/screen_fit.h"
#include "configbuilder/windows/cfrmMessageBox.h"
#include "configbuilder/windows/cfrmNewPCFDlg.h"
#include "configbuilder/windows/cfrmPCFWarning.h"
#include "configbuilder/windows/frmAbout.h"
#include "configbuilder/windows/frmOptions.h"
#include "configbuilder/windows/modHTMLHelp.h"
#include "configbuilder/windows/cfrmPasteN.h"
#include "configbuilder/windows/file_list_model.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/frmMain.h"
#include "configbuilder/workspace/cCmdLine.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modBrowse.h"
#include "configbuilder/workspace/modMain.h"
#include "outside/plugins/tests/pcf_files.h"
#include "outside/plugins/vav_plugin.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/format.h"
#include "platform/help.h"
#include "platform/registry.h"
#include "platform/testing/file_opens.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/widgets/real_modal.h"
#include "platform/testing/widgets/screen_checks.h"
#include "platform/testing/widgets/scripted_modals.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QIcon>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QApplication>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHelpEvent>
#include <QTableWidget>
#include <QToolTip>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>

using namespace pluginstest;
using platform::testing::ScriptedModals;

namespace {

void MakeFolder(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString(); }

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    modMain::UseCBStringTable();
    cfrmMessageBox::InstallAsDefault();
    root_ = platform::testing::MakeTempFolder("site");
    // site/ Alpha/ (Deep/, a.pcf, b.pcf, bad.pcf, notes.txt), Beta/ (x.pcf), Gamma/
    MakeFolder(root_ + "/Alpha/Deep/Deeper");
    MakeFolder(root_ + "/Beta");
    MakeFolder(root_ + "/Gamma");
    WritePcf(root_ + "/Alpha/a.pcf", Header(kCooling) + "\nPalixVAV 1\n" + QByteArray(3000, '-'));
    WritePcf(root_ + "/Alpha/b.pcf", Header(kReheat) + "\nPalixVAV 1\n");
    WritePcf(root_ + "/Alpha/bad.pcf", "not a configuration file");
    WritePcf(root_ + "/Alpha/notes.txt", "notes");
    WritePcf(root_ + "/Beta/x.pcf", Header(kCooling) + "\n");
    modMain::g_oRegistry = std::make_shared<cRegistryCB>();
    // The store lives as long as the process: what a test changes goes back
    // when it ends, and each test starts as the very first run did.
    saved_ = Settings{modMain::g_oRegistry->StartupFolder(),         modMain::g_oRegistry->MainWindowPos(),
                      modMain::g_oRegistry->FileListGrid(),          modMain::g_oRegistry->SplitterPos(),
                      modMain::g_oRegistry->StatusBarMode(),         modMain::g_oRegistry->AddressBarMode(),
                      modMain::g_oRegistry->AddressBarFormat(),      modMain::g_oRegistry->ShowNewConfig(),
                      modMain::g_oRegistry->HideAssociationWarning()};
    Apply(Settings{root_, "", "", -1, true, true, 0, saved_.showNew, saved_.hideWarning});
  }
  void TearDown() override {
    if (w_) w_->close();
    w_.reset();
    if (!modMain::g_oRegistry) modMain::g_oRegistry = std::make_shared<cRegistryCB>();
    Apply(saved_);
    modMain::g_oRegistry.reset();
  }
  struct Settings {
    QString startup, windowPos, grid;
    long splitter = -1;
    bool status = true, address = true;
    long addressFormat = 0;
    bool showNew = false, hideWarning = true;
  };
  static void Apply(const Settings& s) {
    cRegistryCB& r = *modMain::g_oRegistry;
    r.setStartupFolder(s.startup);
    r.setMainWindowPos(s.windowPos);
    r.setFileListGrid(s.grid);
    r.setSplitterPos(s.splitter);
    r.setStatusBarMode(s.status);
    r.setAddressBarMode(s.address);
    r.setAddressBarFormat(s.addressFormat);
    r.setShowNewConfig(s.showNew);
    r.setHideAssociationWarning(s.hideWarning);
  }
  Settings saved_;
  frmMain& Open() {
    w_ = std::make_unique<frmMain>();
    w_->Form_Load();
    w_->show();
    platform::DoEvents();
    return *w_;
  }
  QTreeWidgetItem* Root() { return w_->fgTree->topLevelItem(0); }
  QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& name) {
    for (int i = 0; i < item->childCount(); ++i)
      if (item->child(i)->text(0) == name) return item->child(i);
    return nullptr;
  }
  QStringList Children(QTreeWidgetItem* item) {
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i) names << item->child(i)->text(0);
    return names;
  }
  // Opens the folder of the tree at path (names below the root).
  void Go(const QStringList& path) {
    QTreeWidgetItem* item = Root();
    for (const QString& name : path) {
      item->setExpanded(true);
      item = Child(item, name);
      ASSERT_NE(item, nullptr) << name.toStdString();
    }
    w_->fgTree->setCurrentItem(item);
  }
  QStringList Column(int col) {
    QStringList cells;
    for (int r = 0; r < w_->ListModel().rowCount(); ++r) cells << w_->ListModel().Row(r).Text(col);
    return cells;
  }
  QString StatusText() { return w_->staStatus->findChild<QLabel*>("panel1")->text(); }
  QAction* Act(const QString& array, int i) { return w_->MenuAction(array, i); }
  void ClickRow(int fileRow, Qt::MouseButton button = Qt::LeftButton) {
    const QRect r = w_->fgList->visualRect(w_->ListModel().index(fileRow, 1));
    QTest::mouseClick(w_->fgList->viewport(), button, {}, r.center());
  }
  // The open editor of a view (a closed one may wait for its deletion).
  QLineEdit* Editor(QWidget* view) {
    for (QLineEdit* e : view->findChildren<QLineEdit*>("txtEdit"))
      if (e->isVisible()) return e;
    return nullptr;
  }
  // Enter in the editor; the view takes the text when the loop runs.
  static void Commit(QLineEdit* editor) {
    QTest::keyClick(editor, Qt::Key_Return);
    platform::DoEvents();
  }

  // Where a test saves a picture of its window: $PALIX_SCREENSHOT_DIR when
  // set, else a temporary folder.
  static QString ShotFolder() {
    const QString shots = qEnvironmentVariable("PALIX_SCREENSHOT_DIR");
    return shots.isEmpty() ? platform::testing::MakeTempFolder("grab") : shots;
  }

  QString root_;
  std::unique_ptr<frmMain> w_;
};

TEST_F(MainWindow, TreeReadsEachLevelOnceWhenItIsFirstExpanded) {
  frmMain& w = Open();
  EXPECT_EQ(w.windowTitle(), "Palix Configuration Builder");
  ASSERT_EQ(w.fgTree->topLevelItemCount(), 1);
  EXPECT_EQ(Root()->text(0), QFileInfo(root_).fileName());
  EXPECT_EQ(frmMain::RowData(Root()), root_);
  ASSERT_EQ(Root()->childCount(), 1);  // the placeholder
  EXPECT_EQ(Root()->child(0)->text(0), "");

  QTest::keyClick(w.fgTree, Qt::Key_Right);
  EXPECT_EQ(Children(Root()), (QStringList{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(Children(Child(Root(), "Alpha")), QStringList{""});  // Deep, not read yet
  EXPECT_EQ(Child(Root(), "Beta")->childCount(), 0);
  EXPECT_EQ(Root()->data(0, Qt::UserRole + 1).toInt(), frmMain::PicOpened);

  // Read once: a folder made meanwhile shows only after Refresh.
  MakeFolder(root_ + "/Beta2");
  QTest::keyClick(w.fgTree, Qt::Key_Left);
  QTest::keyClick(w.fgTree, Qt::Key_Plus);
  EXPECT_EQ(Children(Root()), (QStringList{"Alpha", "Beta", "Gamma"}));
  QTest::keyClick(w.fgTree, Qt::Key_Plus);  // already expanded: nothing
  EXPECT_EQ(Root()->childCount(), 3);
  Act("mnuViews", 5)->trigger();
  Root()->setExpanded(true);
  EXPECT_EQ(Children(Root()), (QStringList{"Alpha", "Beta", "Beta2", "Gamma"}));

  // A root that cannot be opened leaves tree and list empty.
  w.SetTreeRoot(root_ + "/missing");
  EXPECT_EQ(w.fgTree->topLevelItemCount(), 0);
  EXPECT_EQ(w.ListModel().rowCount(), 0);
  EXPECT_EQ(w.CurrentFolderPath(), "");
  w.SetTreeRoot("  ");  // nothing
  EXPECT_EQ(w.RootFolder(), root_ + "/missing");
}

TEST_F(MainWindow, ListShowsValidFilesWithTheirDetailsAndTheFolderDecidesDelete) {
  frmMain& w = Open();
  EXPECT_EQ(StatusText(), "0 Palix Configuration File(s) in selected folder.");
  Go({"Alpha"});
  EXPECT_EQ(Column(1), (QStringList{"a.pcf", "b.pcf"}));  // bad.pcf and notes.txt left out
  EXPECT_EQ(Column(2), (QStringList{"PVC-100 VAV Controller", "PVC-200H VAV Controller"}));
  EXPECT_EQ(Column(3), (QStringList{"2.10", "3.20"}));
  EXPECT_EQ(Column(4), (QStringList{"99F3A7-5202-0304-10", "99F3A7-5205-0304-20"}));
  EXPECT_EQ(Column(5).first(), "3.1 KB");  // 3,124 bytes
  EXPECT_EQ(w.ListModel().Row(0).path, root_ + "/Alpha/a.pcf");
  EXPECT_EQ(StatusText(), "2 Palix Configuration File(s) in selected folder.");
  EXPECT_EQ(w.lblAddress->text(), root_ + "/Alpha");
  EXPECT_EQ(w.ListModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
  EXPECT_EQ(w.ListModel().headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), "Modified");
  EXPECT_TRUE(w.fgList->isColumnHidden(7));

  // Delete of a folder: only without sub-folders, with nothing but ".pcf"
  // files, and never the root.
  struct Case {
    QStringList path;
    bool deletable;
  };
  w.fgTree->setFocus();
  w.Menu().setTreeHasFocus(true);
  for (const Case& c : {Case{{"Alpha"}, false}, Case{{"Beta"}, true}, Case{{"Gamma"}, true}, Case{{}, false},
                        Case{{"Alpha", "Deep", "Deeper"}, true}}) {
    Go(c.path);
    EXPECT_EQ(Act("mnuFiles", 3)->isEnabled(), c.deletable) << c.path.join('/').toStdString();
    EXPECT_EQ(Act("mnuFiles", 3)->text(), "&Delete Folder");
    EXPECT_TRUE(Act("mnuFiles", 4)->isEnabled());
  }
  // The previous folder's row shows the closed picture again.
  EXPECT_EQ(Child(Root(), "Beta")->data(0, Qt::UserRole + 1).toInt(), frmMain::PicClosed);
}

TEST_F(MainWindow, HeaderClicksSortByTheColumnAndTiesGoByName) {
  WritePcf(root_ + "/Alpha/c.pcf", Header(kCooling) + "\n" + QByteArray(200, '-'));
  WritePcf(root_ + "/Alpha/D.pcf", Header(kReheat) + "\n" + QByteArray(9000, '-'));
  frmMain& w = Open();
  Go({"Alpha"});
  // The first sort of all is by the picture column, i.e. by name.
  EXPECT_EQ(Column(1), (QStringList{"a.pcf", "b.pcf", "c.pcf", "D.pcf"}));
  QHeaderView* header = w.fgList->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
  EXPECT_EQ(Column(1), (QStringList{"a.pcf", "c.pcf", "b.pcf", "D.pcf"}));
  EXPECT_EQ(w.ListModel().SortArrow(2), 1);
  w.SortByHeader(2);  // again: both device types and names reversed
  EXPECT_EQ(Column(1), (QStringList{"D.pcf", "b.pcf", "c.pcf", "a.pcf"}));
  EXPECT_EQ(w.ListModel().SortArrow(2), 2);
  w.SortByHeader(5);  // sizes as numbers: 0.1, 0.3, 3.0, 8.9 KB
  EXPECT_EQ(Column(1), (QStringList{"b.pcf", "c.pcf", "a.pcf", "D.pcf"}));
  EXPECT_EQ(w.ListModel().SortArrow(2), 0);

  // Dates as dates.
  QFile f(root_ + "/Alpha/D.pcf");
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(9, 0)), QFileDevice::FileModificationTime));
  f.close();
  w.Menu().setListHasFocus(true);
  Act("mnuViews", 5)->trigger();  // Refresh with the list focused reloads the list
  w.SortByHeader(6);
  EXPECT_EQ(Column(1).first(), "D.pcf");

  // The sort and the widths are kept at the next start.
  w.fgList->horizontalHeader()->resizeSection(2, 200);
  w_->close();
  w_.reset();
  modMain::g_oRegistry = std::make_shared<cRegistryCB>();
  EXPECT_TRUE(modMain::g_oRegistry->FileListGrid().startsWith("6,1,240,"))
      << modMain::g_oRegistry->FileListGrid().toStdString();
  frmMain& again = Open();
  EXPECT_EQ(again.fgList->horizontalHeader()->sectionSize(2), 200);
  Go({"Alpha"});
  EXPECT_EQ(Column(1).first(), "D.pcf");
  EXPECT_EQ(again.ListModel().SortArrow(6), 1);
}

// The keys the sort compares order texts as QString's comparison that
// ignores case does: letters of every script, characters outside the basic
// plane, a prefix, the empty text.
TEST(FileListSort, FoldedKeysCompareAsTextsIgnoringCase) {
  const QStringList texts = {"",
                             "a",
                             "A",
                             "ab",
                             "AB",
                             "b",
                             "B.pcf",
                             "b.pcf",
                             "straße",
                             "STRASSE",
                             "İstanbul",
                             "istanbul",
                             "ΣΊΣΥΦΟΣ",
                             "σίσυφος",
                             "Ǆ",
                             "ǆ",
                             "ǅ",
                             QString::fromUcs4(U"\U00010400x"),
                             QString::fromUcs4(U"\U00010428x"),
                             QString::fromUcs4(U"\U0001F600"),
                             "~",
                             "Ω",
                             "ω",
                             QString(QChar(0xDC00)),
                             QString(QChar(0xD800))};
  for (const QString& a : texts)
    for (const QString& b : texts) {
      const int expected = a.compare(b, Qt::CaseInsensitive);
      const int got = FoldedKey(a).compare(FoldedKey(b));
      EXPECT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0)) << (a + " / " + b).toStdString();
    }
}

// The list's and the tree's pictures are the program's own: a file's, the
// sort arrows, the opened and closed folders.
TEST_F(MainWindow, TheListAndTheTreeShowTheProgramsOwnPictures) {
  frmMain& w = Open();
  Go({"Alpha"});
  const auto image = [](const QVariant& picture) { return picture.value<QIcon>().pixmap(16, 16).toImage(); };
  const auto resource = [](const char* name) {
    return QIcon(QStringLiteral(":/cbpictures/%1").arg(QLatin1String(name))).pixmap(16, 16).toImage();
  };
  ASSERT_FALSE(resource("pcfIcon.png").isNull());
  EXPECT_EQ(image(w.ListModel().index(0, 0).data(Qt::DecorationRole)), resource("pcfIcon.png"));
  w.SortByHeader(2);
  EXPECT_EQ(image(w.ListModel().headerData(2, Qt::Horizontal, Qt::DecorationRole)), resource("SortUp.png"));
  w.SortByHeader(2);
  EXPECT_EQ(image(w.ListModel().headerData(2, Qt::Horizontal, Qt::DecorationRole)), resource("SortDn.png"));

  for (const char* name : {"FolderOpened.png", "FolderClosed.png", "Drive.png"})
    ASSERT_FALSE(resource(name).isNull()) << name;
  const auto shown = [](QTreeWidgetItem* row) { return row->icon(0).pixmap(16, 16).toImage(); };
  EXPECT_EQ(shown(Child(Root(), "Alpha")), resource("FolderOpened.png"));
  EXPECT_EQ(shown(Child(Root(), "Beta")), resource("FolderClosed.png"));
  const bool rootOpened = Root()->data(0, Qt::UserRole + 1).toInt() == frmMain::PicOpened;
  EXPECT_EQ(shown(Root()), resource(rootOpened ? "FolderOpened.png" : "FolderClosed.png"));
}

TEST_F(MainWindow, RenameInPlaceRefusesWhatANameCannotHold) {
  frmMain& w = Open();
  Go({"Alpha"});
  ClickRow(0);
  EXPECT_EQ(w.CurrentFilePath(), root_ + "/Alpha/a.pcf");
  EXPECT_EQ(w.Menu().SelectedFilename(), root_ + "/Alpha/a.pcf");
  QTest::keyClick(w.fgList, Qt::Key_F2);
  QLineEdit* editor = Editor(w.fgList);
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "new:na?me");  // typed: the colon and the question mark refused
  EXPECT_EQ(editor->text(), "newname");
  editor->insert("<x|y>\"*/\\");  // pasted: refused as well
  EXPECT_EQ(editor->text(), "newnamexy");
  Commit(editor);
  EXPECT_TRUE(QFile::exists(root_ + "/Alpha/newnamexy"));  // no extension added
  EXPECT_EQ(w.ListModel().Row(0).path, root_ + "/Alpha/newnamexy");
  EXPECT_EQ(w.ListModel().Row(0).name, "newnamexy");
  EXPECT_TRUE(w.ListRowSelected(1));
  EXPECT_EQ(w.Menu().SelectedFilename(), root_ + "/Alpha/newnamexy");

  // Refused (the other file's name): the old name comes back.
  ClickRow(1);
  QTest::keyClick(w.fgList, Qt::Key_F2);
  editor = Editor(w.fgList);
  ASSERT_NE(editor, nullptr);
  editor->setText("newnamexy");
  ScriptedModals modals;
  modals.onNext([](QWidget* box) {
    EXPECT_TRUE(dynamic_cast<cfrmMessageBox&>(*box).lblMessage->text().contains("already exists"));
    return 0;
  });
  Commit(editor);
  EXPECT_EQ(w.ListModel().Row(1).name, "b.pcf");
  EXPECT_TRUE(QFile::exists(root_ + "/Alpha/b.pcf"));

  // Delete with Ctrl does nothing; without it, File > Delete asks.
  QTest::keyClick(w.fgList, Qt::Key_Delete, Qt::ControlModifier);
  modals.onNext([](QWidget* box) {
    dynamic_cast<cfrmMessageBox&>(*box).cmdYes_Click();
    return 0;
  });
  QTest::keyClick(w.fgList, Qt::Key_Delete);
  EXPECT_FALSE(QFile::exists(root_ + "/Alpha/b.pcf"));
  EXPECT_EQ(Column(1), QStringList{"newnamexy"});
}

TEST_F(MainWindow, RenamingAFolderMovesThePathsBelowIt) {
  frmMain& w = Open();
  Go({"Alpha", "Deep", "Deeper"});
  Go({"Alpha"});
  w.fgTree->setFocus();
  w.Menu().setTreeHasFocus(true);
  QTest::keyClick(w.fgTree, Qt::Key_F2);
  QLineEdit* editor = Editor(w.fgTree);
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "Om:ega");
  Commit(editor);
  QTreeWidgetItem* renamed = Child(Root(), "Omega");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(frmMain::RowData(renamed), root_ + "/Omega");
  EXPECT_EQ(frmMain::RowData(Child(Child(renamed, "Deep"), "Deeper")), root_ + "/Omega/Deep/Deeper");
  EXPECT_EQ(w.ListModel().Row(0).path, root_ + "/Omega/a.pcf");
  EXPECT_EQ(w.CurrentFolderPath(), root_ + "/Omega");
  EXPECT_EQ(w.lblAddress->text(), root_ + "/Omega");

  // The context-menu key on a deep row: the pop-up at most at the tree's right edge.
  Go({"Omega", "Deep", "Deeper"});
  w.fgTree_DragDrop(900);  // a narrow tree
  ScriptedModals modals;
  modals.onNext([&](QWidget* menu) {
    EXPECT_EQ(menu->objectName(), "mnuTreePopup");
    EXPECT_EQ(menu->pos().x(), w.fgTree->mapToGlobal(QPoint(w.fgTree->width(), 0)).x());
    return 0;
  });
  QTest::keyClick(w.fgTree, Qt::Key_Menu);

  // The root renamed: Refresh reads the renamed folder.
  w.fgTree->setCurrentItem(Root());
  w.Menu().setTreeHasFocus(true);
  Act("mnuFiles", 4)->trigger();
  editor = Editor(w.fgTree);
  ASSERT_NE(editor, nullptr);
  // A name of this run's own: a repeated run finds the last one's folder there.
  const QString newName = QFileInfo(root_).fileName() + "-renamed";
  editor->setText(newName);
  Commit(editor);
  const QString newRoot = QFileInfo(root_).path() + "/" + newName;
  EXPECT_EQ(w.RootFolder(), newRoot);
  Act("mnuViews", 5)->trigger();
  EXPECT_EQ(frmMain::RowData(Root()), newRoot);
}

TEST_F(MainWindow, CommandsFollowTheSelectionAndTheCutLook) {
  frmMain& w = Open();
  Go({"Alpha"});
  ClickRow(1);
  EXPECT_TRUE(Act("mnuEdits", 0)->isEnabled());
  EXPECT_FALSE(Act("mnuEdits", 2)->isEnabled());
  EXPECT_EQ(Act("mnuFiles", 3)->text(), "&Delete File");
  EXPECT_EQ(Act("mnuFiles", 4)->text(), "&Rename File");
  QTest::keyClick(w.fgList, Qt::Key_X, Qt::ControlModifier);  // Cut
  EXPECT_TRUE(w.ListModel().Row(1).cut);
  EXPECT_FALSE(w.ListModel().Row(0).cut);
  EXPECT_TRUE(Act("mnuEdits", 3)->isEnabled());
  Act("mnuEdits", 1)->trigger();  // Copy ends the cut look
  EXPECT_FALSE(w.ListModel().Row(1).cut);
  EXPECT_TRUE(Act("mnuEdits", 2)->isEnabled());

  // In the tree: no Cut or Copy; Paste stays while the copy is pending.
  QTest::mouseClick(w.fgTree->viewport(), Qt::LeftButton, {}, w.fgTree->visualItemRect(Root()).center());
  EXPECT_TRUE(w.Menu().TreeHasFocus());
  EXPECT_FALSE(Act("mnuEdits", 0)->isEnabled());
  EXPECT_TRUE(Act("mnuEdits", 2)->isEnabled());
  EXPECT_EQ(Act("mnuFiles", 3)->text(), "&Delete Folder");
  EXPECT_FALSE(Act("mnuFiles", 3)->isEnabled());  // the root

  // The tree's pop-up on a row: its Paste items while something is pending;
  // its Rename starts editing that row.
  ScriptedModals modals;
  modals.onNext([&](QWidget* menu) {
    EXPECT_EQ(menu->objectName(), "mnuTreePopup");
    EXPECT_TRUE(Act("mnuEditPopup2", 2)->isVisible());
    EXPECT_TRUE(Act("mnuFolderPopup", 4)->isEnabled());
    Act("mnuFolderPopup", 4)->trigger();
    return 0;
  });
  QTest::mouseClick(w.fgTree->viewport(), Qt::RightButton, {}, w.fgTree->visualItemRect(Root()).center());
  EXPECT_NE(Editor(w.fgTree), nullptr);
  QTest::keyClick(Editor(w.fgTree), Qt::Key_Escape);
  EXPECT_FALSE(Act("mnuEdits", 2)->isEnabled());  // Rename forgot the copy

  // The list's pop-up below the rows is the new-file pop-up.
  modals.onNext([&](QWidget* menu) {
    EXPECT_EQ(menu->objectName(), "mnuNewFilePopup");
    EXPECT_FALSE(Act("mnuNewEditPopup", 3)->isVisible());
    return 0;
  });
  QTest::mouseClick(w.fgList->viewport(), Qt::RightButton, {}, QPoint(10, w.fgList->viewport()->height() - 5));
  // The header's tooltip, only over the header of a list with files.
  QMouseEvent move(QEvent::MouseMove, QPointF(20, 5), w.fgList->horizontalHeader()->mapToGlobal(QPointF(20, 5)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w.fgList->horizontalHeader()->viewport(), &move);
  EXPECT_EQ(w.fgList->toolTip(), "");  // the root has no files
  Go({"Alpha"});
  QApplication::sendEvent(w.fgList->horizontalHeader()->viewport(), &move);
  EXPECT_EQ(w.fgList->toolTip(), "Click headers to sort columns.  Click file to show Configuration Features.");
}

TEST_F(MainWindow, NewFolderIsNamedInPlaceAndDeletedFolderMovesToTheRowAbove) {
  frmMain& w = Open();
  Go({"Beta"});
  w.fgTree->setFocus();
  w.Menu().setTreeHasFocus(true);
  Act("mnuNew", 1)->trigger();
  QTreeWidgetItem* made = w.fgTree->currentItem();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->text(0), "New Folder");
  EXPECT_EQ(frmMain::RowData(made), root_ + "/Beta/New Folder");
  QLineEdit* editor = Editor(w.fgTree);
  ASSERT_NE(editor, nullptr);
  editor->setText("Fresh");
  Commit(editor);
  EXPECT_TRUE(QFileInfo(root_ + "/Beta/Fresh").isDir());
  EXPECT_EQ(Children(Child(Root(), "Beta")), QStringList{"Fresh"});

  // Deleted: the row above that shows becomes current.
  ScriptedModals modals;
  modals.onNext([](QWidget* box) {
    dynamic_cast<cfrmMessageBox&>(*box).cmdYes_Click();
    return 0;
  });
  Child(Root(), "Alpha")->setExpanded(false);
  Go({"Beta", "Fresh"});
  w.Menu().setTreeHasFocus(true);
  QTest::keyClick(w.fgTree, Qt::Key_Delete);
  EXPECT_FALSE(QFileInfo::exists(root_ + "/Beta/Fresh"));
  EXPECT_EQ(w.fgTree->currentItem(), Child(Root(), "Beta"));
  EXPECT_EQ(w.ListModel().Row(0).name, "x.pcf");
  // Delete on the root is not offered: a beep, no box.
  w.fgTree->setCurrentItem(Root());
  QTest::keyClick(w.fgTree, Qt::Key_Delete);
}

TEST_F(MainWindow, LayoutFollowsTheViewChoicesAndIsKeptAcrossRuns) {
  modMain::g_oRegistry->setSplitterPos(400);
  frmMain& w = Open();
  const double tpp = twips::PerPixelX();
  EXPECT_NEAR(w.fgTree->width() * tpp, 900, tpp);
  w.resize(1000, 600);
  const int treeTop = w.fgTree->y();
  const int treeHeight = w.fgTree->height();
  Act("mnuViews", 1)->trigger();  // address bar off
  EXPECT_FALSE(w.picAddress->isVisible());
  EXPECT_NEAR(treeTop - w.fgTree->y(), twips::ToPixelsY(frmMain::AddressHeight), 1);
  Act("mnuViews", 0)->trigger();  // status bar off: taller
  EXPECT_GT(w.fgTree->height(), treeHeight);
  // A narrow window keeps the list 6450 twips wide.
  w.resize(300, 400);
  EXPECT_NEAR(w.fgList->width() * tpp, frmMain::ListMinWidth, tpp);
  // Splitter dropped in the tree and in the list.
  w.fgTree_DragDrop(200);
  EXPECT_NEAR(w.fgTree->width() * tpp, 900, tpp);
  w.fgList_DragDrop(1000);
  EXPECT_NEAR(w.fgTree->width() * tpp, 900 + 1075, tpp);  // 1000 + 2 margins + 15
  EXPECT_EQ(w.picVSplitter->x() + w.picVSplitter->width(), w.fgList->x());

  w.move(40, 30);
  w.resize(700, 450);  // within the test screen, which a stored size is kept to
  w_->close();
  w_.reset();
  EXPECT_EQ(modMain::g_oRegistry, nullptr);  // released with the window
  modMain::g_oRegistry = std::make_shared<cRegistryCB>();
  EXPECT_EQ(modMain::g_oRegistry->SplitterPos(), 1975);
  EXPECT_FALSE(modMain::g_oRegistry->StatusBarMode());
  EXPECT_FALSE(modMain::g_oRegistry->AddressBarMode());
  frmMain& again = Open();
  EXPECT_EQ(again.size(), QSize(700, 450));
  EXPECT_FALSE(again.staStatus->isVisible());
  EXPECT_NEAR(again.fgTree->width() * tpp, 1975, tpp);
}

TEST_F(MainWindow, AFileNamedOnTheCommandLineOpensInItsFirstFeature) {
  const QString file = WritePcf(root_ + "/Beta/x.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=180\n");
  modMain::g_oCmdLine = std::make_shared<cCmdLine>();
  modMain::g_oCmdLine->Parse(file);
  frmMain& w = Open();
  EXPECT_EQ(modMain::g_oCmdLine, nullptr);  // read and released
  EXPECT_EQ(w.RootFolder(), root_ + "/Beta");
  EXPECT_EQ(w.CurrentFilePath(), file);
  EXPECT_TRUE(w.PIManager().HasReadyPlugIn());
  // The first feature button ran: the workspace is in its frame.
  ASSERT_NE(w.fraWorkspace->findChild<QWidget*>("ctlWorkspace"), nullptr);
  platform::DoEvents();
  EXPECT_TRUE(w.fraWorkspace->isVisible());
  w.mnuPIFeature_Click(plugins::vav::VavPlugIn::Summary);
  auto* summary = w.fraWorkspace->findChild<QPlainTextEdit*>("txtSummary");
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(summary->toPlainText().contains("Firmware revision: 2.10")) << summary->toPlainText().toStdString();
  EXPECT_TRUE(w.grab().save(ShotFolder() + "/main_summary.png"));
  // With the list at its narrowest the workspace's caption wraps and shows whole.
  w.fgTree_DragDrop(4000);
  platform::DoEvents();
  auto* caption = w.fraWorkspace->findChild<QLabel*>("lblCaption");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->toolTip(), caption->text());
  EXPECT_EQ(caption->accessibleName(), caption->text());
  EXPECT_TRUE(caption->wordWrap());
  EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()));
  EXPECT_TRUE(w.grab().save(ShotFolder() + "/main_summary_narrow.png"));
  // Another selection (the folder read again) removes it.
  w.Menu().setTreeHasFocus(true);
  Act("mnuViews", 5)->trigger();
  EXPECT_EQ(w.fraWorkspace->findChild<QWidget*>("ctlWorkspace"), nullptr);
}

// The accessible name the first text box that shows in a widget has as it shows.
class NameAsShown : public QObject {
 public:
  explicit NameAsShown(QWidget* in) : in_(in) { QApplication::instance()->installEventFilter(this); }
  ~NameAsShown() override { QApplication::instance()->removeEventFilter(this); }
  NameAsShown(const NameAsShown&) = delete;
  NameAsShown& operator=(const NameAsShown&) = delete;

  QString name;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!shown_ && event->type() == QEvent::Show && box && in_->isAncestorOf(box)) {
      shown_ = true;
      name = box->accessibleName();
    }
    return false;
  }

 private:
  QWidget* in_;
  bool shown_ = false;
};

// The configuration values: Tab and Shift+Tab go from cell to cell and out
// at either end, Ctrl+Tab out from any cell, also while editing; Close and
// Escape close the workspace back to the file list; the next feature opens it again.
TEST_F(MainWindow, TheConfigurationValuesLetTheKeyboardOutAndCloseBackToTheList) {
  const QString file = WritePcf(root_ + "/Beta/x.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=180\n");
  modMain::g_oCmdLine = std::make_shared<cCmdLine>();
  modMain::g_oCmdLine->Parse(file);
  frmMain& w = Open();
  QApplication::setActiveWindow(&w);
  QWidget* workspace = w.fraWorkspace->findChild<QWidget*>("ctlWorkspace");
  ASSERT_NE(workspace, nullptr);
  auto* grid = workspace->findChild<QTableWidget*>("grdValues");
  auto* close = workspace->findChild<QPushButton*>("cmdClose");
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(grid->isVisible());
  EXPECT_TRUE(w.grab().save(ShotFolder() + "/main_values.png"));
  const auto focus = [] { return QApplication::focusWidget(); };
  const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focus(), k, mods); };
  const auto inWorkspace = [&] { return workspace->isAncestorOf(focus()); };
  const int last = grid->rowCount() - 1;
  ASSERT_GT(last, 0);
  constexpr int kLastColumn = 3;  // the range; the name column is hidden

  // Tab through every shown cell, out after the last; Shift+Tab back in and
  // through them again, out before the first to Close.
  grid->setFocus(Qt::TabFocusReason);
  grid->setCurrentCell(0, 0);
  for (int i = 1; i < grid->rowCount() * 4; ++i) key(Qt::Key_Tab);
  ASSERT_EQ(focus(), grid);
  EXPECT_EQ(grid->currentRow(), last);
  EXPECT_EQ(grid->currentColumn(), kLastColumn);
  key(Qt::Key_Tab);
  ASSERT_NE(focus(), nullptr);
  EXPECT_FALSE(inWorkspace()) << focus()->objectName().toStdString();
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(focus(), grid);
  EXPECT_EQ(grid->currentRow(), last);
  for (int i = 1; i < grid->rowCount() * 4; ++i) key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(focus(), grid);
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(grid->currentColumn(), 0);
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focus(), close);
  // The arrows move between the cells.
  key(Qt::Key_Tab);
  key(Qt::Key_Down);
  key(Qt::Key_Right);
  EXPECT_EQ(grid->currentRow(), 1);
  EXPECT_EQ(grid->currentColumn(), 1);

  // Ctrl+Tab and Ctrl+Shift+Tab leave from any cell.
  key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_FALSE(inWorkspace());
  grid->setFocus(Qt::OtherFocusReason);
  key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(focus(), close);
  // ... also from a value being edited, which is kept.
  const int row = grid->findItems("Minimum airflow setpoint", Qt::MatchExactly).value(0)->row();
  grid->setFocus(Qt::OtherFocusReason);
  grid->setCurrentCell(row, 1);
  const NameAsShown named(grid);
  grid->editItem(grid->item(row, 1));
  auto* editor = qobject_cast<QLineEdit*>(focus());
  ASSERT_NE(editor, nullptr);
  // The box a value is typed into is heard by its setting, not "Value, row 4",
  // named so before it shows and takes the keys: named after, it told a
  // reader that follows the typing its name over the characters typed.
  QAccessibleInterface* edited = QAccessible::queryAccessibleInterface(editor);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->text(QAccessible::Name), "Minimum airflow setpoint");
  EXPECT_EQ(named.name.toStdString(), "Minimum airflow setpoint");
  editor->setText("240");
  key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_FALSE(inWorkspace());
  EXPECT_EQ(grid->item(row, 1)->text(), "240");
  EXPECT_TRUE(ReadAll(file).contains("MinAirflow=240")) << ReadAll(file).toStdString();

  // Escape while editing drops the edit; Escape again closes the workspace,
  // and the keyboard is back on the list.
  grid->setFocus(Qt::OtherFocusReason);
  grid->editItem(grid->item(row, 1));
  ASSERT_NE(qobject_cast<QLineEdit*>(focus()), nullptr);
  key(Qt::Key_Escape);
  EXPECT_EQ(focus(), grid);
  EXPECT_TRUE(workspace->isVisible());
  key(Qt::Key_Escape);
  platform::DoEvents();
  EXPECT_FALSE(w.fraWorkspace->isVisible());
  EXPECT_EQ(focus(), w.fgList);
  EXPECT_EQ(w.CurrentFilePath(), file);  // the file stays selected, its features offered
  ASSERT_EQ(w.cmdDevice.size(), 3u);

  // The feature opens it again; Close, reached by the keyboard, closes it.
  w.cmdDevice[1]->click();
  platform::DoEvents();
  ASSERT_TRUE(w.fraWorkspace->isVisible());
  ASSERT_EQ(w.fraWorkspace->findChild<QWidget*>("ctlWorkspace"), workspace);
  grid->setFocus(Qt::OtherFocusReason);
  grid->setCurrentCell(0, 0);
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(focus(), close);
  key(Qt::Key_Space);
  platform::DoEvents();
  EXPECT_FALSE(w.fraWorkspace->isVisible());
  EXPECT_EQ(focus(), w.fgList);
  // The summary closes the same way.
  w.mnuPIFeature_Click(plugins::vav::VavPlugIn::Summary);
  platform::DoEvents();
  ASSERT_TRUE(w.fraWorkspace->isVisible());
  workspace->findChild<QPlainTextEdit*>("txtSummary")->setFocus(Qt::OtherFocusReason);
  key(Qt::Key_Escape);
  platform::DoEvents();
  EXPECT_FALSE(w.fraWorkspace->isVisible());
  EXPECT_EQ(focus(), w.fgList);
}

// Enter on the feature puts the keys in the first value; Escape puts them
// back on the file that was selected.
TEST_F(MainWindow, TheWorkspaceTakesTheKeysAndGivesThemBackToTheSelectedFile) {
  WritePcf(root_ + "/Beta/a.pcf", Header(kCooling) + "\nPalixVAV 1\n");
  const QString file = WritePcf(root_ + "/Beta/x.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=180\n");
  modMain::g_oCmdLine = std::make_shared<cCmdLine>();
  modMain::g_oCmdLine->Parse(file);
  frmMain& w = Open();
  QApplication::setActiveWindow(&w);
  const auto focus = [] { return QApplication::focusWidget(); };
  QWidget* workspace = w.fraWorkspace->findChild<QWidget*>("ctlWorkspace");
  ASSERT_NE(workspace, nullptr);
  auto* grid = workspace->findChild<QTableWidget*>("grdValues");
  QTest::keyClick(focus(), Qt::Key_Escape);
  platform::DoEvents();
  ASSERT_FALSE(w.fraWorkspace->isVisible());
  const int selected = w.ListSelectedRows().value(0);
  ASSERT_GT(selected, 0);
  EXPECT_EQ(w.CurrentFilePath(), file);

  // The keyboard on the feature button.
  ASSERT_EQ(w.cmdDevice.size(), 3u);
  w.cmdDevice[1]->setFocus(Qt::TabFocusReason);
  platform::testing::AccessibleEvents heard;
  QTest::keyClick(focus(), Qt::Key_Return);
  platform::DoEvents();
  QCoreApplication::processEvents();
  ASSERT_TRUE(w.fraWorkspace->isVisible());
  workspace = w.fraWorkspace->findChild<QWidget*>("ctlWorkspace");
  ASSERT_NE(workspace, nullptr);
  grid = workspace->findChild<QTableWidget*>("grdValues");
  EXPECT_EQ(focus(), grid);
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(grid->currentColumn(), 1);  // the value, not its caption
  // The pages the keys entered go by the file's name, and the reader is
  // told the value the keys are in.
  EXPECT_EQ(workspace->findChild<QWidget*>("pages")->accessibleName(), "x.pcf");
  ASSERT_FALSE(heard.focused().isEmpty());
  EXPECT_EQ(heard.focused().last(), grid->item(0, 1)->text());
  EXPECT_EQ(grid->item(0, 1)->text(), "180");
  QTest::keyClick(focus(), Qt::Key_Escape);
  platform::DoEvents();
  EXPECT_FALSE(w.fraWorkspace->isVisible());
  EXPECT_EQ(focus(), w.fgList);
  EXPECT_EQ(w.ListCurrentRow(), selected);
  EXPECT_EQ(w.ListSelectedRows(), QList<int>{selected});
}

// A reader tells of a cell only what changed since the cell it was on last:
// the values opened from the file list's first file (a cell of the first
// row, as the first setting's) say the first setting's row, which the
// reader takes for no change; opened from another row, the reader hears the
// row itself and nothing more is said.
TEST_F(MainWindow, TheValuesOpenedFromTheListsFirstFileSayTheFirstSetting) {
  const QString first = WritePcf(root_ + "/Beta/a.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=150\n");
  const QString second = WritePcf(root_ + "/Beta/b.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=180\n");
  modMain::g_oCmdLine = std::make_shared<cCmdLine>();
  modMain::g_oCmdLine->Parse(second);
  frmMain& w = Open();
  QApplication::setActiveWindow(&w);
  platform::DoEvents();
  const auto focus = [] { return QApplication::focusWidget(); };
  struct Opening {
    QString file;
    int row;  // in the list, the first file 1
    QStringList said;
  };
  for (const Opening& opening :
       {Opening{first, 1, {"Minimum airflow setpoint 150 cfm 0 - 5000"}}, Opening{second, 2, {}}}) {
    const QString& file = opening.file;
    SCOPED_TRACE(file.toStdString());
    QTest::keyClick(focus(), Qt::Key_Escape);
    platform::DoEvents();
    ASSERT_FALSE(w.fraWorkspace->isVisible());
    w.fgList->setFocus(Qt::OtherFocusReason);
    w.setListCurrentRow(opening.row);
    platform::DoEvents();
    ASSERT_EQ(focus(), w.fgList);
    ASSERT_EQ(w.CurrentFilePath(), file);
    platform::testing::AccessibleEvents heard;
    w.mnuPIFeature_Click(plugins::vav::VavPlugIn::EditValues);
    platform::DoEvents();
    QCoreApplication::processEvents();
    auto* grid = w.fraWorkspace->findChild<QTableWidget*>("grdValues");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(focus(), grid);
    EXPECT_EQ(heard.announcements(), opening.said);
  }
}

TEST_F(MainWindow, AMinimumAirflowAboveTheMaximumIsRefusedWithTheRuleAndNothingIsWritten) {
  const QByteArray content = Header(kCooling) + "\nPalixVAV 1\nMinAirflow=180\nMaxAirflow=800\n";
  const QString file = WritePcf(root_ + "/Beta/x.pcf", content);
  modMain::g_oCmdLine = std::make_shared<cCmdLine>();
  modMain::g_oCmdLine->Parse(file);
  frmMain& w = Open();
  auto* values = w.fraWorkspace->findChild<QTableWidget*>("grdValues");
  auto* problem = w.fraWorkspace->findChild<QLabel*>("lblProblem");
  ASSERT_NE(values, nullptr);
  ASSERT_NE(problem, nullptr);
  ASSERT_EQ(values->item(0, 4)->text(), "MinAirflow");
  platform::testing::AccessibleEvents events;
  values->item(0, 1)->setText("900");  // an edit the grid commits
  EXPECT_EQ(ReadAll(file), content);
  EXPECT_EQ(values->item(0, 1)->text(), "180");
  EXPECT_FALSE(problem->isHidden());
  EXPECT_EQ(problem->text(), "Minimum airflow setpoint must be <= Maximum airflow setpoint: 900 is above 800 cfm.");
  EXPECT_TRUE(w.grab().save(ShotFolder() + "/main_values_refused.png"));
  // A pair in order is written, and the line goes.
  values->item(0, 1)->setText("800");
  EXPECT_TRUE(ReadAll(file).contains("\nMinAirflow=800\nMaxAirflow=800\n"));
  EXPECT_TRUE(problem->isHidden());
  // Each said once, as shown: why the value was refused, then the value written.
  EXPECT_EQ(events.announcements(),
            (QStringList{"Minimum airflow setpoint must be <= Maximum airflow setpoint: 900 is above 800 cfm.",
                         values->item(0, 0)->text() + " 800 cfm"}));
}

// A value typed into its box and committed is heard once: with Return the
// keys go back to its row, which a reader reads (the setting, the value,
// its unit), and the value written is not said besides; committed as
// Ctrl+Tab leaves the grid, it is said; refused, why is said.
TEST_F(MainWindow, AValueTypedAndCommittedIsHeardOnce) {
  const QString file =
      WritePcf(root_ + "/Beta/x.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=180\nMaxAirflow=800\n");
  modMain::g_oCmdLine = std::make_shared<cCmdLine>();
  modMain::g_oCmdLine->Parse(file);
  frmMain& w = Open();
  QApplication::setActiveWindow(&w);
  auto* grid = w.fraWorkspace->findChild<QTableWidget*>("grdValues");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->item(0, 4)->text(), "MinAirflow");
  // The value typed, then committed as Return commits it (the keys back on
  // the grid) or as Ctrl+Tab leaves the grid.
  enum class Commit { Return, CtrlTab };
  const auto type = [&](const QString& value, Commit commit) {
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentCell(0, 1);
    grid->editItem(grid->item(0, 1));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor) return QStringList{"no editor"};
    editor->setText(value);
    platform::testing::AccessibleEvents heard;
    if (commit == Commit::CtrlTab) {
      QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    } else {
      QAbstractItemDelegate* delegate = grid->itemDelegate();
      emit delegate->commitData(editor);
      emit delegate->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    }
    return heard.announcements();
  };
  EXPECT_EQ(type("250", Commit::Return), QStringList{});
  EXPECT_EQ(QApplication::focusWidget(), grid);
  EXPECT_TRUE(ReadAll(file).contains("MinAirflow=250")) << ReadAll(file).toStdString();
  EXPECT_EQ(type("900", Commit::Return),
            QStringList{"Minimum airflow setpoint must be <= Maximum airflow setpoint: 900 is above 800 cfm."});
  EXPECT_EQ(type("240", Commit::CtrlTab), QStringList{grid->item(0, 0)->text() + " 240 cfm"});
  EXPECT_TRUE(ReadAll(file).contains("MinAirflow=240")) << ReadAll(file).toStdString();
}

// Taking the focus, the file list names its current file, not the blank
// picture cell the focus lands on, so the first Down goes to the next file;
// the folder tree names its current folder, and says a folder that Right
// opens; a cut and a copy, which change little or nothing in sight, are said.
TEST_F(MainWindow, TheTreeAndTheFileListTakingTheFocusNameTheirCurrentItemAndACutOrACopyIsSaid) {
  frmMain& w = Open();
  Go({"Alpha"});
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  platform::testing::AccessibleEvents events;
  w.fgList->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_TRUE(w.fgList->currentIndex().isValid());
  ASSERT_FALSE(events.focused().isEmpty());
  EXPECT_EQ(events.focused().last(), "a.pcf");
  events.clear();
  w.fgTree->setFocus(Qt::BacktabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(events.focused(), QStringList{"Alpha"});
  // Right opens Alpha (its folders are read now) and says so, once; Right
  // on a folder open already or on one with no folder inside says nothing.
  for (const auto& [folder, heard] :
       {std::pair{"Alpha", QStringList{"expanded"}}, {"Alpha", QStringList{}}, {"Gamma", QStringList{}}}) {
    SCOPED_TRACE(folder);
    Go({folder});
    events.clear();
    QTest::keyClick(w.fgTree, Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_EQ(events.announcements(), heard);
  }
  EXPECT_EQ(Children(Child(Root(), "Alpha")), QStringList{"Deep"});
  EXPECT_TRUE(Child(Root(), "Alpha")->isExpanded());
  Go({"Alpha"});
  ClickRow(1);
  events.clear();
  QTest::keyClick(w.fgList, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(events.announcements(), QStringList{"\"" + w.ListModel().Row(1).name + "\" cut."});
  events.clear();
  QTest::keyClick(w.fgList, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(Act("mnuEdits", 2)->isEnabled());
  EXPECT_EQ(events.announcements(), QStringList{"\"" + w.ListModel().Row(1).name + "\" copied."});
}

TEST_F(MainWindow, FeatureButtonsStackBelowBrowseAndTheStatusSaysWhatTheFileAllows) {
  WritePcf(root_ + "/Alpha/c.pcf", Header("99F3A75209030497") + "\n");  // no plug-in serves it
  frmMain& w = Open();
  Go({"Alpha"});
  ClickRow(0);
  ASSERT_EQ(w.cmdDevice.size(), 3u);
  // A caption wider than the column wraps and shows whole; the tooltip and
  // the accessible name hold it in one line.
  QPushButton* edit = w.cmdDevice[1];
  EXPECT_EQ(QString(edit->text()).replace('\n', ' '), "Edit &Configuration Values");
  EXPECT_EQ(edit->toolTip(), "Edit Configuration Values");
  EXPECT_EQ(edit->accessibleName(), "Edit Configuration Values");
  const int room = edit->width() - 2 * edit->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, edit);
  for (const QString& line : edit->text().split('\n'))
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(QString(line).remove('&')), room) << line.toStdString();
  EXPECT_GE(edit->height(), edit->sizeHint().height());
  EXPECT_EQ(w.cmdDevice[2]->property("Tag").toString(), "2");
  EXPECT_EQ(StatusText(), "PVC-100 VAV Controller Palix configuration file selected:  Open a plug-in feature to edit.");
  EXPECT_TRUE(Act("mnuHelps", 1)->isEnabled());
  EXPECT_TRUE(w.mnuOpenMenu->menuAction()->isEnabled());
  EXPECT_EQ(Act("mnuPIFeature", 2)->text(), "&Summary");
  EXPECT_FALSE(Act("mnuPIFeature", 0)->isVisible());
  const auto checkStack = [&] {
    const int gap = twips::ToPixelsY(60);
    EXPECT_EQ(w.cmdDevice[1]->x(), w.cmdBrowse->x());
    EXPECT_NEAR(w.cmdDevice[1]->y(), w.cmdBrowse->geometry().bottom() + 1 + gap, 1);
    EXPECT_NEAR(w.cmdDevice[2]->y(), w.cmdDevice[1]->geometry().bottom() + 1 + gap, 1);
    EXPECT_NEAR(w.cmdHelp->y(), w.cmdDevice[2]->geometry().bottom() + 1 + gap, 1);
    EXPECT_EQ(w.cmdHelp->x(), w.cmdBrowse->x());
    EXPECT_TRUE(w.cmdDevice[2]->isVisible());
    EXPECT_TRUE(w.cmdHelp->isVisible());
  };
  checkStack();
  w.resize(w.width() + 200, w.height());
  platform::DoEvents();
  checkStack();
  EXPECT_TRUE(w.grab().save(ShotFolder() + "/main_features.png"));

  // The list pop-up on the row carries the features.
  ScriptedModals modals;
  modals.onNext([&](QWidget* menu) {
    EXPECT_EQ(menu->objectName(), "mnuListPopup");
    EXPECT_EQ(Act("mnuPopupFeature", 1)->text(), "Edit &Configuration Values");
    EXPECT_TRUE(Act("mnuPIPopupSep", 0)->isVisible());
    return 0;
  });
  ClickRow(0, Qt::RightButton);

  // A button runs its feature.
  w.cmdDevice[2]->click();
  EXPECT_NE(w.fraWorkspace->findChild<QPlainTextEdit*>("txtSummary"), nullptr);

  // A file no plug-in serves: no button, no help (the workspace lies over
  // the list now).
  w.fgList->selectRow(2);
  EXPECT_EQ(w.CurrentFilePath(), root_ + "/Alpha/c.pcf");
  EXPECT_EQ(w.cmdDevice.size(), 1u);
  EXPECT_FALSE(w.cmdHelp->isVisible());
  EXPECT_FALSE(Act("mnuHelps", 1)->isEnabled());
  EXPECT_FALSE(w.mnuOpenMenu->menuAction()->isEnabled());
  EXPECT_TRUE(StatusText().endsWith(
      " Palix configuration file selected:  Version of PCF file is not supported or plug-in is missing."));
  // Nothing selected: no buttons, and the status stays.
  w.fgList->selectRow(0);
  ASSERT_EQ(w.cmdDevice.size(), 3u);
  const QString status = StatusText();
  w.fgList->clearSelection();
  EXPECT_EQ(w.cmdDevice.size(), 1u);
  EXPECT_FALSE(w.cmdHelp->isVisible());
  EXPECT_EQ(StatusText(), status);
}

// The help button and F1 say that no help can be shown where none is
// installed, as every other help of the programs does: the plug-in's help
// file (here the plug-in names none) and the program's own at the window's
// context.
TEST_F(MainWindow, TheHelpButtonAndF1SayWhenNoHelpCanBeShown) {
  frmMain& w = Open();
  Go({"Alpha"});
  ClickRow(0);
  ASSERT_TRUE(w.cmdHelp->isVisible());
  platform::ClearHelpRequests();
  platform::testing::ScriptedBoxes boxes;
  const QString missing = "No help can be shown, as this help file is not installed:\n\n";
  boxes.expect("Help Not Installed", missing + "\n\nHelp topic: 3")
      .icon(platform::mb::Exclamation)
      .answer(platform::mr::OK);
  w.cmdHelp->click();
  EXPECT_EQ(boxes.remaining(), 0);
  for (QWidget* from : std::initializer_list<QWidget*>{w.fgList, w.fgTree}) {
    boxes.expect("Help Not Installed", missing + modHTMLHelp::HelpFile() + "\n\nHelp topic: 0")
        .icon(platform::mb::Exclamation)
        .answer(platform::mr::OK);
    from->setFocus();
    QTest::keyClick(from, Qt::Key_F1);
    EXPECT_EQ(boxes.remaining(), 0) << from->objectName().toStdString();
  }
  ASSERT_EQ(platform::HelpRequests().size(), 3);
  EXPECT_EQ(platform::HelpRequests()[1].helpFile, modHTMLHelp::HelpFile());
}

TEST_F(MainWindow, MenuHelpShowsInTheStatusBarWhileAnItemIsHighlighted) {
  frmMain& w = Open();
  auto* simple = w.staStatus->findChild<QLabel*>("simpleText");
  ASSERT_NE(simple, nullptr);
  const QString status = StatusText();
  Act("mnuEdits", 0)->hover();  // Cut, with its shortcut
  EXPECT_TRUE(simple->isVisibleTo(w.staStatus));
  EXPECT_EQ(simple->text(), "Cuts the selected Palix configuration file.");
  Act("mnuViews", 2)->hover();  // a separator
  EXPECT_FALSE(simple->isVisibleTo(w.staStatus));
  Act("mnuNewEditPopup", 3)->hover();
  EXPECT_EQ(simple->text(), "Pastes multiple copies of the selected Palix configuration file in the current folder.");
  QMetaObject::invokeMethod(w.mnuListPopup, "aboutToHide");
  EXPECT_FALSE(simple->isVisibleTo(w.staStatus));
  EXPECT_EQ(StatusText(), status);
}

TEST_F(MainWindow, TabShiftTabAndCtrlTabLeaveTheFileList) {
  frmMain& w = Open();
  Go({"Alpha"});
  QApplication::setActiveWindow(&w);
  ClickRow(0);
  for (const auto& k : listkeys::kLeaveKeys) {
    w.fgList->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.fgList);
    QTest::keyClick(w.fgList, k.key, k.mods);
    EXPECT_NE(QApplication::focusWidget(), w.fgList) << k.key << " " << k.mods.toInt();
    EXPECT_EQ(w.fgList->currentIndex().row(), 0);  // the row stays
    if (!k.forward) {
      EXPECT_EQ(QApplication::focusWidget(), w.fgTree) << "back to the folder tree";
    }
  }
  // And from the tree back into the list.
  w.fgTree->setFocus();
  QTest::keyClick(w.fgTree, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.fgList);
}

// The controls' handlers run only while the window is loaded: every menu
// item, button, header click and tree move before the load, and again once
// the window has unloaded (closed, not yet gone), does nothing: no command
// runs, no window opens.
TEST_F(MainWindow, TheControlsDoNothingBeforeTheLoadAndAfterTheUnload) {
  ScriptedModals modals;  // a window a command opened would fail the test
  const auto pokeEverything = [](frmMain& w) {
    for (QAction* action : w.findChildren<QAction*>())
      if (!action->menu() && !action->isSeparator()) action->trigger();
    for (QPushButton* button : w.findChildren<QPushButton*>()) button->click();
    emit w.fgList->horizontalHeader()->sectionClicked(2);
  };
  {
    frmMain unloaded;
    pokeEverything(unloaded);
    EXPECT_EQ(unloaded.fgTree->topLevelItemCount(), 0);
  }
  frmMain& w = Open();
  Go({"Alpha"});
  const QStringList listed = Column(1);
  ASSERT_FALSE(listed.isEmpty());
  w.close();
  ASSERT_TRUE(w.isHidden());
  const QString status = StatusText();
  pokeEverything(w);
  w.fgTree->setCurrentItem(Child(Root(), "Beta"));
  EXPECT_EQ(Column(1), listed);  // the list did not follow the tree
  EXPECT_EQ(StatusText(), status);
  EXPECT_TRUE(w.isHidden());
}

TEST_F(MainWindow, EnterPressesTheFocusedButton) {
  // The folder dialog records that it was asked and is cancelled.
  struct Chooser : modBrowse::FolderChooser {
    std::optional<QString> Choose(const modBrowse::BrowseRequest& request) override {
      title = request.title;
      return std::nullopt;
    }
    QString title;
  };
  auto chooser = std::make_shared<Chooser>();
  modBrowse::SetFolderChooser(chooser);
  frmMain& w = Open();
  QApplication::setActiveWindow(&w);
  w.cmdBrowse->setFocus();
  ASSERT_EQ(w.focusWidget(), w.cmdBrowse);
  QTest::keyClick(w.cmdBrowse, Qt::Key_Return);
  modBrowse::SetFolderChooser(nullptr);
  EXPECT_EQ(chooser->title, modMain::LoadResText(1102));
  EXPECT_EQ(w.RootFolder(), root_);  // cancelled: the tree stays
}

TEST_F(MainWindow, AddressBarShowsTheFolderInTheChosenFormat) {
  frmMain& w = Open();
  Go({"Alpha", "Deep"});
  const QString site = QFileInfo(root_).fileName();
  struct Case {
    long format;
    QString deep, root;
  };
  for (const Case& c :
       {Case{0, root_ + "/Alpha/Deep", root_}, Case{1, site + "/Alpha/Deep", site}, Case{2, "Deep", site}}) {
    modMain::g_oRegistry->setAddressBarFormat(c.format);
    w.Menu().UpdatedOptions.raise();
    EXPECT_EQ(w.lblAddress->text(), c.deep) << c.format;
    Go({});
    EXPECT_EQ(w.lblAddress->text(), c.root) << c.format;
    Go({"Alpha", "Deep"});
  }
  // The file system's root has no name: the relative form shows nothing
  // for it, the name form its path.
  w.SetTreeRoot("/");
  EXPECT_EQ(w.lblAddress->text(), "/");
  modMain::g_oRegistry->setAddressBarFormat(1);
  w.Menu().UpdatedOptions.raise();
  EXPECT_EQ(w.lblAddress->text(), "");
}

TEST_F(MainWindow, PastedFilesShowInTheList) {
  cfrmPasteN::InstallAsDefault();
  frmMain& w = Open();
  Go({"Alpha"});
  ClickRow(0);
  Act("mnuEdits", 1)->trigger();  // Copy a.pcf
  Go({"Beta"});
  Act("mnuEdits", 2)->trigger();
  EXPECT_EQ(Column(1), (QStringList{"a.pcf", "x.pcf"}));
  EXPECT_EQ(w.CurrentFilePath(), root_ + "/Beta/a.pcf");
  ScriptedModals modals;
  modals.onNext([](QWidget* window) {
    auto* dlg = static_cast<cfrmPasteN*>(window);
    dlg->txtFilename->setText("Box[#]");
    dlg->txtNumber[3]->setText("2");
    dlg->cmdPaste->click();
    return 0;
  });
  Act("mnuEdits", 3)->trigger();
  EXPECT_EQ(Column(1), (QStringList{"a.pcf", "Box1.pcf", "Box2.pcf", "x.pcf"}));
  EXPECT_EQ(w.CurrentFilePath(), root_ + "/Beta/Box2.pcf");
}

TEST_F(MainWindow, ListsTenThousandFilesInOneInsertWithProgressEveryHundred) {
  const QString big = root_ + "/Gamma";
  const QByteArray content = Header(kCooling) + "\n";
  for (int i = 0; i < 10000; ++i) WritePcf(big + QStringLiteral("/Box %1.pcf").arg(i, 5, 10, QChar('0')), content);
  frmMain& w = Open();
  QStringList statuses;
  auto sub = w.StatusWritten.subscribe([&](const QString& s) { statuses << s; });
  int inserts = 0;
  QObject::connect(&w.ListModel(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
  Go({"Gamma"});
  EXPECT_EQ(w.ListModel().rowCount(), 10000);
  EXPECT_EQ(inserts, 1);
  ASSERT_EQ(statuses.size(), 102);
  EXPECT_EQ(statuses.at(0), "Scanned 100 of 10000 files...");
  EXPECT_EQ(statuses.at(99), "Scanned 10000 of 10000 files...");
  EXPECT_EQ(statuses.at(100), "Sorting Files.  Please Wait ...");
  EXPECT_EQ(statuses.at(101), "10000 Palix Configuration File(s) in selected folder.");
  EXPECT_EQ(w.ListModel().Row(0).name, "Box 00000.pcf");
  EXPECT_TRUE(w.fgList->updatesEnabled());
}

// Every control of the builder's windows, the main window's and each
// dialog's, is named by the one rule.
TEST_F(MainWindow, EveryControlOfTheBuildersWindowsIsNamedByTheRule) {
  frmMain& w = Open();
  using common::names::NameRuleBreaches;
  EXPECT_EQ(NameRuleBreaches(&w), QStringList());
  // Each dialog as it shows.
  const auto shown = [&](QWidget& dialog) {
    dialog.show();
    EXPECT_EQ(NameRuleBreaches(&dialog), QStringList()) << dialog.objectName().toStdString();
    dialog.hide();
  };
  frmOptions options(&w);
  shown(options);
  frmAbout about(&w);
  shown(about);
  cfrmNewPCFDlg newPcf(&w);
  shown(newPcf);
  cfrmPasteN paste;
  shown(paste);
  cfrmPCFWarning warning;
  shown(warning);
  // The message box with each set of buttons, while it is up.
  cfrmMessageBox box;
  for (long style : {0, 1, 3, 4}) {
    ScriptedModals modals;
    modals.onNext([&](QWidget* shown) {
      shown->show();
      EXPECT_EQ(NameRuleBreaches(shown), QStringList()) << style;
      shown->hide();
      return 0;
    });
    box.DisplayMsg("Title", "Text", 8, style);
  }
  // The plug-in's workspace over the list, with each feature.
  Go({"Alpha"});
  ClickRow(0);
  for (int feature : {plugins::vav::VavPlugIn::EditValues, plugins::vav::VavPlugIn::Summary}) {
    w.mnuPIFeature_Click(feature);
    platform::DoEvents();
    ASSERT_TRUE(w.fraWorkspace->isVisible()) << feature;
    EXPECT_EQ(NameRuleBreaches(&w), QStringList()) << feature;
  }
}

}  // namespace

TEST(MainWindowDemo, TheDemoSitesConfigurationFolderListsItsFilesButNotTheDamagedOne) {
  modMain::UseCBStringTable();
  const QString configs = platform::ProgramFolder() + "/demo/configs";
  ASSERT_TRUE(QFileInfo(configs).isDir()) << configs.toStdString();
  modMain::g_oRegistry = std::make_shared<cRegistryCB>();
  modMain::g_oRegistry->setStartupFolder(configs);
  for (const char* name : {"MainWindowPos", "FileListGrid"}) modMain::g_oRegistry->SetTextProperty(name, "");
  frmMain w;
  w.Form_Load();
  w.resize(1000, 520);
  w.show();
  QTreeWidgetItem* root = w.fgTree->topLevelItem(0);
  root->setExpanded(true);
  QTreeWidgetItem* building = root->child(0);
  building->setExpanded(true);
  w.fgTree->setCurrentItem(building->child(0));
  QStringList names;
  for (int r = 0; r < w.ListModel().rowCount(); ++r) names << w.ListModel().Row(r).name;
  EXPECT_EQ(names, (QStringList{"VAV-101.pcf", "VAV-102.pcf"}));
  w.fgList->selectRow(1);
  platform::DoEvents();
  EXPECT_TRUE(w.grab().save(platform::testing::MakeTempFolder("grab") + "/main_demo.png"));
  w.close();
}

namespace {

// Names that differ only in letter case are two files: the list selects the
// one named, whichever of the two it lists first.
TEST_F(MainWindow, ASiblingWhoseNameDiffersOnlyInCaseIsNeverSelectedInItsPlace) {
  const QString lower = WritePcf(root_ + "/Beta/Box.pcf", Header(kCooling) + "\nPalixVAV 1\n");
  const QString upper = WritePcf(root_ + "/Beta/BOX.pcf", Header(kReheat) + "\nPalixVAV 1\n");
  for (const QString& file : {lower, upper}) {
    modMain::g_oCmdLine = std::make_shared<cCmdLine>();
    modMain::g_oCmdLine->Parse(file);
    EXPECT_EQ(Open().CurrentFilePath(), file);
    w_->close();
  }
  // A pasted file, the sibling listed before or after it.
  cfrmPasteN::InstallAsDefault();
  WritePcf(root_ + "/Gamma/A.pcf", Header(kReheat) + "\n");
  WritePcf(root_ + "/Alpha/Deep/Deeper/A.pcf", Header(kReheat) + "\n");
  WritePcf(root_ + "/Alpha/Deep/a.pcf", Header(kCooling) + "\n");
  frmMain& w = Open();
  const struct {
    QStringList from;
    int row;
    QStringList to;
    QString pasted;
  } pastes[] = {{{"Alpha"}, 0, {"Gamma"}, root_ + "/Gamma/a.pcf"},
                {{"Alpha", "Deep", "Deeper"}, 0, {"Alpha", "Deep"}, root_ + "/Alpha/Deep/A.pcf"}};
  for (const auto& p : pastes) {
    Go(p.from);
    ClickRow(p.row);
    Act("mnuEdits", 1)->trigger();  // Copy
    Go(p.to);
    Act("mnuEdits", 2)->trigger();
    EXPECT_EQ(w.CurrentFilePath(), p.pasted);
  }
}

// The list looks each file up once: a link is listed with what it leads
// to, and what is no configuration file (a folder or a link to one, a link
// to nothing, a pipe, a file that cannot be read) is left out as before;
// sizes and dates are those the file system gives, in the technician's
// locale and time zone.
TEST_F(MainWindow, EachFileLookedUpOnceShowsTheSizeAndDateOfWhatItIs) {
  const QString folder = root_ + "/Gamma";
  const QString plain = WritePcf(folder + "/plain.pcf", Header(kCooling) + "\n" + QByteArray(1500, '-'));
  WritePcf(folder + "/.hidden.pcf", Header(kReheat) + "\n");
  WritePcf(folder + "/UPPER.PCF", Header(kReheat) + "\n" + QByteArray(70000, '-'));
  ASSERT_TRUE(QFile::link(root_ + "/Alpha/a.pcf", folder + "/link.pcf"));
  ASSERT_TRUE(QFile::link(folder + "/gone.pcf", folder + "/dangling.pcf"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.pcf").constData(), 0600), 0);
  const QString locked = WritePcf(folder + "/locked.pcf", Header(kCooling) + "\n");
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
  {
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 7, 1), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
  }
  frmMain& w = Open();
  w.fgTree->setFocus();
  w.Menu().setTreeHasFocus(true);
  {
    const platform::testing::PermissionsChecked checked;
    Go({"Gamma"});
  }
  EXPECT_EQ(Column(1), (QStringList{".hidden.pcf", "link.pcf", "plain.pcf", "UPPER.PCF"}));
  for (int r = 0; r < w.ListModel().rowCount(); ++r) {
    const FileRow& row = w.ListModel().Row(r);
    const QFileInfo info(row.path);
    SCOPED_TRACE(row.name.toStdString());
    EXPECT_EQ(row.Text(5), platform::Format(info.size() / 1024.0, "#,###.#") + " KB");
    EXPECT_EQ(row.modified, info.lastModified());
    EXPECT_EQ(row.Text(6), QLocale().toString(info.lastModified(), QLocale::ShortFormat));
  }
  EXPECT_EQ(Column(5).at(1), "3.1 KB");   // the link: the size of a.pcf
  EXPECT_EQ(Column(5).at(3), "68.5 KB");  // 70,113 bytes
  EXPECT_TRUE(Act("mnuFiles", 3)->isEnabled()) << "nothing but .pcf entries and no sub-folder";
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  ASSERT_TRUE(QFile::remove(locked));

  // A folder, even one named like a file, or a link to one is a sub-folder.
  for (const char* name : {"Sub.pcf", "to-folder"}) {
    if (QString(name) == "Sub.pcf") ASSERT_TRUE(QDir(folder).mkdir(name));
    else ASSERT_TRUE(QFile::link(root_ + "/Beta", folder + "/" + name));
    w.LoadFileList();
    EXPECT_EQ(w.ListModel().rowCount(), 4) << name;
    EXPECT_FALSE(Act("mnuFiles", 3)->isEnabled()) << name;
    ASSERT_TRUE(QString(name) == "Sub.pcf" ? QDir(folder).rmdir(name) : QFile::remove(folder + "/" + name));
  }

  // The dates follow the time zone of each load, the one the system has then.
  struct ScopedZone {
    explicit ScopedZone(const char* zone) : had(qEnvironmentVariableIsSet("TZ")), old(qgetenv("TZ")) {
      qputenv("TZ", zone);
    }
    ~ScopedZone() {
      if (had) qputenv("TZ", old);
      else qunsetenv("TZ");
    }
    bool had;
    QByteArray old;
  };
  for (const auto& [zone, hour, minute] :
       {std::tuple{"UTC", 12, 0}, std::tuple{"Asia/Kolkata", 17, 30}, std::tuple{"America/New_York", 8, 0}}) {
    const ScopedZone inZone(zone);
    w.LoadFileList();
    const QStringList paths = Column(1).replaceInStrings(QRegularExpression("^"), folder + "/");
    ASSERT_TRUE(paths.contains(plain)) << zone;
    const FileRow& row = w.ListModel().Row(static_cast<int>(paths.indexOf(plain)));
    EXPECT_EQ(row.modified.time(), QTime(hour, minute)) << zone;
    EXPECT_EQ(row.Text(6), QLocale().toString(QFileInfo(plain).lastModified(), QLocale::ShortFormat)) << zone;
  }
}

// The file read last is not read again under the same name (its header
// stays as it was read), but its size and date are those of the file now.
TEST_F(MainWindow, ARefreshShowsTheNewSizeAndDateOfAFileNotReadAgain) {
  frmMain& w = Open();
  Go({"Beta"});
  ASSERT_EQ(Column(1), QStringList{"x.pcf"});
  {
    QFile f(root_ + "/Beta/x.pcf");
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(4000, '-'));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)), QFileDevice::FileModificationTime));
  }
  w.Menu().setListHasFocus(true);
  Act("mnuViews", 5)->trigger();  // Refresh
  const QFileInfo info(root_ + "/Beta/x.pcf");
  EXPECT_EQ(Column(5), QStringList{platform::Format(info.size() / 1024.0, "#,###.#") + " KB"});
  EXPECT_EQ(Column(6),
            QStringList{QLocale().toString(QDateTime(QDate(2001, 2, 3), QTime(4, 5)), QLocale::ShortFormat)});
}

// The window's load looks at the settings store once; a setting another
// program changes afterwards is read as it is then.
TEST_F(MainWindow, TheLoadLooksAtTheSettingsStoreOnceAndLaterReadsSeeOtherProgramsChanges) {
  const QString store = platform::RegistryStore::defaultFilePath();
  platform::testing::FileOpens opens(store);
  ASSERT_TRUE(opens.ok());
  frmMain& w = Open();
  EXPECT_EQ(opens.Take(), 1);
  // Another program sets the address bar's format: a whole new store file.
  const QString copy = store + ".other";
  QFile::remove(copy);
  ASSERT_TRUE(QFile::copy(store, copy));
  platform::RegistryStore(copy).SetDword(platform::Hive::HKLM,
                                         modMain::g_oRegistry->AppKeyPath() + "\\" +
                                             modMain::g_oRegistry->VersionKeyName(),
                                         "AddressBar Format", 2);
  ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(store).constData()), 0);
  EXPECT_EQ(modMain::g_oRegistry->AddressBarFormat(), 2);
  w.close();
}

}  // namespace

namespace {

// Whatever its settings store, the builder starts visibly: a store it cannot
// read, a damaged one (set aside) and one whose lock another program holds
// are each told in a box naming the file, and the main window opens on the
// default settings.
TEST(BuilderStartUp, OpensItsWindowOnDefaultsAndSaysWhatIsWrongWithTheSettingsStore) {
  modMain::UseCBStringTable();
  cfrmMessageBox::InstallAsDefault();
  const QString file = qEnvironmentVariable("PALIX_REGISTRY_FILE");
  ASSERT_FALSE(file.isEmpty());
  platform::SetCommandLine("/FULL");
  modMain::SetStartupWindows({[] { return modMain::PCFWarningAnswers{true, false}; }, [] { frmMain::ShowNew(); }});
  const struct {
    const char* store;
    QString error;
    int sentence;
  } cases[] = {
      {"unreadable", "Error 75: Path/File access error: the registry file " + file + " cannot be read", 125},
      {"damaged", "Error 321: The registry file " + file + " was damaged and has been set aside", 125},
      // Last: the lock it found held is tried once from then on.
      {"locked", "Error 75: Path/File access error: " + file + ": the lock file " + file + ".lock cannot be taken",
       126},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    QFile::remove(file);
    WritePcf(file, c.store == std::string("damaged") ? "{\"format\": broken" : "");
    std::unique_ptr<platform::FileLock> holder;
    if (c.store == std::string("locked")) holder = std::make_unique<platform::FileLock>(file, 0);
    if (c.store == std::string("unreadable")) QFile::setPermissions(file, QFileDevice::Permissions());
    platform::testing::ScriptedBoxes boxes;
    boxes.expectStartingWith("Palix Configuration Builder", c.error).icon(platform::mb::Exclamation);
    {
      platform::testing::PermissionsChecked rights;
      QElapsedTimer started;
      started.start();
      EXPECT_TRUE(modMain::Main());
      EXPECT_LT(started.elapsed(), 10000);
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(" " + modMain::LoadResText(c.sentence)));
    frmMain* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<frmMain*>(w); m && m->isVisible()) main = m;
    ASSERT_NE(main, nullptr) << "no main window";
    EXPECT_EQ(main->windowTitle(), "Palix Configuration Builder");
    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Run by the test below in a process of its own, at that scale on that screen.
TEST_F(MainWindow, DISABLED_TheBuildersWindowsKeepToTheScreenAndTheirControlsCanBeReached) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_EQ(screen->devicePixelRatio(), 2.0);
  ASSERT_EQ(platform::testing::DeviceScreenSize(), QSize(1280, 1024));
  const QRect area = screen->availableGeometry();
  const auto keptOn = [&](QWidget* window) {
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << window->objectName().toStdString() << " " << window->frameGeometry().width() << "x"
        << window->frameGeometry().height() << "+" << window->frameGeometry().x() << "+" << window->frameGeometry().y();
  };
  // Every control the keyboard reaches lies inside its window, or on a body
  // that scrolls inside it.
  const auto reachable = [](QWidget* window) {
    for (QWidget* control : window->findChildren<QWidget*>()) {
      if (!control->isVisibleTo(window) || !(control->focusPolicy() & Qt::TabFocus)) continue;
      QWidget* holder = window;
      for (QWidget* p = control->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p); scroll && scroll->widget()->isAncestorOf(control)) {
          holder = scroll->widget();
          break;
        }
      const QRect at(control->mapTo(holder, QPoint(0, 0)), control->size());
      EXPECT_TRUE(holder->rect().contains(at))
          << window->objectName().toStdString() << " " << control->objectName().toStdString();
    }
  };
  // Tab from the list reaches the control and brings it into view.
  const auto tabbedIntoView = [](frmMain& w, QWidget* control) {
    QApplication::setActiveWindow(&w);
    w.fgList->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 12 && QApplication::focusWidget() != control; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString();
    auto* scroll = w.findChild<QScrollArea*>("scrBody");
    ASSERT_NE(scroll, nullptr);
    const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << control->objectName().toStdString();
  };
  frmMain& w = Open();
  Go({"Alpha"});
  ClickRow(0);
  platform::DoEvents();
  ASSERT_EQ(w.cmdDevice.size(), 3u);
  keptOn(&w);
  reachable(&w);
  auto* scroll = w.findChild<QScrollArea*>("scrBody");
  ASSERT_NE(scroll, nullptr);
  // The list gives way to the buttons beside it, which stay whole in sight
  // with the keys on any control; the list's columns scroll inside it.
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
  {
    QApplication::setActiveWindow(&w);
    w.fgTree->setFocus(Qt::TabFocusReason);
    QWidget* at = w.fgTree;
    for (int i = 0; i < 12 && at; ++i) {
      for (QWidget* button : std::initializer_list<QWidget*>{at, w.cmdBrowse, w.cmdDevice[1], w.cmdDevice[2]})
        EXPECT_EQ(platform::testing::OutOfSight(*button), QString())
            << "with the keys on " << at->objectName().toStdString();
      QTest::keyClick(at, Qt::Key_Tab);
      at = QApplication::focusWidget();
      if (at == w.fgTree) break;
    }
  }
  platform::testing::SaveShot(w, QStringLiteral("frmMain_scale_2"));
  for (QPushButton* button : {w.cmdDevice[1], w.cmdDevice[2]})
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text().section('\n', 0, 0).remove('&')))
        << button->text().toStdString();
  tabbedIntoView(w, w.cmdBrowse);
  tabbedIntoView(w, w.cmdHelp);
  frmOptions options(&w);
  frmAbout about(&w);
  cfrmNewPCFDlg newPcf(&w);
  cfrmPasteN paste;
  for (QWidget* dialog : std::initializer_list<QWidget*>{&options, &about, &newPcf, &paste}) {
    dialog->show();
    platform::DoEvents();
    keptOn(dialog);
    reachable(dialog);
    dialog->hide();
  }
  // Paste Special opens over the window it is opened from.
  {
    platform::testing::RealModalLoop loop;
    loop.then([&](QWidget* shown) {
      EXPECT_EQ(shown, &paste);
      keptOn(shown);
      const QPoint off = shown->frameGeometry().center() - w.frameGeometry().center();
      EXPECT_LE(off.manhattanLength(), 2) << shown->frameGeometry().x() << "," << shown->frameGeometry().y();
      platform::testing::PostClick(shown, "cmdCancel");
    });
    QString source = QStringLiteral("a.pcf");
    EXPECT_FALSE(paste.PasteN(source));
    EXPECT_FALSE(loop.closedAfterSteps());
  }
}

// Run by the test below in a process of its own, at that scale on each
// screen: the workspace opened on a file shows each setting's name whole
// beside its value, and the window with its status line keeps to the screen.
TEST_F(MainWindow, DISABLED_TheBuildersWindowsWorkspaceShowsItsSettingsAndStatusOnTheScreen) {
  const QSize device = platform::testing::DeviceScreenSize();
  ASSERT_TRUE(device == QSize(1280, 1024) || device == QSize(1366, 768) || device == QSize(1024, 768))
      << device.width();
  const QString file = WritePcf(root_ + "/Beta/x.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=180\n");
  modMain::g_oCmdLine = std::make_shared<cCmdLine>();
  modMain::g_oCmdLine->Parse(file);
  frmMain& w = Open();
  platform::DoEvents();
  EXPECT_EQ(platform::testing::OffScreen(w), QString());
  ASSERT_TRUE(w.staStatus->isVisible());
  EXPECT_EQ(platform::testing::OutOfSight(*w.staStatus), QString());
  // The status line's text shows whole, on as many lines as it needs.
  int shown = 0;
  for (const QLabel* line : w.staStatus->findChildren<QLabel*>()) {
    if (!line->isVisibleTo(&w) || line->text().isEmpty()) continue;
    ++shown;
    EXPECT_EQ(platform::testing::OutOfSight(*line), QString());
    const QRect room = line->contentsRect();
    const QRect needs = line->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                         line->wordWrap() ? Qt::TextWordWrap : 0, line->text());
    EXPECT_LE(needs.width(), room.width()) << line->text().toStdString();
    EXPECT_LE(needs.height(), room.height()) << line->text().toStdString();
  }
  EXPECT_GT(shown, 0);
  auto* grid = w.fraWorkspace->findChild<QTableWidget*>("grdValues");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(grid->isVisible());
  ASSERT_GT(grid->rowCount(), 0);
  platform::testing::SaveShot(
      w, QStringLiteral("frmMain_workspace_scale_2_%1x%2").arg(device.width()).arg(device.height()));
  // Every column of the values in view beside the names, none cut at the
  // workspace's edge: the workspace takes the room it needs.
  for (int column = 0; column < grid->columnCount(); ++column) {
    if (grid->isColumnHidden(column)) continue;
    const int left = grid->columnViewportPosition(column);
    EXPECT_GE(left, 0) << grid->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    EXPECT_LE(left + grid->columnWidth(column), grid->viewport()->width())
        << grid->model()->headerData(column, Qt::Horizontal).toString().toStdString();
  }
  EXPECT_EQ(platform::testing::OutOfSight(*grid), QString());
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  for (int row = 0; row < grid->rowCount(); ++row) {
    const QModelIndex index = grid->model()->index(row, 0);
    const QString name = index.data().toString();
    const QRect cell = grid->visualRect(index);
    const QFontMetrics metrics(grid->font());
    const QRect needs = metrics.boundingRect(QRect(0, 0, cell.width() - 2 * margin, 1 << 20),
                                             grid->wordWrap() ? Qt::TextWordWrap : 0, name);
    EXPECT_LE(needs.width(), cell.width() - 2 * margin) << name.toStdString();
    EXPECT_LE(needs.height(), cell.height()) << name.toStdString();
  }
  // Closed, the workspace gives the folder tree back wherever it took its
  // place.
  auto* close = w.fraWorkspace->findChild<QPushButton*>("cmdClose");
  ASSERT_NE(close, nullptr);
  close->click();
  platform::DoEvents();
  EXPECT_TRUE(w.fraWorkspace->isHidden());
  EXPECT_TRUE(w.fgTree->isVisible());
  EXPECT_EQ(platform::testing::OutOfSight(*w.fgTree), QString());
}

// A setting's name cut at its column says itself whole as a tool tip; a
// name that fits, on one line or wrapped on several, and a cell with a tip
// of its own, keep theirs.
TEST(CutCellTips, ACutTextIsItsCellsToolTip) {
  QTableWidget grid(4, 1);
  grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid.setColumnWidth(0, 120);
  grid.setRowHeight(3, 150);
  const QString cut = QStringLiteral("Damper direction (0 clockwise opens, 1 counter-clockwise opens)");
  const QString wrapped = QStringLiteral("Minimum airflow setpoint");
  grid.setItem(0, 0, new QTableWidgetItem(cut));
  grid.setItem(1, 0, new QTableWidgetItem(QStringLiteral("Gain")));
  auto* own = new QTableWidgetItem(cut);
  own->setToolTip(QStringLiteral("its own"));
  grid.setItem(2, 0, own);
  grid.setItem(3, 0, new QTableWidgetItem(wrapped));
  common::windows::TipCutCells(grid);
  common::windows::TipCutCells(grid);  // once is enough
  grid.resize(300, 400);
  grid.show();
  platform::DoEvents();
  // The tip the cell shows over another standing there.
  const auto tipOf = [&grid](int row) {
    const QPoint at = grid.visualRect(grid.model()->index(row, 0)).center();
    QToolTip::showText(grid.viewport()->mapToGlobal(at), QStringLiteral("standing"), grid.viewport());
    QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &help);
    return QToolTip::isVisible() && QToolTip::text() != QLatin1String("standing") ? QToolTip::text() : QString();
  };
  const struct {
    bool wrap;
    int row;
    QString tip;
  } cases[] = {{true, 0, cut},      {true, 1, QString()}, {true, 3, QString()}, {true, 2, QStringLiteral("its own")},
               {false, 3, wrapped}, {false, 1, QString()}};
  for (const auto& c : cases) {
    grid.setWordWrap(c.wrap);
    EXPECT_EQ(tipOf(c.row), c.tip) << c.row << (c.wrap ? " wrapped" : " on one line");
  }
  QToolTip::hideText();
}

// The walk of every window of the builder above, at twice the size on a
// laptop's screens: each window fits, its controls in reach and in view.
TEST(MainWindowScreen, AtAScaleFactorOfTwoEveryWindowOfTheBuilderFitsALaptopScreen) {
  QStringList checked;
  EXPECT_EQ(platform::testing::EveryWindowShownOnALaptop(
                QStringLiteral("MainWindow.EveryControlOfTheBuildersWindowsIsNamedByTheRule"), &checked),
            QStringList());
  EXPECT_TRUE(checked.contains(QStringLiteral("cfrmNewPCFDlg"))) << checked.join(' ').toStdString();
}

TEST(MainWindowScreen, AtAScaleFactorOfTwoTheBuildersWindowsFitADesktopAndALaptopScreen) {
  const platform::testing::ChildRun child =
      platform::testing::RunOwnTestsAtScaleTwoOnA1280By1024Screen("MainWindow.DISABLED_TheBuildersWindows*");
  EXPECT_TRUE(child.finished) << child.output;
  EXPECT_EQ(child.exitCode, 0) << child.output;
  EXPECT_NE(child.output.find("[  PASSED  ] 2 tests"), std::string::npos) << child.output;
  // The workspace on a laptop's screens.
  for (const QSize screen : {QSize(1366, 768), QSize(1024, 768)}) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()).toStdString());
    const platform::testing::ChildRun laptop =
        platform::testing::RunOwnTestsAtScaleTwoOn(screen,
                                                   QStringLiteral("MainWindow.DISABLED_TheBuildersWindowsWorkspace*"));
    EXPECT_TRUE(laptop.finished) << laptop.output;
    EXPECT_EQ(laptop.exitCode, 0) << laptop.output;
    EXPECT_NE(laptop.output.find("[  PASSED  ] 1 test"), std::string::npos) << laptop.output;
  }
}

}  // namespace
