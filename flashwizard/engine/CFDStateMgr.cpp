#include "flashwizard/engine/CFDStateMgr.h"

#include "flashwizard/engine/IFDFlashDownload.h"
#include "flashwizard/engine/StringTable.h"
#include "outside/helpers/lontalk_settings.h"
#include "platform/error.h"

CFDStateMgr::CFDStateMgr() = default;
CFDStateMgr::~CFDStateMgr() = default;

QString CFDStateMgr::StateText(int eState) {
  int id = 0;
  switch (eState) {
    case -1: id = 3401; break;
    case 0: id = 3402; break;
    case 1: id = 3404; break;
    case 2: id = 3412; break;
    case 3: id = 3405; break;
    case 4: id = 3406; break;
    case 5: id = 3423; break;
    case 6: id = 3424; break;
    case 7: id = 3408; break;
    case 8: id = 3422; break;
    case 9: id = 3409; break;
    case 10: id = 3410; break;
    case 11: id = 3411; break;
    case 14: id = 3430; break;
    case 15: id = 3431; break;
    case 16: id = 3417; break;
    case 17: id = 3418; break;
    case 18: id = 3432; break;
    case 19: id = 3433; break;
    case 20: id = 3434; break;
    case 21: id = 3413; break;
    case 22: id = 3413; break;
    case 24: id = 3414; break;
    case 26: id = 3415; break;
    case 27: id = 3416; break;
    case 28: id = 3407; break;
    case 29: id = 3435; break;
    case 30: id = 3436; break;
    case 31: id = 3437; break;
    case 32: id = 3425; break;
    case 33: id = 3438; break;
    default: return QString();
  }
  return fdw::Res(id);
}

void CFDStateMgr::raiseLinkStatus(const QString& text) {
  QString sMsg = text;
  LinkStatus.raise(sMsg);
}

IFDFlashDownload& CFDStateMgr::downloadObject() const {
  // A download state needs the download object; the callers set it first.
  if (!flashDownload_) platform::Raise(91, "Object variable or With block variable not set");
  return *flashDownload_;
}

void CFDStateMgr::StateChange(int eNewState, const QString& sMsg) {
  // Errors of an action reach the caller with their own number and
  // description; the state stays as the action left it.
  switch (eNewState) {
    case ps::Error:
      SetProgramState(ps::Error);
      break;
    case ps::Uninitialized:
      SetProgramState(ps::Uninitialized);
      TermFSServices();
      break;
    case ps::Initializing:
      SetProgramState(ps::Initializing);
      InitFSServices();
      break;
    case ps::Ready:
      SetProgramState(ps::Ready);
      break;
    case ps::StartingLink:
      SetProgramState(ps::StartingLink);
      raiseLinkStatus(ProgramStateText());
      InitLink();
      SetProgramState(ps::LinkStarted);
      raiseLinkStatus(ProgramStateText());
      break;
    case ps::LinkStarted:
      SetProgramState(ps::LinkStarted);
      break;
    case ps::ShuttingDownLink:
      SetProgramState(ps::ShuttingDownLink);
      TermLink(false);
      SetProgramState(ps::LinkShutDown);
      break;
    case ps::SearchingServers:
      SetProgramState(ps::SearchingServers);
      raiseLinkStatus(ProgramStateText());
      SearchForServers(false);
      break;
    case ps::ServerFound:
      SetProgramState(ps::ServerFound);
      raiseLinkStatus(ProgramStateText());
      break;
    case ps::Discovering: {
      const int previous = m_eProgramState;
      SetProgramState(ps::Discovering);
      QString domain = LonTalkSettings().DomainID();
      if (domain.isEmpty()) domain = QStringLiteral("ZL");
      raiseLinkStatus(ProgramStateText() + " " + domain + "...");
      bool bServerFound = previous == ps::ServerFound;
      int iMode = DiscoveryProcessorType();
      DiscoverLink(bServerFound, iMode);
      break;
    }
    case ps::DiscoveryTimeout:
      SetProgramState(ps::DiscoveryTimeout);
      raiseLinkStatus(ProgramStateText());
      StateChange(ps::Error, ProgramStateText());
      break;
    case ps::DiscoveryComplete:
      SetProgramState(ps::DiscoveryComplete);
      raiseLinkStatus(ProgramStateText());
      ShowDiscoveryResult();
      break;
    case ps::SavingConfig:
      SetProgramState(ps::SavingConfig);
      downloadObject().SaveConfig();
      if (m_eProgramState != ps::Terminating) SetProgramState(ps::SavingConfigComplete);
      break;
    case ps::RestoringConfig:
      SetProgramState(ps::RestoringConfig);
      downloadObject().RestoreConfig();
      SetProgramState(ps::RestoringConfigComplete);
      break;
    case ps::RemovingDevices:
      SetProgramState(ps::RemovingDevices);
      downloadObject().RemoveDevice();
      break;
    case ps::WaitingForRemoval:
      SetProgramState(ps::WaitingForRemoval);
      SetProgramState(ps::DevicesRemoved);
      break;
    case ps::NeuronDownloading:
      SetProgramState(ps::NeuronDownloading);
      downloadObject().NeuronDownload();
      SetProgramState(ps::DownloadComplete);
      break;
    case ps::HostDownloading:
      SetProgramState(ps::HostDownloading);
      downloadObject().HostDownload();
      break;
    case ps::Terminating: {
      const int previous = m_eProgramState;
      SetProgramState(ps::Terminating);
      downloadObject().TerminateDownload(previous);
      break;
    }
    case ps::TerminateStep:
      SetProgramState(ps::TerminateStep);
      break;
    case ps::Terminated:
      SetProgramState(ps::Terminated);
      break;
    case ps::UpdatingLink:
      SetProgramState(ps::UpdatingLink);
      break;
    case ps::AddingDevices:
      SetProgramState(ps::AddingDevices);
      downloadObject().AddDevice();
      break;
    case ps::WaitingForAdding:
      SetProgramState(ps::WaitingForAdding);
      SetProgramState(ps::DevicesAdded);
      break;
    case ps::ShuttingDown: {
      const int previous = m_eProgramState;
      SetProgramState(ps::ShuttingDown);
      SetProgramState(ps::ShutDown);
      bool bError = previous == ps::Error;
      QString text = sMsg;
      TerminateApplication.raise(bError, text);
      break;
    }
    default:
      // 6, 12, 13, 15, 17, 20, 23, 27, 31, 33 and every other number: nothing.
      break;
  }
}
