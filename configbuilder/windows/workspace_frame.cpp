#include "configbuilder/windows/workspace_frame.h"

#include "common/windows/screen_fit.h"
#include "outside/plugins/windows/workspace_controls.h"

#include <QAbstractItemView>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

std::optional<plugins::WorkspaceControl*> WorkspaceFrame::AddControl(const QString& className, const QString& name) {
  if (!fraWorkspace_) return std::nullopt;
  QWidget* w = plugins::windows::CreateWorkspaceControl(className, fraWorkspace_);
  if (!w) return std::nullopt;
  w->setObjectName(name);
  w->hide();
  // A narrow workspace cuts long texts at their columns: each says itself
  // whole as a tool tip.
  for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) common::windows::TipCutCells(*view);
  QLayout* layout = fraWorkspace_->layout();
  if (!layout) {
    layout = new QVBoxLayout(fraWorkspace_);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(w);
  return dynamic_cast<plugins::WorkspaceControl*>(w);
}

QWidget* WorkspaceFrame::control(const QString& name) const {
  return fraWorkspace_ ? fraWorkspace_->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

void WorkspaceFrame::SetControlVisible(const QString& name, bool bVisible) {
  if (QWidget* w = control(name)) w->setVisible(bVisible);
}

void WorkspaceFrame::RemoveControl(const QString& name) {
  // Removed at once, so that a control of the same name can be added again
  // before the event loop runs.
  if (QWidget* w = control(name)) delete w;
}
