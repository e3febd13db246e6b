#pragma once
// The configuration builder's main window: the folder tree fgTree on the
// left, the configuration files of the current folder in fgList on the right,
// the address bar above both, the Browse, feature and help buttons right of
// the list, the status bar at the bottom, the splitter between tree and list
// and the workspace frame laid over the list, in which a plug-in feature
// shows its workspace.
//
// The window owns the workspace objects it uses (commands, file operations,
// plug-in manager, header reader, status bar, window place and list layout)
// and forwards every menu item, pop-up item and button to the commands by the
// item's element number. frmMain.cpp holds construction, load and unload,
// the layout and splitter, the forwarding and the event boundary;
// frmMain_tree.cpp the folder tree, frmMain_list.cpp the file list.
#include "common/windows/event_boundary.h"
#include "configbuilder/windows/workspace_frame.h"
#include "configbuilder/workspace/cMenuCB.h"
#include "platform/event.h"
#include "platform/windowdir.h"

#include <QMainWindow>
#include <QPointer>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QFileInfo;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

class cFileOps;
class cfrmNewPCFDlg;
class cGridCols;
class cPCFInfo;
class cStatusBarCB;
class cWinPos;
class FileListModel;
class NameEditDelegate;
namespace platform {
class LocalTimes;
}  // namespace platform
struct FileRow;

class frmMain : public QMainWindow, private MenuCBWindow {
  Q_OBJECT

 public:
  // Design lengths in twips.
  static constexpr int TreeLeft = 30;
  static constexpr int TreeDesignWidth = 2550;
  static constexpr int TreeMinWidth = 900;
  static constexpr int ListMinWidth = 6450;
  static constexpr int AddressHeight = 360;
  static constexpr int ButtonWidth = 1485;
  static constexpr int ButtonHeight = 375;
  static constexpr int DesignWidth = 12000;
  static constexpr int DesignHeight = 7200;
  // Pictures of imlTree.
  static constexpr int PicClosed = 7;
  static constexpr int PicOpened = 8;

  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // Loads the window (reads and releases the command line) and shows it; it
  // deletes itself when closed.
  static void ShowNew();
  // The load: objects, layout, then the command line's file.
  void Form_Load();

  // --- controls ---------------------------------------------------------------
  QScrollArea* scrClient = nullptr;  // holds the client area, scrolling it
  QWidget* client = nullptr;         // the client area
  QTreeWidget* fgTree = nullptr;
  QTableView* fgList = nullptr;
  QListWidget* lstFolders = nullptr;
  QFrame* picAddress = nullptr;
  QLabel* lblAddress = nullptr;
  QPushButton* cmdBrowse = nullptr;
  std::vector<QPushButton*> cmdDevice;  // element 0 is the hidden template
  QPushButton* cmdHelp = nullptr;
  QFrame* fraWorkspace = nullptr;
  QLabel* picVSplitter = nullptr;
  QStatusBar* staStatus = nullptr;
  QMenu* mnuFile = nullptr;
  QMenu* mnuEdit = nullptr;
  QMenu* mnuView = nullptr;
  QMenu* mnuTool = nullptr;
  QMenu* mnuHelp = nullptr;
  QMenu* mnuNewMenu = nullptr;   // mnuFiles 0, parent of mnuNew
  QMenu* mnuOpenMenu = nullptr;  // mnuFiles 1, parent of mnuPIFeature
  QMenu* mnuListPopup = nullptr;
  QMenu* mnuNewFilePopup = nullptr;
  QMenu* mnuTreePopup = nullptr;
  // An item of a menu array; nullptr when it does not exist.
  QAction* Item(MenuArray array, int index) const;
  QAction* MenuAction(const QString& array, int index) const;

  // --- members the other classes see -------------------------------------------
  cMenuCB& Menu() { return *m_oMenu; }
  cPIManagerCB& PIManager() { return *m_oPIManager; }
  const QString& RootFolder() const { return m_sRootFolder; }
  FileListModel& ListModel() { return *listModel_; }

  // --- folder tree ---------------------------------------------------------------
  void SetTreeRoot(const QString& sFolder);
  void LoadTreeRoot();
  void ExpandFolderNode(QTreeWidgetItem* Row);
  QString CurrentFolderPath() const;
  QString StartupFolderPath() const;
  void ApplyFolderRename(const QString& sNewPath, QTreeWidgetItem* Row);
  // A tree row by its number (rows counted from the root, hidden ones too).
  QTreeWidgetItem* TreeItem(int row) const;
  int TreeRow(const QTreeWidgetItem* item) const;
  static QString RowData(const QTreeWidgetItem* item);

