#pragma once
// The program state manager of PalixFDW: the numbered program state and the
// action of each state, the flash services and the link, discovery of the
// devices on the link.
#include "flashwizard/engine/fdw_types.h"
#include "platform/event.h"
#include "platform/keyed_collection.h"

#include <QString>
#include <memory>
#include <vector>

class CFDDownloadStateMgr;
namespace flashsvc {
class DeviceCollection;
class DownloadDeviceInfo;
}  // namespace flashsvc
class IFDFlashDownload;
namespace linksvc {
class LinkDevice;
class LinkDeviceSet;
class LinkManager;
class LinkManagerListener;
}  // namespace linksvc

class CFDStateMgr {
 public:
  CFDStateMgr();
  virtual ~CFDStateMgr();
  CFDStateMgr(const CFDStateMgr&) = delete;
  CFDStateMgr& operator=(const CFDStateMgr&) = delete;

  // Raw access to the program state (stores without any action).
  FDProgramState m_eProgramState = FDProgramState::Uninitialized;

  // The reason of the link manager's exit request that ended the program; -1 before any.
  int AppExitReason() const { return exitReason_; }
  FDProgramState ProgramState() const { return m_eProgramState; }

  // Requests program state eNewState and runs its action; sMsg is the
  // TerminateApplication text of state 32.
  void StateChange(FDProgramState eNewState, const QString& sMsg = QString());

  // --- Friend members ---------------------------------------------------------
  std::shared_ptr<IFDFlashDownload> FDFlashDownload() const { return flashDownload_; }
  void setFDFlashDownload(std::shared_ptr<IFDFlashDownload> oFlashDownload) {
    flashDownload_ = std::move(oFlashDownload);
  }

  // Stores a program state without its action, text or events.
  void SetProgramState(FDProgramState eState) { m_eProgramState = eState; }

  // Flash services and link.
  virtual void InitFSServices();
  virtual void TermFSServices();
  virtual void InitLink();
  virtual void TermLink(bool bFull);
  virtual void SearchForServers(bool bKeepCollections);

  virtual void InitFNServices();
  virtual void TermFNServices();

  // Discovery.
  void ResetDeviceCollections();
  static int DiscoveryProcessorType() { return 1; }
  virtual void DiscoverLink(bool& bServerFound, int& iMode);
  // The discovery timer's test: True when discovery was declared complete now.
  bool CheckDiscoveryComplete();
  bool DeviceRequestsCode(const QString& sDeviceID);
  // A device kind as discovery compares it: 1, 2 and 3 stand, anything else is 0.
  static int DeviceKindOf(int iKind);

  // The devices handed to and confirmed by the removal and adding steps.
  std::shared_ptr<flashsvc::DeviceCollection> LinkDevicesToRemove() const { return devicesToRemove_; }
  std::shared_ptr<flashsvc::DeviceCollection> LinkDevicesRemoved() const { return devicesRemoved_; }
  std::shared_ptr<flashsvc::DeviceCollection> LinkDevicesToAdd() const { return devicesToAdd_; }
  std::shared_ptr<flashsvc::DeviceCollection> LinkDevicesAdded() const { return devicesAdded_; }
  void RaiseDownloadStatus(const QString& sMsg);
  // Removes the devices from the link and waits for the link to confirm
  // them; True when every one was confirmed in time (or there were none).
  // Each device is reported through DownloadDeviceState and DownloadStatusLog
  // (step 2). A cancel asks no further device to leave; the ones already
  // asked are still waited for and reported. Raises nothing.
  bool RemoveDevicesFromLink(const std::shared_ptr<flashsvc::DeviceCollection>& oDevices);
  // Adds the devices back (with sProgramID, or each one's own program ID when
  // empty), waiting for each one's confirmation; True when every one was
  // confirmed in time (or there were none). Reported as the removal (step 4).
  // A cancel does not cut it short.
  bool AddDevicesToLink(const std::shared_ptr<flashsvc::DeviceCollection>& oDevices, const QString& sProgramID);

  // How long the removal waits for all its devices, and the adding for each
  // device, in polls of kLinkPollMs.
  static constexpr int kLinkConfirmLimitMs = 60000;
  static constexpr int kLinkPollMs = 50;

  // The string-table text of a program state; empty for a state without one.
  static QString StateText(FDProgramState eState);

  // --- Events (listeners may change the arguments) ---------------------------
  platform::Event<bool&, bool&> ServerFoundConnect;       // bConnect, bPermanent
  platform::Event<bool&> WaitForServerInstall;            // bWait
  platform::Event<bool&, QString&> TerminateApplication;  // bError, sMsg
  platform::Event<QString&> DownloadStatus;               // sMsg
  // iDownloadCount, oDownloadDevice, eDwnldSeqState
  platform::Event<short&, std::shared_ptr<flashsvc::DownloadDeviceInfo>&, int&> DownloadDeviceState;
  // bSuccess, oDownloadDevice, eDwnldSeqState
  platform::Event<bool&, std::shared_ptr<flashsvc::DownloadDeviceInfo>&, int&> DownloadStatusLog;
  platform::Event<QString&> LinkStatus;  // sMsg
  // The link or the flash services are about to go down (states 5 and 0):
  // whatever of a download still runs by events stops here.
  platform::Event<> ServicesEnding;

