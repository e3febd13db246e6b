/*
 * Runs the builder's main window, placing every control by hand in twips inside a scrolling client
 * widget: a folder tree, a file list backed by FileListModel, an address bar, a Browse button with
 * a column of plug-in feature buttons under it, a workspace frame that plug-ins fill, a splitter
 * and a status bar. The constructor only builds controls and menus. Their handlers are queued
 * through ConnectWhileLoaded and become live in InitObjects once whileLoaded_ exists; deleting
 * whileLoaded_ in Form_Unload ends them. The menu and file-operation objects report back through
 * events subscribed in InitEvents. ArrangeControls recomputes the layout after every resize, state
 * change, viewport resize or layout request.
 */
#include "configbuilder/windows/frmMain.h"

#include "common/windows/announcement.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "common/windows/screen_fit.h"
#include "configbuilder/windows/cfrmNewPCFDlg.h"
#include "configbuilder/windows/dialog_places.h"
#include "configbuilder/windows/file_list_model.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/frmAbout.h"
#include "configbuilder/windows/frmOptions.h"
#include "configbuilder/windows/modHTMLHelp.h"
#include "configbuilder/windows/name_edit.h"
#include "configbuilder/windows/place_adapters.h"
#include "configbuilder/windows/status_bar_panels.h"
#include "configbuilder/workspace/cCmdLine.h"
#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/cGridCols.h"
#include "configbuilder/workspace/cPCFInfo.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/cStatusBarCB.h"
#include "configbuilder/workspace/cWinPos.h"
#include "configbuilder/workspace/modMain.h"
#include "common/startup.h"
#include "platform/controls/list_view_accessible.h"
#include "platform/controls/tree_view.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

#include <QKeyEvent>
#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <utility>

using twips::FromPixelsX;
using twips::FromPixelsY;
using twips::ToPixelsX;
using twips::ToPixelsY;

namespace {

// A button's caption wrapped to the width as it shows: its access-key "&"
// takes no room, and stays before its letter.
QString WrapCaption(const QString& caption, const QFont& font, int width) {
  // Finds the first single "&". A doubled "&&" is a literal ampersand, and both of its characters
  // are skipped. An "&" as the last character is never taken.
  qsizetype amp = -1;
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    amp = i;
    break;
  }
  if (amp < 0) return modMain::WrapToWidth(caption, font, width);
  const QString plain = caption.left(amp) + caption.mid(amp + 1);
  QString wrapped = modMain::WrapToWidth(plain, font, width);
  // The key's letter is the same letter of the text, counted without spaces.
  qsizetype letters = 0;
  // Counts the non-space characters before the key letter, because wrapping may turn spaces into
  // line breaks. Example: "Pa&ste Special" becomes plain "Paste Special"; two letters come before
  // the key, so the "&" goes before the third non-space character of the wrapped text, the "s",
  // wherever the line breaks fall.
  for (qsizetype i = 0; i < amp; ++i) letters += plain[i].isSpace() ? 0 : 1;
  for (qsizetype i = 0; i < wrapped.size(); ++i) {
    if (wrapped[i].isSpace()) continue;
    if (letters-- == 0) return wrapped.insert(i, QLatin1Char('&'));
  }
  // Reached only when the wrapped text has fewer non-space characters than the key's position; the
  // caption then has no access key.
  return wrapped;
}

// Pixel geometry read back in twips, so layout arithmetic stays in the design's unit.
double LeftOf(const QWidget* w) { return FromPixelsX(w->x()); }
double TopOf(const QWidget* w) { return FromPixelsY(w->y()); }
double WidthOf(const QWidget* w) { return FromPixelsX(w->width()); }
double HeightOf(const QWidget* w) { return FromPixelsY(w->height()); }

void Move(QWidget* w, double left, double top, double width, double height) {
  // A negative width or height raises InvalidProcedureCall; the workspace step in ArrangeClient
  // catches this for the frame.
  if (width < 0 || height < 0) platform::Raise(platform::err::InvalidProcedureCall);
  twips::Place(w, left, top, width, height);
}

}  // namespace

// A menu item as the commands see it.
class frmMain::ActionItem : public MenuItemControl {
 public:
  // The QPointer makes each accessor return false or empty, and each setter do nothing, once the
  // action is deleted, for example after UnloadMenuItem's deleteLater.
  explicit ActionItem(QAction* action) : action_(action) {}
  bool Enabled() const override { return action_ && action_->isEnabled(); }
  void setEnabled(bool bEnabled) override {
    if (action_) action_->setEnabled(bEnabled);
  }
  QString Caption() const override { return action_ ? action_->text() : QString(); }
  void setCaption(const QString& sCaption) override {
    if (action_) action_->setText(sCaption);
  }
  bool Checked() const override { return action_ && action_->isChecked(); }
  void setChecked(bool bChecked) override {
    if (action_) action_->setChecked(bChecked);
  }
  bool Visible() const override { return action_ && action_->isVisible(); }
  void setVisible(bool bVisible) override {
    if (action_) action_->setVisible(bVisible);
  }

 private:
  QPointer<QAction> action_;
};

// Handlers stay dormant until Form_Load runs; ShowNew calls it before showing the window.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  BuildControls();
  BuildMenus();
  resize(ToPixelsX(DesignWidth), ToPixelsY(DesignHeight));
  common::windows::KeepOnScreen(*this);
  common::windows::ApplyEnterRule(this);
  // F1 from any control opens the program's help file at the window's context.
  common::help::OnF1(this, [this] { modHTMLHelp::ShowFormHelp(this); });
}

frmMain::~frmMain() {
  // A window still loaded when destroyed is unloaded first. The subscriptions are then dropped and
  // the client with all its controls is deleted, while the members those controls' last signals
  // might touch still exist.
  if (Loaded()) Step([this] { Form_Unload(); });
  delete whileLoaded_;
  subs_.clear();
  // The controls go while the window's members are still there; their last
  // signals and events find the window unloaded.
  delete client;
  client = nullptr;
}

void frmMain::ShowNew() {
  auto* w = new frmMain();
  // Closing destroys the window; closeEvent has unloaded it by then, so the destructor finds it
  // unloaded.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->Form_Load();
  w->show();
}

void frmMain::Status(const QString& text) {
  // Writes to the status bar only while it exists, between InitObjects and Form_Unload, but always
  // raises StatusWritten with the text.
  if (m_oStatusBar) m_oStatusBar->setStatusMessage(text);
  StatusWritten.raise(text);
}

QString frmMain::ResText(int id, QString& cache) {
  // Each cache variable loads its string once; an entry whose text is empty is loaded again on
  // every call.
  if (cache.isEmpty()) cache = modMain::LoadResText(id);
  return cache;
}

// --- construction ------------------------------------------------------------

