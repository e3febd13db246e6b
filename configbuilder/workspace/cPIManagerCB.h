#pragma once
// The builder's side of the plug-in services: what is known about each
// program ID (cached for the life of the object), the plug-in of the selected
// configuration file, and the workspace control in which the plug-in's
// features run, added to the main window's frame fraWorkspace the first time
// a feature runs and removed when the selection changes.
#include "configbuilder/workspace/cPCFInfo.h"
#include "outside/plugins/plugin_server.h"
#include "platform/event.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

// The main window as the plug-in manager sees it: the controls it adds to its
// workspace frame fraWorkspace by name.
class PIWorkspaceWindow {
 public:
  virtual ~PIWorkspaceWindow() = default;
  // Adds a control of class className named name inside fraWorkspace.
  // Nothing when it could not be added; else the control as a workspace
  // control, or nullptr when it is not one.
  virtual std::optional<plugins::WorkspaceControl*> AddControl(const QString& className, const QString& name) = 0;
  virtual void SetControlVisible(const QString& name, bool bVisible) = 0;
  // Removes the control of that name; nothing when there is none.
  virtual void RemoveControl(const QString& name) = 0;
};

class cPIManagerCB {
 public:
  // The name of the workspace control in the main window.
  static constexpr const char* WorkspaceControlName = "ctlWorkspace";
  // The program's icon resource, handed to the workspace caption.
  static constexpr int ProgramIcon = 1;

  cPIManagerCB();
  ~cPIManagerCB();
  cPIManagerCB(const cPIManagerCB&) = delete;
  cPIManagerCB& operator=(const cPIManagerCB&) = delete;

  // Raised at the end of every PCFSelectionChanged call with the file passed
  // to it (empty: no selection).
  platform::Event<const QString& /*sFilename*/> PCFSelectionChangedEvent;

  plugins::PlugInServer* PIServer() const { return m_oPIServer.get(); }
  // Removes the workspace and forgets the loaded plug-in; frm may be null.
  void ClearWorkspace(PIWorkspaceWindow* frm);
  // The device type and firmware revision of a program ID; empty when unknown.
  QString GetDeviceType(const QString& sProgID);
  QString GetFirmwareRev(const QString& sProgID);
  // What the services know about a program ID, asked once per ID; nullptr
  // when unknown (also asked once).
  std::shared_ptr<const plugins::ProgramIdInfo> GetPIDInfo(const QString& sProgID);
  // The file selected in the file list (empty: none): loads its plug-in or
  // clears the workspace, then raises PCFSelectionChangedEvent.
  void PCFSelectionChanged(const QString& sPCFFilename, PIWorkspaceWindow* frm);
  // Runs feature iIndex of the loaded plug-in on the selected file in the
  // workspace.
  void RunPIFeature(int iIndex, PIWorkspaceWindow* frm);

  // The selected file (the header reader's current file).
  const QString& SelectedFile() const { return m_oPCFInfo.PCFFilename(); }
  bool HasReadyPlugIn() const { return m_oPIInfo != nullptr; }
  bool HasWorkspace() const { return m_oWorkspace.has_value(); }
  const QString& WorkspaceID() const { return m_sWorkspaceID; }

 private:
  void m_oPIServer_WorkspaceAvailable(const QString& WorkspaceActiveXID);

  QString m_sWorkspaceID;
  QHash<QString, std::shared_ptr<const plugins::ProgramIdInfo>> m_colPIDInfo;
  QHash<QString, QString> m_colNoPIDInfo;
  cPCFInfo m_oPCFInfo;
  std::shared_ptr<const plugins::PlugInInfo> m_oPIInfo;
  std::optional<plugins::WorkspaceControl*> m_oWorkspace;
  std::unique_ptr<plugins::PlugInServer> m_oPIServer;
  platform::Subscription workspaceAvailable_;
};
