#include "flashwizard/wizard/frmWizard.h"

#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/StringTable.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/frmOptions.h"
#include "platform/controls/list_view.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/strings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

// --- The program's wizard objects and its end ----------------------------------

namespace wizard {

namespace {
std::function<void()> g_endHandler;
bool g_ended = false;
}  // namespace

std::shared_ptr<frmWizard> WizardWindow() { return std::dynamic_pointer_cast<frmWizard>(MMain::FDWizard()); }

std::shared_ptr<CFDWizardStateMgr> WizardStateMgr() {
  return std::dynamic_pointer_cast<CFDWizardStateMgr>(MMain::FDWizardStateMgr());
}

void SetEndProgramHandler(std::function<void()> handler) { g_endHandler = std::move(handler); }

void EndProgram() {
  g_ended = true;
  if (g_endHandler)
    g_endHandler();
  else
    QCoreApplication::exit(0);
}

bool ProgramEnded() { return g_ended; }

void ResetProgramEnded() { g_ended = false; }

}  // namespace wizard

// --- Buttons as the engine drives them ------------------------------------------

class frmWizard::Button : public FDWizardButton {
 public:
  explicit Button(QPushButton* button) : button_(button) {}
  void setEnabled(bool enabled) override { button_->setEnabled(enabled); }
  void setDefault(bool isDefault) override { button_->setDefault(isDefault); }
  void SetFocus() override { button_->setFocus(); }

 private:
  QPushButton* button_;
};

namespace {

constexpr int PageWidth = 640;
constexpr int PageHeight = 430;
constexpr int OutOfSight = -10000;
constexpr int F1Key = 112;

QLabel* label(const QString& text, QWidget* parent, bool bold = false, int pointDelta = 0) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  if (bold || pointDelta) {
    QFont f = l->font();
    f.setBold(bold);
    if (pointDelta) f.setPointSize(f.pointSize() + pointDelta);
    l->setFont(f);
  }
  return l;
}

// The wizard's icon: a controller chip with a download arrow.
QPixmap wizardIcon() {
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  for (int i = 0; i < 4; ++i) {
    p.drawLine(10 + i * 9, 6, 10 + i * 9, 12);
    p.drawLine(10 + i * 9, 36, 10 + i * 9, 42);
  }
  p.setBrush(QColor(32, 80, 150));
  p.drawRoundedRect(QRectF(6, 11, 36, 26), 3, 3);
  p.setBrush(QColor(250, 200, 40));
  p.setPen(Qt::NoPen);
  QPainterPath arrow;
  arrow.moveTo(20, 14);
  arrow.lineTo(28, 14);
  arrow.lineTo(28, 23);
  arrow.lineTo(33, 23);
  arrow.lineTo(24, 33);
  arrow.lineTo(15, 23);
  arrow.lineTo(20, 23);
  arrow.closeSubpath();
  p.drawPath(arrow);
  return pm;
}

QFrame* line(QWidget* parent) {
  auto* l = new QFrame(parent);
  l->setFrameShape(QFrame::HLine);
  l->setFrameShadow(QFrame::Sunken);
  return l;
}

}  // namespace

QPixmap wizard::ProgramIcon() { return wizardIcon(); }

frmWizard::frmWizard() : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("frmWizard"));
  setModal(false);
  // The discovery timer is stopped until the engine starts it.
  tmrDiscoveryComplete_.setEnabled(false);
  tmrStartApp.setEnabled(false);
  buildPages();
  buildNavBar();
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(pageArea_);
  root->addWidget(line(this));
  root->addWidget(findChild<QWidget*>(QStringLiteral("picNav")));
  setFixedSize(PageWidth, PageHeight + 56);

  subs_.push_back(tmrStartApp.Tick.subscribe([this] { tmrStartApp_Timer(); }));
  subs_.push_back(tmrDiscoveryComplete_.Tick.subscribe([this] {
    guarded([] {
      if (auto stateMgr = MMain::FDStateMgr()) stateMgr->CheckDiscoveryComplete();
    });
  }));

  // The window sees F1 before its controls.
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  f1->setContext(Qt::WindowShortcut);
  connect(f1, &QShortcut::activated, this, [this] { Form_KeyDown(F1Key); });
}