void frmMain::BuildControls() {
  // The client area scrolls where the window is smaller than its controls
  // need (a small screen, a large scale factor).
  scrClient = new QScrollArea(this);
  scrClient->setObjectName(QStringLiteral("scrBody"));
  scrClient->setFrameShape(QFrame::NoFrame);
  // With no focus of its own, Tab moves between the controls rather than stopping on the scroll
  // area.
  scrClient->setFocusPolicy(Qt::NoFocus);  // the keyboard reaches the controls, not the area
  setCentralWidget(scrClient);
  client = new QWidget();
  client->setObjectName(QStringLiteral("client"));
  scrClient->setWidget(client);
  // Viewport resizes, including scroll bars coming or going, reach eventFilter, which arranges the
  // controls again.
  scrClient->viewport()->installEventFilter(this);

  fgTree = new QTreeWidget(client);
  fgTree->setObjectName(QStringLiteral("fgTree"));
  fgTree->setAccessibleName(QStringLiteral("Folders"));
  fgTree->setColumnCount(1);
  fgTree->setHeaderHidden(true);
  fgTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fgTree->setSelectionMode(QAbstractItemView::SingleSelection);
  // The three callbacks are called before an edit, on a key during the edit, and after it. The
  // after-edit one runs only while the window is loaded, through the boundary runner.
  treeEdit_ = new NameEditDelegate(
      {[this](const QModelIndex& i, bool& cancel) { fgTree_BeforeEdit(fgTree->itemFromIndex(i), cancel); },
       [this](const QModelIndex& i, int& key) { fgTree_KeyPressEdit(fgTree->itemFromIndex(i), key); },
       [this](const QModelIndex& i) {
         if (whileLoaded_) common::boundary::Run([&] { fgTree_AfterEdit(fgTree->itemFromIndex(i)); });
       }},
      fgTree);
  fgTree->setItemDelegate(treeEdit_);
  // Changes made while the tree's updates are off are ignored; InitLayout turns them on.
  ConnectWhileLoaded(fgTree, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (current && fgTree->updatesEnabled()) fgTree_RowColChange();
  });
  // Expanding and collapsing both go to fgTree_BeforeCollapse, told apart by the second argument
  // (0 expanded, 2 collapsed). The cancel flag is never read, since the change has already
  // happened.
  ConnectWhileLoaded(fgTree, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* item) {
    bool cancel = false;
    fgTree_BeforeCollapse(item, 0, cancel);
  });
  ConnectWhileLoaded(fgTree, &QTreeWidget::itemCollapsed, [this](QTreeWidgetItem* item) {
    bool cancel = false;
    fgTree_BeforeCollapse(item, 2, cancel);
  });
  fgTree->installEventFilter(this);
  fgTree->viewport()->installEventFilter(this);

  listModel_ = new FileListModel(this);
  fgList = new QTableView(client);
  fgList->setObjectName(QStringLiteral("fgList"));
  // The tree and the list cut long names at a narrow column: each says
  // itself whole as a tool tip.
  common::windows::TipCutCells(*fgTree);
  common::windows::TipCutCells(*fgList);
  fgList->setAccessibleName(QStringLiteral("Configuration files"));
  // Taking the focus, the list names its current file (not the blank
  // picture cell), so the first Down does not pass over it.
  controls::AnnounceCurrentOnFocus(fgList);
  controls::AnnounceCurrentOnFocus(fgTree);
  controls::SayExpandedByKeys(fgTree);
  fgList->setModel(listModel_);
  fgList->setSelectionBehavior(QAbstractItemView::SelectRows);
  fgList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fgList->setShowGrid(false);
  fgList->setWordWrap(false);
  fgList->verticalHeader()->hide();
  fgList->verticalHeader()->setDefaultSectionSize(ToPixelsY(255));
  fgList->horizontalHeader()->setSectionsClickable(true);
  fgList->horizontalHeader()->setHighlightSections(false);
  fgList->horizontalHeader()->setMinimumSectionSize(1);
  fgList->horizontalHeader()->setStretchLastSection(false);
  fgList->setMouseTracking(true);
  fgList->viewport()->setMouseTracking(true);
  fgList->horizontalHeader()->setMouseTracking(true);
  // Eight headers, one per model column: the picture column repeats the name's caption and the
  // hidden column has none.
  listModel_->setHeaders({QStringLiteral("1000:Name"), QStringLiteral("1000:Name"), QStringLiteral("1001:Device Type"),
                          QStringLiteral("1005:Rev"), QStringLiteral("1002:Program ID"), QStringLiteral("1003:Size"),
                          QStringLiteral("1004:Modified"), QString()});
  listEdit_ = new NameEditDelegate(
      {[this](const QModelIndex& i, bool& cancel) { fgList_BeforeEdit(i.row() + 1, i.column(), cancel); },
       [this](const QModelIndex& i, int& key) { fgList_KeyPressEdit(i.row() + 1, i.column(), key); },
       [this](const QModelIndex& i) {
         if (whileLoaded_) common::boundary::Run([&] { fgList_AfterEdit(i.row() + 1, i.column()); });
       }},
      fgList);
  // Only the name column gets the editing delegate.
  fgList->setItemDelegateForColumn(1, listEdit_);
  ConnectWhileLoaded(fgList->horizontalHeader(), &QHeaderView::sectionClicked, [this](int col) { SortByHeader(col); });
  ConnectWhileLoaded(fgList->selectionModel(), &QItemSelectionModel::selectionChanged, [this] { fgList_SelChange(); });
  ConnectWhileLoaded(fgList->selectionModel(), &QItemSelectionModel::currentRowChanged,
                     [this] { fgList_RowColChange(); });
  ConnectWhileLoaded(fgList, &QTableView::doubleClicked, [this] { fgList_DblClick(); });
  modMain::TabLeavesList(fgList);
  fgList->installEventFilter(this);
  fgList->viewport()->installEventFilter(this);
  fgList->horizontalHeader()->installEventFilter(this);
  fgList->horizontalHeader()->viewport()->installEventFilter(this);

  lstFolders = new QListWidget(client);
  lstFolders->setObjectName(QStringLiteral("lstFolders"));
  lstFolders->setSortingEnabled(true);
  lstFolders->hide();

  picAddress = new QFrame(client);
  picAddress->setObjectName(QStringLiteral("picAddress"));
  picAddress->setFrameShape(QFrame::StyledPanel);
  lblAddress = new QLabel(picAddress);
  lblAddress->setObjectName(QStringLiteral("lblAddress"));
  Move(lblAddress, 60, 30, 3000, 240);

  cmdBrowse = new QPushButton(QStringLiteral("1100:&Browse..."), client);
  cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
  cmdBrowse->resize(ToPixelsX(ButtonWidth), ToPixelsY(ButtonHeight));
  ConnectWhileLoaded(cmdBrowse, &QPushButton::clicked, [this] { cmdBrowse_Click(); });
  // Element 0 of cmdDevice is a hidden design button. LoadFeatureButton sizes new buttons from it
  // and never shows it, and ClearFeatureButtons keeps it.
  auto* feature = new QPushButton(QStringLiteral("PluginFeature..."), client);
  feature->setObjectName(QStringLiteral("cmdDevice0"));
  feature->resize(ToPixelsX(ButtonWidth), ToPixelsY(ButtonHeight));
  feature->hide();
  cmdDevice.push_back(feature);
  cmdHelp = new QPushButton(QStringLiteral("1101:Hel&p"), client);
  cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
  cmdHelp->resize(ToPixelsX(ButtonWidth), ToPixelsY(ButtonHeight));
  cmdHelp->hide();
  ConnectWhileLoaded(cmdHelp, &QPushButton::clicked, [this] { cmdHelp_Click(); });

  fraWorkspace = new QFrame(client);
  fraWorkspace->setObjectName(QStringLiteral("fraWorkspace"));
  // A plain container: the workspace in it speaks for itself.
  fraWorkspace->setFrameShape(QFrame::StyledPanel);
  fraWorkspace->setAutoFillBackground(true);
  // The frame shows over the list while a plug-in's workspace is in it.
  fraWorkspace->hide();
  fraWorkspace->installEventFilter(this);
  // The workspace frame starts hidden; followWorkspaceControl shows it when a plug-in's named
  // control appears in it.
  frame_ = std::make_unique<WorkspaceFrame>(fraWorkspace);

  picVSplitter = new QLabel(client);
  picVSplitter->setObjectName(QStringLiteral("picVSplitter"));
  picVSplitter->setAccessibleName(QStringLiteral("Splitter"));
  picVSplitter->setCursor(Qt::SplitHCursor);
  picVSplitter->setAttribute(Qt::WA_TranslucentBackground);
  // The splitter's press and release are handled in eventFilter, which stretches it while a drag
  // lasts.
  picVSplitter->installEventFilter(this);

  staStatus = new QStatusBar(client);
  staStatus->setObjectName(QStringLiteral("staStatus"));
  staStatus->setSizeGripEnabled(false);
}

