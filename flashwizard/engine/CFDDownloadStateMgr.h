#pragma once
// The download sequence's manager: one download run of the download page.
// It prepares a download record per chosen target, makes the run's download
// object, requests each download step as a program state in the order the
// image kind needs, reports every step on the download page (status lines,
// caption, progress bar, device-log entries and error boxes) and ends with
// the summary. Before the summary it puts back on the link every target it
// took off and did not bring back. The wizard's state manager makes a new
// instance for every run; the program state manager makes one at every
// discovery for the host-device query only.
//
// Where to find what: CFDDownloadStateMgr.cpp (the run, the cancel and the
// summary), CFDDownloadStateMgr_status.cpp (the lines, caption, progress and
// the handlers of every event the run hears), CFDDownloadStateMgr_query.cpp
// (the host-device query); saved_configuration.h (the configurations saved
// and not yet restored, kept across runs).
#include "flashwizard/engine/download_progress.h"
#include "flashwizard/engine/fdw_types.h"
#include "outside/flash/flash_codes.h"
#include "platform/event.h"
#include "platform/keyed_collection.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class CFDFlashDownload;
class CFDStateMgr;
class CFHDownload;
namespace flashsvc {
class ConfigManager;
class DeviceCollection;
class DownloadDevice;
class DownloadDeviceInfo;
class DownloadManager;
class FlashHostDownload;
class HostDeviceInfo;
class ImageFilesInfo;
class ImgFileInfo;
}  // namespace flashsvc
namespace linksvc {
class DirectoryEntry;
}

class CFDDownloadStateMgr : public std::enable_shared_from_this<CFDDownloadStateMgr> {
 public:
  // Host-device table: key Neuron ID, item a text (the component's).
  using HostDevices = platform::KeyedCollection<QString>;
  // The wizard's host information, keyed by device ID.
  using HostDeviceInfos = platform::KeyedCollection<std::shared_ptr<flashsvc::HostDeviceInfo>>;
  // The ticked targets in list order, keyed by Neuron ID.
  using SelectedDevices = platform::KeyedCollection<std::shared_ptr<linksvc::DirectoryEntry>>;
  using Record = std::shared_ptr<flashsvc::DownloadDeviceInfo>;
  using Devices = std::shared_ptr<flashsvc::DeviceCollection>;

  // The wizard state of a download run: the only one that writes status lines.
  static constexpr int kDownloadWizardState = 5;

  CFDDownloadStateMgr();
  virtual ~CFDDownloadStateMgr();
  CFDDownloadStateMgr(const CFDDownloadStateMgr&) = delete;
  CFDDownloadStateMgr& operator=(const CFDDownloadStateMgr&) = delete;

  // --- The run (called by the wizard's state manager) -------------------------
  // Keeps what the run needs and listens to the program state manager.
  void InitDwnldSeq(const std::shared_ptr<CFDStateMgr>& oFDStateMgr,
                    const std::shared_ptr<flashsvc::ImageFilesInfo>& oImageFilesInfo,
                    const std::shared_ptr<flashsvc::ImgFileInfo>& oImgFileInfo,
                    const std::shared_ptr<HostDeviceInfos>& oHostDeviceInfoCache,
                    const std::shared_ptr<SelectedDevices>& oSelectedDevices, int eWizardState);
  // Runs the download for the image kind. Kinds 2 and 3 go on by events
  // after it has returned, until the host step ends. Errors reach the caller.
  void RunDwnldSeq();
  // The technician's Cancel on the download page.
  void CancelDwnldSeq();
  // The running download object's devices to download / downloaded; nothing
  // when there is none or the list is empty. Never raise.
  Devices CurrentDevicesToDownload() const;
  Devices CurrentDevicesDownloaded() const;
  // The program state that runs a download step (0 for any other number).
  static FDProgramState StepProgramState(int eDownloadSeqState);

  // --- The host-device query ----------------------------------------------------
  // Fills the host-device table (a fixed wait of 9 seconds unless a download
  // is cancelled meanwhile); errors reach the caller.
  void QueryHostDevices();
  // The table; nothing before a query.
  std::shared_ptr<HostDevices> HostDeviceTable() const { return hostDevices_; }
  // True when the live device with that device ID is in the table.
  bool IsHostDevice(const QString& sDeviceID) const;

