/*
 * Provides a minimal Qt window and state manager that plug into the engine through
 * MMain::WizardParts. The state manager's factory makes a StateMgr, the wizard's factory makes a
 * Window and records it in g_window, and the message loop runs QApplication::exec. Status lines
 * come from the state manager's LinkStatus event or from AddWizardStatusLine, and pass through the
 * static showLine to the window's list. Lines that arrive while no Window is alive are dropped.
 * Every command button the engine asks for wraps the same Close button.
 */
#include "flashwizard/StandInWizard.h"

#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/FDWizard.h"
#include "flashwizard/engine/FDWizardStateMgr.h"
#include "flashwizard/engine/StringTable.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <map>

namespace standin {

namespace {

// Forwards the engine's button calls to a Qt push button it does not own; the window widget, as
// the button's parent, deletes it.
class Button : public FDWizardButton {
 public:
  explicit Button(QPushButton* button) : button_(button) {}
  void setEnabled(bool enabled) override { button_->setEnabled(enabled); }
  void setDefault(bool isDefault) override { button_->setDefault(isDefault); }
  void SetFocus() override { button_->setFocus(); }

 private:
  QPushButton* button_;
};

class Window : public IFDWizard {
 public:
  Window() {
    widget_.setWindowTitle(fdw::Res(101));
    // With this attribute, closing the window while it is the last one open ends the loop that
    // runMessageLoop starts.
    widget_.setAttribute(Qt::WA_QuitOnClose, true);
    auto* layout = new QVBoxLayout(&widget_);
    lines_ = new QListWidget(&widget_);
    layout->addWidget(lines_);
    close_ = new QPushButton(QStringLiteral("Close"), &widget_);
    layout->addWidget(close_);
    QObject::connect(close_, &QPushButton::clicked, &widget_, &QWidget::close);
    widget_.resize(480, 320);
  }

  platform::WindowTimer& tmrDiscoveryComplete() override { return timer_; }
  FDWizardButton& cmdFDWizard(int index) override {
    auto it = buttons_.find(index);
    // Any index gets a Button over close_, made on first request and then kept in the map.
    // Enabling or disabling any command therefore changes the Close button.
    if (it == buttons_.end()) it = buttons_.emplace(index, Button(close_)).first;
    return it->second;
  }
  void setMousePointer(int pointer) override {
    // Only Hourglass shows the wait cursor; every other value returns to the default cursor.
    if (pointer == Hourglass)
      widget_.setCursor(Qt::WaitCursor);
    else
      widget_.unsetCursor();
  }
  void Show() override { widget_.show(); }
  void bringToFront(bool restore) override {
    // A minimized window is shown normally only when restore is true; otherwise it is only raised
    // and activated.
    if (restore && widget_.isMinimized()) widget_.showNormal();
    widget_.raise();
    widget_.activateWindow();
  }

  void addLine(const QString& line) { lines_->addItem(line); }

 private:
  QWidget widget_;
  QListWidget* lines_ = nullptr;
  QPushButton* close_ = nullptr;
  platform::WindowTimer timer_{2000};
  std::map<int, Button> buttons_;
};

class StateMgr : public IFDWizardStateMgr {
 public:
  void Init(const std::shared_ptr<CFDStateMgr>& oFDStateMgr) override {
    linkStatus_ = oFDStateMgr->LinkStatus.subscribe([](QString& sMsg) { showLine(sMsg); });
  }
  void AddWizardStatusLine(const QString& sLine) override { showLine(sLine); }

 private:
  static void showLine(const QString& line);
  platform::Subscription linkStatus_;
};

// Held weakly, so status lines never keep the window alive; showLine drops the line when lock
// fails.
std::weak_ptr<Window> g_window;

void StateMgr::showLine(const QString& line) {
  if (auto window = g_window.lock()) window->addLine(line);
}

}  // namespace

MMain::WizardParts WizardParts() {
  MMain::WizardParts parts;
  parts.createWizardStateMgr = [] { return std::make_shared<StateMgr>(); };
  parts.createWizard = [] {
    auto window = std::make_shared<Window>();
    g_window = window;
    return window;
  };
  parts.runMessageLoop = [] { QApplication::exec(); };
  return parts;
}

}  // namespace standin
