// The wizard window: creation, load, the transition between pages, the
// window's event boundary and closing. The pages, the navigation bar and the
// timers are in the frmWizard_*.cpp files.
#include "flashwizard/wizard/frmWizard.h"

#include "common/windows/announcement.h"
#include "common/windows/context_help.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "common/windows/screen_fit.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/wizard_layout.h"
#include "platform/controls/list_view.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QPointer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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

constexpr int kPageWidth = 640;
constexpr int kPageHeight = 430;
constexpr int kF1Key = 112;

// A title and no close, minimise or maximise button. An X11 window that asks
// for none of the three is given all of them, so the window asks for
// maximising, which a window manager refuses a window of fixed size.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                                         Qt::WindowMaximizeButtonHint;

// Holds back, while it lives, the news of a change of enabled state from
// every widget of a page that is out of sight: Qt tells a screen reader of
// each such change, and a page's every label changing with its page is a
// flood for the reader of something nobody sees. A widget is drawn and
// read afresh as it shows, by its state then. A button held down still
// hears of it, so that it lets go.
class OutOfSightStates : public QObject {
 public:
  explicit OutOfSightStates(QWidget* page) {
    widgets_ << page;
    for (QWidget* w : page->findChildren<QWidget*>()) widgets_ << w;
    for (QWidget* w : widgets_) w->installEventFilter(this);
  }
  ~OutOfSightStates() override {
    for (QWidget* w : widgets_)
      if (w) w->removeEventFilter(this);
  }
  OutOfSightStates(const OutOfSightStates&) = delete;
  OutOfSightStates& operator=(const OutOfSightStates&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::EnabledChange) return false;
    const auto* w = qobject_cast<const QWidget*>(watched);
    if (!w || w->isVisible()) return false;
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    return !(button && button->isDown());
  }

 private:
  QList<QPointer<QWidget>> widgets_;
};

}  // namespace

frmWizard::frmWizard() : QDialog(nullptr, kWindowFlags) {
  setObjectName(QStringLiteral("frmWizard"));
  setModal(false);
  // The discovery timer is stopped until the engine starts it.
  tmrDiscoveryComplete_.setEnabled(false);
  tmrStillDiscovering_.setEnabled(false);
  tmrStartApp.setEnabled(false);
  buildPages();
  buildNavBar();
  // The pages and the buttons stand on a body that scrolls on a screen too
  // small for the window.
  body_ = common::windows::ScrollingBody(*this);
  auto* root = new QVBoxLayout(body_);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(pageArea_);
  QWidget* rule = wizard::layout::line(this);
  rule->setObjectName(QStringLiteral("linNav"));
  root->addWidget(rule);
  root->addWidget(findChild<QWidget*>(QStringLiteral("picNav")));
  fitToScreen(visiblePage());
  connectTimers();

  // The window sees F1 before its controls.
  common::help::OnF1(this, [this] { Form_KeyDown(kF1Key); });
  common::windows::ApplyEnterRule(this);
}

frmWizard::~frmWizard() = default;

void frmWizard::fitToScreen(int shown) {
  // On a screen with less room than the design the pages take the room
  // there is, down to what the page shown needs, with the buttons' row
  // beneath them: the heading and the buttons stay in sight, and the window
  // scrolls only for a page that needs more room.
  const QWidget* rule = findChild<QWidget*>(QStringLiteral("linNav"));
  const QWidget* nav = findChild<QWidget*>(QStringLiteral("picNav"));
  const int below = rule->sizeHint().height() + nav->sizeHint().height();
  const auto layout = [this, nav, below, shown](const QSize& room) {
    // The page shown needs at least its least size, and a page of wrapped
    // texts the height they take at that width.
    QSize least(nav->minimumSizeHint().width(), 0);
    if (shown >= 0) least = least.expandedTo(fraStep[shown]->minimumSizeHint());
    QSize page = QSize(room.width(), room.height() - below).expandedTo(least);
    if (shown >= 0 && fraStep[shown]->layout())
      page.setHeight(std::max(page.height(), fraStep[shown]->layout()->totalMinimumHeightForWidth(page.width())));
    pageArea_->setFixedSize(page);
    for (QFrame* frame : fraStep) frame->setGeometry(QRect(QPoint(0, 0), page));
    return QSize(page.width(), page.height() + below);
  };
  common::windows::FitOnScreen(*this, *body_, QSize(kPageWidth, kPageHeight + below), layout);
}