  // Ticks of the query's wait and the progress they are shown with during a download.
  static constexpr int kQueryWaitMs = 9000;
  static constexpr int kQueryTickMs = 62;
  static constexpr int kQueryProgressUnits = 138;
  // The run's own waits let window messages through at least this often (clock time).
  static constexpr int kInputEveryMs = 250;

  static int NxeWriteRatio(const QString& sPath);

 protected:
  // The download run's image set and IMG information; nothing in the
  // discovery instance, which therefore shows no progress.
  std::shared_ptr<flashsvc::ImageFilesInfo> imageSet_;
  std::shared_ptr<flashsvc::ImgFileInfo> imgInfo_;

  // The download page's progress while a download run queries.
  virtual void queryProgressRange(int units);
  virtual void queryProgressValue(int value);
  virtual void queryProgressFull();

 private:
  // --- The run -----------------------------------------------------------------
  int imageKind() const;
  FDProgramState programState() const;
  CFDStateMgr& stateMgr() const;
  void StartDwnldSeq();
  void RunNeuronSeq();
  void RunHostSeq();
  void RunNeuronHostSeq();
  void RestoreAfterHostSeq();
  // Makes the run's download object and hands it its records; false when
  // the technician cancelled meanwhile (the run then stops).
  bool PrepareDownloadObject(bool bNeuronServices);
  Devices BuildDeviceImageInfos();
  // Tells why each target without a download device is left out.
  void ReportUnprepared(const QList<Record>& unprepared);
  // Puts every target the run took off the link back on it.
  void PutBackDevices();
  // The configurations an earlier download saved and never restored, kept
  // from this run's save; the lines for those restored without a save.
  QMap<QString, QByteArray> keepPendingConfigurations();
  void announcePendingRestores();
  // A configuration this run saved from a target it never began to load is
  // no longer waiting for a restore: the target still holds it.
  void settlePendingRestores();
  void servicesEnding();
  bool PrepareDownloadDevices(
      std::shared_ptr<platform::KeyedCollection<std::shared_ptr<flashsvc::DownloadDevice>>>& table);
  std::shared_ptr<flashsvc::DownloadDevice> CreateDownloadDevice(const QString& sDeviceID, const QString& sProgramID,
                                                                 const QString& sImageFileName, const QString& sModel);
  // Releases what the run listened to and restarts the link services.
  void windDown(bool bStopNeuronServices);
  void RestartLinkServices();
  void RequestTerminate();
  void noteCancelledBeforeTransfer();
  void FinishDwnldSeq();
  bool CancelSummary(const Devices& devices);
  bool NothingSummary(const Devices& devices);
  bool SuccessSummary(const Devices& devices);
  void DeviceSummary(const Devices& devices);
  // The summary's list of devices with errors, with its closing advice.
  void AddErrorList(const QList<Record>& failed);
  static QList<Record> RecordsOf(const Devices& devices);
  QString summaryName(const Record& record) const;
  void morphFinished();
  void disableS5Cancel();
  void setMousePointer(MousePointer pointer);
  void pump();
  // Waits ms of clock time in all, letting window messages through at least
  // every kInputEveryMs. What they bring (a Cancel) is read by the run at its
  // next step boundary, as after any pump.
  void sleep(int ms);

  // --- Status reporting ----------------------------------------------------------
  void AddStatusLine(const QString& sText);
  void SetSeqCaption(const QString& sText, flashsvc::DownloadStep eStep);
  static QString StepCaption(flashsvc::DownloadStep eStep);
  QString DeviceDisplayName(const Record& record) const;
  QString deviceLine(int textId, const Record& record) const;
  QString stepLogText(bool bSuccess, flashsvc::DownloadStep eStep, const Record& record) const;
  void LogStepStatus(bool bSuccess, flashsvc::DownloadStep eStep, const Record& record);
  void logWithText(bool bSuccess, flashsvc::DownloadStep eStep, const Record& record, const QString& sText);
  void WriteDeviceLog(bool bSuccess, const Record& record, flashsvc::DownloadStep eStep, const QString& sText);
  void InitSeqStatus(flashsvc::DownloadStep eStep, int iImageKind, short iDeviceCount);
  void InitProgressRange(short iCount, int iImageKind, flashsvc::DownloadStep eStep);
  void SetProgressRange(short iCount);
  void InitNxeProgress(short iCount);
  void InitHostProgress(short iIndex);
  void InitConfigProgress(short iDeviceCount, int iItemCount);
  void SetProgressValue(int iIndex);
  void AddProgress(int iIndex, float fAmount);
  void NxeStatusProgress(int iIndex, const QString& sText);
  // Shows the bar's size and value (enabling it for a new range).
  void pushProgress(bool bRange);
  short deviceCountToDownload() const;
  // The running download object's devices to download or downloaded, as it holds them.
  Devices currentList(bool bDownloaded) const;