  // --- file list -------------------------------------------------------------------
  void LoadFileList();
  void ShowFileIcons();
  void ShowSortArrows();
  QString CurrentFilePath() const;
  void OpenCommandLineFile();
  // The list's rows: 0 the header, files from 1 (as the commands count them).
  int ListRows() const;
  int ListCurrentRow() const;
  void setListCurrentRow(int row);
  bool ListRowSelected(int row) const;
  void setListRowSelected(int row, bool bSelected);
  QList<int> ListSelectedRows() const;
  // Address text and feature buttons.
  void ShowAddressText();
  void ShowFeatureButtons();

  // Raised for each status text the window writes (tests and benchmarks).
  platform::Event<const QString&> StatusWritten;

  // --- handlers ----------------------------------------------------------------
  void ArrangeControls();
  void picVSplitter_MouseDown(int Button);
  void fgTree_DragDrop(double X);
  void fgList_DragDrop(double X);
  void mnuFiles_Click(short Index);
  void mnuNew_Click(short Index);
  void mnuPIFeature_Click(short Index);
  void mnuEdits_Click(short Index);
  void mnuViews_Click(short Index);
  void mnuTools_Click(short Index);
  void mnuHelps_Click(short Index);
  void cmdDevice_Click(short Index);
  void cmdHelp_Click();
  void cmdBrowse_Click();

