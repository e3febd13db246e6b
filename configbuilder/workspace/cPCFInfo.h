#pragma once
// The header reader of configuration files (".pcf"): recognises a file by its
// first 112 bytes (175 for a version-2 file), gives its header version (1 to
// 3, 0 for anything that is not a configuration file) and the device's
// program ID found in the header. The body of a file is never read.
//
// Header: bytes 0-4 are the signature, "Palix" (version 1), "Brind" (version
// 2, whose header is 63 bytes longer) or five characters that read as a
// number (version 3); the program ID, 16 hexadecimal digits with the maker's
// manufacturer ID and usage and channel "0304", stands anywhere in the header.
#include <QByteArray>
#include <QString>
#include <optional>

class cPCFInfo {
 public:
  static constexpr qint64 HeaderSize = 112;
  static constexpr qint64 LongHeaderSize = 175;

  // Sets PCFFilename, then gives the program ID found (empty when none).
  QString GetPCFProgID(const QString& sFilename);
  // The version of the file read last.
  short GetPCFVersion() const { return m_iVersion; }

  const QString& PCFFilename() const { return m_sFilename; }
  // Reads the header of sFilename unless it is the name read last (an exact,
  // case-sensitive comparison). A file that exists but cannot be read raises
  // its error after the fields were reset (version 0, no program ID).
  void setPCFFilename(const QString& sFilename);

  // The size and last-modified time (milliseconds since 1970 UTC) of the
  // file whose header was read last, as that read found them: the file is
  // looked up once, opened, and these come from the open file. Nothing when
  // the read found no plain file (none, a folder, a link to nothing) or could
  // not open it.
  struct FileStat {
    qint64 size = 0;
    qint64 modifiedMSecs = 0;
  };
  const std::optional<FileStat>& lastFileStat() const { return stat_; }

  // The version and program ID of a header text (the first 112 bytes, or 175
  // for a version-2 file) of a file of fileSize bytes.
  struct Header {
    short version = 0;
    QString progID;
  };
  static Header ParseHeader(const QByteArray& headerText, qint64 fileSize);

 private:
  void ReadPCFHeader(const QString& sFilename);

  QString m_sFilename;
  QString m_sProgID;
  short m_iVersion = 0;
  std::optional<FileStat> stat_;
};