  // --- Event handlers -------------------------------------------------------------
  void subscribeFlashDownload(const std::shared_ptr<CFDFlashDownload>& download);
  void subscribeManagers();
  void m_oFDStateMgrListener_ServerFoundConnect(bool& bConnect, bool& bPermanent);
  void m_oFDStateMgrListener_DownloadStatus(const QString& sMsg);
  void m_oFDStateMgrListener_DownloadDeviceState(short iCount, const Record& oDownloadDevice, int eDwnldSeqState);
  void m_oFDStateMgrListener_DownloadStatusLog(bool bSuccess, const Record& oDownloadDevice, int eDwnldSeqState);
  void m_oFDFlashDownload_FlashHostDownloadListenters(
      const std::shared_ptr<CFHDownload>& oFHDownload,
      const std::shared_ptr<flashsvc::FlashHostDownload>& oFHFlashDownload);
  void m_oFHDownload_WaitingForApplicationRestart(bool bWait, short iDeviceCount, const Record& oDownloadDevice);
  void m_oFHDownload_HostError(flashsvc::FlashErrorCode eFlashErrorCode, flashsvc::DownloadStep eDownloadSeqState,
                               const Record& oDownloadDevice, bool& bRetryDownload);
  void m_oFHDownload_HostDownloadDeviceState(short iDeviceCnt, flashsvc::DownloadStep eDwnldSeqState,
                                             const Record& oDownloadDevice);
  void m_oDownloadManagerListener_DownloadDeviceState(int iCount, const Record& oDownloadDevice,
                                                      flashsvc::DownloadState eDownloadState);
  void m_oDownloadManagerListener_DownloadTerminated();
  void m_oDownloadManagerListener_NeuronError(const Record& oDownloadDevice, flashsvc::DownloadStep eDownloadSeqState);
  void m_oDownloadManagerListener_NFDCannotOpenDriver();
  void m_oConfigManagerListener_DownloadDeviceState(int iCount, const Record& oDownloadDevice,
                                                    flashsvc::DownloadState eDownloadState);

  bool showsProgress() const;

  // --- Fields ------------------------------------------------------------------------
  std::shared_ptr<HostDeviceInfos> hostInfoCache_;
  std::shared_ptr<SelectedDevices> selectedDevices_;
  int wizardState_ = 0;
  bool cancelled_ = false;
  // The end of the host step is acted on once per run.
  bool hostStepEnded_ = false;
  std::shared_ptr<HostDevices> hostDevices_;
  // The download records the run started with (nothing when no target
  // could be prepared), and every target of the run, prepared or not.
  Devices records_;
  Devices targets_;
  // The targets whose adding to the link failed in this run; those whose
  // code transfer began; those with a configuration still to restore from
  // an earlier run.
  QSet<QString> addFailed_;
  QSet<QString> transferBegun_;
  QSet<QString> pendingBefore_;
  // A host-image run's copies of those configurations: the host component
  // saves and restores its own, so these are put back after its save and
  // stay for a later download to restore.
  QMap<QString, QByteArray> hostKept_;
  // The link or the services went down during the run (the end of the program).
  bool ended_ = false;

  fdw::DownloadProgress progress_;

  std::weak_ptr<CFDStateMgr> stateMgrSource_;
  std::vector<platform::Subscription> m_oFDStateMgrListener;
  std::shared_ptr<CFDFlashDownload> m_oFDFlashDownload;
  std::vector<platform::Subscription> flashDownloadEvents_;
  std::shared_ptr<flashsvc::DownloadManager> m_oDownloadManagerListener;
  std::vector<platform::Subscription> downloadManagerEvents_;
  std::shared_ptr<flashsvc::ConfigManager> m_oConfigManagerListener;
  std::vector<platform::Subscription> configManagerEvents_;
  std::shared_ptr<CFHDownload> m_oFHDownload;
  std::vector<platform::Subscription> hostDownloadEvents_;
  std::shared_ptr<flashsvc::FlashHostDownload> m_oFHFlashDownload;
};
