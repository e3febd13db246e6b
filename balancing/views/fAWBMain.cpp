#include "balancing/views/fAWBMain.h"

#include "balancing/core/MMain.h"
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/views/ModHelp.h"
#include "balancing/views/caption_fit.h"
#include "balancing/views/ctlJobHeader.h"
#include "balancing/views/window_place.h"
#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/accessible_names.h"
#include "common/windows/context_help.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "platform/controls/accessible_event.h"
#include "platform/controls/tree_view.h"
#include "platform/process_state.h"
#include "platform/windowdir.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include "platform/controls/flex_grid.h"
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

namespace {

using common::windows::Create;

// The class the main window registers in the window directory under its
// title (a second copy finds it there; it is no application window).
constexpr const char* kFormClass = "ThunderRT6FormDC";

// The main buttons' row: its width, the buttons' lefts and their width (twips).
constexpr double kMainButtonsWidth = 6615;
constexpr double kMainLefts[] = {0, 1680, 3330, 5040};
constexpr double kMainWidth = 1575;

QPointer<fAWBMain> g_main;
const platform::state::Registration kMainState(
    "balancing main window", platform::state::Kind::Reset, [] { return !g_main.isNull(); },
    [] { delete g_main.data(); });

}  // namespace

// What the manager holds of the window: it outlives the window safely.
class fAWBMain::MainView : public IAWBMain {
 public:
  explicit MainView(fAWBMain* w) : w_(w) {}
  void setMainTabEnabled(AWBMainTab eTabIndex, bool bEnabled) override {
    if (w_) w_->setMainTabEnabled(eTabIndex, bEnabled);
  }
  void setShowMainTab(AWBMainTab eTabIndex) override {
    if (w_) w_->setShowMainTab(eTabIndex);
  }
  void EnableForOnlineVAV(bool bIsOnline, bool bIsVAV) override {
    if (w_) w_->EnableForOnlineVAV(bIsOnline, bIsVAV);
  }
  bool isVisible() const override { return w_ && w_->isVisible(); }
  void Repaint() override {
    if (w_) w_->repaint();
  }
  void Unload() override {
    if (!w_) return;
    w_->m_bUnloadByProgram = true;
    w_->close();
  }
  void RestartAWBMainApp() override {
    if (w_) w_->RestartAWBMainApp();
  }
  void setBusy(bool bBusy) override {
    if (w_) bBusy ? w_->setCursor(Qt::WaitCursor) : w_->unsetCursor();
  }
  void setEnabled(bool bEnabled) override {
    if (w_) controls::SetEnabledAsOne(w_.data(), bEnabled);
  }
  void GroupButtonEnable(long eButtonIndex, bool bEnable) override {
    if (w_) w_->GroupButtonEnable(static_cast<int>(eButtonIndex), bEnable);
  }
  void setAssignedCaption(const QString& sCaption) override {
    if (w_) w_->SetAssignedCaption(sCaption);
  }
  void setDeleteGroupEnabled(bool bEnabled) override {
    if (!w_) return;
    w_->BuildLaterTabs();
    w_->cmdDeleteGroup->setEnabled(bEnabled);
  }
  long SelectedGroupIndex() const override {
    if (!w_) return -1;
    w_->BuildLaterTabs();
    return w_->cboSelectGroup->currentIndex();
  }
  QString SelectedGroupText() const override {
    if (!w_) return QString();
    w_->BuildLaterTabs();
    return w_->cboSelectGroup->currentIndex() >= 0 ? w_->cboSelectGroup->currentText() : QString();
  }
  void UpdateOverrideOptions(long eOverrideType) override {
    if (w_) w_->UpdateOverrideOptions(eOverrideType);
  }
  void UpdateOverrideControls() override {
    if (w_) w_->UpdateOverrideControls();
  }
  void setWaterValvesQuantity(long lNewValue) override {
    if (w_) w_->setWaterValvesQuantity(lNewValue);
  }
  void setVAVTabData(bool bIsVAV, bool bIsOnline, jobs::AirflowUnits eJobUnits, const QString& sFlowUnits,
                     const std::shared_ptr<cAWBDevice>& oDevice) override {
    if (w_) w_->setVAVTabData(bIsVAV, bIsOnline, eJobUnits, sFlowUnits, oDevice);
  }
  void UpdateDesignAirFlow(const QString& sDesignFlow, const QString& sPercentOfDesignFlow) override {
    if (w_) w_->UpdateDesignAirFlow(sDesignFlow, sPercentOfDesignFlow);
  }
  void setShowResultsGrid(bool bShowGrid) override {
    if (w_) w_->setShowResultsGrid(bShowGrid);
  }
  QPointer<fAWBMain> w_;
};

