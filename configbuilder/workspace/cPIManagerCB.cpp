/*
 * Keeps the plug-in state of the selected configuration file. PCFSelectionChanged reads the file's
 * program ID through the header reader, looks it up through GetPIDInfo's two caches, and keeps the
 * plug-in only when the server loads it and reports it ready. RunPIFeature then adds the workspace
 * control on first use, with the class ID the server announced, and runs the feature.
 * ClearWorkspace undoes both; it runs on every change of file and in the destructor.
 */
#include "configbuilder/workspace/cPIManagerCB.h"

#include "configbuilder/workspace/modMain.h"

namespace {

// Both caches use this key, so an ID "0123" is stored under "P0123".
QString Key(const QString& sProgID) { return QStringLiteral("P") + sProgID; }

}  // namespace

cPIManagerCB::cPIManagerCB() : m_oPIServer(std::make_unique<plugins::PlugInServer>()) {
  // The server's WorkspaceAvailable reaches this object only while the subscription lives; the
  // destructor resets it last.
  workspaceAvailable_ =
      m_oPIServer->WorkspaceAvailable.subscribe([this](const QString& id) { m_oPIServer_WorkspaceAvailable(id); });
}

cPIManagerCB::~cPIManagerCB() {
  try {
    // A failing Shutdown is ignored so that the workspace is still cleared.
    if (m_oPIServer) m_oPIServer->Shutdown();
  } catch (...) {
  }
  ClearWorkspace(nullptr);
  m_colPIDInfo.clear();
  m_colNoPIDInfo.clear();
  workspaceAvailable_.reset();
}

std::shared_ptr<const plugins::ProgramIdInfo> cPIManagerCB::GetPIDInfo(const QString& sProgID) {
  try {
    const QString key = Key(sProgID);
    if (auto it = m_colPIDInfo.find(key); it != m_colPIDInfo.end()) return *it;
    // An ID recorded as unknown returns nullptr without asking the services again. The recorded
    // text is the ID itself, so an all-blank ID trims to empty and is asked again on every call.
    if (!m_colNoPIDInfo.value(key).trimmed().isEmpty()) return nullptr;
    auto info = plugins::PIDInfoGlobal::GetProgramIdInfo(sProgID, QString());
    if (info) {
      m_colPIDInfo.insert(key, info);
    } else if (!m_colNoPIDInfo.contains(key)) {
      m_colNoPIDInfo.insert(key, sProgID);
    }
    return info;
  } catch (...) {
    // A look-up that raises counts as unknown but is not recorded, so the next call asks again.
    return nullptr;
  }
}

QString cPIManagerCB::GetDeviceType(const QString& sProgID) {
  const auto info = GetPIDInfo(sProgID);
  return info ? info->DeviceType() : QString();
}

QString cPIManagerCB::GetFirmwareRev(const QString& sProgID) {
  const auto info = GetPIDInfo(sProgID);
  return info ? info->FirmwareRev() : QString();
}

void cPIManagerCB::ClearWorkspace(PIWorkspaceWindow* frm) {
  // Each step goes on when the one before it failed.
  try {
    if (frm) frm->RemoveControl(QString::fromLatin1(WorkspaceControlName));
  } catch (...) {
  }
  m_oWorkspace.reset();
  m_oPIInfo.reset();
  try {
    if (m_oPIServer) m_oPIServer->ClearWorkspace();
  } catch (...) {
  }
  m_sWorkspaceID.clear();
}

void cPIManagerCB::m_oPIServer_WorkspaceAvailable(const QString& WorkspaceActiveXID) {
  // Only the first announced ID is kept; ClearWorkspace empties it, so the next announcement after
  // a clear is taken.
  if (m_sWorkspaceID.isEmpty()) m_sWorkspaceID = WorkspaceActiveXID;
}

void cPIManagerCB::PCFSelectionChanged(const QString& sPCFFilename, PIWorkspaceWindow* frm) {
  try {
    // Names are compared as the file system compares them: exactly.
    if (sPCFFilename != m_oPCFInfo.PCFFilename()) {
      // The old workspace goes before the new file is read, so a failed read leaves nothing from
      // the previous file.
      ClearWorkspace(frm);
      try {
        const QString progID = m_oPCFInfo.GetPCFProgID(sPCFFilename);
        const auto pidInfo = progID.isEmpty() ? nullptr : GetPIDInfo(progID);
        if (pidInfo && pidInfo->HasPlugIn()) {
          const auto piInfo = plugins::PIDInfoGlobal::GetPlugInInfo(pidInfo);
          if (m_oPIServer->LoadPlugIn(piInfo, nullptr, true)) {
            const auto device = m_oPIServer->CurrentDevicePlugIn();
            const auto* status = dynamic_cast<const plugins::PlugInStatus*>(device.get());
            if (status && status->IsReady()) m_oPIInfo = piInfo;
          }
        }
      } catch (...) {
      }
      // Undoes a load that succeeded but whose device was not ready, so the server holds no
      // plug-in that m_oPIInfo does not name.
      if (!m_oPIInfo) ClearWorkspace(frm);
    }
  } catch (...) {
  }
  // Raised even when the name was unchanged or a step failed.
  PCFSelectionChangedEvent.raise(sPCFFilename);
}

void cPIManagerCB::RunPIFeature(int iIndex, PIWorkspaceWindow* frm) {
  try {
    if (!m_oPIServer) return;
    const auto piInfo = m_oPIServer->CurrentPlugIn();
    if (!piInfo) return;
    if (!piInfo->CanOpenFile(m_oPCFInfo.PCFFilename())) return;
    if (!m_oWorkspace && !m_sWorkspaceID.isEmpty() && frm) {
      try {
        const QString name = QString::fromLatin1(WorkspaceControlName);
        m_oWorkspace = frm->AddControl(m_sWorkspaceID, name);
        // A control that is not a workspace control is kept as nullptr, so it is not added again
        // until ClearWorkspace.
        if (m_oWorkspace && *m_oWorkspace) {
          frm->SetControlVisible(name, true);
          (*m_oWorkspace)->AttachPlugIn(piInfo, nullptr);
        }
      } catch (...) {
        // A workspace that cannot be shown still lets the feature run.
      }
    }
    const auto pidInfo = piInfo->ProgramIdInfo();
    const QString caption =
        modMain::LoadResText(101) + QStringLiteral(" - ") + (pidInfo ? pidInfo->DisplayName() : QString());
    m_oPIServer->SetWorkspaceCaption(caption, ProgramIcon);
    m_oPIServer->RunFeature(iIndex, 0);
  } catch (...) {
  }
}