frmWizard::~frmWizard() = default;

QFrame* frmWizard::newPage(int index) {
  auto* page = new QFrame(pageArea_);
  page->setObjectName(QStringLiteral("fraStep%1").arg(index));
  page->setGeometry(0, 0, PageWidth, PageHeight);
  fraStep[index] = page;
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(14, 14, 14, 8);
  auto* icon = new QLabel(page);
  icon->setObjectName(QStringLiteral("picFDWIcon"));
  icon->setPixmap(wizardIcon());
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  icon->setFixedWidth(60);
  outer->addWidget(icon);
  auto* body = new QVBoxLayout;
  body->setSpacing(6);
  outer->addLayout(body, 1);
  return page;
}

void frmWizard::buildPages() {
  pageArea_ = new QWidget(this);
  pageArea_->setFixedSize(PageWidth, PageHeight);
  auto body = [](QFrame* page) {
    return static_cast<QVBoxLayout*>(static_cast<QHBoxLayout*>(page->layout())->itemAt(1)->layout());
  };

  // Page 0: the intro.
  {
    QFrame* p = newPage(0);
    QVBoxLayout* b = body(p);
    b->addWidget(label("Welcome to the Palix Flash Download Wizard", p, true, 3));
    b->addWidget(label("This wizard will lead you through the process of updating the firmware in your LonTalk "
                       "controllers that have flash memory.", p));
    auto* steps = new QVBoxLayout;
    steps->setContentsMargins(16, 0, 0, 0);
    steps->setSpacing(1);
    for (const char* s : {"Step 1. Discover the link", "Step 2. Select an image file",
                          "Step 3. Review and refine the target device list",
                          "Step 4. Confirm the setup and start the flash download",
                          "Step 5. Download the image file to the target devices"})
      steps->addWidget(label(s, p));
    b->addLayout(steps);
    b->addWidget(label("Before you begin, you'll need one or more image files stored on your hard disk. Image files "
                       "contain the data that updates the firmware in your controllers. Click Help for more "
                       "information.", p));
    b->addWidget(line(p));
    const std::pair<const char*, int> warnings[] = {
        {"Save PCF Files!", 7001}, {"Bindings will be lost!", 7002}, {"Save QGL Files!", 7003}};
    for (const auto& [heading, body] : warnings) {
      auto* h = label(heading, p, true);
      h->setStyleSheet(QStringLiteral("color: #a00000;"));
      b->addWidget(h);
      b->addWidget(label(fdw::Res(body), p));
    }
    b->addStretch(1);
    b->addWidget(line(p));
    b->addWidget(label("To begin, click Next.", p, true));
    for (auto* l : p->findChildren<QLabel*>())
      if (l->objectName().isEmpty()) l->setObjectName(QStringLiteral("lblIntroTxt"));
  }

  // Page 1: discover the link.
  {
    QFrame* p = newPage(1);
    QVBoxLayout* b = body(p);
    auto* title = label("Step 1. Discover link", p, true, 3);
    title->setObjectName(QStringLiteral("lblS1Txt"));
    b->addWidget(title);
    b->addWidget(label("The wizard is finding out which devices are on the link.", p));
    b->addWidget(line(p));
    auto* status = label("Status:", p);
    status->setObjectName(QStringLiteral("lblS1Status"));
    b->addWidget(status);
    lstS1StatusList = new QListWidget(p);
    lstS1StatusList->setObjectName(QStringLiteral("lstS1StatusList"));
    b->addWidget(lstS1StatusList, 1);
  }

  // Page 2: select an image file.
  {
    QFrame* p = newPage(2);
    QVBoxLayout* b = body(p);
    b->addWidget(label("Step 2. Select an image file", p, true, 3));
    b->addWidget(label("Select the image file that you want to download.", p));
    b->addWidget(label("Depending on the type of device you are downloading to, there may be one to three files in "
                       "an image file set. All files in a set will have the same name with a different extension "
                       "(IMG, NXE, or XIF). The File name box shows only the common file names. If you browse, you "
                       "can select any of the three possible file types and the wizard will find the others in the "
                       "set.", p));
    auto* row = new QHBoxLayout;
    auto* name = new QLabel("&File name:", p);
    cboS2Files = new QComboBox(p);
    cboS2Files->setObjectName(QStringLiteral("cboS2Files"));
    cboS2Files->setMinimumWidth(220);
    name->setBuddy(cboS2Files);
    cmdS2Browse = new QPushButton("Bro&wse...", p);
    cmdS2Browse->setObjectName(QStringLiteral("cmdS2Browse"));
    cmdS2Browse->setAutoDefault(false);
    row->addWidget(name);
    row->addWidget(cboS2Files);
    row->addWidget(cmdS2Browse);
    row->addStretch(1);
    b->addLayout(row);
    auto* grid = new QGridLayout;
    int r = 0;
    for (const char* caption : {"Location:", "Device type:", "Program ID:", "Image file type:", "Revision:",
                                "Plug-in available:", "File(s) found:"}) {
      grid->addWidget(new QLabel(caption, p), r, 0);
      grid->addWidget(new QLabel(QString(), p), r, 1);
      ++r;
    }
    grid->setColumnStretch(1, 1);
    b->addLayout(grid);
    b->addStretch(1);
    b->addWidget(label("Note: If you are using a non-Holmak NXE file for a non-Holmak device, the NXE file must be "
                       "in Intel format.", p));
  }

  // Pages 3 and 4: the target devices (the maker's images, other makers' images).
  for (int page : {3, 4}) {
    QFrame* p = newPage(page);
    QVBoxLayout* b = body(p);
    b->addWidget(label("Step 3. Review and refine the target device list", p, true, 3));
    auto* list = new controls::ListView(p);
    list->setCheckboxes(true);
    if (page == 3) {
      lblS3HTargetDevices = new QLabel("&Possible target devices:", p);
      lblS3HTargetDevices->setBuddy(list);
      b->addWidget(lblS3HTargetDevices);
      list->setObjectName(QStringLiteral("lvwS3HTargetDevicesList"));
      list->setColumns({"Device Name", "Neuron ID", "Program ID", "Rev", "Status", "DeviceID"});
      list->setColumnHiddenAt(5, true);
      lvwS3HTargetDevicesList = list;
    } else {
      auto* row = new QHBoxLayout;
      auto* pid = new QLabel("&Program ID:", p);
      cboS3NHProgramIDs = new QComboBox(p);
      cboS3NHProgramIDs->setObjectName(QStringLiteral("cboS3NHProgramIDs"));
      cboS3NHProgramIDs->setMinimumWidth(220);
      pid->setBuddy(cboS3NHProgramIDs);
      row->addWidget(pid);
      row->addWidget(cboS3NHProgramIDs);
      row->addStretch(1);
      b->addLayout(row);
      auto* caption = new QLabel("&Target devices:", p);
      caption->setBuddy(list);
      b->addWidget(caption);
      list->setObjectName(QStringLiteral("lvwS3NHTargetDevicesList"));
      list->setColumns({"Neuron ID", "Status", "DeviceID"});
      list->setColumnHiddenAt(2, true);
      lvwS3NHTargetDevicesList = list;
    }
    b->addWidget(list, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (int index : page == 3 ? std::array<int, 2>{S3HSelectAll, S3HClearAll}
                               : std::array<int, 2>{S3NHSelectAll, S3NHClearAll}) {
      auto* button = new QPushButton(index % 2 == 0 ? "&Select All" : "&Clear All", p);
      button->setAutoDefault(false);
      button->setObjectName(QStringLiteral("cmdFDWizard%1").arg(index));
      buttons_[index] = button;
      row->addWidget(button);
    }
    b->addLayout(row);
    const int statusSubItem = page == 3 ? 4 : 1;
    connect(list, &controls::ListView::itemCheck, this, [this, list, statusSubItem](int row) {
      guarded([&] {
        ApplyRowRule(list, row, statusSubItem);
        UpdateStep3Buttons(list, row, statusSubItem);
      });
    });
    connect(list, &controls::ListView::rowClick, this, [this, list, statusSubItem](int) {
      guarded([&] { UpdateStep3Buttons(list, list->selectedRow(), statusSubItem); });
    });
    connect(list, &controls::ListView::columnClick, this,
            [this, list](int column) { guarded([&] { SortListByColumn(list, column); }); });
  }

  // Page 5: confirm.
  {
    QFrame* p = newPage(5);
    QVBoxLayout* b = body(p);
    auto* title = label("Step 4. Confirm the setup and start the flash download", p, true, 3);
    title->setObjectName(QStringLiteral("lblS4Txt"));
    b->addWidget(title);
    b->addWidget(label("You have set up a flash download with the following characteristics:", p));
    auto* grid = new QGridLayout;
    int r = 0;
    for (const char* caption :
         {"Device type:", "Image file type:", "Image file program ID:", "Image file revision:", "Image file name:"}) {
      grid->addWidget(new QLabel(caption, p), r, 0);
      grid->addWidget(new QLabel(QString(), p), r, 1);
      ++r;
    }
    grid->setColumnStretch(1, 1);
    b->addLayout(grid);
    b->addWidget(new QLabel("Target devices:", p));
    lvwS4TargetDevicesList = new controls::ListView(p);
    lvwS4TargetDevicesList->setObjectName(QStringLiteral("lvwS4TargetDevicesList"));
    lvwS4TargetDevicesList->setColumns({"Device Name", "Neuron ID", "Program ID", "Rev", "Status"});
    connect(lvwS4TargetDevicesList, &controls::ListView::columnClick, this,
            [this](int column) { guarded([&] { SortListByColumn(lvwS4TargetDevicesList, column); }); });
    b->addWidget(lvwS4TargetDevicesList, 1);
    b->addWidget(label("Verify your selections, then click the Download button.", p));
  }

  // Page 6: download.
  {
    QFrame* p = newPage(6);
    QVBoxLayout* b = body(p);
    auto* title = label("Step 5. Download", p, true, 3);
    title->setObjectName(QStringLiteral("lblS5Txt"));
    b->addWidget(title);
    b->addWidget(label("The wizard is downloading the image file to the target devices. When the download is "
                       "complete, click the Finish button to exit the wizard. If you want to download to additional "
                       "devices, click the Back button.", p));
    b->addWidget(label("Status:", p));
    lblS5StatusList = new QListWidget(p);
    lblS5StatusList->setObjectName(QStringLiteral("lblS5StatusList"));
    b->addWidget(lblS5StatusList, 1);
    lblS5DwnldSeqStatus = new QLabel(p);
    lblS5DwnldSeqStatus->setObjectName(QStringLiteral("lblS5DwnldSeqStatus"));
    b->addWidget(lblS5DwnldSeqStatus);
    auto* row = new QHBoxLayout;
    pbarS5DwnldSeqStatus = new QProgressBar(p);
    pbarS5DwnldSeqStatus->setObjectName(QStringLiteral("pbarS5DwnldSeqStatus"));
    pbarS5DwnldSeqStatus->setTextVisible(false);
    cmdS5Cancel = new QPushButton("&Cancel", p);
    cmdS5Cancel->setObjectName(QStringLiteral("cmdS5Cancel"));
    cmdS5Cancel->setAutoDefault(false);
    cmdS5Cancel->setEnabled(false);
    row->addWidget(pbarS5DwnldSeqStatus, 1);
    row->addWidget(cmdS5Cancel);
    b->addLayout(row);
  }

  for (int i = 0; i < StepCount; ++i) placePage(i, false);
}

void frmWizard::buildNavBar() {
  auto* picNav = new QWidget(this);
  picNav->setObjectName(QStringLiteral("picNav"));
  auto* row = new QHBoxLayout(picNav);
  row->setContentsMargins(12, 8, 12, 10);
  auto make = [&](int index, const char* text) {
    auto* b = new QPushButton(text, picNav);
    b->setObjectName(QStringLiteral("cmdFDWizard%1").arg(index));
    b->setAutoDefault(false);
    b->setMinimumWidth(84);
    buttons_[index] = b;
    return b;
  };
  row->addWidget(make(Help, "&Help"));
  row->addWidget(make(Settings, "&Settings"));
  row->addStretch(1);
  row->addWidget(make(Back, "< &Back"));
  // Next, Download and Finish share one place.
  auto* place = new QWidget(picNav);
  auto* grid = new QGridLayout(place);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(make(Next, "&Next >"), 0, 0);
  grid->addWidget(make(Download, "&Download"), 0, 0);
  grid->addWidget(make(Finish, "&Finish"), 0, 0);
  row->addWidget(place);
  row->addSpacing(10);
  row->addWidget(make(Cancel, "Cancel"));
  buttons_[Download]->setVisible(false);
  buttons_[Finish]->setVisible(false);

  for (auto& [index, b] : buttons_) {
    const int i = index;
    connect(b, &QPushButton::clicked, this, [this, i] { cmdFDWizard_Click(i); });
  }
}

FDWizardButton& frmWizard::cmdFDWizard(int index) {
  auto it = adapters_.find(index);
  if (it == adapters_.end()) {
    auto b = buttons_.find(index);
    if (b == buttons_.end()) platform::Raise(platform::err::SubscriptOutOfRange, "Control array element doesn't exist");
    it = adapters_.emplace(index, std::make_unique<Button>(b->second)).first;
  }
  return *it->second;
}

void frmWizard::setMousePointer(int pointer) {
  mousePointer_ = pointer;
  if (pointer == Hourglass)
    setCursor(Qt::WaitCursor);
  else if (pointer == ArrowHourglass)
    setCursor(Qt::BusyCursor);
  else
    unsetCursor();
}

void frmWizard::Show() {
  Form_Load();
  show();
}

void frmWizard::bringToFront(bool restore) {
  if (restore && isMinimized()) showNormal();
  raise();
  activateWindow();
}

void frmWizard::Form_Load() {
  if (loaded_) return;
  loaded_ = true;
  finishFlag_ = false;
  setWindowTitle(fdw::Res(101));
  for (int i : {Back, Next, Help, Cancel, Finish, Settings}) buttons_[i]->setEnabled(false);
  for (int i = 0; i < StepCount; ++i) placePage(i, false);
  setMousePointer(Hourglass);
  placePage(0, true);
  startTimerMode_ = false;
  tmrStartApp.setEnabled(true);
}

void frmWizard::placePage(int page, bool visible) {
  fraStep[page]->move(visible ? 0 : OutOfSight, 0);
  fraStep[page]->setEnabled(visible);
}

int frmWizard::visiblePage() const {
  for (int i = 0; i < StepCount; ++i)
    if (fraStep[i]->x() == 0) return i;
  return -1;
}

int frmWizard::pageOfState(int state) const {
  switch (state) {
    case 3: {
      auto mgr = wizard::WizardStateMgr();
      return mgr ? mgr->Step3Frame() : 3;
    }
    case 4: return 5;
    case 5: return 6;
    default: return state;
  }
}

int frmWizard::stateOfPage(int page) const { return page > 3 ? page - 1 : page; }

void frmWizard::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const platform::Error& e) {
    // An error no handler caught ends the program, as it always did.
    platform::MsgBox("Error " + QString::number(e.number()) + ": " + e.description() + " " + fdw::Res(3301),
                     platform::mb::OKOnly + platform::mb::Critical, fdw::Res(101));
    Unload();
    wizard::EndProgram();
  }
}

