#pragma once
// The workspace of the VAV plug-in: a caption over the feature that ran last,
// the configuration values (value column editable) or the summary. Close and
// Escape close the workspace (it hides); the next feature that runs shows it
// again, and the keyboard goes into it: the first value cell, or the summary.
#include "outside/plugins/device_plugin.h"
#include "platform/event.h"

#include <QStringList>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace plugins::vav {
class Configuration;
class VavPlugIn;
}  // namespace plugins::vav

namespace plugins::windows {

class VavWorkspace : public QWidget, public WorkspaceControl {
  Q_OBJECT

 public:
  // Columns of grdValues.
  enum Column { ColCaption = 0, ColValue = 1, ColUnit = 2, ColRange = 3, ColName = 4 };

  explicit VavWorkspace(QWidget* parent = nullptr);

  void AttachPlugIn(const std::shared_ptr<const PlugInInfo>& info, const void* host) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();
  // The keyboard goes to what the feature shows: the first value, the summary.
  void takeFocus();
  void fillRows(const vav::Configuration& c);
  void valueEdited(int row, int column);

  QLabel* lblCaption_;
  QPushButton* cmdClose_;
  QLabel* lblFile_;
  QStackedWidget* pages_;
  QTableWidget* grdValues_;
  QPlainTextEdit* txtSummary_;
  QLabel* lblProblem_;
  std::shared_ptr<vav::VavPlugIn> plugIn_;
  platform::Subscription changed_;
  platform::Subscription featureRun_;
  QStringList rowNames_;  // the values the grid's rows show
  bool filling_ = false;
};

}  // namespace plugins::windows