QAction* frmMain::AddItem(QMenu* menu, std::optional<MenuArray> array, const QString& arrayName, int index,
                          const QString& caption, const std::function<void(short)>& click) {
  // The object name is arrayName plus the index, which MenuAction finds later; an empty caption
  // makes a separator. Only items with an array go into items_, and only those given a click
  // handler are connected, the handler receiving the item's index.
  auto* action = new QAction(caption, this);
  action->setObjectName(arrayName + QString::number(index));
  if (caption.isEmpty()) action->setSeparator(true);
  menu->addAction(action);
  if (array) items_[{*array, index}] = action;
  if (click)
    ConnectWhileLoaded(action, &QAction::triggered, [this, click, index] { click(static_cast<short>(index)); });
  return action;
}

void frmMain::BuildMenus() {
  auto files = [this](short i) { mnuFiles_Click(i); };
  auto news = [this](short i) { mnuNew_Click(i); };
  auto edits = [this](short i) { mnuEdits_Click(i); };
  auto views = [this](short i) { mnuViews_Click(i); };
  using A = MenuArray;

  mnuFile = menuBar()->addMenu(QStringLiteral("300:&File"));
  mnuFile->setObjectName(QStringLiteral("mnuFile"));
  mnuNewMenu = mnuFile->addMenu(QStringLiteral("305:&New"));
  mnuNewMenu->setObjectName(QStringLiteral("mnuFiles0"));
  // The New and Open submenus are recorded as elements 0 and 1 of mnuFiles through their menu
  // actions.
  items_[{A::mnuFiles, 0}] = mnuNewMenu->menuAction();
  AddItem(mnuNewMenu, A::mnuNew, "mnuNew", 0, "306:Palix &Configuration File...", news);
  AddItem(mnuNewMenu, A::mnuNew, "mnuNew", 1, "307:&Folder", news);
  mnuOpenMenu = mnuFile->addMenu(QStringLiteral("308:&Open"));
  mnuOpenMenu->setObjectName(QStringLiteral("mnuFiles1"));
  items_[{A::mnuFiles, 1}] = mnuOpenMenu->menuAction();
  // Element 0 of mnuPIFeature is a disabled placeholder; UnloadMenuItem never removes element 0,
  // so it stays.
  auto* placeholder = new QAction(QStringLiteral("PluginFeatures"), this);
  placeholder->setObjectName(QStringLiteral("mnuPIFeature0"));
  placeholder->setEnabled(false);
  mnuOpenMenu->addAction(placeholder);
  items_[{A::mnuPIFeature, 0}] = placeholder;
  AddItem(mnuFile, A::mnuFiles, "mnuFiles", 2, QString(), nullptr);
  AddItem(mnuFile, A::mnuFiles, "mnuFiles", 3, "309:&Delete Folder", files)->setEnabled(false);
  AddItem(mnuFile, A::mnuFiles, "mnuFiles", 4, "310:&Rename Folder", files)->setEnabled(false);
  AddItem(mnuFile, A::mnuFiles, "mnuFiles", 5, QString(), nullptr);
  AddItem(mnuFile, A::mnuFiles, "mnuFiles", 6, "311:E&xit", files);

  mnuEdit = menuBar()->addMenu(QStringLiteral("301:&Edit"));
  mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
  const QKeySequence editKeys[] = {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_C),
                                   QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence()};
  const char* editCaptions[] = {"312:Cu&t", "313:&Copy", "314:&Paste", "315:Paste &Special..."};
  for (int i = 0; i < 4; ++i)
    AddItem(mnuEdit, A::mnuEdits, "mnuEdits", i, editCaptions[i], edits)->setShortcut(editKeys[i]);

  mnuView = menuBar()->addMenu(QStringLiteral("302:&View"));
  mnuView->setObjectName(QStringLiteral("mnuView"));
  AddItem(mnuView, A::mnuViews, "mnuViews", 0, "317:&Status Bar", views)->setCheckable(true);
  AddItem(mnuView, A::mnuViews, "mnuViews", 1, "318:&Address Bar", views)->setCheckable(true);
  // Status bar and address bar both start checked.
  Item(A::mnuViews, 0)->setChecked(true);
  Item(A::mnuViews, 1)->setChecked(true);
  AddItem(mnuView, A::mnuViews, "mnuViews", 2, QString(), nullptr);
  AddItem(mnuView, A::mnuViews, "mnuViews", 3, "319:&Go To Start-up Folder", views);
  AddItem(mnuView, A::mnuViews, "mnuViews", 4, "320:Go To &Folder...", views);
  AddItem(mnuView, A::mnuViews, "mnuViews", 5, "316:&Refresh", views)->setShortcut(QKeySequence(Qt::Key_F5));

  mnuTool = menuBar()->addMenu(QStringLiteral("303:&Tools"));
  mnuTool->setObjectName(QStringLiteral("mnuTool"));
  auto* options = new QAction(QStringLiteral("323:&Options..."), this);
  options->setObjectName(QStringLiteral("mnuTools0"));
  mnuTool->addAction(options);
  ConnectWhileLoaded(options, &QAction::triggered, [this] { mnuTools_Click(0); });

  mnuHelp = menuBar()->addMenu(QStringLiteral("304:&Help"));
  mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
  // Index 2 is a separator and gets no handler. Index 1, Plug-in Help, is enabled and disabled by
  // ShowFeatureButtons.
  const char* helpCaptions[] = {"324:&Contents and Index", "327:&Plug-in Help", "",
                                "328:&About Palix Configuration Builder"};
  for (int i = 0; i < 4; ++i) {
    auto* action = new QAction(QString::fromLatin1(helpCaptions[i]), this);
    action->setObjectName(QStringLiteral("mnuHelps%1").arg(i));
    if (i == 2) action->setSeparator(true);
    else ConnectWhileLoaded(action, &QAction::triggered, [this, i] { mnuHelps_Click(static_cast<short>(i)); });
    mnuHelp->addAction(action);
  }

  // Pop-up menus: each item carries the element number of the command it
  // stands for.
  mnuListPopup = new QMenu(QStringLiteral("350:List Popup"), this);
  mnuListPopup->setObjectName(QStringLiteral("mnuListPopup"));
  auto* popupFeature = new QAction(QStringLiteral("PopupPluginFeature"), this);
  popupFeature->setObjectName(QStringLiteral("mnuPopupFeature0"));
  popupFeature->setVisible(false);
  mnuListPopup->addAction(popupFeature);
  items_[{A::mnuPopupFeature, 0}] = popupFeature;
  AddItem(mnuListPopup, A::mnuPIPopupSep, "mnuPIPopupSep", 0, QString(), nullptr);
  // The fifth item's empty caption makes a separator with no handler.
  const char* popupEdits[] = {"351:Cu&t", "352:&Copy", "353:&Paste", "354:Paste &Special...", ""};
  for (int i = 0; i < 5; ++i)
    AddItem(mnuListPopup, A::mnuEditPopup, "mnuEditPopup", i, popupEdits[i],
            i < 4 ? std::function<void(short)>(edits) : nullptr);
  AddItem(mnuListPopup, A::mnuFilePopup, "mnuFilePopup", 3, "355:&Delete File", files);
  AddItem(mnuListPopup, A::mnuFilePopup, "mnuFilePopup", 4, "356:&Rename File", files);

  mnuNewFilePopup = new QMenu(QStringLiteral("360:New File Popup"), this);
  mnuNewFilePopup->setObjectName(QStringLiteral("mnuNewFilePopup"));
  // Items with no array are not in items_, so Item and MenuItem never find them; only MenuAction
  // does, by object name.
  AddItem(mnuNewFilePopup, std::nullopt, "mnuNewFilePopups", 0, "361:New Palix &Configuration File...", news);
  AddItem(mnuNewFilePopup, A::mnuNewEditPopup, "mnuNewEditPopup", 0, QString(), nullptr)->setVisible(false);
  AddItem(mnuNewFilePopup, A::mnuNewEditPopup, "mnuNewEditPopup", 2, "353:&Paste", edits)->setVisible(false);
  AddItem(mnuNewFilePopup, A::mnuNewEditPopup, "mnuNewEditPopup", 3, "354:Paste &Special...", edits)->setVisible(false);

  mnuTreePopup = new QMenu(QStringLiteral("370:Tree Popup"), this);
  mnuTreePopup->setObjectName(QStringLiteral("mnuTreePopup"));
  AddItem(mnuTreePopup, A::mnuEditPopup2, "mnuEditPopup2", 2, "353:&Paste", edits);
  AddItem(mnuTreePopup, A::mnuEditPopup2, "mnuEditPopup2", 3, "354:Paste &Special...", edits);
  AddItem(mnuTreePopup, A::mnuEditPopup2, "mnuEditPopup2", 4, QString(), nullptr);
  AddItem(mnuTreePopup, std::nullopt, "mnuNewFolderPopups", 1, "371:&New Folder", news);
  AddItem(mnuTreePopup, A::mnuFolderPopup, "mnuFolderPopup", 3, "372:&Delete Folder", files);
  AddItem(mnuTreePopup, A::mnuFolderPopup, "mnuFolderPopup", 4, "373:&Rename Folder", files);

  // Hovered items send their text, and closing menus send a close, to m_oMenu. The menu object
  // exists by then, because InitObjects creates it before making the queued connections.
  HookMenuHelp(menuBar());
  for (QMenu* m : {mnuFile, mnuEdit, mnuView, mnuTool, mnuHelp, mnuNewMenu, mnuOpenMenu, mnuListPopup, mnuNewFilePopup,
                   mnuTreePopup})
    HookMenuHelp(m);
}