void frmWizard::GoToWizardState(int& eNewState, int& eDirection) {
  auto mgr = wizard::WizardStateMgr();
  if (!mgr) platform::Raise(platform::err::ObjectRequired, "Object required");
  const int current = currentState_;
  const bool firstEntry = eNewState == 0 && eDirection == DirNone && !firstEntryDone_;

  // The exit ends the program inside the state change.
  if (eNewState == CFDWizardStateMgr::Exit) {
    mgr->WizardStateChange(CFDWizardStateMgr::Exit, DirNone, current);
    return;
  }
  // Back from the download page lands on the target page.
  if (eDirection == DirBack && current == CFDWizardStateMgr::DownloadStep) eNewState = CFDWizardStateMgr::Targets;

  if (eDirection == DirNext) {
    bool valid = true;
    switch (current) {
      case 1: valid = mgr->Step1IsValid(); break;
      case 2: valid = mgr->Step2IsValid(); break;
      case 3: valid = mgr->Step3IsValid(); break;
      case 4: valid = mgr->Step4IsValid(); break;
      default: break;
    }
    if (!valid) return;
  }

  const int showPage = pageOfState(eNewState);
  const int hidePage = firstEntry ? -1 : visiblePage();

  if (current == 3 && eNewState == 4 && eDirection == DirNext) finishFlag_ = false;
  if (current == 4 && eNewState == 5) finishFlag_ = true;
  if (current == 5 && eDirection == DirBack) finishFlag_ = false;
  if (current == 0 && eNewState == 1) lstS1StatusList->clear();

  placePage(showPage, true);
  if (hidePage >= 0 && hidePage != showPage) placePage(hidePage, false);
  fraStep[showPage]->setEnabled(true);
  repaint();

  if (eNewState == 1 || (eNewState == 0 && eDirection == DirBack)) platform::Sleep(1000);
  if (eNewState == 0 && eDirection == DirBack) {
    startTimerMode_ = true;
    tmrStartApp.setEnabled(true);
  }

  const int previous = hidePage >= 0 ? stateOfPage(hidePage) : 0;
  setWindowTitle(fdw::Res(101));
  currentState_ = eNewState;
  firstEntryDone_ = true;
  SetNavButtons(eNewState);
  platform::DoEvents();
  repaint();
  mgr->WizardStateChange(eNewState, eDirection, previous);
}

