#pragma once
// The controller of the flash download wizard: the wizard state, the work of
// each step when it is entered, the validity of a step, the engine's status
// lines on the discovery page, the refusal of other servers and service
// tools, and the one orderly way out.
#include "common/flow.h"
#include "flashwizard/engine/fd_wizard_state_mgr.h"
#include "flashwizard/engine/fdw_types.h"
#include "flashwizard/wizard/wizard_types.h"
#include "platform/event.h"
#include "platform/keyed_collection.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <vector>

class CFDDownloadStateMgr;
class CFDStateMgr;
class frmWizard;

namespace flashsvc {
class ImageFilesInfo;
class ImgFileInfo;
class ImageFileCatalog;
class HostDeviceInfo;
class DeviceCollection;
class FSServices;
}  // namespace flashsvc
namespace linksvc {
class DirectoryEntry;
class LinkManager;
}  // namespace linksvc
namespace platform {
class Error;
}

namespace controls {
class ListView;
}

class CFDWizardStateMgr : public IFDWizardStateMgr {
 public:
  CFDWizardStateMgr();
  ~CFDWizardStateMgr() override;

  // Public variables.
  FDWizardState m_eWizardState = FDWizardState::Intro;
  FDWizardState m_ePreviousState = FDWizardState::Intro;
  FDWizardDirection m_eWizardDirection = FDWizardDirection::None;

  bool PalixServerFound() const { return bPalixServerFound_; }
  void setPalixServerFound(bool b) override { bPalixServerFound_ = b; }

  void Init(const std::shared_ptr<CFDStateMgr>& oFDStateMgr) override;
  FDWizardDirection WizardDirection() const { return m_eWizardDirection; }
  FDWizardState WizardState() const { return m_eWizardState; }
  FDWizardState WizardPreviousState() const { return m_ePreviousState; }
  void WizardStateChange(FDWizardState eFDWizardState, FDWizardDirection eFDWDirection, FDWizardState ePreviousStep);

  bool Step0IsValid() const;
  bool Step1IsValid() const { return true; }
  // --- Step 2: image selection ---
  // The test of Next on the image page; refuses (with its message) an
  // incomplete set or a maker's image that no plug-in serves.
  bool Step2IsValid();
  // Loads the image set behind combo entry iImageNameIndex and shows it;
  // sImageName receives the entry's file name. Failures reach the caller.
  void RefreshStep2UI(QString& sImageName, short iImageNameIndex);
  void CmdS2BrowseClickHndlr();
  void CboS2FilesClickHndlr(QString& sImageName, short iImageNameIndex);
  // The chosen image set and its host-image information (nullptr when none).
  std::shared_ptr<flashsvc::ImageFilesInfo> ImageFilesInfo() const { return ImageFilesInfo_; }
  std::shared_ptr<flashsvc::ImgFileInfo> ImgFileInfo() const { return ImgFileInfo_; }
  // The image files of the folder shown (the hidden file list), and the file
  // behind each combo entry.
  const QStringList& flbFileListBox() const { return flbFileListBox_; }
  const QStringList& imageFileList() const { return imageFileList_; }
  // A path of more than 40 characters as drive or root, "...", and its last two parts.
  static QString ShortenPath(const QString& sPath);

  // --- Step 3: target selection ---
  // The page of the targets: 3 for an image of the maker's own devices, else 4.
  int Step3Frame() const;
  controls::ListView* Step3ListView() const;
  bool Step3EnableSelectAll() const;
  bool Step3EnableNext() const;
  // The test of Next on the target page: the ticked devices' hardware
  // against the host image, and the question when more than 10 are ticked.
  bool Step3IsValid();
  void CboS3NHProgramIDsClickHndlr(const QString& sProgramID, short sProgramIDIndex);
  // Unticks every ticked row whose device is not in oDevices (every row
  // without a collection).
  void UncheckTargetsNotIn(const std::shared_ptr<flashsvc::DeviceCollection>& oDevices) override;
  short CountCheckedTargets() const { return CheckedTargetCount(); }
  // True when ten or more rows of the target list are not ticked.
  bool Step3ShowStatus() const;
  // Adds the devices of the unticked rows back to the link (not for a host
  // image alone, nor through a network server).
  void AddUncheckedTargetsToLink();
  // The status of one device: its mode state, or for a host image whether its host is locked.
  QString ReadDeviceStatus(const QString& sDeviceID, const QString& sModel) override;