namespace {

// An item's text as a menu shows it: the shortcut after a tab.
QString MenuText(const QAction* action) {
  // Example: Refresh with F5 gives "&Refresh" followed by a tab and the platform's name for F5.
  if (!action || action->isSeparator()) return QString();
  const QKeySequence keys = action->shortcut();
  return keys.isEmpty() ? action->text() : action->text() + '\t' + keys.toString(QKeySequence::NativeText);
}

}  // namespace

void frmMain::HookMenuHelp(QWidget* menu) {
  const auto browse = [this](QAction* action) { m_oMenu->m_oMinMax_MenuBrowse(MenuText(action)); };
  if (auto* m = qobject_cast<QMenu*>(menu)) {
    ConnectWhileLoaded(m, &QMenu::hovered, browse);
    ConnectWhileLoaded(m, &QMenu::aboutToHide, [this] { m_oMenu->m_oMinMax_MenuClose(); });
  } else if (auto* bar = qobject_cast<QMenuBar*>(menu)) {
    ConnectWhileLoaded(bar, &QMenuBar::hovered, browse);
  }
}

MenuItemControl* frmMain::LoadMenuItem(MenuArray array, int index) {
  // An index already loaded is returned as it is. Any array other than mnuPIFeature is placed in
  // the list pop-up under mnuPopupFeature names.
  if (MenuItemControl* loaded = MenuItem(array, index)) return loaded;
  QMenu* menu = array == MenuArray::mnuPIFeature ? mnuOpenMenu : mnuListPopup;
  const QString name = array == MenuArray::mnuPIFeature ? QStringLiteral("mnuPIFeature")
                                                        : QStringLiteral("mnuPopupFeature");
  auto* action = new QAction(this);
  action->setObjectName(name + QString::number(index));
  // Feature items follow each other, the pop-up's ahead of its separator.
  if (array == MenuArray::mnuPopupFeature) menu->insertAction(Item(MenuArray::mnuPIPopupSep, 0), action);
  else menu->addAction(action);
  items_[{array, index}] = action;
  // Both kinds of feature item reach mnuPIFeature_Click with their index.
  ConnectWhileLoaded(action, &QAction::triggered, [this, index] { mnuPIFeature_Click(static_cast<short>(index)); });
  return MenuItem(array, index);
}

void frmMain::UnloadMenuItem(MenuArray array, int index) {
  // Element 0 is a design item and is never unloaded.
  if (index == 0) return;
  QAction* action = Item(array, index);
  if (!action) return;
  items_.erase({array, index});
  // The adapter MenuItem returned for this action is destroyed here; any MenuItemControl pointer
  // to it held elsewhere is no longer valid.
  adapters_.erase(action);
  // Clearing the name means MenuAction stops finding the action before its deferred deletion
  // happens.
  action->setObjectName(QString());
  for (QObject* o : action->associatedObjects())
    if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(action);
  // Deferred, because the action being removed may be the one whose trigger is running.
  action->deleteLater();
}

QList<int> frmMain::MenuItemIndexes(MenuArray array) {
  // Every index recorded for the array, element 0 included wherever it was recorded.
  QList<int> indexes;
  for (const auto& [key, action] : items_)
    if (key.first == array) indexes << key.second;
  return indexes;
}

void frmMain::LoadFeatureButton(int k, const QString& sCaption, int iTag) {
  // Element 0 is the hidden design button, so k below 1 is ignored.
  if (k < 1) return;
  // Buttons up to k are created as needed, each placed in tab order after Browse or after the
  // previous button. Example: with only element 0 and k = 2, elements 1 and 2 are made, 1 after
  // Browse and 2 after 1.
  while (cmdDevice.size() <= static_cast<size_t>(k)) {
    const int element = static_cast<int>(cmdDevice.size());
    auto* button = new QPushButton(client);
    button->setObjectName(QStringLiteral("cmdDevice%1").arg(element));
    button->resize(cmdDevice[0]->size());
    ConnectWhileLoaded(button, &QPushButton::clicked,
                       [this, element] { cmdDevice_Click(static_cast<short>(element)); });
    QWidget::setTabOrder(element == 1 ? static_cast<QWidget*>(cmdBrowse) : cmdDevice.back(), button);
    cmdDevice.push_back(button);
  }
  QPushButton* button = cmdDevice[static_cast<size_t>(k)];
  // The column keeps the Browse button's width: a longer caption wraps and
  // the button grows to show every line; the tooltip and the accessible
  // name hold the whole caption.
  const int inner = cmdDevice[0]->width() - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
  const QString shown = WrapCaption(sCaption, button->font(), inner);
  button->setText(shown);
  const int lines = static_cast<int>(shown.count(QLatin1Char('\n'))) + 1;
  // The height is the design height plus one line spacing per extra line. Example: 23 px high, 16
  // px spacing, 3 lines gives max(23, 48 + 23 - 16) = 55.
  button->resize(cmdDevice[0]->width(),
                 std::max(cmdDevice[0]->height(), lines * button->fontMetrics().lineSpacing() + cmdDevice[0]->height() -
                                                      button->fontMetrics().lineSpacing()));
  button->setAccessibleName(dialogs::PlainCaption(sCaption));
  button->setToolTip(dialogs::PlainCaption(sCaption));
  // The tag is stored as text; cmdDevice_Click reads it back as the feature index it passes on.
  button->setProperty("Tag", QString::number(iTag));
  button->show();
}