void frmWizard::SetNavButtons(int eState) {
  if (eState == 0) {
    for (int i : {Back, Next, Settings}) buttons_[i]->setEnabled(false);
  } else if (eState >= 1 && eState <= 5) {
    buttons_[Back]->setEnabled(true);
    buttons_[Next]->setEnabled(true);
    buttons_[Settings]->setEnabled(false);
  }
  buttons_[Finish]->setEnabled(finishFlag_);
}

void frmWizard::cmdFDWizard_Click(int index) {
  const bool backNext = index == Back || index == Next;
  if (backNext) {
    if (inBackNext_) return;
    inBackNext_ = true;
    for (int i : {Back, Next, Settings}) buttons_[i]->setEnabled(false);
    if (buttons_[Help]->isEnabled()) buttons_[Help]->setFocus();
  }
  guarded([&] {
    int state = 0;
    int direction = DirNone;
    switch (index) {
      case Help:
        MHelp::SetWizardHelpContext();
        MHelp::ShowFormHelp(this);
        break;
      case Cancel:
      case Finish:
        state = CFDWizardStateMgr::Exit;
        GoToWizardState(state, direction);
        break;
      case Back:
        state = currentState_ - 1;
        direction = DirBack;
        GoToWizardState(state, direction);
        break;
      case Next:
      case Download:
        state = currentState_ + 1;
        direction = DirNext;
        GoToWizardState(state, direction);
        break;
      case S3HSelectAll:
      case S3NHSelectAll:
        SetAllTargetsChecked(true);
        break;
      case S3HClearAll:
      case S3NHClearAll:
        SetAllTargetsChecked(false);
        break;
      case Settings: {
        frmOptions options(this);
        platform::ShowModal(&options);
        break;
      }
      default:
        break;
    }
  });
  if (backNext) inBackNext_ = false;
}