  using DirectoryEntries = platform::KeyedCollection<std::shared_ptr<linksvc::DirectoryEntry>>;
  using HostDeviceInfos = platform::KeyedCollection<std::shared_ptr<flashsvc::HostDeviceInfo>>;
  // The directory entries of the list shown, and the host information read for it.
  std::shared_ptr<DirectoryEntries> Step3DirectoryEntries() const { return directoryEntries_; }
  std::shared_ptr<HostDeviceInfos> HostDeviceInfoCache() const { return hostDeviceInfoCache_; }
  // How many explicit-message reads of host information were made (for the cache's callers).
  int hostInfoReads() const { return hostInfoReads_; }

  // Row keys: the Neuron ID and an "X".
  static QString NeuronIDToKey(const QString& sNeuronID) { return sNeuronID + QLatin1Char('X'); }
  static QString KeyToNeuronID(const QString& sKey) { return sKey.left(sKey.size() - 1); }
  // A device with this program ID takes an image only from firmware revision 3 on.
  static constexpr const char* SpecialProgramID = "99F3A75205020300";
  int Step4Frame() const { return 5; }
  bool Step4IsValid() const { return true; }
  int Step5Frame() const { return 6; }
  // --- Steps 4 and 5: confirmation and download ---
  // Passes the technician's Cancel on the download page to the running sequence.
  void CancelDownload();
  // The download page's buttons: 0 while a download runs, 1 when it has finished.
  void MorphStep5Buttons(int eStep5Morph) override;
  // The download sequence of the last run; nothing before the first.
  std::shared_ptr<CFDDownloadStateMgr> DownloadSequence() const { return downloadSeq_; }

  // Internal operations the program calls directly.
  void CloseWizard();
  void AddWizardStatusLine(const QString& sMsg) override;

  // Whether the event subscription is attached.
  bool listening() const { return !m_oFDStateMgrListener.empty(); }
  // True once the wizard has shut down.
  bool shutDown() const { return shutDown_; }

 private:
  void FDWSIntro();
  void EnterDiscoverStep();
  void EnterImageStep();
  void GetImageSelection(QString& sFolder, QString& sFileName);
  void FillImageList(const QString& sFolder, const QString& sFileName);
  int FindImageEntry(const QString& sBaseName) const;
  void LoadImageSet(const QString& sImageFileName);
  void ClearStep2Labels();
  void ShowStep2Error(const platform::Error& e);
  // Empties the maker's target list (every new image set is listed afresh).
  void ClearTargetList();

  // The flash services' objects the steps use; "Object variable not set" when missing.
  static std::shared_ptr<flashsvc::FSServices> services();
  static std::shared_ptr<flashsvc::ImageFileCatalog> imageCatalog();
  static std::shared_ptr<linksvc::LinkManager> linkManager();

