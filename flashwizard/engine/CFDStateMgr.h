#pragma once
// The program state manager of PalixFDW: the numbered program state and the
// action of each state, the flash services and the link, discovery of the
// devices on the link.
#include "platform/event.h"

#include <QString>
#include <memory>

class IFDFlashDownload;

// Program states (the numbers cross into the wizard and the download sequence).
namespace ps {
constexpr int Error = -1;
constexpr int Uninitialized = 0;
constexpr int Initializing = 1;
constexpr int Ready = 2;
constexpr int StartingLink = 3;
constexpr int LinkStarted = 4;
constexpr int ShuttingDownLink = 5;
constexpr int LinkShutDown = 6;
constexpr int SearchingServers = 7;
constexpr int ServerFound = 8;
constexpr int Discovering = 9;
constexpr int DiscoveryTimeout = 10;
constexpr int DiscoveryComplete = 11;
constexpr int SavingConfig = 14;
constexpr int SavingConfigComplete = 15;
constexpr int RestoringConfig = 16;
constexpr int RestoringConfigComplete = 17;
constexpr int RemovingDevices = 18;
constexpr int WaitingForRemoval = 19;
constexpr int DevicesRemoved = 20;
constexpr int NeuronDownloading = 21;
constexpr int HostDownloading = 22;
constexpr int Terminating = 24;
constexpr int TerminateStep = 25;
constexpr int Terminated = 26;
constexpr int DownloadComplete = 27;
constexpr int UpdatingLink = 28;
constexpr int AddingDevices = 29;
constexpr int WaitingForAdding = 30;
constexpr int DevicesAdded = 31;
constexpr int ShuttingDown = 32;
constexpr int ShutDown = 33;
}  // namespace ps

class CFDStateMgr {
 public:
  CFDStateMgr();
  virtual ~CFDStateMgr();
  CFDStateMgr(const CFDStateMgr&) = delete;
  CFDStateMgr& operator=(const CFDStateMgr&) = delete;

  // Raw access to the program state (stores without any action).
  int m_eProgramState = ps::Uninitialized;

  // The reason of the link manager's exit request that ended the program; -1 before any.
  int AppExitReason() const { return exitReason_; }
  int ProgramState() const { return m_eProgramState; }

  // Requests program state eNewState and runs its action; sMsg is the
  // TerminateApplication text of state 32.
  void StateChange(int eNewState, const QString& sMsg = QString());

  // --- Friend members ---------------------------------------------------------
  std::shared_ptr<IFDFlashDownload> FDFlashDownload() const { return flashDownload_; }
  void setFDFlashDownload(std::shared_ptr<IFDFlashDownload> oFlashDownload) { flashDownload_ = std::move(oFlashDownload); }

  // Stores a program state without its action, text or events.
  void SetProgramState(int eState) { m_eProgramState = eState; }

  // Flash services and link.
  virtual void InitFSServices();
  virtual void TermFSServices();
  virtual void InitLink();
  virtual void TermLink(bool bFull);
  virtual void SearchForServers(bool bKeepCollections);

  // Discovery.
  virtual void DiscoverLink(bool& bServerFound, int& iMode);
  int DiscoveryProcessorType() const { return 1; }

  // The string-table text of a program state; empty for a state without one.
  static QString StateText(int eState);

  // --- Events (listeners may change the arguments) ---------------------------
  platform::Event<bool&, bool&> ServerFoundConnect;   // bConnect, bPermanent
  platform::Event<bool&> WaitForServerInstall;        // bWait
  platform::Event<bool&, QString&> TerminateApplication;  // bError, sMsg
  platform::Event<QString&> DownloadStatus;           // sMsg
  platform::Event<QString&> LinkStatus;               // sMsg

 protected:
  // Action of state 11.
  virtual void ShowDiscoveryResult();
  void raiseLinkStatus(const QString& text);

 private:
  QString ProgramStateText() const { return StateText(m_eProgramState); }
  IFDFlashDownload& downloadObject() const;

  std::shared_ptr<IFDFlashDownload> flashDownload_;
  int exitReason_ = -1;
};
