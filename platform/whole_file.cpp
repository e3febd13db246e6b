#include "platform/whole_file.h"

#include "platform/error.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {

QString TryWriteWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  // A write the disk cuts short comes back as a short count with no error
  // set: the system's own reason is in errno.
  errno = 0;
  bool whole = file.write(bytes) == bytes.size() && file.flush();
  int error = errno;
  if (whole && ::fsync(file.handle()) != 0) {
    whole = false;
    error = errno;
  }
  if (!whole) {
    const QString why = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
    file.cancelWriting();
    return why;
  }
  if (!file.commit()) return file.errorString();
  return QString();
}

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
  const QString why = TryWriteWholeFile(path, bytes);
  if (!why.isEmpty()) Raise(err::PathFileAccess, QStringLiteral("Path/File access error: %1: %2").arg(path, why));
}

}  // namespace platform