void frmMain::ClearFeatureButtons() {
  for (size_t i = 1; i < cmdDevice.size(); ++i) {
    // A button may be the one whose click is running.
    cmdDevice[i]->hide();
    // Clearing the name means lookups by name no longer find the button before its deletion.
    cmdDevice[i]->setObjectName(QString());
    cmdDevice[i]->deleteLater();
  }
  // Only element 0 stays in the vector, hidden.
  cmdDevice.resize(1);
  cmdDevice[0]->hide();
  cmdHelp->hide();
}

QAction* frmMain::Item(MenuArray array, int index) const {
  const auto it = items_.find({array, index});
  return it == items_.end() ? nullptr : it->second;
}

QAction* frmMain::MenuAction(const QString& array, int index) const {
  // Searches all children by object name, so it also finds items that have no array.
  return findChild<QAction*>(array + QString::number(index));
}

MenuItemControl* frmMain::MenuItem(MenuArray array, int index) {
  QAction* action = Item(array, index);
  if (!action) return nullptr;
  // One adapter per action, made on first request and owned by adapters_.
  auto& adapter = adapters_[action];
  if (!adapter) adapter = std::make_unique<ActionItem>(action);
  return adapter.get();
}

// --- load and unload -----------------------------------------------------------

void frmMain::Form_Load() {
  {
    // The window's settings come from one look at the settings store; it is
    // looked at anew by every read after the load.
    const platform::RegistryReadScope settingsRead;
    // Objects come before the layout: InitLayout uses the registry object, the window-position
    // store, and the m_oMenu that ArrangeControls needs.
    InitObjects();
    InitLayout();
  }
  // The command line's file is opened only once the window is loaded; the command line object is
  // then dropped, so it is used once.
  loaded_ = true;
  Step([this] { OpenCommandLineFile(); });
  modMain::g_oCmdLine.reset();
}

void frmMain::InitObjects() {
  // The settings object is shared and made only when none exists yet.
  if (!modMain::g_oRegistry) modMain::g_oRegistry = std::make_shared<cRegistryCB>();
  m_lAddressFormat = modMain::g_oRegistry->AddressBarFormat();
  m_oPIManager = std::make_unique<cPIManagerCB>();
  m_oPCFInfo = std::make_unique<cPCFInfo>();
  m_oStatusBar = std::make_unique<cStatusBarCB>();
  // The panels call ArrangeControls back when their size changes.
  m_oStatusBar->Init(std::make_shared<StatusBarPanels>(staStatus, 1, [this] { ArrangeControls(); }));
  m_oFileOps = std::make_shared<cFileOps>();
  m_oMenu = std::make_shared<cMenuCB>();
  // From here until the unload the controls' handlers run.
  whileLoaded_ = new QObject(this);
  // std::exchange empties toConnect_, so each queued connection is made exactly once.
  for (const std::function<void()>& connect : std::exchange(toConnect_, {})) connect();
  m_oMenu->Init(*this, m_oStatusBar.get(), m_oFileOps.get(), m_oPIManager.get());
  InitEvents();
  // Root and current folder both start at the start-up folder.
  m_sRootFolder = StartupFolderPath();
  m_sCurrentFolder = m_sRootFolder;
  m_oWinPos = std::make_unique<cWinPos>();
  m_oWinPos->setDataStore(modMain::g_oRegistry);
  m_oWinPos->setDataPropertyName(QStringLiteral("MainWindowPos"));
  m_oGridCols = std::make_unique<cGridCols>();
  m_oGridCols->setDataStore(modMain::g_oRegistry);
  m_oGridCols->setDataPropertyName(QStringLiteral("FileListGrid"));
  // When called, the registration's callback restores the window from minimized if asked, then
  // raises and activates it; the registration ends in Form_Unload.
  registration_ = common::RegisterApplicationWindow(modMain::LoadResText(101), [this](bool restore) {
    if (restore && isMinimized()) showNormal();
    raise();
    activateWindow();
  });
}

void frmMain::InitEvents() {
  cMenuCB& menu = *m_oMenu;
  // The subscriptions live in subs_, which Form_Unload and the destructor clear.
  auto on = [this](auto& event, auto handler) {
    subs_.push_back(common::boundary::Subscribe(event, std::move(handler)));
  };
  on(menu.BrowseFolder, [this] { cmdBrowse_Click(); });
  on(menu.DoNewPCF, [this] { m_oMenu_DoNewPCF(); });
  on(menu.GotoStartup, [this] { m_oMenu_GotoStartup(); });
  on(menu.PIFeaturesChanged, [this] { ShowFeatureButtons(); });
  on(menu.RefreshTree, [this] { m_oMenu_RefreshTree(); });
  on(menu.Rename, [this](bool bFile) { m_oMenu_Rename(bFile); });
  // A change of options rereads the address format, then shows the address again in that format.
  on(menu.UpdatedOptions, [this] {
    Step([this] { m_lAddressFormat = modMain::g_oRegistry->AddressBarFormat(); });
    ShowAddressText();
  });
  on(menu.UpdateFileDetails, [this] { m_oMenu_UpdateFileDetails(); });
  on(menu.UpdateFileList, [this] { LoadFileList(); });
  on(menu.UpdateFileListIcons, [this] { ShowFileIcons(); });
  on(menu.UpdateLayout, [this] { ArrangeControls(); });
  cFileOps& ops = *m_oFileOps;
  on(ops.FileDeleted, [this](const QString& s) { m_oFileOps_FileDeleted(s); });
  on(ops.FilePasted, [this](const QString& s) { m_oFileOps_FilePasted(s); });
  on(ops.FolderDeleted, [this](const QString& s) { m_oFileOps_FolderDeleted(s); });
  on(ops.FolderCreated, [this](const QString& p, const QString& n) { m_oFileOps_FolderCreated(p, n); });
  // The file-operation object asks for the current file and folder through these out-parameters.
  on(ops.GetCurrentFile, [this](QString& s) { s = CurrentFilePath(); });
  on(ops.GetCurrentFolder, [this](QString& s) { s = CurrentFolderPath(); });
}