  Flow EnterTargetsStep();
  void SetStep3Buttons(bool bEnable, bool bAfterDownload);
  void SetTargetListCaption();
  Flow LoadTargetList(const QString& sProgramID);
  Flow BuildTargetRows();
  void FillTargetRow(int row, const linksvc::DirectoryEntry& oEntry, const QString& sStatus, const QString& sRevision,
                     QString sShownStatus);
  void ApplyRowStatusStyle(int row, int column);
  Flow LoadProgramIDPage();
  Flow FillProgramIDList();
  bool HardwareModelMatches(const QString& sDeviceID);
  void ShowHardwareRevisionError(const QString& sName, const QString& sNeuronID);
  // The page's pending error: a box with its text; Next is enabled only for number 0.
  void ShowStep3Error(long number, const QString& description);
  short CheckedTargetCount() const;
  int statusColumn() const { return Step3Frame() == 3 ? Col(S3HColumn::Status) : Col(S3NHColumn::Status); }
  int deviceIdColumn() const { return Step3Frame() == 3 ? Col(S3HColumn::DeviceID) : Col(S3NHColumn::DeviceID); }
  // After a download (the rows refreshed in place, the others back on the link).
  void UpdateLinkAfterDownload();
  Flow RefreshTargetRows();
  Flow ReselectProgramID();
  QString DownloadOutcomeStatus(const QString& sNeuronID, QString& sDeviceID, QString& sProgramID, bool bTicked);
  QString DirectoryStatusAfterDownload(const QString& sNeuronID, QString& sDeviceID, QString& sProgramID, bool bTicked);
  void MarkNotCommunicating(int row);
  void MarkTickedNotCommunicating();
  // The row's program ID without dashes (the combo's on the other makers' page).
  QString rowProgramID(int row) const;
  // Device status (the list's status and revision columns).
  Flow ReadRowStatus(QString& sStatus, QString& sRevision, const linksvc::DirectoryEntry& oEntry,
                     const QString& sKnownStatus);
  Flow WaitForDeviceResponse(const QString& sDeviceID, bool& bAnswered);
  QString ReadDeviceRevision(const linksvc::DirectoryEntry& oEntry);
  QString ReadHostRevision(const QString& sDeviceID, int iProcessorCode);
  bool HostIsLocked(const QString& sDeviceID);
  // The host information of a device, read once per list and kept; raises -1 when none can be had.
  std::shared_ptr<flashsvc::HostDeviceInfo> GetHostDeviceInfo(const QString& sDeviceID);
  Flow FDDiscover();
  // Steps 4 and 5.
  void EnterConfirmStep();
  void FillStep4Labels();
  void FillStep4TargetList();
  void SetStep4Buttons();
  void EnterDownloadStep();
  void StartDownload();
  // The directory entries of the confirmed rows, in row order, keyed by Neuron ID.
  std::shared_ptr<DirectoryEntries> SelectedDevices();
  void ShutDownWizard(bool bError, QString sMsg);
  void ReleaseWizardObjects();
  // The calls a step makes that may end the wizard.
  Flow requestState(FDProgramState state);
  Flow requestStates(std::initializer_list<FDProgramState> states);
  Flow pump();
  Flow pause(int ms);
  // Until the configured interface's driver opens: the interface error
  // dialog, Retry tries again; Close ends the wizard.
  Flow checkNetworkInterface();
  Flow flow() const { return shutDown_ ? Flow::Ended : Flow::GoOn; }

  void m_oFDStateMgrListener_WaitForServerInstall(bool& bWait);
  void m_oFDStateMgrListener_ServerFoundConnect(bool& bConnect, bool& bPermanent);
  void m_oFDStateMgrListener_TerminateApplication(bool& bError, QString& sMsg);
  void m_oFDStateMgrListener_LinkStatus(QString& sMsg);

  std::shared_ptr<flashsvc::ImageFilesInfo> ImageFilesInfo_;
  std::shared_ptr<flashsvc::ImgFileInfo> ImgFileInfo_;
  QStringList flbFileListBox_;
  QStringList imageFileList_;
  std::shared_ptr<DirectoryEntries> directoryEntries_;
  std::shared_ptr<HostDeviceInfos> hostDeviceInfoCache_ = std::make_shared<HostDeviceInfos>();
  int hostInfoReads_ = 0;
  bool afterDownload_ = false;
  // While the target step is entered back from the download page.
  bool refreshRows_ = false;
  bool bPalixServerFound_ = false;
  bool shutDown_ = false;
  std::shared_ptr<CFDDownloadStateMgr> downloadSeq_;
  std::vector<platform::Subscription> m_oFDStateMgrListener;
};
