#pragma once
// The image files of the flash services: ".nxe" (Neuron application image),
// ".img" (host-processor image) and ".xif" (the device's external interface),
// in one text format of this suite.
//
//   PALIX-IMAGE 1 NXE                 first line: magic, format version, kind (NXE, IMG or XIF)
//   program-id: 9F3A7A0A05020410      16 hexadecimal digits (an IMG may carry 16 zeros:
//                                     "for any program", the target's program ID is used)
//   model: VAV-200                    the device model the image is for
//   device-type: VAV Controller       what the technician is shown
//   revision: 3.10                    firmware revision of the image
//   image-size: 40960                 NXE and IMG: bytes of the image
//   image-crc: 1C291CA3               NXE and IMG: CRC-32 of the image bytes
//   hardware-model: 5                 IMG: host hardware model (text, compared by its leading number)
//   processor-code: 18                IMG: host processor code (17-19, 33-35: processor A; 20, 36: B)
//   processor: Application            IMG: what the image holds ("Application", "Resource file",
//                                     "Bootloader Program")
//   transfer-step: 64                 IMG: bytes per transfer block
//   templates: 3 7                    IMG: host codes whose configuration the host component
//                                     can save and restore (none: it cannot save any)
//   nv-count: 24                      XIF: network variables of the interface
//   cp-count: 12                      XIF: configuration properties of the interface
//   data: eJzt...                     NXE and IMG: the image, compressed (zlib, as qCompress
//   data: ...                         makes it: 4-byte big-endian size, then the stream) and
//                                     base64-encoded, over as many lines as needed
//   end: 8F00A1B2                     last line: CRC-32 of every byte before this line
//
// Lines are "key: value"; unknown keys are ignored, keys may come in any order
// between the first line and the end line. A file is at most 16 MiB and an
// image at most 16 MiB. A file that breaks any rule is refused with error 321
// and a description that names the file and what is wrong with it.
#include <QByteArray>
#include <QList>
#include <QString>

namespace flashsvc {

enum class ImageFileKind { Nxe, Img, Xif };

QString KindTag(ImageFileKind kind);        // "NXE", "IMG", "XIF"
QString KindExtension(ImageFileKind kind);  // ".nxe", ".img", ".xif"
// The kind a file name's extension stands for; false when it is none of the three.
bool KindOfFileName(const QString& fileName, ImageFileKind* kind);

struct ImageFile {
  ImageFileKind kind = ImageFileKind::Nxe;
  QString path;  // where it was read from (empty for one made in memory)
  QString programId;
  QString model;
  QString deviceType;
  QString revision;
  // NXE and IMG
  QByteArray image;
  // IMG
  QString hardwareModel;
  int processorCode = 0;
  QString processor;
  int transferStep = 64;
  QList<int> templates;
  // XIF
  int nvCount = 0;
  int cpCount = 0;

  quint32 imageCrc() const;
};

constexpr qint64 kMaxImageFileBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;

// The CRC-32 (zlib's) of data, as image files and the network check it.
quint32 Crc32(const QByteArray& data);

// Reads an image file. Raises error 53 when it does not exist, 75 when it
// cannot be read, 321 when it is not a valid image file of the kind its
// extension names ("<file name>: <what is wrong>").
ImageFile ReadImageFile(const QString& path);
// Parses the bytes of a file named fileName (the name is used in messages and
// for the kind check).
ImageFile ParseImageFile(const QByteArray& bytes, const QString& fileName);

QByteArray EncodeImageFile(const ImageFile& file);
// Writes the file atomically; raises 75 when it cannot be written.
void WriteImageFile(const QString& path, const ImageFile& file);

// A program image of size bytes that looks like one: a small table and code
// area from the seed, then erased (0xFF) memory. Compresses well.
QByteArray MakeImageBytes(qint64 size, quint32 seed);

}  // namespace flashsvc
