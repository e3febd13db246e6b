#include "platform/testing/file_opens.h"

#include <QFile>
#include <QFileInfo>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform::testing {

FileOpens::FileOpens(const QString& path) : name_(QFileInfo(path).fileName()) {
  fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // The closes are watched too: the kernel merges an event into the one
  // before it when both are the same, as two opens in a row would be.
  if (fd_ >= 0)
    inotify_add_watch(fd_, QFile::encodeName(QFileInfo(path).absolutePath()).constData(), IN_OPEN | IN_CLOSE);
}

FileOpens::~FileOpens() {
  if (fd_ >= 0) ::close(fd_);
}

int FileOpens::Take() {
  int opens = 0;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
    for (const char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if ((event->mask & IN_OPEN) && event->len > 0 && QFile::decodeName(event->name) == name_) ++opens;
      p += sizeof(inotify_event) + event->len;
    }
  }
  return opens;
}

}  // namespace platform::testing
