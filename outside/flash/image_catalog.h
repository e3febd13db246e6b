#pragma once
// The image-file catalogue of the flash services: which image sets a folder
// holds, what each set is for and whether it can be used.
//
// An image set is the files of one folder that share a name up to their
// extension (.xif, .nxe, .img, in any case): "VAV200.xif", "VAV200.nxe" and
// "VAV200.img" are one set. The set's kind follows from the files present:
//   FilesKind 1 XIF and NXE, 2 XIF, NXE and IMG, 3 IMG only;
//   ImageKind 1 Neuron image only, 2 host image only, 3 both.
// A set is complete when its files are all there, all readable, and agree
// (program ID, model); otherwise SetProblem tells the technician what is
// missing or wrong. The file formats are those of image_file.h.
#include "outside/flash/image_file.h"

#include <QHash>
#include <QString>
#include <optional>
#include <memory>

namespace flashsvc {

// The host-image information of one ".img" file.
class ImgFileInfo {
 public:
  explicit ImgFileInfo(ImageFile file);

  // The program ID the image is for; "0000000000000000" means any program
  // (the download sets the first target's).
  QString ProgramID() const { return programId_; }
  void setProgramID(const QString& id) { programId_ = id; }
  // The host hardware model as text (compared by its leading number).
  QString HardwareModel() const { return file_.hardwareModel; }
  // The processor code (out) and the text telling what the image holds
  // ("Application", "Resource file", "Bootloader Program").
  QString HostProcessor(int& processorCode) const;
  // Bytes per transfer block, and bytes of the whole transfer.
  int TransferStep() const { return file_.transferStep; }
  int TransferSize() const { return static_cast<int>(file_.image.size()); }

  const ImageFile& file() const { return file_; }

 private:
  ImageFile file_;
  QString programId_;
};

// One image set.
class ImageFilesInfo {
 public:
  QString Folder() const { return folder_; }      // without a trailing "/"
  QString FileName() const { return fileName_; }  // the file the set was asked for by
  QString ImageFileType() const { return imageFileType_; }
  QString ProgramID() const { return programId_; }
  QString DeviceType() const { return deviceType_; }
  QString Model() const { return model_; }
  QString Revision() const { return revision_; }
  int IsMakerImage() const { return isMakerImage_; }  // 1 for the maker's own devices, else 0
  int FilesKind() const { return filesKind_; }
  int ImageKind() const { return imageKind_; }
  QString XifFileName() const { return xifFileName_; }
  QString NxeFileName() const { return nxeFileName_; }
  QString ImgFileName() const { return imgFileName_; }
  QString SetProblem() const { return setProblem_; }  // empty when complete
  bool IsComplete() const { return setProblem_.isEmpty(); }

  // The set's files are still those read when the set was: each file it
  // had is there with the size and CRC-32 it had then. Raises
  // lonsim::err::ImageChanged naming the first file that differs.
  void CheckUnchanged() const;
  // The same check; when path names one of the set's files, the bytes the
  // check read of it (so that a caller need not read it again), else nothing.
  std::optional<QByteArray> CheckUnchanged(const QString& path) const;

 private:
  friend class ImageFileCatalog;
  struct FileStamp {
    QString fileName;  // as in the folder; empty: the set had no such file
    qint64 size = -1;  // -1: could not be read
    quint32 crc = 0;
  };
  static FileStamp StampOf(const QString& folder, const QString& fileName, QByteArray* bytesRead = nullptr);
  QString folder_, fileName_, imageFileType_, programId_, deviceType_, model_, revision_;
  int isMakerImage_ = 0, filesKind_ = 0, imageKind_ = 0;
  QString xifFileName_, nxeFileName_, imgFileName_, setProblem_;
  FileStamp stamps_[3];  // XIF, NXE, IMG
};

// What the catalogue knows of a program: found in an image set of its folder.
class CatalogProgramInfo {
 public:
  CatalogProgramInfo(QString programId, QString displayName)
      : programId_(std::move(programId)), displayName_(std::move(displayName)) {}
  QString ProgramID() const { return programId_; }
  QString DisplayName() const { return displayName_; }

 private:
  QString programId_, displayName_;
};

class ImageFileCatalog {
 public:
  ImageFileCatalog();

  // The folder whose image sets are offered. Remembered between uses (and
  // programs) in the registry store; the demo site's images when never set.
  QString ImageFolder() const;
  void setImageFolder(const QString& folder);

  // The device type of an image set in the folder for programId (compared
  // without regard to case or "-"), else fallback.
  QString ProgramDisplayName(const QString& programId, const QString& fallback) const;
  // The set fileName belongs to: a name in the image folder, or a path.
  // Raises 53 when the file does not exist and 321 (naming the file) when the
  // file itself cannot be read as the image file its extension says. A
  // missing or damaged other file of the set makes the set incomplete.
  std::shared_ptr<ImageFilesInfo> ImageFilesInfoByName(const QString& fileName) const;
  // The host-image information of an ".img" file (name in the image folder, or
  // a path); raises as ImageFilesInfoByName.
  std::shared_ptr<ImgFileInfo> ImgFileInfoByName(const QString& imgFileName) const;
  // Program information when an image set of the folder is for programId;
  // else nothing. Asked for every device a discovery finds, it reads the
  // setting and the folder once per discovery and program ID (a new
  // discovery, or setImageFolder, reads them again).
  std::shared_ptr<CatalogProgramInfo> ProgramIdInfo(const QString& programId) const;

  // The folder used when none was ever set: the demo site's image sets.
  static QString DefaultImageFolder();

 private:
  QString resolve(const QString& fileName) const;
  struct Memo {
    bool valid = false;
    quint64 discovery = 0;
    QString folder;
    QHash<QString, std::shared_ptr<CatalogProgramInfo>> programs;  // nothing: no image set for it
  };
  mutable Memo memo_;
};

}  // namespace flashsvc
