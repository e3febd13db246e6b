/*
 * Turns program states into string-table text and runs the action of each requested state.
 * StateChange first stores the requested state, then calls the matching link, flash-service or
 * download-object method. For several states it stores a follow-on state once that call returns,
 * so StartingLink ends in LinkStarted and NeuronDownloading in DownloadComplete. Status goes out
 * through LinkStatus with the text of the state just stored, so each store comes before its
 * raiseLinkStatus. States that drive a download reach it through downloadObject, so
 * setFDFlashDownload must be called first.
 */
#include "flashwizard/engine/CFDStateMgr.h"

#include "flashwizard/engine/IFDFlashDownload.h"
#include "flashwizard/engine/string_table.h"
#include "outside/helpers/lontalk_settings.h"
#include "platform/error.h"

using helpers::LonTalkSettings;

CFDStateMgr::CFDStateMgr() = default;
CFDStateMgr::~CFDStateMgr() = default;

// A plain lookup: each named state maps to one string-table id. NeuronDownloading and
// HostDownloading share an id and so show the same text. Any other value returns the empty text
// without asking the table.
QString CFDStateMgr::StateText(FDProgramState eState) {
  int id = 0;
  switch (eState) {
    case FDProgramState::Error: id = 3401; break;
    case FDProgramState::Uninitialized: id = 3402; break;
    case FDProgramState::Initializing: id = 3404; break;
    case FDProgramState::Ready: id = 3412; break;
    case FDProgramState::StartingLink: id = 3405; break;
    case FDProgramState::LinkStarted: id = 3406; break;
    case FDProgramState::ShuttingDownLink: id = 3423; break;
    case FDProgramState::LinkShutDown: id = 3424; break;
    case FDProgramState::SearchingServers: id = 3408; break;
    case FDProgramState::ServerFound: id = 3422; break;
    case FDProgramState::Discovering: id = 3409; break;
    case FDProgramState::DiscoveryTimeout: id = 3410; break;
    case FDProgramState::DiscoveryComplete: id = 3411; break;
    case FDProgramState::SavingConfig: id = 3430; break;
    case FDProgramState::SavingConfigComplete: id = 3431; break;
    case FDProgramState::RestoringConfig: id = 3417; break;
    case FDProgramState::RestoringConfigComplete: id = 3418; break;
    case FDProgramState::RemovingDevices: id = 3432; break;
    case FDProgramState::WaitingForRemoval: id = 3433; break;
    case FDProgramState::DevicesRemoved: id = 3434; break;
    case FDProgramState::NeuronDownloading: id = 3413; break;
    case FDProgramState::HostDownloading: id = 3413; break;
    case FDProgramState::Terminating: id = 3414; break;
    case FDProgramState::Terminated: id = 3415; break;
    case FDProgramState::DownloadComplete: id = 3416; break;
    case FDProgramState::UpdatingLink: id = 3407; break;
    case FDProgramState::AddingDevices: id = 3435; break;
    case FDProgramState::WaitingForAdding: id = 3436; break;
    case FDProgramState::DevicesAdded: id = 3437; break;
    case FDProgramState::ShuttingDown: id = 3425; break;
    case FDProgramState::ShutDown: id = 3438; break;
    default: return QString();  // TerminateStep and the numbers without a name
  }
  return fdw::Res(id);
}

// The event takes its argument by non-const reference and listeners may change it, so the text is
// copied first and the caller's string stays as it was.
void CFDStateMgr::raiseLinkStatus(const QString& text) {
  QString sMsg = text;
  LinkStatus.raise(sMsg);
}

// Raises ObjectNotSet instead of dereferencing an empty pointer. Every caller in StateChange has
// already stored its new state, so after such a raise the program stays in the requested state
// without its action having run.
IFDFlashDownload& CFDStateMgr::downloadObject() const {
  // A download state needs the download object; the callers set it first.
  if (!flashDownload_) platform::Raise(platform::err::ObjectNotSet);
  return *flashDownload_;
}