void frmWizard::makePageFrame(int index, const QPixmap& wizardIcon) {
  auto* page = new QFrame(pageArea_);
  page->setObjectName(QStringLiteral("fraStep%1").arg(index));
  page->setGeometry(0, 0, kPageWidth, kPageHeight);
  fraStep[index] = page;
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(14, 14, 14, 8);
  auto* icon = new QLabel(page);
  icon->setObjectName(QStringLiteral("picFDWIcon"));
  icon->setPixmap(wizardIcon);
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  icon->setFixedWidth(60);
  outer->addWidget(icon);
  auto* body = new QVBoxLayout;
  body->setSpacing(6);
  outer->addLayout(body, 1);
}

QVBoxLayout* frmWizard::pageBody(QFrame* page) {
  return static_cast<QVBoxLayout*>(static_cast<QHBoxLayout*>(page->layout())->itemAt(1)->layout());
}

void frmWizard::buildPages() {
  pageArea_ = new QWidget(this);
  pageArea_->setFixedSize(kPageWidth, kPageHeight);
  const QPixmap icon = wizard::layout::wizardIcon();
  for (int i = 0; i < StepCount; ++i) makePageFrame(i, icon);
  // The intro shows first; the other pages are built as they are reached.
  BuildPage(0);
  for (int i = 0; i < StepCount; ++i) placePage(i, false);
}

void frmWizard::BuildPage(int page) {
  if (page < 0 || page >= StepCount || pageBuilt_[page]) return;
  pageBuilt_[page] = true;
  // Built in an enabled frame: a control made inside a disabled one is
  // disabled as it is made, and Qt tells a reader of it before the control
  // is whole (as a bare widget, with no role or name of its own yet).
  QFrame* frame = fraStep[page];
  const bool outOfSight = !frame->isEnabled();
  if (outOfSight) {
    const OutOfSightStates quiet(frame);
    frame->setEnabled(true);
  }
  switch (page) {
    case 0: buildIntroPage(); break;
    case 1: buildDiscoverPage(); break;
    case 2:
      buildImagePage();
      connectImagePage();
      break;
    case 3:
    case 4: buildTargetPage(page); break;
    case 5: buildConfirmPage(); break;
    default: buildDownloadPage(); break;
  }
  // Enter is the window's own (ApplyEnterRule): the buttons of a page built
  // after the window are no auto-default buttons either.
  for (QPushButton* b : fraStep[page]->findChildren<QPushButton*>()) b->setAutoDefault(false);
  if (outOfSight) {
    const OutOfSightStates quiet(frame);
    frame->setEnabled(false);
  }
}

int frmWizard::pageOfButton(WizardCmd index) {
  // Select All and Clear All are the target pages' own; the others are the
  // navigation bar's.
  switch (index) {
    case WizardCmd::S3HSelectAll:
    case WizardCmd::S3HClearAll: return 3;
    case WizardCmd::S3NHSelectAll:
    case WizardCmd::S3NHClearAll: return 4;
    default: return -1;
  }
}

QPushButton* frmWizard::button(WizardCmd index) const {
  const_cast<frmWizard*>(this)->BuildPage(pageOfButton(index));
  return buttons_.at(index);
}

FDWizardButton& frmWizard::cmdFDWizard(WizardCmd index) {
  auto it = adapters_.find(index);
  if (it == adapters_.end()) {
    BuildPage(pageOfButton(index));
    auto b = buttons_.find(index);
    if (b == buttons_.end()) platform::Raise(platform::err::SubscriptOutOfRange, "Control array element doesn't exist");
    it = adapters_.emplace(index, std::make_unique<Button>(b->second)).first;
  }
  return *it->second;
}