void frmWizard::tmrStartApp_Timer() {
  if (inStartTick_) return;
  inStartTick_ = true;
  if (!startTimerMode_) {
    startTimerMode_ = true;
    try {
      int state = 0;
      int direction = DirNone;
      GoToWizardState(state, direction);
    } catch (const platform::Error& e) {
      platform::MsgBox("Error " + QString::number(e.number()) + ": " + e.description() + " " + fdw::Res(3301),
                       platform::mb::OKOnly + platform::mb::Critical, fdw::Res(101));
      Unload();
      wizard::EndProgram();
    }
  } else {
    tmrStartApp.setEnabled(false);
    buttons_[Next]->setEnabled(true);
    buttons_[Next]->repaint();
    buttons_[Next]->setFocus();
    buttons_[Settings]->setEnabled(true);
  }
  inStartTick_ = false;
}

void frmWizard::Form_KeyDown(int keyCode) {
  if (keyCode != F1Key) return;
  MHelp::SetWizardHelpContext();
  // The window's own F1 help: the help file at the window's context.
  MHelp::ShowFormHelp(this);
}

// --- The target lists' row rules ----------------------------------------------

bool frmWizard::IsBlockedStatus(const QString& status) {
  for (int id : {6806, 6810, 6813, 6802, 6804, 6805})
    if (platform::HasResString(id) && status == fdw::Res(id)) return true;
  return false;
}