  void fgTree_RowColChange();
  void fgTree_BeforeCollapse(QTreeWidgetItem* Row, int State, bool& Cancel);
  void fgTree_BeforeEdit(QTreeWidgetItem* Row, bool& Cancel);
  void fgTree_KeyPressEdit(QTreeWidgetItem* Row, int& KeyAscii);
  void fgTree_AfterEdit(QTreeWidgetItem* Row);
  // True when the key was handled.
  bool fgTree_KeyDown(int KeyCode, Qt::KeyboardModifiers Shift);
  void fgTree_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift);
  void fgTree_MouseUp(Qt::MouseButton Button);
  void fgTree_GotFocus();

  void fgList_BeforeSort(int Col, int& Order);
  void fgList_Compare(const FileRow& Row1, const FileRow& Row2, int& Cmp) const;
  void fgList_AfterSort(int Col, int Order);
  void fgList_SelChange();
  void fgList_RowColChange();
  void fgList_BeforeEdit(int Row, int Col, bool& Cancel);
  void fgList_KeyPressEdit(int Row, int Col, int& KeyAscii);
  void fgList_AfterEdit(int Row, int Col);
  bool fgList_KeyDown(int KeyCode, Qt::KeyboardModifiers Shift);
  void fgList_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift);
  void fgList_MouseDown();
  void fgList_MouseMove(Qt::MouseButtons Button, int mouseRow);
  void fgList_MouseUp(Qt::MouseButton Button);
  void fgList_DblClick();
  void fgList_GotFocus();
  // A click on a header: BeforeSort, the sort, AfterSort.
  void SortByHeader(int Col);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // MenuCBWindow
  MenuItemControl* MenuItem(MenuArray array, int index) override;
  int ListMouseRow() override;
  void setListRow(int row) override;
  int TreeMouseRow() override;
  void setTreeRow(int row) override;
  void PopupMenu(PopupMenuId menu, double X, double Y, bool bAtMouse) override;
  void ShowOptions() override;
  void ShowAbout() override;
  PIWorkspaceWindow* Workspace() override { return frame_.get(); }
  MenuItemControl* LoadMenuItem(MenuArray array, int index) override;
  void UnloadMenuItem(MenuArray array, int index) override;
  QList<int> MenuItemIndexes(MenuArray array) override;
  void LoadFeatureButton(int k, const QString& sCaption, int iTag) override;
  void ClearFeatureButtons() override;
  // Menu help: the highlighted item's text as the menu shows it.
  void HookMenuHelp(QWidget* menu);

  // Runs one step of a sequence whose every step runs even when one fails.
  template <typename Fn>
  static void Step(Fn&& fn) {
    try {
      fn();
    } catch (const std::exception&) {
    }
  }

  class ActionItem;
  void BuildControls();
  void BuildMenus();
  // An item of a menu array (registered under array when given).
  QAction* AddItem(QMenu* menu, std::optional<MenuArray> array, const QString& arrayName, int index,
                   const QString& caption, const std::function<void(short)>& click);
  void InitObjects();
  void InitLayout();
  void InitListColumns();
  void InitEvents();
  void Form_Unload();
  // Connects a control's signal to a handler that runs inside the event
  // boundary while the window is loaded: the connection's context is
  // whileLoaded_, so one asked for before the load is made by the load, and
  // every one goes with the unload.
  template <typename Sender, typename Signal, typename Fn>
  void ConnectWhileLoaded(Sender* sender, Signal signal, Fn fn) {
    auto connect = [this, sender = QPointer<Sender>(sender), signal, fn = std::move(fn)] {
      if (sender) common::boundary::Connect(sender.data(), signal, whileLoaded_.data(), fn);
    };
    if (whileLoaded_) connect();
    else toConnect_.push_back(std::move(connect));
  }
  // The load has run to its end and the unload has not begun.
  bool Loaded() const { return loaded_ && whileLoaded_; }
  // The workspace frame shows while a plug-in's workspace control is in it
  // and not closed (soon after the change).
  void followWorkspaceControl();
  void Status(const QString& text);
  QString ResText(int id, QString& cache);

  // tree
  QTreeWidgetItem* AddFolderRow(QTreeWidgetItem* parent, int index, const QString& name, const QString& path,
                                int picture);
  static void AddPlaceholder(QTreeWidgetItem* parent);
  void SetPicture(QTreeWidgetItem* item, int picture);
  void StartTreeEdit(QTreeWidgetItem* item);
  void m_oMenu_RefreshTree();
  void m_oMenu_GotoStartup();
  void m_oMenu_Rename(bool bFile);
  void m_oFileOps_FolderCreated(const QString& sFolderPath, const QString& sFolderName);
  void m_oFileOps_FolderDeleted(const QString& sFolder);
  void SetTreeCurrent(QTreeWidgetItem* item);

  // list
  void SortList();
  int FindListRow(const QString& path, Qt::CaseSensitivity cs) const;
  void SelectListRow(int row);
  void m_oFileOps_FileDeleted(const QString& sFilename);
  void m_oFileOps_FilePasted(const QString& sFilename);
  void m_oMenu_UpdateFileDetails();
  void m_oMenu_DoNewPCF();
  void StartListEdit();
  // A row's path, name, size and date, the date in local time by localTimes.
  static FileRow FileDetails(const QString& path, qint64 size, qint64 modifiedMSecs,
                             const platform::LocalTimes& localTimes);
  static FileRow FileDetails(const QFileInfo& info, const platform::LocalTimes& localTimes);

  std::shared_ptr<cMenuCB> m_oMenu;
  std::shared_ptr<cFileOps> m_oFileOps;
  QPointer<cfrmNewPCFDlg> m_frmNewPCF;
  std::unique_ptr<cPIManagerCB> m_oPIManager;
  std::unique_ptr<cPCFInfo> m_oPCFInfo;
  std::unique_ptr<cStatusBarCB> m_oStatusBar;
  std::unique_ptr<cWinPos> m_oWinPos;
  std::unique_ptr<cGridCols> m_oGridCols;
  QString m_sRootFolder;
  QString m_sCurrentFolder;
  long m_lAddressFormat = 0;
  QString m_sEditText;
  QTreeWidgetItem* m_lOpenRow = nullptr;  // the row with the opened picture
  bool m_bSorting = false;
  long m_lHiddenCol = 7;
  short m_iClickCount = 0;
  QString statusNotSupported_, statusFeatures_, statusScanned_, statusCount_, tipHeaders_;
  bool selChangeBusy_ = false;
  int listEditRow_ = -1;

  std::unique_ptr<WorkspaceFrame> frame_;
  FileListModel* listModel_ = nullptr;
  NameEditDelegate* treeEdit_ = nullptr;
  NameEditDelegate* listEdit_ = nullptr;
  std::map<std::pair<MenuArray, int>, QAction*> items_;
  std::map<QAction*, std::unique_ptr<ActionItem>> adapters_;
  std::vector<platform::Subscription> subs_;
  std::unique_ptr<platform::WindowRegistration> registration_;
  double treeWidth_ = TreeDesignWidth;  // twips
  // The client area's least height (pixels): the buttons below Browse.
  int clientNeedsHeight_ = 0;
  bool arranging_ = false;
  bool arrangeAgain_ = false;
  // One pass of ArrangeControls over the client area.
  void ArrangeClient();
  // The height the client area needs for the buttons below Browse (pixels).
  int ClientNeedsHeight() const;
  // The width the workspace's values need in pixels; none where it shows none.
  int WorkspaceNeedsWidth() const;
  bool splitterDragging_ = false;
  bool loaded_ = false;
  // Made by the load with the menu commands and deleted by the unload: the
  // context of every connection of the controls, so that none runs a handler
  // before the load or after the unload.
  QPointer<QObject> whileLoaded_;
  // The connections the controls asked for before the load.
  std::vector<std::function<void()>> toConnect_;
  QPoint lastListMouse_{-1, -1};
  QPoint lastTreeMouse_{-1, -1};
};
