// Feeds arbitrary bytes to the image-file reader. The closing checksum line
// is set right first (or added), so the input reaches the header and image
// checks past it. The first byte picks the kind the file name says.
#include "outside/flash/image_file.h"
#include "platform/error.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

// The bytes with their end line carrying the CRC-32 of everything before it.
QByteArray WithClosingChecksum(QByteArray bytes) {
  int stop = static_cast<int>(bytes.size());
  while (stop > 0 && (bytes[stop - 1] == '\n' || bytes[stop - 1] == '\r')) --stop;
  const int endStart = static_cast<int>(bytes.lastIndexOf('\n', stop - 1)) + 1;
  if (endStart > 0 && bytes.mid(endStart).trimmed().startsWith("end:")) bytes.truncate(endStart);
  else if (!bytes.isEmpty() && !bytes.endsWith('\n')) bytes += '\n';
  const quint32 crc = flashsvc::Crc32(bytes);
  return bytes + "end: " + QByteArray::number(crc, 16).rightJustified(8, '0').toUpper() + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  static const char* const kNames[] = {"fuzz.nxe", "fuzz.img", "fuzz.xif"};
  const QString name = QString::fromLatin1(kNames[data[0] % 3]);
  const QByteArray bytes =
      WithClosingChecksum(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
  try {
    const flashsvc::ImageFile file = flashsvc::ParseImageFile(bytes, name);
    // What was read writes itself out and reads back.
    flashsvc::ParseImageFile(flashsvc::EncodeImageFile(file), name);
  } catch (const platform::Error&) {
  }
  return 0;
}
