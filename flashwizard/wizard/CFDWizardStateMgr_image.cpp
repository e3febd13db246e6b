// Step 2: choosing the image set. The page offers the sets of a folder, shows
// the details of the chosen one and refuses Next for a set that cannot be
// downloaded.
#include "flashwizard/wizard/CFDWizardStateMgr.h"

#include "flashwizard/engine/FlashCommon.h"
#include "flashwizard/engine/Global.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/flash/flash_services.h"
#include "platform/controls/common_dialog.h"
#include "platform/controls/list_view.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>

using flashsvc::FSServicesGlobal;

namespace {

// Twips as the window's pixels (15 twips a pixel).
constexpr int px(int twips) { return twips / 15; }

// The image files of a folder matching the patterns ("*.nxe;*.img"), sorted by
// name. A folder that cannot be listed raises "Path not found".
QStringList ListImageFiles(const QString& sFolder, const QString& sPattern) {
  // Fills and checks the image page. The folder's image files are grouped by the text before the
  // first resource-3112 separator, and each group appears once in the combo. For each combo index
  // n, imageFileList_[n] holds the file standing for that set, while flbFileListBox_ keeps the raw
  // file list. Choosing an entry loads the set into ImageFilesInfo_ (and into ImgFileInfo_ for
  // kinds 2 and 3) and writes the detail labels that the confirmation page later copies. Browse
  // moves the catalog to another folder and refills the list, Step2IsValid rules on Next, and
  // errors go through ShowStep2Error.
  const QDir dir(sFolder);
  // An empty folder path raises path not found just as a missing or unreadable folder does.
  if (sFolder.isEmpty() || !dir.exists() || !dir.isReadable()) platform::Raise(platform::err::PathNotFound);
  // Patterns match without regard to case, as the technician expects of "*.nxe".
  QStringList files;
  // Empty pieces between semicolons are dropped, and a file is kept at its first matching pattern,
  // so it is listed once.
  const QStringList patterns = sPattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // Hidden files are included, and names sort ignoring case.
  for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
    for (const QString& p : patterns) {
      if (QDir::match(p, f)) {  // QDir::match ignores case
        files << f;
        break;
      }
    }
  }
  return files;
}

}  // namespace

// --- Entry ------------------------------------------------------------------------

void CFDWizardStateMgr::EnterImageStep() {
  auto frm = wizard::RequireWizardWindow();
  try {
    QString folder;
    QString name;
    // Besides returning the folder and name, this moves the catalog to the loaded set's folder.
    GetImageSelection(folder, name);
    // Coming back from a later page keeps the list and the loaded set. It only unticks every
    // target and re-enables Next.
    if (m_eWizardDirection == FDWizardDirection::Back) {
      frm->SetAllTargetsChecked(false);
      QPushButton* next = frm->button(WizardCmd::Next);
      next->setEnabled(true);
      next->setDefault(true);
      next->setFocus();
      return;
    }
    FillImageList(folder, name);
    // The selection has shown the set; Next is on while the folder has images
    // and the set could be loaded.
    frm->button(WizardCmd::Next)->setEnabled(!flbFileListBox_.isEmpty() && ImageFilesInfo_ != nullptr);
  } catch (const platform::Error&) {
    // Only platform::Error is caught here, and other exceptions propagate to the caller.
    ShowStep2Error(platform::CurrentError());
  }
}

// With no set loaded this returns the catalog's folder and an empty name. Otherwise it returns the
// set's folder and file name and changes the catalog folder only when it differs.
void CFDWizardStateMgr::GetImageSelection(QString& sFolder, QString& sFileName) {
  auto images = imageCatalog();
  if (!ImageFilesInfo_) {
    sFolder = images->ImageFolder();
    sFileName.clear();
    return;
  }
  sFolder = ImageFilesInfo_->Folder();
  sFileName = ImageFilesInfo_->FileName();
  if (images->ImageFolder() != sFolder) images->setImageFolder(sFolder);
}

// --- The list of image sets ---------------------------------------------------------