void frmWizard::ApplyRowRule(controls::ListView* list, int row, int statusSubItem) {
  if (!list || list->count() == 0 || row < 0) return;
  if (IsBlockedStatus(list->subItem(row, statusSubItem))) {
    list->setChecked(row, false);
    list->setSelectedRow(row + 1 < list->count() ? row + 1 : 0);
  } else {
    list->setSelectedRow(row);
  }
}

void frmWizard::UpdateStep3Buttons(controls::ListView* list, int row, int statusSubItem) {
  ApplyRowRule(list, row, statusSubItem);
  auto mgr = wizard::WizardStateMgr();
  const bool enable = mgr && mgr->Step3EnableNext();
  buttons_[Next]->setEnabled(enable);
  buttons_[Next]->setDefault(enable);
  const bool hostPage = !mgr || mgr->Step3Frame() == 3;
  QPushButton* selectAll = buttons_[hostPage ? S3HSelectAll : S3NHSelectAll];
  QPushButton* clearAll = buttons_[hostPage ? S3HClearAll : S3NHClearAll];
  if (enable) {
    clearAll->setEnabled(true);
  } else if (selectAll->isEnabled()) {
    selectAll->setDefault(true);
    selectAll->setFocus();
    clearAll->setEnabled(false);
  } else if (buttons_[Back]->isEnabled()) {
    buttons_[Back]->setFocus();
  }
}

