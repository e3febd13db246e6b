#pragma once
// The window start-up shows until the builder's main window takes its place:
// the program's title and an empty workspace frame fraWorkspace in which the
// plug-in of the file named on the command line shows its first feature. It
// is registered under its title, so that a second copy can bring it forward
// and restore it.
#include "configbuilder/windows/workspace_frame.h"
#include "platform/windowdir.h"

#include <QWidget>
#include <memory>

class QFrame;

class StartupMainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit StartupMainWindow(QWidget* parent = nullptr);
  ~StartupMainWindow() override;

  // Reads the command line (opening the file it names) and releases it.
  void LoadFromCommandLine();

  // Shows a new window modeless; it deletes itself when closed.
  static void ShowNew();

  QFrame* fraWorkspace;
  cPIManagerCB& PIManager() { return *m_oPIManager; }
  WorkspaceFrame& Frame() { return frame_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<cPIManagerCB> m_oPIManager;
  WorkspaceFrame frame_;
  std::unique_ptr<platform::WindowRegistration> registration_;
};