void frmWizard::setMousePointer(MousePointer pointer) {
  mousePointer_ = pointer;
  if (pointer == MousePointer::Hourglass) setCursor(Qt::WaitCursor);
  else if (pointer == MousePointer::ArrowHourglass) setCursor(Qt::BusyCursor);
  else unsetCursor();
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
  for (WizardCmd i :
       {WizardCmd::Back, WizardCmd::Next, WizardCmd::Help, WizardCmd::Cancel, WizardCmd::Finish, WizardCmd::Settings})
    buttons_[i]->setEnabled(false);
  for (int i = 0; i < StepCount; ++i) placePage(i, false);
  setMousePointer(MousePointer::Hourglass);
  placePage(0, true);
  startTimerMode_ = false;
  tmrStartApp.setEnabled(true);
}

void frmWizard::placePage(int page, bool visible) {
  if (visible) BuildPage(page);
  // A page out of sight is hidden, so that nothing (a screen reader least of
  // all) finds it showing, and disabled. Its enabled state changes while it
  // is hidden: enabled before it shows, disabled once it is hidden.
  QFrame* frame = fraStep[page];
  if (!visible) frame->setVisible(false);
  {
    const OutOfSightStates quiet(frame);
    frame->setEnabled(visible);
  }
  if (visible) frame->setVisible(true);
  // Fitted again to the page now shown.
  if (visible && body_) fitToScreen(page);
}

int frmWizard::visiblePage() const {
  for (int i = 0; i < StepCount; ++i)
    if (!fraStep[i]->isHidden()) return i;
  return -1;
}

int frmWizard::pageOfState(FDWizardState state) const {
  switch (state) {
    case FDWizardState::Targets: {
      auto mgr = wizard::WizardStateMgr();
      return mgr ? mgr->Step3Frame() : 3;
    }
    case FDWizardState::Confirm: return 5;
    case FDWizardState::Download: return 6;
    default: return fdw::Number(state);
  }
}

FDWizardState frmWizard::stateOfPage(int page) const { return FDWizardState{page > 3 ? page - 1 : page}; }

// --- Transitions ------------------------------------------------------------------

namespace {

// The page as it reads: its texts in the order they stand, a list by its
// rows' names; the first is the page's heading.
QStringList PageTexts(const QFrame* page) {
  QStringList texts;
  for (const QObject* child : page->children()) {
    const auto* w = qobject_cast<const QWidget*>(child);
    if (!w || w->isHidden()) continue;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      // As shown: without the access-key "&" (a literal "&&" shows as "&").
      QString text = label->text().trimmed();
      text.replace(QLatin1String("&&"), QString(QChar(0x1)))
          .remove(QLatin1Char('&'))
          .replace(QChar(0x1), QLatin1Char('&'));
      if (!text.isEmpty()) texts << text;
    } else if (const auto* list = qobject_cast<const controls::ListView*>(w)) {
      for (int row = 0; row < list->count(); ++row) texts << list->text(row);
    }
  }
  return texts;
}

}  // namespace

void frmWizard::announcePage(int page, bool heading) {
  if (page < 0 || page >= StepCount || !fraStep[page]) return;
  const QStringList texts = PageTexts(fraStep[page]);
  if (texts.isEmpty()) return;
  common::speech::Announce(this, heading ? texts.first() : QStringList(texts.mid(1)).join(QLatin1Char(' ')));
}