void fAWBMain::ShowNew() {
  if (!g_main) {
    g_main = new fAWBMain();
    g_main->setAttribute(Qt::WA_DeleteOnClose);
  }
  QPointer<fAWBMain> w = g_main;
  w->Form_Load();
  if (!w || w->m_bUnloaded) return;
  w->show();
  if (!w->m_registration) {
    w->m_registration = std::make_unique<platform::WindowRegistration>(w->windowTitle(),
                                                                       QString::fromLatin1(kFormClass),
                                                                       [w](bool restore) {
                                                                         if (w) w->BringToFront(restore);
                                                                       });
  }
}

// With the dialog the technician is in above it; before the main window
// shows (the welcome dialog), that dialog alone.
void fAWBMain::BringToFront(bool restore) {
  if (restore && isMinimized()) showNormal();
  QWidget* front = QApplication::activeModalWidget();
  if (!front || !front->isVisible()) front = this;
  if (isVisible()) raise();
  if (!front->isVisible()) return;
  front->raise();
  front->activateWindow();
}

// A page placed by hand is as large as its controls reach, so that it
// scrolls inside the tabs rather than cutting them; a page with a layout
// has the layout's least size.
void fAWBMain::KeepPageWhole(QWidget& page) {
  if (page.layout()) return;
  const QRect used = page.childrenRect();
  page.setMinimumSize(std::max(0, used.right() + 1), std::max(0, used.bottom() + 1));
}

fAWBMain* fAWBMain::Current() { return g_main.data(); }

fAWBMain* fAWBMain::WidgetOf(IAWBMain& view) {
  auto* mine = dynamic_cast<MainView*>(&view);
  return mine ? mine->w_.data() : nullptr;
}

fAWBMain::fAWBMain() : m_view(std::make_shared<MainView>(this)) {
  setObjectName(QStringLiteral("fAWBMain"));
  setWindowTitle(QStringLiteral("101:Palix Air and Water Balancing Tool"));
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);

  m_body = awbviews::ScrollingBody(*this);
  treMain = Create<controls::TreeView>(m_body, "treMain", {0, 0, 3000, 6000});
  common::windows::TipCutCells(*treMain);  // a name cut at the tree's edge says itself whole
  ssTabMain = Create<QTabWidget>(m_body, "ssTabMain", {3120, 0, 8000, 6000});
  const char* tabs[] = {"600:Job", "601:Groups", "602:Equipment", "605:Overrides", "604:Water"};
  const char* frames[] = {"fraTab0", "fraTab1", "fraTab2", "fraTab3", "fraTab4"};
  // Each page scrolls inside the tabs where the window has less room than
  // the page's controls need, the tree and the tab bar staying in sight.
  for (int i = 0; i < 5; ++i) {
    fraTab[i] = new QWidget();
    fraTab[i]->setObjectName(QLatin1String(frames[i]));
    ssTabMain->addTab(common::windows::ScrollingPage(*fraTab[i], QStringLiteral("scrTab%1").arg(i)),
                      QLatin1String(tabs[i]));
  }
  common::names::NameTabPages(ssTabMain);
  fraMainButtons = Create<QWidget>(m_body, "fraMainButtons", {0, 0, 6615, 375});
  const char* buttons[] = {"610:Create Report", "611:Open Another Job", "612:Exit", "112:Help"};
  const char* buttonNames[] = {"cmdMainAction0", "cmdMainAction1", "cmdMainAction2", "cmdMainAction3"};
  for (int i = 0; i < 4; ++i)
    cmdMainAction[i] =
        Create<QPushButton>(fraMainButtons, buttonNames[i], {kMainLefts[i], 0, kMainWidth, 375}, buttons[i]);

  BuildJobTab();
  BuildOverridesTab();

  common::boundary::Connect(ssTabMain, &QTabWidget::currentChanged, this, [this](int) {
    const int previous = m_iCurrentTab;
    m_iCurrentTab = ssTabMain->currentIndex();
    ssTabMain_Click(previous);
  });
  for (int i = 0; i < 4; ++i)
    common::boundary::Connect(cmdMainAction[i], &QPushButton::clicked, this, [this, i] { cmdMainAction_Click(i); });
  common::help::OnF1(this, [this] { ModHelp::ShowFormHelp(this); });
  ConnectOverridesTab();
  Form_Initialize();
  common::windows::ApplyEnterRule(this);
}