void CFDWizardStateMgr::FillImageList(const QString& sFolder, const QString& sFileName) {
  auto frm = wizard::RequireWizardWindow();
  QComboBox* combo = frm->cboS2Files;
  {
    // Signals are blocked so clearing the combo does not run its selection handler on an empty
    // list.
    const QSignalBlocker quiet(combo);
    combo->clear();
  }
  // Both lists and the labels are emptied before listing, so a folder that raises leaves an empty
  // combo.
  imageFileList_.clear();
  flbFileListBox_.clear();
  ClearStep2Labels();
  frm->repaint();

  flbFileListBox_ = ListImageFiles(sFolder, fdw::Res(3002));
  if (flbFileListBox_.isEmpty()) return;

  int selection = 0;
  {
    const QSignalBlocker quiet(combo);
    // imageFileList_ gets one empty slot per file, but only the first combo.count() slots are ever
    // filled.
    for (int i = 0; i < flbFileListBox_.size(); ++i) imageFileList_ << QString();
    int widest = 0;
    const QFontMetrics metrics(frm->font());
    for (const QString& f : flbFileListBox_) {
      const QString base = f.section(fdw::Res(3112), 0, 0);
      // Files sharing a base share one entry: the first adds it at index n, and the later one, in
      // name order, overwrites imageFileList_[n].
      const int k = FindImageEntry(base);
      if (k < 0) {
        const int n = combo->count();
        combo->addItem(base);
        imageFileList_[n] = f;
        widest = std::max(widest, metrics.horizontalAdvance(base));
        // The entry whose file equals sFileName, ignoring case, becomes the selection, and with no
        // match index 0 is used.
        if (f.compare(sFileName, Qt::CaseInsensitive) == 0) selection = n;
      } else {
        imageFileList_[k] = f;  // the later file of the set stands for it
        if (f.compare(sFileName, Qt::CaseInsensitive) == 0) selection = k;
      }
    }
    // Long names widen the combo, as far as the Browse button leaves room.
    widest += px(405);
    if (combo->width() < widest) {
      QWidget* page = frm->fraStep[2];
      const int limit = page->width() - (frm->cmdS2Browse->width() + px(300) + combo->x());
      widest = std::min(widest, limit);
      if (widest > combo->minimumWidth()) combo->setMinimumWidth(widest);
    }
    combo->setCurrentIndex(selection);
  }
  // The selection of the entry shows its set, as a click would.
  QString name = combo->itemText(selection);
  // The handler is called directly because signals were blocked when the index was set. It
  // replaces name with the file from imageFileList_.
  CboS2FilesClickHndlr(name, static_cast<short>(selection));
}

