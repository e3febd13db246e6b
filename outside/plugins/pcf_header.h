#pragma once
// The header of a configuration file (".pcf"): the first 112 bytes (175 for a
// version-2 file) give the header version and the device's program ID.
//
// Bytes 0-4 are the signature: "Palix" (version 1), "Brind" (version 2, whose
// header is 63 bytes longer) or five characters that read as a number
// (version 3). The program ID, 16 hexadecimal digits with the maker's
// manufacturer ID and usage and channel "0304", stands anywhere in the
// header. A header without one is version 0: not a configuration file.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace plugins::pcf {

inline constexpr qint64 HeaderSize = 112;
inline constexpr qint64 LongHeaderSize = 175;

struct Header {
  short version = 0;
  QString progID;
  // Bytes of the file that the header takes: 112, or 175 for version 2; 0
  // for version 0.
  qint64 length() const { return version == 0 ? 0 : version == 2 ? LongHeaderSize : HeaderSize; }
};

// The version and program ID of a header text (the first 112 bytes, or 175
// for a version-2 file) of a file of fileSize bytes.
Header ParseHeader(const QByteArray& headerText, qint64 fileSize);

// The header of the file at path; version 0 when it cannot be read or is no
// plain file.
Header ReadHeader(const QString& path);

// How OpenPlainFile went.
enum class PlainFile { Opened, CannotOpen, NotPlain };

// Opens the file at path for reading into file without ever waiting on the
// name: a pipe or a device standing there is opened without waiting and
// closed unread (NotPlain).
PlainFile OpenPlainFile(const QString& path, QFile& file);

}  // namespace plugins::pcf