void fAWBMain::BuildLaterTabs() {
  if (m_bLaterTabsBuilt) return;
  m_bLaterTabsBuilt = true;
  BuildGroupsTab();
  BuildEquipmentTab();
  BuildWaterTab();
  // The Enter rule, as the window's other buttons have it.
  for (int t : {1, 2, 4})
    for (QPushButton* button : fraTab[t]->findChildren<QPushButton*>()) button->setAutoDefault(false);
  ConnectGroupsTab();
  ConnectEquipmentTab();
  ConnectWaterTab();
  ChainTabs();
  if (m_bLaidOut) LayoutLaterTabs(true);
}

void fAWBMain::setVisible(bool visible) {
  if (visible) BuildLaterTabs();
  QWidget::setVisible(visible);
}

void fAWBMain::ChainTabs() {
  common::windows::SetTabOrder({treMain, ssTabMain->tabBar(), cboSelectGroup, cmdNewGroup, cmdDeleteGroup, fgUnassigned,
                                cmdGroupAction[0], cmdGroupAction[1], cmdGroupAction[2], cmdGroupAction[3], fgAssigned,
                                cmdSaveGroup, cmdMainAction[0], cmdMainAction[1], cmdMainAction[2], cmdMainAction[3]});
  ChainJobTab();
  // The tabs' own controls follow one another in the chain: Groups,
  // Equipment, Overrides, Water, then the main buttons.
  common::windows::SetTabOrder({cmdSaveGroup, txtMinFlow, txtMaxFlow, txtMinHeatFlow, txtMaxHeatFlow, cmdDownload,
                                cmdUpload, cmdAirBalance, fgABResults, cmdMainAction[0]});
  common::windows::SetTabOrder({fgABResults,     cboOVGroup,      fgOverrides,     cmdOverrides[0], cmdOverrides[1],
                                cboOVOverride,   optOverride[0],  optOverride[1],  optOverride[2],  optOverride[3],
                                optOverride[4],  optOverride[5],  optOverride[6],  optOverride[7],  optOverride[8],
                                txtOvrDamperPct, cmdOverrides[2], cmdOverrides[3], cmdOverrides[4], cmdMainAction[0]});
  common::windows::SetTabOrder({cmdOverrides[4], txtValves, cmdWaterApply3, fgWater, cmdMainAction[0]});
  // After the last main button the chain starts again at the tree.
  common::windows::SetTabOrder({cmdMainAction[3], treMain});
}

fAWBMain::~fAWBMain() {
  // A window deleted without its unload still ends the manager's work.
  if (!m_bUnloaded && m_oAppMgr) common::boundary::Run([this] { m_oAppMgr->TermAWBApp(); });
  m_oAppMgr.reset();
}

void fAWBMain::Form_Initialize() {
  m_bFirstActivation = true;
  m_bRestartPending = false;
  m_bShowResultsGrid = false;
}