void CFDStateMgr::StateChange(FDProgramState eNewState, const QString& sMsg) {
  // Errors of an action reach the caller with their own number and
  // description; the state stays as the action left it.
  switch (eNewState) {
    case FDProgramState::Error: SetProgramState(FDProgramState::Error); break;
    // ServicesEnding goes out before the state changes and before TermFSServices, so handlers can
    // stop download work while the services still exist.
    case FDProgramState::Uninitialized:
      ServicesEnding.raise();
      SetProgramState(FDProgramState::Uninitialized);
      TermFSServices();
      break;
    case FDProgramState::Initializing:
      SetProgramState(FDProgramState::Initializing);
      InitFSServices();
      break;
    case FDProgramState::Ready: SetProgramState(FDProgramState::Ready); break;
    // One request gives two status lines: the starting text, then, once InitLink returns, the
    // started text. If InitLink raises, the state stays StartingLink and the second line never
    // goes out.
    case FDProgramState::StartingLink:
      SetProgramState(FDProgramState::StartingLink);
      raiseLinkStatus(ProgramStateText());
      InitLink();
      SetProgramState(FDProgramState::LinkStarted);
      raiseLinkStatus(ProgramStateText());
      break;
    case FDProgramState::LinkStarted: SetProgramState(FDProgramState::LinkStarted); break;
    // LinkShutDown is stored only when TermLink returns; a raise from it leaves ShuttingDownLink.
    case FDProgramState::ShuttingDownLink:
      ServicesEnding.raise();
      SetProgramState(FDProgramState::ShuttingDownLink);
      TermLink(false);
      SetProgramState(FDProgramState::LinkShutDown);
      break;
    case FDProgramState::SearchingServers:
      SetProgramState(FDProgramState::SearchingServers);
      raiseLinkStatus(ProgramStateText());
      SearchForServers(false);
      break;
    case FDProgramState::ServerFound:
      SetProgramState(FDProgramState::ServerFound);
      raiseLinkStatus(ProgramStateText());
      break;
    // The previous state is kept before it is overwritten, so discovery is told a server was found
    // only when it directly follows ServerFound. The status names the DomainID setting, or ZL when
    // that is empty. A domain of 12 gives the state text, then 12... DiscoverLink takes both
    // values by reference, hence the locals.
    case FDProgramState::Discovering: {
      const FDProgramState previous = m_eProgramState;
      SetProgramState(FDProgramState::Discovering);
      QString domain = LonTalkSettings().DomainID();
      if (domain.isEmpty()) domain = QStringLiteral("ZL");
      raiseLinkStatus(ProgramStateText() + " " + domain + "...");
      bool bServerFound = previous == FDProgramState::ServerFound;
      int iMode = DiscoveryProcessorType();
      DiscoverLink(bServerFound, iMode);
      break;
    }
    // Reports the timeout, then recurses into Error, whose case only stores Error; the text passed
    // along is not used there.
    case FDProgramState::DiscoveryTimeout:
      SetProgramState(FDProgramState::DiscoveryTimeout);
      raiseLinkStatus(ProgramStateText());
      StateChange(FDProgramState::Error, ProgramStateText());
      break;
    case FDProgramState::DiscoveryComplete:
      SetProgramState(FDProgramState::DiscoveryComplete);
      raiseLinkStatus(ProgramStateText());
      ShowDiscoveryResult();
      break;
    // SaveConfig may move the program to Terminating while it runs. In that case
    // SavingConfigComplete is not stored and Terminating stays the state.
    case FDProgramState::SavingConfig:
      SetProgramState(FDProgramState::SavingConfig);
      downloadObject().SaveConfig();
      if (m_eProgramState != FDProgramState::Terminating) SetProgramState(FDProgramState::SavingConfigComplete);
      break;
    case FDProgramState::RestoringConfig:
      SetProgramState(FDProgramState::RestoringConfig);
      downloadObject().RestoreConfig();
      SetProgramState(FDProgramState::RestoringConfigComplete);
      break;
    case FDProgramState::RemovingDevices:
      SetProgramState(FDProgramState::RemovingDevices);
      downloadObject().RemoveDevice();
      break;
    // Nothing is waited for here: the waiting state is stored and at once replaced by
    // DevicesRemoved. WaitingForAdding below follows the same pattern.
    case FDProgramState::WaitingForRemoval:
      SetProgramState(FDProgramState::WaitingForRemoval);
      SetProgramState(FDProgramState::DevicesRemoved);
      break;
    case FDProgramState::NeuronDownloading:
      SetProgramState(FDProgramState::NeuronDownloading);
      downloadObject().NeuronDownload();
      SetProgramState(FDProgramState::DownloadComplete);
      break;
    // Unlike NeuronDownloading, no follow-on state is stored after HostDownload returns; the state
    // stays HostDownloading.
    case FDProgramState::HostDownloading:
      SetProgramState(FDProgramState::HostDownloading);
      downloadObject().HostDownload();
      break;
    // TerminateDownload receives the state that was current before Terminating was stored.
    case FDProgramState::Terminating: {
      const FDProgramState previous = m_eProgramState;
      SetProgramState(FDProgramState::Terminating);
      downloadObject().TerminateDownload(previous);
      break;
    }
    case FDProgramState::TerminateStep: SetProgramState(FDProgramState::TerminateStep); break;
    case FDProgramState::Terminated: SetProgramState(FDProgramState::Terminated); break;
    case FDProgramState::UpdatingLink: SetProgramState(FDProgramState::UpdatingLink); break;
    case FDProgramState::AddingDevices:
      SetProgramState(FDProgramState::AddingDevices);
      downloadObject().AddDevice();
      break;
    case FDProgramState::WaitingForAdding:
      SetProgramState(FDProgramState::WaitingForAdding);
      SetProgramState(FDProgramState::DevicesAdded);
      break;
    // bError is true only when the program was in Error before this request. ShutDown is stored
    // before TerminateApplication fires, so listeners already see it. They get a copy of sMsg and
    // may change it without touching the caller's text. For example, a request from Error with
    // text T fires the event with true and T.
    case FDProgramState::ShuttingDown: {
      const FDProgramState previous = m_eProgramState;
      SetProgramState(FDProgramState::ShuttingDown);
      SetProgramState(FDProgramState::ShutDown);
      bool bError = previous == FDProgramState::Error;
      QString text = sMsg;
      TerminateApplication.raise(bError, text);
      break;
    }
    default:
      // 6, 12, 13, 15, 17, 20, 23, 27, 31, 33 and every other number: nothing.
      break;
  }
}