void frmWizard::SetAllTargetsChecked(bool bCheck) {
  auto mgr = wizard::WizardStateMgr();
  controls::ListView* list = mgr ? mgr->Step3ListView() : lvwS3HTargetDevicesList;
  const int statusSubItem = list == lvwS3NHTargetDevicesList ? 1 : 4;
  bool anyChecked = false;
  for (int row = 0; row < list->count(); ++row) {
    const bool on = bCheck && !IsBlockedStatus(list->subItem(row, statusSubItem));
    list->setChecked(row, on);
    anyChecked = anyChecked || on;
  }
  const bool hostPage = !mgr || mgr->Step3Frame() == 3;
  QPushButton* selectAll = buttons_[hostPage ? S3HSelectAll : S3NHSelectAll];
  QPushButton* clearAll = buttons_[hostPage ? S3HClearAll : S3NHClearAll];
  if (!bCheck) {
    selectAll->setDefault(true);
    selectAll->setFocus();
  }
  clearAll->setEnabled(bCheck);
  buttons_[Next]->setEnabled(anyChecked);
  if (anyChecked) buttons_[Next]->setFocus();
}

void frmWizard::SortListByColumn(controls::ListView* list, int column) {
  if (list->sortColumn() == column)
    list->sortBy(column, !list->sortDescending());
  else
    list->sortBy(column, false);
}

// --- Closing --------------------------------------------------------------------

void frmWizard::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  tmrStartApp.setEnabled(false);
  tmrDiscoveryComplete_.setEnabled(false);
  hide();
}

void frmWizard::closeEvent(QCloseEvent* event) {
  // No close box: the window closes only through the wizard's exit.
  if (unloaded_)
    event->accept();
  else
    event->ignore();
}

void frmWizard::reject() {
  // Esc is the Cancel button.
  QPushButton* cancel = buttons_[Cancel];
  if (cancel->isEnabled() && cancel->isVisible()) cancel->click();
}
