#include "configbuilder/workspace/cPCFInfo.h"

#include "outside/plugins/pcf_header.h"
#include "platform/error.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString cPCFInfo::GetPCFProgID(const QString& sFilename) {
  setPCFFilename(sFilename);
  return m_sProgID;
}

void cPCFInfo::setPCFFilename(const QString& sFilename) {
  if (sFilename != m_sFilename) ReadPCFHeader(sFilename);
}

cPCFInfo::Header cPCFInfo::ParseHeader(const QByteArray& headerText, qint64 fileSize) {
  const plugins::pcf::Header h = plugins::pcf::ParseHeader(headerText, fileSize);
  return Header{h.version, h.progID};
}

void cPCFInfo::ReadPCFHeader(const QString& sFilename) {
  m_sFilename = sFilename;
  m_sProgID.clear();
  m_iVersion = 0;
  stat_.reset();
  if (sFilename.isEmpty()) return;
  const QByteArray native = QFile::encodeName(sFilename);
  // One look-up of the name: the file is opened, and its type, size and time
  // are read from the open file (a pipe or a device standing in the folder
  // is opened without waiting and closed unread). A link is opened only once
  // it was seen to lead to a plain file.
  constexpr int kOpen = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  struct stat st {};
  int fd = ::open(native.constData(), kOpen | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
    fd = ::open(native.constData(), kOpen);
  if (fd < 0) {
    // Not there, a folder or anything short of a header is no configuration
    // file; a file that has a header but cannot be opened raises.
    if (::stat(native.constData(), &st) != 0 || S_ISDIR(st.st_mode) || st.st_size <= HeaderSize) return;
    platform::Raise(platform::err::PermissionDenied,
                    platform::StandardText(platform::err::PermissionDenied) + QStringLiteral(": '%1'").arg(sFilename));
  }
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0)
    platform::Raise(platform::err::PathFileAccess,
                    platform::StandardText(platform::err::PathFileAccess) + QStringLiteral(": '%1'").arg(sFilename));
  if (!S_ISREG(st.st_mode)) return;  // a folder, a pipe or a device: no header
  stat_ = FileStat{static_cast<qint64>(st.st_size),
                   static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000};
  const qint64 size = st.st_size;
  if (size <= HeaderSize) return;
  char text[LongHeaderSize];
  const qint64 wanted = size > LongHeaderSize ? LongHeaderSize : HeaderSize;
  qint64 got = 0;
  while (got < wanted) {
    const ssize_t n = ::pread(fd, text + got, static_cast<size_t>(wanted - got), got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  if (got < HeaderSize)
    platform::Raise(platform::err::PathFileAccess,
                    platform::StandardText(platform::err::PathFileAccess) + QStringLiteral(": '%1'").arg(sFilename));
  const Header h = ParseHeader(QByteArray(text, got), size);
  m_iVersion = h.version;
  m_sProgID = h.progID;
}