void fAWBMain::LayoutMainForm() {
  m_bLaidOut = true;
  MMain::LocalizeFormCaption(this);
  MMain::LocalizeForm(this);
  MMain::ClearToolTips(this);
  common::names::NameFrames(this);
  common::names::NameButtons({cmdMainAction[0], cmdMainAction[1], cmdMainAction[2], cmdMainAction[3]});
  // The main buttons keep one width and their design gaps: a caption too
  // long for the design's width widens the row, which keeps to the window's
  // right edge.
  (void)awbviews::WidenTogether({cmdMainAction[0], cmdMainAction[1], cmdMainAction[2], cmdMainAction[3]});
  const int grown = cmdMainAction[0]->width() - twips::ToPixelsX(kMainWidth);
  for (int i = 0; i < 4; ++i) cmdMainAction[i]->move(twips::ToPixelsX(kMainLefts[i]) + i * grown, 0);
  fraMainButtons->resize(twips::ToPixelsX(kMainButtonsWidth) + 4 * grown, fraMainButtons->height());
  common::names::Name(treMain, QStringLiteral("treMain"), QStringLiteral("Device tree"));
  common::names::Name(ssTabMain, QStringLiteral("ssTabMain"), QStringLiteral("Job tabs"));
  // Tabs made before this load were localised with the window above.
  if (m_bLaterTabsBuilt) LayoutLaterTabs(false);
  LayoutOverridesTab();

  // The tree keeps its width and the tabs take the rest of the room the
  // screen has, down to what the main buttons beneath need; a page whose
  // controls need more scrolls inside the tabs.
  const auto layout = [this](const QSize& room) {
    constexpr double buttonsHeight = 375;
    constexpr double treeWidth = 3000;
    constexpr double leastTabs = 3000;
    const double buttonsWidth = twips::FromPixelsX(fraMainButtons->width());
    const double clientWidth = std::clamp(std::floor(twips::FromPixelsX(room.width())),
                                          std::max(buttonsWidth + 240, treeWidth + leastTabs + 240), 11750.0);
    const double clientHeight =
        std::clamp(std::floor(twips::FromPixelsY(room.height())), buttonsHeight + 240 + leastTabs, 7800.0);
    const double treeHeight = clientHeight - buttonsHeight - 240;
    twips::Place(treMain, 0, 0, treeWidth, treeHeight);
    twips::Place(ssTabMain, treeWidth + 120, 0, clientWidth - treeWidth - 240, treeHeight);
    for (QWidget* page : fraTab) KeepPageWhole(*page);
    fraMainButtons->move(twips::ToPixelsX(clientWidth - 120) - fraMainButtons->width(),
                         twips::ToPixelsY(treeHeight + 120));
    return QSize(twips::ToPixelsX(clientWidth), twips::ToPixelsY(clientHeight));
  };
  awbviews::FitOnScreen(*this, *m_body, QSize(twips::ToPixelsX(11750), twips::ToPixelsY(7800)), layout);
  awbviews::MoveOnScreen(*this, QPoint(twips::ToPixelsX(195), twips::ToPixelsY(195)));
}

void fAWBMain::LayoutLaterTabs(bool bLocalize) {
  if (bLocalize) {
    for (int t : {1, 2, 4}) {
      MMain::LocalizeForm(fraTab[t]);
      MMain::ClearToolTips(fraTab[t]);
      common::names::NameFrames(fraTab[t]);
    }
  }
  LayoutGroupsTab();
  LayoutEquipmentTab();
  LayoutWaterTab();
  for (QWidget* page : fraTab) KeepPageWhole(*page);
}

void fAWBMain::Form_Load() {
  LayoutMainForm();
  ctlJobHeaderMain->setCreateMode(false);
  const bool ok = StartAWBMainApp();
  if (m_bUnloaded) return;  // quit in the welcome dialog: no tree is asked for
  if (ok && m_bRestartPending) {
    m_bFirstActivation = false;
    Form_Activate();
  }
}

bool fAWBMain::StartAWBMainApp() {
  bool result = true;
  if (!m_bRestartPending) {
    m_oAppMgr = cAWBAppMgr::Create();
    result = m_oAppMgr->InitAWBApp(m_view);
  }
  if (result && m_oAppMgr) {
    const auto mgr = m_oAppMgr;  // the manager unloads this window when the technician quits
    if (mgr->RunAWBApp()) {
      m_bHeaderSaveFailed = false;  // a job opened from its file
      result = LoadJobHeader();
    }
  }
  return result;
}

void fAWBMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) common::boundary::Run([this] { Form_Activate(); });
}

void fAWBMain::Form_Activate() {
  if (m_bFirstActivation && !m_bRestartPending) {
    setShowMainTab(AWBMainTab::Job);
    m_bFirstActivation = false;
    m_view->AWBLoadDeviceTree.raise(true);
  } else if (!m_bFirstActivation && m_bRestartPending) {
    m_bRestartPending = false;
    m_view->AWBLoadDeviceTree.raise(false);
  }
}

void fAWBMain::closeEvent(QCloseEvent* event) {
  // Every close leaves the job as Exit does (the close box, Alt+F4, the
  // session's end), asking once; an unload by the program asks nothing.
  if (!m_bUnloaded && !m_bUnloadByProgram) {
    bool leave = false;
    if (!m_bLeaving) (void)common::boundary::Run([&] { leave = BeforeLeaving(); });
    if (!leave) {
      event->ignore();
      return;
    }
  }
  QWidget::closeEvent(event);
  if (m_bUnloaded) return;
  m_bUnloaded = true;
  tmrAirflow.setEnabled(false);
  if (auto mgr = std::move(m_oAppMgr)) {
    m_oAppMgr.reset();
    common::boundary::Run([&] { mgr->TermAWBApp(); });
  }
}

void fAWBMain::ReleaseOverridesBeforeLeaving() {
  if (const auto mgr = m_oAppMgr) mgr->ReleaseOverridesBeforeLeaving();
}

bool fAWBMain::BeforeLeaving() {
  const QScopedValueRollback leaving(m_bLeaving, true);
  if (!AskToSaveHeaderChanges()) return false;
  ReleaseOverridesBeforeLeaving();
  return true;
}

void fAWBMain::RestartAWBMainApp() {
  Form_Initialize();
  m_bRestartPending = true;
  Form_Load();
}

void fAWBMain::setMainTabEnabled(AWBMainTab eTabIndex, bool bEnabled) {
  controls::SetTabEnabledAsOne(ssTabMain, static_cast<int>(eTabIndex), bEnabled);
}

void fAWBMain::setShowMainTab(AWBMainTab eTabIndex) {
  const int tab = static_cast<int>(eTabIndex);
  if (ssTabMain->currentIndex() == tab) {
    ssTabMain_Click(tab);
  } else {
    controls::SetTabEnabledAsOne(ssTabMain, tab, true);  // a tab brought forward by the manager can be shown
    ssTabMain->setCurrentIndex(tab);
  }
}

void fAWBMain::ssTabMain_Click(int PreviousTab) {
  (void)PreviousTab;  // the tab control shows one page at a time
  const int t = ssTabMain->currentIndex();
  static constexpr int kHelp[] = {420, 430, 440, 450, 460};
  if (t >= 0 && t < 5) common::help::SetHelpContextID(this, kHelp[t]);
  const QCursor previous = cursor();
  setCursor(Qt::WaitCursor);
  tmrAirflow.setEnabled(false);
  long eTab = t;
  m_view->AWBLoadMainTab.raise(eTab);
  setCursor(previous);
}

void fAWBMain::cmdMainAction_Click(int Index) {
  const bool bTimerRan = tmrAirflow.Enabled();
  tmrAirflow.setEnabled(false);
  switch (Index) {
    case 0:
      m_view->CreateJobReport.raise();
      tmrAirflow.setEnabled(bTimerRan);
      break;
    case 1:
      if (!BeforeLeaving()) {
        tmrAirflow.setEnabled(bTimerRan);  // the job stays open
        break;
      }
      RestartAWBMainApp();
      break;
    case 2:
      if (!close()) tmrAirflow.setEnabled(bTimerRan);  // the technician stays
      break;
    case 3:
      ModHelp::ShowFormHelp(this);
      tmrAirflow.setEnabled(bTimerRan);
      break;
    default: break;
  }
}