void frmMain::InitLayout() {
  Step([this] {
    // -1 means no stored width, so the default in treeWidth_ stays; any width below TreeMinWidth
    // is raised to it.
    long w = modMain::g_oRegistry->SplitterPos();
    double width = w == -1 ? treeWidth_ : static_cast<double>(w);
    treeWidth_ = width < TreeMinWidth ? TreeMinWidth : width;
  });
  Step([this] {
    WindowPlace place(this);
    // The -1 values leave the stored place in charge; the window is then pulled back onto a screen
    // if needed.
    m_oWinPos->Load(place, -1, -1, -1, -1, 0);
    common::windows::KeepOnScreen(*this);
  });
  Step([this] {
    modMain::LocalizeForm(this);
    setWindowTitle(modMain::LoadResText(101));
    dialogs::NameButtons({cmdBrowse, cmdHelp});
  });
  Step([this] { InitListColumns(); });
  Step([this] { fgTree->setUpdatesEnabled(true); });
  Step([this] {
    // Plain white grids.
    for (QAbstractItemView* grid : {static_cast<QAbstractItemView*>(fgTree), static_cast<QAbstractItemView*>(fgList)}) {
      QPalette p = grid->palette();
      p.setColor(QPalette::Base, Qt::white);
      p.setColor(QPalette::AlternateBase, Qt::white);
      grid->setPalette(p);
    }
  });
  // The layout is arranged before the tree root is loaded.
  ArrangeControls();
  Step([this] { LoadTreeRoot(); });
}

void frmMain::closeEvent(QCloseEvent* event) {
  // A loaded window unloads on close; the close itself is always accepted.
  if (Loaded()) common::boundary::Run([this] { Form_Unload(); });
  event->accept();
}

void frmMain::Form_Unload() {
  // No handler of the controls runs from here on.
  delete whileLoaded_;
  {
    // Window place, list column widths and splitter position are saved while every object is still
    // there.
    WindowPlace place(this);
    m_oWinPos->Save(&place);
  }
  {
    ItemViewColumns columns(fgList);
    m_oGridCols->Save(&columns);
  }
  modMain::g_oRegistry->setSplitterPos(std::lround(treeWidth_));
  // The workspace is emptied before the plug-in manager goes. The subscriptions end before the
  // menu and file objects whose events they follow are destroyed.
  m_oPIManager->ClearWorkspace(frame_.get());
  m_oPIManager.reset();
  subs_.clear();
  m_oMenu.reset();
  m_oStatusBar.reset();
  m_oFileOps.reset();
  m_oPCFInfo.reset();
  m_oWinPos.reset();
  registration_.reset();
  // The shared settings object is dropped last, after setSplitterPos has used it.
  modMain::g_oRegistry.reset();
}

// --- layout ----------------------------------------------------------------------

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Before Form_Load there is nothing to arrange.
  if (Loaded()) common::boundary::Run([this] { ArrangeControls(); });
}

void frmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Arranges again on every window state change except minimizing.
  if (event->type() == QEvent::WindowStateChange && Loaded() && !isMinimized())
    common::boundary::Run([this] { ArrangeControls(); });
}

void frmMain::ArrangeControls() {
  // Nothing is done while minimized, before InitObjects or after Form_Unload, when m_oMenu is
  // null.
  if (isMinimized() || !m_oMenu) return;
  if (arranging_) {
    // The area's scroll bars came or went while it was being arranged.
    arrangeAgain_ = true;
    return;
  }
  arranging_ = true;
  // Up to three passes. A call made while arranging, for example from a viewport resize when
  // scroll bars appear, only sets arrangeAgain_ and so asks for another pass.
  for (int pass = 0; pass < 3; ++pass) {
    arrangeAgain_ = false;
    ArrangeClient();
    if (!arrangeAgain_) break;
  }
  arranging_ = false;
}

void frmMain::ArrangeClient() {
  const double m = TreeLeft;
  // Two pixels in twips, rounded: at 15 twips per pixel, 30.
  const double p = std::round(2 * twips::PerPixelX());
  // The client area is the window's inside, or as large as the list at its
  // least width and the buttons beside it need: the area then scrolls. On a
  // screen too small for the list's least width the list gives way, down to
  // the width of a button, and its columns scroll inside it, so that the
  // buttons beside it stay in sight.
  const QSize view = scrClient->viewport()->size();
  double listLeast = ListMinWidth;
  if (const QScreen* screen = this->screen()) {
    const int room = screen->availableGeometry().width() - common::windows::FrameOf(*this).left() -
                     common::windows::FrameOf(*this).right();
    // The list's least width is the screen's room less the tree, six margins and the button
    // column, held between ButtonWidth and ListMinWidth. On a narrow screen the list therefore
    // shrinks only as far as one button's width.
    listLeast = std::clamp(std::floor(FromPixelsX(room) - treeWidth_ - 6 * m - ButtonWidth), double{ButtonWidth},
                           double{ListMinWidth});
  }
  // The client is the viewport's size, or larger when the controls need it; clientNeedsHeight_
  // comes from the previous pass.
  client->resize(std::max(view.width(), ToPixelsX(treeWidth_ + 6 * m + ButtonWidth + listLeast)),
                 std::max(view.height(), clientNeedsHeight_));
  const double clientW = FromPixelsX(client->width());
  const double clientH = FromPixelsY(client->height());
  // The status bar's height depends on how its panels fit the client's width.
  const double staH = FromPixelsY(StatusBarPanels::FitToWidth(*staStatus, client->width()));
  Step([&] {
    staStatus->setVisible(m_oMenu->ShowStatus());
    picAddress->setVisible(m_oMenu->ShowAddress());
    Move(staStatus, 0, clientH - staH, clientW, staH);
  });
  Step([&] {
    double t = m + (m_oMenu->ShowAddress() ? AddressHeight : 0);
    // The tree runs from below the address bar, when shown, to above the status bar, when shown,
    // and never has a negative height.
    double h = clientH - t - m - (m_oMenu->ShowStatus() ? staH : 0);
    Move(fgTree, m, t, treeWidth_, std::max(0.0, h));
  });
  double w = listLeast;
  Step([&] {
    // The list fills what the tree, margins and button column leave, but never less than
    // listLeast.
    w = std::round(clientW - treeWidth_ - 6 * m - ButtonWidth);
    if (w < listLeast) w = listLeast;
  });
  // The list starts two margins plus p to the right of the tree, with the tree's top and height.
  Step([&] { Move(fgList, treeWidth_ + 2 * m + p, TopOf(fgTree), w, HeightOf(fgTree)); });
  Step([&] {
    // A workspace whose values need more room than the list has (twice the
    // size on a small screen) takes the folder tree's place as well, the
    // tree hidden beneath it while it shows.
    const bool wide = !fraWorkspace->isHidden() && WorkspaceNeedsWidth() > ToPixelsX(WidthOf(fgList) - 240);
    fgTree->setHidden(wide);
    const double left = wide ? LeftOf(fgTree) : LeftOf(fgList) + 120;
    try {
      // When the list is too small for the frame's margins, Move raises and the frame takes the
      // list's geometry instead.
      Move(fraWorkspace, left, TopOf(fgList) + 120, LeftOf(fgList) + WidthOf(fgList) - 120 - left,
           HeightOf(fgList) - 240);
    } catch (const std::exception&) {
      fraWorkspace->setGeometry(fgList->geometry());
    }
  });
  Step([&] {
    // The address bar spans from the client's left edge to the list's right edge.
    Move(picAddress, 0, 0, LeftOf(fgList) + WidthOf(fgList), AddressHeight);
    Move(lblAddress, 60, 30, std::max(0.0, WidthOf(picAddress) - 2 * 60 - 60), 240);
  });
  Step([&] { Move(cmdBrowse, LeftOf(fgList) + WidthOf(fgList) + 2 * m, 0, ButtonWidth, ButtonHeight); });
  // Runs after Browse is placed, because the feature buttons stack under Browse's new position.
  Step([&] { ShowFeatureButtons(); });
  Step([&] {
    Move(picVSplitter, LeftOf(fgList) - m - p, TopOf(fgList), m + p, HeightOf(fgList));
    // Resizing the splitter back to the list's height ends any drag that picVSplitter_MouseDown
    // started.
    splitterDragging_ = false;
  });
  // The buttons stacked below Browse stay within the client area.
  const int bottom = ClientNeedsHeight();
  if (bottom != clientNeedsHeight_) {
    if (bottom > clientNeedsHeight_ && bottom > client->height()) arrangeAgain_ = true;
    clientNeedsHeight_ = bottom;
  }
}

