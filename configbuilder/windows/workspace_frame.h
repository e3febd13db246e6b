#pragma once
// The main window's workspace frame as the plug-in manager sees it: the
// plug-in's workspace control is made by its class name, added to the frame
// filling it, shown, and removed again by name.
#include "configbuilder/workspace/cPIManagerCB.h"

class QWidget;

class WorkspaceFrame : public PIWorkspaceWindow {
 public:
  explicit WorkspaceFrame(QWidget* fraWorkspace) : fraWorkspace_(fraWorkspace) {}

  std::optional<plugins::WorkspaceControl*> AddControl(const QString& className, const QString& name) override;
  void SetControlVisible(const QString& name, bool bVisible) override;
  void RemoveControl(const QString& name) override;

 private:
  QWidget* control(const QString& name) const;

  QWidget* fraWorkspace_;
};