void frmWizard::GoToWizardState(FDWizardState& eNewState, FDWizardDirection& eDirection) {
  auto mgr = wizard::WizardStateMgr();
  if (!mgr) platform::Raise(platform::err::ObjectRequired);
  const FDWizardState current = currentState_;
  const bool firstEntry = eNewState == FDWizardState::Intro && eDirection == FDWizardDirection::None &&
                          !firstEntryDone_;

  // The exit ends the program inside the state change.
  if (eNewState == FDWizardState::Exit) {
    mgr->WizardStateChange(FDWizardState::Exit, FDWizardDirection::None, current);
    return;
  }
  // Back from the download page lands on the target page.
  if (eDirection == FDWizardDirection::Back && current == FDWizardState::Download) eNewState = FDWizardState::Targets;

  if (eDirection == FDWizardDirection::Next) {
    bool valid = true;
    switch (current) {
      case FDWizardState::Discover: valid = mgr->Step1IsValid(); break;
      case FDWizardState::Image: valid = mgr->Step2IsValid(); break;
      case FDWizardState::Targets: valid = mgr->Step3IsValid(); break;
      case FDWizardState::Confirm: valid = mgr->Step4IsValid(); break;
      default: break;
    }
    if (!valid) return;
  }

  const int showPage = pageOfState(eNewState);
  const int hidePage = firstEntry ? -1 : visiblePage();
  // A reader hears the page's heading as the step is taken, before the
  // control Back or Next gave the keys to, and the rest of the page once the
  // step has filled it; the download page, whose work is the download its lines
  // tell, is heard whole first. The first page shows with the window, which
  // a reader reads whole as it opens: told again, it would be heard twice.
  const bool told = !firstEntry;
  const bool heardFirst = eNewState == FDWizardState::Download;

  if (current == FDWizardState::Targets && eNewState == FDWizardState::Confirm && eDirection == FDWizardDirection::Next)
    finishFlag_ = false;
  if (current == FDWizardState::Confirm && eNewState == FDWizardState::Download) finishFlag_ = true;
  if (current == FDWizardState::Download && eDirection == FDWizardDirection::Back) finishFlag_ = false;
  if (current == FDWizardState::Intro && eNewState == FDWizardState::Discover) lstS1StatusList->clear();

  placePage(showPage, true);
  if (hidePage >= 0 && hidePage != showPage) placePage(hidePage, false);
  fraStep[showPage]->setEnabled(true);
  repaint();
  if (told) announcePage(showPage, true);
  // The keys Back or Next gave up are told a reader after the heading.
  focusToldAfterHeading_.reset();

  const bool backToIntro = eNewState == FDWizardState::Intro && eDirection == FDWizardDirection::Back;
  if (eNewState == FDWizardState::Discover || backToIntro) platform::Sleep(1000);
  if (backToIntro) {
    startTimerMode_ = true;
    tmrStartApp.setEnabled(true);
  }

  const FDWizardState previous = hidePage >= 0 ? stateOfPage(hidePage) : FDWizardState::Intro;
  setWindowTitle(fdw::Res(101));
  currentState_ = eNewState;
  firstEntryDone_ = true;
  SetNavButtons(eNewState);
  platform::DoEvents();
  // A Cancel let through by the message pass has ended the wizard: the step
  // is not entered.
  if (mgr->shutDown() || unloaded_) return;
  repaint();
  if (told && heardFirst) announcePage(showPage, false);
  mgr->WizardStateChange(eNewState, eDirection, previous);
  if (told && !heardFirst && !unloaded_ && currentState_ == eNewState) announcePage(showPage, false);
}

void frmWizard::Form_KeyDown(int keyCode) {
  if (keyCode != kF1Key) return;
  MHelp::SetWizardHelpContext();
  // The window's own F1 help: the help file at the window's context.
  MHelp::ShowFormHelp(this);
}

// --- Closing --------------------------------------------------------------------

void frmWizard::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  tmrStartApp.setEnabled(false);
  tmrDiscoveryComplete_.setEnabled(false);
  tmrStillDiscovering_.setEnabled(false);
  hide();
}

void frmWizard::closeEvent(QCloseEvent* event) {
  // The window closes only through the wizard's exit. It has no close box;
  // a close asked all the same (by a window manager that gives one) is
  // Cancel where Cancel is there to press, and nothing otherwise.
  if (unloaded_) {
    event->accept();
    return;
  }
  event->ignore();
  reject();
}

void frmWizard::reject() {
  // Esc is the Cancel button.
  QPushButton* cancel = buttons_[WizardCmd::Cancel];
  if (cancel->isEnabled() && cancel->isVisible()) cancel->click();
}