int frmMain::WorkspaceNeedsWidth() const {
  // The values' columns side by side (the names at the width the grid gives
  // them, no less than their longest word), with the grid's frame and bar
  // and what the workspace keeps around the grid.
  const auto* values = fraWorkspace->findChild<QTableView*>(QStringLiteral("grdValues"));
  // Zero when there is no visible values grid, so the frame never widens.
  if (!values || values->isHidden()) return 0;
  const int bar = values->verticalScrollBar()->isVisible() ? values->verticalScrollBar()->width() : 0;
  // In pixels: the header's full length, both frame edges, the vertical bar when shown, and the
  // frame's room around the grid.
  return values->horizontalHeader()->length() + 2 * values->frameWidth() + bar +
         (fraWorkspace->width() - values->width());
}

int frmMain::ClientNeedsHeight() const {
  int bottom = cmdBrowse->geometry().bottom();
  for (QPushButton* b : cmdDevice)
    if (!b->isHidden()) bottom = std::max(bottom, b->geometry().bottom());
  if (!cmdHelp->isHidden()) bottom = std::max(bottom, cmdHelp->geometry().bottom());
  // The lowest button's bottom plus one margin and a pixel, plus the status bar's height when it
  // is shown.
  return bottom + ToPixelsY(TreeLeft) + 1 +
         (m_oMenu && m_oMenu->ShowStatus() ? StatusBarPanels::FitToWidth(*staStatus, client->width()) : 0);
}

void frmMain::picVSplitter_MouseDown(int Button) {
  if (Button != 1) return;
  // The drag spans the whole window height.
  picVSplitter->setGeometry(picVSplitter->x(), ToPixelsY(-10000), picVSplitter->width(), ToPixelsY(32000));
  splitterDragging_ = true;
}

void frmMain::fgTree_DragDrop(double X) {
  // X is measured from the tree's left edge.
  treeWidth_ = X < TreeMinWidth ? TreeMinWidth : X;
  ArrangeControls();
}

void frmMain::fgList_DragDrop(double X) {
  // X is measured from the list's left edge, so the tree grows by it plus the two margins and 15
  // twips between them. Example: tree 3000, X 600 gives 3615 plus 2 × TreeLeft.
  treeWidth_ = X + treeWidth_ + 2 * TreeLeft + 15;
  ArrangeControls();
}

// --- forwarding --------------------------------------------------------------------

void frmMain::mnuFiles_Click(short Index) {
  // Exit (index 6) closes the window, which unloads it in closeEvent; every other index goes to
  // the menu object.
  if (Index == 6) {
    close();
    return;
  }
  m_oMenu->DoFilesMenu(Index);
}

void frmMain::mnuNew_Click(short Index) { m_oMenu->DoNewMenu(Index); }
void frmMain::mnuPIFeature_Click(short Index) { m_oMenu->DoPIFeature(Index, *this); }
void frmMain::mnuEdits_Click(short Index) {
  // Read before the command runs, so the announcement names the file the command acted on.
  const QString taken = m_oMenu->SelectedFilename();
  m_oMenu->DoEditsMenu(Index);
  // A cut or a copy changes little or nothing in sight: the file it took is said.
  constexpr int kCut = 5452;
  constexpr int kCopied = 5451;
  // Only cut (0) and copy (1) are announced, and only when a file was selected.
  if ((Index == 0 || Index == 1) && !taken.isEmpty())
    common::speech::Announce(fgList, modMain::ReplaceTextToken(modMain::LoadResText(Index == 0 ? kCut : kCopied),
                                                               QFileInfo(taken).fileName()));
}
void frmMain::mnuViews_Click(short Index) { m_oMenu->DoViewsMenu(Index); }
void frmMain::mnuTools_Click(short Index) { m_oMenu->DoToolsMenu(Index, *this); }
void frmMain::mnuHelps_Click(short Index) { m_oMenu->DoHelpsMenu(Index, *this); }

void frmMain::cmdDevice_Click(short Index) {
  // Out-of-range indexes are ignored; the button's Tag, not its index, is the feature number.
  if (Index < 0 || static_cast<size_t>(Index) >= cmdDevice.size()) return;
  mnuPIFeature_Click(static_cast<short>(cmdDevice[static_cast<size_t>(Index)]->property("Tag").toInt()));
}

// The Help button is the Plug-in Help menu item.
void frmMain::cmdHelp_Click() { mnuHelps_Click(1); }

void frmMain::PopupMenu(PopupMenuId menu, double X, double Y, bool bAtMouse) {
  QMenu* m = menu == PopupMenuId::mnuListPopup      ? mnuListPopup
             : menu == PopupMenuId::mnuNewFilePopup ? mnuNewFilePopup
                                                    : mnuTreePopup;
  // X and Y are twips within the client; adding the client's position accounts for the area being
  // scrolled.
  const QPoint at = bAtMouse ? QCursor::pos() : mapToGlobal(QPoint(ToPixelsX(X), ToPixelsY(Y)) + client->pos());
  m->move(at);
  platform::ShowModal(m);
}

void frmMain::ShowOptions() {
  frmOptions dlg(this);
  platform::ShowModal(&dlg);
}

void frmMain::ShowAbout() {
  frmAbout dlg(this);
  platform::ShowModal(&dlg);
}

// --- address bar and feature buttons -------------------------------------------------

void frmMain::ShowAddressText() {
  // A path that is not a folder raises PathNotFound.
  const auto folderName = [](const QString& path) {
    const QFileInfo info(QDir::cleanPath(path));
    if (!info.isDir()) platform::Raise(platform::err::PathNotFound);
    return info.fileName();  // empty for the file system's root
  };
  // Format 0 shows the full path; 1 shows the root's name followed by the rest of the path (root
  // C:/Cfg with current C:/Cfg/Line1 gives Cfg/Line1); 2 shows the current folder's name, or the
  // full path at a file-system root. Any other value leaves the text unchanged.
  switch (m_lAddressFormat) {
    case 0: lblAddress->setText(m_sCurrentFolder); break;
    case 1: lblAddress->setText(folderName(m_sRootFolder) + m_sCurrentFolder.mid(m_sRootFolder.size())); break;
    case 2: {
      const QString name = folderName(m_sCurrentFolder);
      lblAddress->setText(name.isEmpty() ? m_sCurrentFolder : name);
      break;
    }
    default: break;
  }
}