 protected:
  // Action of state 11.
  virtual void ShowDiscoveryResult();
  void raiseLinkStatus(const QString& text);

  // Handlers of the link's events.
  void m_oLinkManagerListener_DiscoveryRequested(long eRSC_ServerClass, const QString& sServerPath);
  void m_oLinkManagerListener_LinkDiscovered(bool bPassiveModeRequired);
  void m_oLinkManagerListener_LinkStatus(long eStatusLevel, const QString& sStatus);
  void m_oLinkManagerListener_AppExitRequired(long eStatusLevel, const QString& sStatusDescription, long eExitReason);
  void m_oLinkManagerListener_DeviceRemovedFromLink(const QString& sNeuronID, const QString& sProgramID,
                                                    const QString& sDeviceID, const QString& sDeviceName);
  void m_oLinkManagerListener_DeviceAddedToLink(const QString& sNeuronID, const QString& sProgramID,
                                                const QString& sDeviceID, QString sDeviceName);
  void m_oLinkManagerListener_OnDeviceModified(const QString& sNeuronID, const QString& sProgramID,
                                               const QString& sDeviceID, QString sDeviceName);
  void m_oLinkManagerListener_ServerFoundConnect(bool& bConnect, bool& bPermanent);
  void m_oLinkManagerListener_SupportServerConnection(bool& bSupport);
  void m_oLinkManagerListener_WaitForServerInstall(bool bWait);

 private:
  using DeviceIds = platform::KeyedCollection<QString>;  // key Neuron ID, item device ID

  QString ProgramStateText() const { return StateText(m_eProgramState); }
  IFDFlashDownload& downloadObject() const;
  void hookListener(std::shared_ptr<linksvc::LinkManagerListener> listener);
  void unhookListener();
  bool IsDeviceEligible(const std::shared_ptr<linksvc::LinkDevice>& oLinkDevice);
  short CountIneligibleDevices();
  // The link's device list: LinkSession, Network, Devices.
  std::shared_ptr<linksvc::LinkDeviceSet> linkDeviceList(QString* localNeuronID = nullptr);
  void switchDiscoveryTimer(bool on);
  bool discoveryTimerOn();
  // Whether the image catalogue has program information for the program ID
  // (the catalogue reads it once per discovery and program ID).
  bool hasProgramInfo(const QString& sProgramID);
  void addingDeviceStatus(const QString& name);
  // Waits until every listed device's removal is confirmed (bUntilCancel:
  // or until a cancel).
  bool WaitForDevicesRemoved(const std::shared_ptr<flashsvc::DeviceCollection>& oDevices, bool bUntilCancel);
  void ReportDevicesRemoved(const std::shared_ptr<flashsvc::DeviceCollection>& oDevices);
  bool WaitForDeviceAdded(const std::shared_ptr<flashsvc::DownloadDeviceInfo>& oDevice);
  // The adding part of a modification event (state 29).
  void confirmDeviceAdded(const QString& sNeuronID, const QString& sDeviceID);
  void raiseDeviceState(short counter, std::shared_ptr<flashsvc::DownloadDeviceInfo> record, int step);
  void raiseStatusLog(bool success, std::shared_ptr<flashsvc::DownloadDeviceInfo> record, int step);

  std::shared_ptr<flashsvc::DeviceCollection> devicesToRemove_;
  std::shared_ptr<flashsvc::DeviceCollection> devicesRemoved_;
  std::shared_ptr<flashsvc::DeviceCollection> devicesToAdd_;
  std::shared_ptr<flashsvc::DeviceCollection> devicesAdded_;
  short discoveredCount_ = 0;
  std::shared_ptr<IFDFlashDownload> flashDownload_;
  std::shared_ptr<CFDDownloadStateMgr> hostQuery_;
  std::shared_ptr<DeviceIds> codeRequesting_;
  std::shared_ptr<DeviceIds> announced_;
  std::shared_ptr<DeviceIds> listed_;
  qint64 lastActivity_ = 0;  // seconds since the epoch; 0 at creation
  int exitReason_ = -1;
  std::shared_ptr<linksvc::LinkManagerListener> m_oLinkManagerListener;
  std::vector<platform::Subscription> listenerEvents_;
  std::shared_ptr<linksvc::LinkDeviceSet> m_PkDas;
  // AddDevicesToLink is running.
  bool adding_ = false;
};

// The link manager, asked of the flash services anew; nothing when there is none.
std::shared_ptr<linksvc::LinkManager> CurrentLinkManager();