// Case-insensitive search of the combo texts, giving -1 when the base is absent or there is no
// window.
int CFDWizardStateMgr::FindImageEntry(const QString& sBaseName) const {
  auto frm = wizard::WizardWindow();
  if (!frm) return -1;
  for (int i = 0; i < frm->cboS2Files->count(); ++i)
    if (frm->cboS2Files->itemText(i).compare(sBaseName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// --- Showing a set ----------------------------------------------------------------------

void CFDWizardStateMgr::CboS2FilesClickHndlr(QString& sImageName, short iImageNameIndex) {
  auto frm = wizard::RequireWizardWindow();
  try {
    // The host target list and the labels are cleared first, so a failing load leaves no stale
    // details. Next is enabled only after a successful refresh with a non-empty combo.
    ClearTargetList();
    ClearStep2Labels();
    frm->repaint();
    RefreshStep2UI(sImageName, iImageNameIndex);
    frm->button(WizardCmd::Next)->setEnabled(frm->cboS2Files->count() > 0);
  } catch (const platform::Error&) {
    ShowStep2Error(platform::CurrentError());
  }
}

void CFDWizardStateMgr::LoadImageSet(const QString& sImageFileName) {
  ImageFilesInfo_.reset();
  ImgFileInfo_.reset();
  auto images = imageCatalog();
  auto info = images->ImageFilesInfoByName(sImageFileName);
  // Kinds 2 and 3 also load the img file info named by the set, and other kinds leave ImgFileInfo_
  // empty.
  if (info && (info->ImageKind() == 2 || info->ImageKind() == 3))
    ImgFileInfo_ = images->ImgFileInfoByName(info->ImgFileName());
  // Kept only once the whole set could be read: a set that fails leaves none.
  ImageFilesInfo_ = std::move(info);
}

void CFDWizardStateMgr::RefreshStep2UI(QString& sImageName, short iImageNameIndex) {
  auto frm = wizard::RequireWizardWindow();
  // The index must address imageFileList_, or subscript out of range is raised. The chosen file
  // name is written back into sImageName.
  if (iImageNameIndex < 0 || iImageNameIndex >= imageFileList_.size())
    platform::Raise(platform::err::SubscriptOutOfRange);
  sImageName = imageFileList_.at(iImageNameIndex);
  LoadImageSet(sImageName);
  const flashsvc::ImageFilesInfo& set = *ImageFilesInfo_;
  frm->lblS2Location->setText(ShortenPath(set.Folder()));
  frm->lblS2DevType->setText(set.DeviceType());
  frm->lblS2ProgID->setText(set.ProgramID() == QLatin1String("0000000000000000")
                                ? fdw::Res(156)
                                : FlashCommon::FormatProgramID(set.ProgramID()));
  frm->lblS2Revision->setText(set.Revision());
  frm->lblS2ImgFileType->setText(set.ImageFileType());

  std::shared_ptr<plugins::PlugInHandle> plugIn;
  // A plug-in is looked up only for maker images, giving label text 3113 when found and 3114
  // otherwise. For kinds 2 and 3, a host processor equal to resource 5062 or 5063 replaces that
  // text with resource 156. Step2IsValid later reads this label.
  if (set.IsMakerImage() == 1) plugIn = Global::GetPlugInForProgramID(set.ProgramID());
  QString plugInText = plugIn ? fdw::Res(3113) : fdw::Res(3114);
  if (set.ImageKind() == 2 || set.ImageKind() == 3) {
    int processorCode = 0;
    const QString processor = imageCatalog()->ImgFileInfoByName(set.ImgFileName())->HostProcessor(processorCode);
    if (processor == fdw::Res(5062) || processor == fdw::Res(5063)) plugInText = fdw::Res(156);
  }
  frm->lblS2PlugInAvail->setText(plugInText);

  // FilesKind 1 lists the xif and nxe files, 2 adds the img file, and 3 lists only the img file.
  // Any other kind leaves all three slots blank.
  for (int i = 1; i <= 3; ++i) frm->lblS2FilesFound[i]->clear();
  switch (set.FilesKind()) {
    case 1:
      frm->lblS2FilesFound[1]->setText(set.XifFileName());
      frm->lblS2FilesFound[2]->setText(set.NxeFileName());
      break;
    case 2:
      frm->lblS2FilesFound[1]->setText(set.XifFileName());
      frm->lblS2FilesFound[2]->setText(set.NxeFileName());
      frm->lblS2FilesFound[3]->setText(set.ImgFileName());
      break;
    case 3: frm->lblS2FilesFound[1]->setText(set.ImgFileName()); break;
    default: break;
  }
  frm->cboS2Files->setFocus();
}

void CFDWizardStateMgr::ClearStep2Labels() {
  auto frm = wizard::WizardWindow();
  if (!frm) return;
  for (QLabel* l : std::initializer_list<QLabel*>{frm->lblS2DevType, frm->lblS2ProgID, frm->lblS2Revision,
                                                  frm->lblS2ImgFileType, frm->lblS2PlugInAvail, frm->lblS2FilesFound[1],
                                                  frm->lblS2FilesFound[2], frm->lblS2FilesFound[3]})
    l->clear();
}

// Paths of 40 characters or fewer, or with fewer than three parts, come back unchanged. For parts
// p0…pn the result is p0, sep, resource 3102, sep, p(n−1), sep, pn.
QString CFDWizardStateMgr::ShortenPath(const QString& sPath) {
  if (sPath.size() <= 40) return sPath;
  const QString sep = fdw::Res(3120);
  const int first = sPath.indexOf(sep);
  const QStringList parts = sPath.split(sep);
  if (first < 0 || parts.size() < 3) return sPath;
  return sPath.left(first + sep.size()) + fdw::Res(3102) + sep + parts.at(parts.size() - 2) + sep + parts.last();
}

// --- Browse ------------------------------------------------------------------------------

void CFDWizardStateMgr::CmdS2BrowseClickHndlr() {
  auto frm = wizard::RequireWizardWindow();
  try {
    QString folder;
    QString name;
    GetImageSelection(folder, name);
    // The dialog opens in the current set's folder. An empty FileName leaves everything as it was.
    controls::CommonDialog cmnDlgBrowse;
    cmnDlgBrowse.DialogTitle = fdw::Res(3016);
    cmnDlgBrowse.CancelError = false;
    cmnDlgBrowse.Flags = controls::CommonDialog::HideReadOnly;
    cmnDlgBrowse.Filter = fdw::Res(3001);
    cmnDlgBrowse.InitDir = folder;
    cmnDlgBrowse.ShowOpen(frm.get());
    const QString path = cmnDlgBrowse.FileName;
    if (path.isEmpty()) return;
    const QString sep = fdw::Res(3007);
    // Splits at the last separator of resource 3007 into folder and file name. With no separator
    // the folder is empty, so the catalog gets an empty folder and FillImageList raises path not
    // found.
    const int cut = path.lastIndexOf(sep);
    const QString fileName = path.mid(cut + sep.size()).trimmed();
    const QString chosenFolder = (cut < 0 ? QString() : path.left(cut)).trimmed();
    imageCatalog()->setImageFolder(chosenFolder);
    FillImageList(chosenFolder, fileName);
  } catch (const platform::Error&) {
    ShowStep2Error(platform::CurrentError());
  }
}

// --- Next ---------------------------------------------------------------------------------

bool CFDWizardStateMgr::Step2IsValid() {
  // With no files, Next is refused without a message. An incomplete set shows its SetProblem text,
  // and a complete non-maker set passes. A maker set also needs plug-in text that is neither
  // resource 3114 nor empty, else message 6705 is shown. Each refusal disables Next.
  auto frm = wizard::RequireWizardWindow();
  if (flbFileListBox_.isEmpty()) return false;
  // A set that failed to load was reported when it failed; there is nothing to go on with.
  if (!ImageFilesInfo_) {
    frm->button(WizardCmd::Next)->setEnabled(false);
    return false;
  }
  QString message;
  if (!ImageFilesInfo_->IsComplete()) {
    message = ImageFilesInfo_->SetProblem();
  } else if (ImageFilesInfo_->IsMakerImage() != 1) {
    return true;
  } else {
    const QString plugIn = frm->lblS2PlugInAvail->text();
    if (plugIn == fdw::Res(3114) || plugIn.isEmpty()) message = fdw::Res(6705);
    else return true;
  }
  frm->button(WizardCmd::Next)->setEnabled(false);
  platform::MsgBox(message, platform::mb::OKOnly + platform::mb::Exclamation, fdw::Res(101));
  return false;
}

void CFDWizardStateMgr::ShowStep2Error(const platform::Error& e) {
  auto frm = wizard::RequireWizardWindow();
  // Next stays enabled only for an error number of 0.
  frm->button(WizardCmd::Next)->setEnabled(e.number() == 0);
  platform::MsgBox(e.description(), platform::mb::OKOnly + platform::mb::Exclamation, fdw::Res(101));
}

void CFDWizardStateMgr::ClearTargetList() {
  auto frm = wizard::WizardWindow();
  // Only the host page's target list is cleared.
  if (frm && frm->lvwS3HTargetDevicesList) frm->lvwS3HTargetDevicesList->clearRows();
}
