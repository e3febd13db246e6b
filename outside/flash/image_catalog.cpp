/*
 * Builds what the flash services know about image sets from the image files of one folder.
 * ProgramsOf reads every image file of a folder into a program-ID-to-device-type table and keeps
 * it per folder under a mutex until the folder's file names, sizes or modification times change;
 * ProgramDisplayName looks names up there, and ProgramIdInfo adds a per-object memo that lasts for
 * one discovery count and one folder setting. ImageFilesInfoByName reads the asked-for file, finds
 * the other files of its set by stem regardless of case, derives the set's kinds, facts and first
 * problem, and stamps each file's size and checksum. CheckUnchanged later rereads those files and
 * raises when any stamp no longer matches.
 */
#include "outside/flash/image_catalog.h"

#include "outside/flash/flash_paths.h"
#include "outside/link/link_service.h"
#include "outside/lonsim/network.h"
#include "outside/lonsim/types.h"
#include "platform/error.h"
#include "platform/process_state.h"
#include "platform/registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <optional>

namespace flashsvc {

namespace {

// Registry key under HKCU holding the "ImageFolder" value, which ImageFolder reads and
// setImageFolder writes.
constexpr const char* kSettingsKey = "Software\\Holmak\\Palix\\FlashServices";

// Drops every "-" and upper-cases, so "9f00-1a" becomes "9F001A"; ParseImageFile upper-cases
// stored program IDs, so both sides of a lookup agree.
QString Normalised(const QString& programId) { return QString(programId).remove('-').toUpper(); }

// Images with this ID are left out of the program tables, and an IMG with it is not compared by
// program ID in ImageFilesInfoByName.
bool IsZeroId(const QString& id) { return id == QLatin1String("0000000000000000"); }

// The program table of a folder: program ID -> display name, cached while
// the folder's image files stay the same.
struct FolderPrograms {
  // One "name|size|mtime;" entry per image file in name order; an equal string means the cached
  // names are reused.
  QString signature;
  QHash<QString, QString> names;
};

// Guards g_programs; ProgramsOf keeps it locked while it reads files, so callers for any folder
// wait on one another.
QMutex g_programsMutex;
QHash<QString, FolderPrograms> g_programs;  // by folder
// The first callback reports whether any folder table is cached, the second drops them all; both
// take the mutex.
const platform::state::Registration kProgramsState(
    "image catalogue program tables", platform::state::Kind::Reset,
    [] {
      QMutexLocker lock(&g_programsMutex);
      return !g_programs.isEmpty();
    },
    [] {
      QMutexLocker lock(&g_programsMutex);
      g_programs.clear();
    });

// Lists the folder's image files in either extension case, builds a signature from them, and
// returns the cached table when the signature matches; otherwise it reads every file again and
// caches the new table.
QHash<QString, QString> ProgramsOf(const QString& folder) {
  QDir dir(folder);
  const QFileInfoList files = dir.entryInfoList({"*.nxe", "*.img", "*.xif", "*.NXE", "*.IMG", "*.XIF"}, QDir::Files,
                                                QDir::Name | QDir::IgnoreCase);
  // For two files the signature looks like "A.nxe|812|5;A.xif|340|7;", so adding, removing,
  // resizing or touching any file changes it.
  QString signature;
  for (const QFileInfo& f : files)
    signature += f.fileName() + '|' + QString::number(f.size()) + '|' +
                 QString::number(f.lastModified().toMSecsSinceEpoch()) + ';';
  QMutexLocker lock(&g_programsMutex);
  auto it = g_programs.find(folder);
  // Returns a copy of the cached table.
  if (it != g_programs.end() && it->signature == signature) return it->names;
  FolderPrograms entry;
  entry.signature = signature;
  // Program IDs whose name already came from an interface file; no later file may replace them.
  QSet<QString> fromInterface;
  for (const QFileInfo& f : files) {
    try {
      const ImageFile image = ReadImageFile(f.absoluteFilePath());
      if (IsZeroId(image.programId)) continue;
      // The first interface file's device type wins over the images'.
      const bool xif = image.kind == ImageFileKind::Xif;
      // Trace with files in name order "A.img", "A.nxe", "A.xif", all one ID: A.img inserts its
      // device type, A.nxe is skipped, A.xif replaces it and locks the ID, and any later XIF with
      // that ID is skipped.
      if (fromInterface.contains(image.programId) || (entry.names.contains(image.programId) && !xif)) continue;
      entry.names.insert(image.programId, image.deviceType);
      if (xif) fromInterface.insert(image.programId);
    } catch (const platform::Error&) {
      // A damaged file tells nothing about programs.
    }
  }
  // Cached even when empty; a damaged file stays absent until the folder's signature changes.
  g_programs.insert(folder, entry);
  return entry.names;
}

}  // namespace

// programId_ is taken from file_ rather than the moved-from argument, which relies on file_ being
// declared before programId_.
ImgFileInfo::ImgFileInfo(ImageFile file) : file_(std::move(file)), programId_(file_.programId) {}

// Sets processorCode as an out value and returns the processor text, which ParseImageFile defaults
// to "Application".
QString ImgFileInfo::HostProcessor(int& processorCode) const {
  processorCode = file_.processorCode;
  return file_.processor;
}

ImageFileCatalog::ImageFileCatalog() = default;

QString ImageFileCatalog::DefaultImageFolder() { return DemoFolder() + "/images"; }

QString ImageFileCatalog::ImageFolder() const {
  // An unset or empty stored value falls back to the demo folder.
  const QString stored = platform::RegistryStore().StringValue(platform::Hive::HKCU, kSettingsKey, "ImageFolder");
  return stored.isEmpty() ? DefaultImageFolder() : stored;
}

// Strips trailing slashes of either kind but keeps a lone "/"; "C:/img//" is stored as "C:/img".
// Clearing memo_ makes the next ProgramIdInfo read the new setting.
void ImageFileCatalog::setImageFolder(const QString& folder) {
  QString f = folder;
  while (f.size() > 1 && (f.endsWith('/') || f.endsWith('\\'))) f.chop(1);
  platform::RegistryStore().SetString(platform::Hive::HKCU, kSettingsKey, "ImageFolder", f);
  memo_ = Memo{};
}

// Backslashes become "/" first; any name containing a slash is taken as a path as it stands, so
// "sub\\a.nxe" gives "sub/a.nxe", and only bare names go under ImageFolder.
QString ImageFileCatalog::resolve(const QString& fileName) const {
  QString name = fileName.trimmed();
  name.replace('\\', '/');
  if (name.contains('/')) return name;
  return ImageFolder() + "/" + name;
}

// Reads the setting on every call; only ProgramsOf's signature cache avoids rereading files.
QString ImageFileCatalog::ProgramDisplayName(const QString& programId, const QString& fallback) const {
  const QHash<QString, QString> programs = ProgramsOf(ImageFolder());
  const QString name = programs.value(Normalised(programId));
  return name.isEmpty() ? fallback : name;
}

// A changed discovery count, or a memo cleared by setImageFolder, starts a new memo that captures
// the folder once; null answers are memoised too, so an unknown ID is not looked up again within
// that discovery.
std::shared_ptr<CatalogProgramInfo> ImageFileCatalog::ProgramIdInfo(const QString& programId) const {
  const QString id = Normalised(programId);
  const quint64 discovery = linksvc::DiscoveryCount();
  if (!memo_.valid || memo_.discovery != discovery) memo_ = Memo{true, discovery, ImageFolder(), {}};
  auto known = memo_.programs.find(id);
  if (known != memo_.programs.end()) return known.value();
  const QHash<QString, QString> programs = ProgramsOf(memo_.folder);
  auto it = programs.find(id);
  auto info = it == programs.end() ? nullptr : std::make_shared<CatalogProgramInfo>(id, it.value());
  memo_.programs.insert(id, info);
  return info;
}

// A wrong or missing extension raises FileNotFound when nothing exists at the path, else
// BadFileFormat; a missing ".img" path is reported by ReadImageFile instead.
std::shared_ptr<ImgFileInfo> ImageFileCatalog::ImgFileInfoByName(const QString& imgFileName) const {
  const QString path = resolve(imgFileName);
  ImageFileKind kind;
  if (!flashsvc::KindOfFileName(path, &kind) || kind != ImageFileKind::Img) {
    if (!QFileInfo::exists(path))
      platform::Raise(platform::err::FileNotFound, QStringLiteral("File not found: %1").arg(path));
    platform::Raise(platform::err::BadFileFormat,
                    QStringLiteral("%1: this is not a host image file (.img)").arg(QFileInfo(path).fileName()));
  }
  return std::make_shared<ImgFileInfo>(ReadImageFile(path));
}

// Problems with the asked-for file raise; problems with the other files of the set only fill the
// set's problem text.
std::shared_ptr<ImageFilesInfo> ImageFileCatalog::ImageFilesInfoByName(const QString& fileName) const {
  const QString path = resolve(fileName);
  const QFileInfo asked(path);
  if (!asked.exists() || !asked.isFile())
    platform::Raise(platform::err::FileNotFound, QStringLiteral("File not found: %1").arg(path));
  ImageFileKind askedKind;
  if (!flashsvc::KindOfFileName(path, &askedKind))
    platform::Raise(platform::err::BadFileFormat,
                    QStringLiteral("%1: this is not an image file (.nxe, .img or .xif)").arg(asked.fileName()));
  // Any error here propagates to the caller; the read result is reused below for the asked kind's
  // slot.
  const ImageFile askedFile = ReadImageFile(path);  // the file asked for must be sound

  const QString folder = asked.absolutePath();
  const QString stem = asked.completeBaseName();
  const QString setName = stem;

  // The set's files, found without regard to case.
  struct Member {
    QString fileName;  // as it is in the folder; empty when missing
    std::optional<ImageFile> file;
    QString problem;  // why it cannot be used
  };
  // Slots in XIF, NXE, IMG order, the same order as stamps_ and the problem checks.
  Member members[3];
  const ImageFileKind kinds[3] = {ImageFileKind::Xif, ImageFileKind::Nxe, ImageFileKind::Img};
  const QStringList entries = QDir(folder).entryList(QDir::Files);
  for (int i = 0; i < 3; ++i) {
    const QString wanted = stem + flashsvc::KindExtension(kinds[i]);
    // The asked kind keeps the name as given and the file already read, so it is not searched for
    // or read twice.
    if (kinds[i] == askedKind) {
      members[i].fileName = asked.fileName();
      members[i].file = askedFile;
      continue;
    }
    // The first entry matching ignoring case wins; on a case-sensitive file system other case
    // variants are not considered.
    for (const QString& e : entries) {
      if (e.compare(wanted, Qt::CaseInsensitive) == 0) {
        members[i].fileName = e;
        break;
      }
    }
    if (members[i].fileName.isEmpty()) continue;
    try {
      members[i].file = ReadImageFile(folder + "/" + members[i].fileName);
    } catch (const platform::Error& e) {
      // A member that fails to read keeps its file name, so it still counts as present for hasX,
      // hasN and hasI.
      members[i].problem = e.description();
    }
  }
  Member& xif = members[0];
  Member& nxe = members[1];
  Member& img = members[2];
  const bool hasX = !xif.fileName.isEmpty(), hasN = !nxe.fileName.isEmpty(), hasI = !img.fileName.isEmpty();

  auto info = std::make_shared<ImageFilesInfo>();
  info->folder_ = folder;
  info->fileName_ = asked.fileName();
  info->xifFileName_ = xif.fileName;
  info->nxeFileName_ = nxe.fileName;
  info->imgFileName_ = img.fileName;
  // filesKind is 3 for IMG alone, 2 when IMG has company, else 1 (XIF only gives 1); imageKind is
  // 2 for IMG alone, 3 for IMG with company, else 1. Example: XIF and IMG give filesKind 2,
  // imageKind 3.
  info->filesKind_ = (hasI && !hasX && !hasN) ? 3 : (hasI ? 2 : 1);
  info->imageKind_ = hasI ? ((hasX || hasN) ? 3 : 2) : 1;

  // Facts: the interface file describes the device; the images carry the rest.
  const ImageFile* describe = xif.file ? &*xif.file : (nxe.file ? &*nxe.file : (img.file ? &*img.file : nullptr));
  // Only readable members count; program prefers NXE, then XIF, then IMG, while describe prefers
  // XIF first.
  const ImageFile* program = nxe.file ? &*nxe.file : (xif.file ? &*xif.file : (img.file ? &*img.file : nullptr));
  if (describe) {
    info->deviceType_ = describe->deviceType;
    info->model_ = describe->model;
  }
  if (program) info->programId_ = program->programId;
  // Only a host-only set takes its revision from the IMG; every other set uses the program file's.
  if (info->imageKind_ == 2 && img.file) info->revision_ = img.file->revision;
  else if (program) info->revision_ = program->revision;
  // Compares characters 2 to 6 of the program ID with the maker's manufacturer ID; an empty ID
  // gives 0.
  info->isMakerImage_ =
      info->programId_.mid(1, 5).compare(QLatin1String(lonsim::kMakerManufacturerId), Qt::CaseInsensitive) == 0 ? 1 : 0;
  switch (info->imageKind_) {
    case 1: info->imageFileType_ = QStringLiteral("Neuron image (NXE)"); break;
    case 2:
      info->imageFileType_ = QStringLiteral("Host image (IMG, %1)").arg(img.file ? img.file->processor : QString());
      break;
    default: info->imageFileType_ = QStringLiteral("Neuron and host image (NXE, IMG)"); break;
  }

  // What keeps the set from being used, the first problem found.
  QString problem;
  // Builds the incomplete-set message, naming the missing file as stem plus its lower-case
  // extension.
  auto missing = [&](const char* what, ImageFileKind kind) {
    return QStringLiteral(
               "The image set \"%1\" is incomplete: the %2 %3%4 is missing from the folder %5. "
               "Copy every file of the set into that folder and select it again.")
        .arg(setName, QLatin1String(what), stem, flashsvc::KindExtension(kind), folder);
  };
  // Damage comes first, and of several damaged files the earliest in XIF, NXE, IMG order is
  // reported.
  for (const Member* m : {&xif, &nxe, &img}) {
    if (problem.isEmpty() && !m->problem.isEmpty())
      problem = QStringLiteral("The image set \"%1\" cannot be used because one of its files is damaged: %2")
                    .arg(setName, m->problem);
  }
  // Host-only sets need neither XIF nor NXE; any other set needs the XIF, then the NXE, so an
  // NXE-only set is reported as missing its XIF.
  if (problem.isEmpty() && info->imageKind_ != 2) {
    if (!hasX) problem = missing("interface file", ImageFileKind::Xif);
    else if (!hasN) problem = missing("Neuron image file", ImageFileKind::Nxe);
  }
  auto disagree = [&](const Member& a, const Member& b, const char* what, const QString& va, const QString& vb) {
    return QStringLiteral(
               "The files of the image set \"%1\" do not belong together: %2 is for %3 %4, but %5 is for %3 %6.")
        .arg(setName, a.fileName, QLatin1String(what), va, b.fileName, vb);
  };
  // Program IDs are compared before models, so only one disagreement is reported.
  if (problem.isEmpty() && xif.file && nxe.file) {
    if (xif.file->programId != nxe.file->programId)
      problem = disagree(xif, nxe, "program ID", xif.file->programId, nxe.file->programId);
    else if (xif.file->model != nxe.file->model)
      problem = disagree(xif, nxe, "model", xif.file->model, nxe.file->model);
  }
  // Skipped when the IMG is itself the program file; an all-zero IMG ID skips the ID test but its
  // model is still compared, and the message names the NXE when readable, else the XIF.
  if (problem.isEmpty() && img.file && program && program != &*img.file) {
    if (!IsZeroId(img.file->programId) && img.file->programId != program->programId)
      problem = disagree(nxe.file ? nxe : xif, img, "program ID", program->programId, img.file->programId);
    else if (img.file->model != program->model)
      problem = disagree(nxe.file ? nxe : xif, img, "model", program->model, img.file->model);
  }
  // An empty problem makes IsComplete true.
  info->setProblem_ = problem;
  // Stamps read each present file once more; absent members get an empty stamp that CheckUnchanged
  // skips.
  for (int i = 0; i < 3; ++i) info->stamps_[i] = ImageFilesInfo::StampOf(folder, members[i].fileName);
  return info;
}

// An empty name returns a stamp with size -1 without touching the file system; a file that cannot
// be opened also keeps size -1.
ImageFilesInfo::FileStamp ImageFilesInfo::StampOf(const QString& folder, const QString& fileName,
                                                  QByteArray* bytesRead) {
  FileStamp stamp;
  stamp.fileName = fileName;
  if (fileName.isEmpty()) return stamp;
  QFile file(folder + "/" + fileName);
  if (!file.open(QIODevice::ReadOnly)) return stamp;
  const QByteArray bytes = file.readAll();
  stamp.size = bytes.size();
  stamp.crc = lonsim::Network::Checksum(bytes);
  // bytesRead is filled only when the file was opened and read.
  if (bytesRead) *bytesRead = bytes;
  return stamp;
}

void ImageFilesInfo::CheckUnchanged() const { (void)CheckUnchanged(QString()); }

// Stamps are checked in XIF, NXE, IMG order and the first mismatch raises, so bytes are returned
// only when every file is unchanged and path, compared by absolute path, names one of them.
std::optional<QByteArray> ImageFilesInfo::CheckUnchanged(const QString& path) const {
  const QString wanted = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
  std::optional<QByteArray> found;
  for (const FileStamp& then : stamps_) {
    if (then.fileName.isEmpty()) continue;
    const bool isWanted = !wanted.isEmpty() && QFileInfo(folder_ + "/" + then.fileName).absoluteFilePath() == wanted;
    QByteArray bytes;
    const FileStamp now = StampOf(folder_, then.fileName, isWanted ? &bytes : nullptr);
    if (now.size == then.size && now.crc == then.crc) {
      if (isWanted) found = bytes;
      continue;
    }
    // A size below zero means the file could not be opened now; otherwise both sizes and
    // zero-padded 8-digit hex checksums are shown.
    const QString how = now.size < 0
                            ? QStringLiteral("it can no longer be read")
                            : QStringLiteral("it now has %1 bytes with checksum %2, not %3 bytes with checksum %4")
                                  .arg(now.size)
                                  .arg(now.crc, 8, 16, QLatin1Char('0'))
                                  .arg(then.size)
                                  .arg(then.crc, 8, 16, QLatin1Char('0'));
    platform::Raise(lonsim::err::ImageChanged,
                    QStringLiteral("The image file %1 in %2 was changed after the image set was confirmed (%3). "
                                   "No image was sent to the device. Select the image set again and confirm it.")
                        .arg(then.fileName, folder_, how));
  }
  return found;
}

}  // namespace flashsvc