void frmMain::ShowFeatureButtons() {
  // Rows are 1-based, hence the minus one in deviceType.
  const QList<int> selected = ListSelectedRows();
  const bool one = selected.size() == 1;
  const bool features = cmdDevice.size() > 1;
  QString status;
  const auto deviceType = [&] { return listModel_->Row(selected.first() - 1).Text(Col(FileListColumn::DeviceType)); };
  // One file selected but no plug-in buttons: status 5400 names the file's device type.
  if (one && !features) status = modMain::ReplaceTextToken(ResText(5400, statusNotSupported_), deviceType());
  QAction* pluginHelp = MenuAction(QStringLiteral("mnuHelps"), 1);
  // Not exactly one file selected, or no features: every button, including the design element, and
  // Plug-in Help are off.
  if (!one || !features) {
    for (QPushButton* b : cmdDevice) b->hide();
    cmdHelp->hide();
    if (pluginHelp) pluginHelp->setEnabled(false);
  } else {
    status = modMain::ReplaceTextToken(ResText(5401, statusFeatures_), deviceType());
    // The buttons stack below Browse.
    const double g = std::round(2 * TreeLeft);
    double y = TopOf(cmdBrowse) + HeightOf(cmdBrowse) + g;
    for (size_t i = 1; i < cmdDevice.size(); ++i) {
      if (cmdDevice[i]->isHidden()) continue;
      cmdDevice[i]->move(cmdBrowse->x(), ToPixelsY(y));
      y += HeightOf(cmdDevice[i]) + g;
    }
    cmdHelp->move(cmdBrowse->x(), ToPixelsY(y));
    cmdHelp->show();
    if (pluginHelp) pluginHelp->setEnabled(true);
  }
  // The status changes only when exactly one file is selected.
  if (!status.isEmpty()) Status(status);
  // More buttons than the client area holds: it grows, and scrolls.
  if (!arranging_ && ClientNeedsHeight() > client->height()) ArrangeControls();
}

// --- mouse, keys and focus ------------------------------------------------------------

void frmMain::followWorkspaceControl() {
  // After the event that changed it, once the control is named and shown.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Runs queued, after the event; the frame may be gone by then.
        if (!fraWorkspace) return;
        const QWidget* control =
            fraWorkspace->findChild<QWidget*>(QString::fromLatin1(cPIManagerCB::WorkspaceControlName),
                                              Qt::FindDirectChildrenOnly);
        const bool shown = control && !control->isHidden();
        // Acts only when the control's shown state differs from the frame's, so a repeated call
        // changes nothing.
        if (shown == fraWorkspace->isHidden()) {
          fraWorkspace->setVisible(shown);
          ArrangeControls();  // the workspace takes the room it needs, the tree back as it goes
        }
      },
      Qt::QueuedConnection);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  // Nothing is handled before loading, after unloading, or once the client is gone.
  if (!whileLoaded_ || !client) return false;
  const QEvent::Type type = event->type();
  if (scrClient && watched == scrClient->viewport()) {
    // Never consumed: the viewport still resizes normally.
    if (type == QEvent::Resize) common::boundary::Run([this] { ArrangeControls(); });
    return false;
  }
  if (watched == fraWorkspace) {
    if (type == QEvent::ChildAdded || type == QEvent::ChildRemoved) {
      // The control added is watched for its own closing and showing again.
      QObject* child = static_cast<QChildEvent*>(event)->child();
      // The new child's own show and hide events then come back here.
      if (type == QEvent::ChildAdded && child->isWidgetType()) child->installEventFilter(this);
      const bool hasControl = fraWorkspace->findChild<QWidget*>(QString::fromLatin1(cPIManagerCB::WorkspaceControlName),
                                                                Qt::FindDirectChildrenOnly) != nullptr;
      followWorkspaceControl();
      // The frame goes above the list it overlays when a plug-in's control arrives.
      if (hasControl) fraWorkspace->raise();
    }
    return false;
  }
  if (watched->parent() == fraWorkspace && watched->isWidgetType()) {
    auto* control = static_cast<QWidget*>(watched);
    // The workspace closed by its Close or Escape: the keyboard goes back
    // to the list the frame lay over, on the file that was selected (Qt would
    // pass it on to the next control).
    if (type == QEvent::Hide && !event->spontaneous() && control->isAncestorOf(QApplication::focusWidget())) {
      const QList<int> selected = ListSelectedRows();
      // The 1-based selected row becomes current again before the list takes focus.
      if (!selected.isEmpty() && ListCurrentRow() != selected.first()) setListCurrentRow(selected.first());
      fgList->setFocus(Qt::OtherFocusReason);
    }
    if (type == QEvent::ShowToParent || type == QEvent::HideToParent) followWorkspaceControl();
    return false;
  }
  if (watched == picVSplitter) {
    if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      common::boundary::Run([this] { picVSplitter_MouseDown(1); });
      // The press is consumed so the label takes no other action on it.
      return true;
    }
    if (type == QEvent::MouseButtonRelease && splitterDragging_) {
      // A release over the tree sets its width from the pointer, and one over the list widens it;
      // anywhere else only the next arrangement ends the drag.
      const QPoint at = client->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      common::boundary::Run([&] {
        if (fgTree->geometry().contains(at)) fgTree_DragDrop(FromPixelsX(at.x() - fgTree->x()));
        else if (fgList->geometry().contains(at)) fgList_DragDrop(FromPixelsX(at.x() - fgList->x()));
      });
      return true;
    }
    return false;
  }
  const bool tree = watched == fgTree || watched == fgTree->viewport();
  const bool list = watched == fgList || watched == fgList->viewport() || watched == fgList->horizontalHeader() ||
                    watched == fgList->horizontalHeader()->viewport();
  // Every other watched object goes to the base filter.
  if (!tree && !list) return QMainWindow::eventFilter(watched, event);
  // Ctrl+Tab is caught only on the views themselves, not their viewports or header.
  if (type == QEvent::KeyPress && (watched == fgTree || watched == fgList) &&
      modMain::CtrlTabLeavesList(tree ? static_cast<QAbstractItemView*>(fgTree) : fgList,
                                 static_cast<QKeyEvent*>(event)))
    return true;
  bool handled = false;
  switch (type) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      common::boundary::Run([&] {
        // Only KeyDown's answer can consume an event; every other event passes on.
        handled = tree ? fgTree_KeyDown(key->key(), key->modifiers()) : fgList_KeyDown(key->key(), key->modifiers());
      });
      break;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      common::boundary::Run([&] {
        if (tree) fgTree_KeyUp(key->key(), key->modifiers());
        else fgList_KeyUp(key->key(), key->modifiers());
      });
      break;
    }
    case QEvent::FocusIn:
      // Focus is reported only for the views themselves.
      if (watched == fgTree) common::boundary::Run([this] { fgTree_GotFocus(); });
      else if (watched == fgList) common::boundary::Run([this] { fgList_GotFocus(); });
      break;
    case QEvent::MouseButtonPress:
      if (list) common::boundary::Run([this] { fgList_MouseDown(); });
      break;
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The position is kept in client coordinates for handlers that read it afterwards.
      const QPoint at = client->mapFromGlobal(mouse->globalPosition().toPoint());
      if (tree) {
        lastTreeMouse_ = at;
        common::boundary::Run([&] { fgTree_MouseUp(mouse->button()); });
      } else {
        lastListMouse_ = at;
        common::boundary::Run([&] { fgList_MouseUp(mouse->button()); });
      }
      break;
    }
    case QEvent::MouseMove:
      if (list) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        lastListMouse_ = client->mapFromGlobal(mouse->globalPosition().toPoint());
        // ListMouseRow depends on lastListMouse_, set just before.
        common::boundary::Run([&] { fgList_MouseMove(mouse->buttons(), ListMouseRow()); });
      }
      break;
    default: break;
  }
  return handled;
}
