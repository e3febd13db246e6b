/*
 * Stands in for the whole-file writer's system calls while a RecordedFileCalls lives. The
 * constructor makes it the one recorder and installs a table of wrappers; the destructor removes
 * both. Each wrapper builds a line from the call and its file names relative to the folder, then
 * records it. It either fails with the chosen errno without making the call, or makes the call,
 * killing the process before or after it where asked. Opens without O_CREAT, writes and closes go
 * straight to the system.
 */
#include "platform/testing/file_calls.h"

#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace platform::testing {

namespace {

RecordedFileCalls* g_recorder = nullptr;

const detail::FileCalls& System() { return detail::SystemFileCalls(); }

// The call's result when it is made; -1 with errno when it is to fail.
template <typename Call>
auto Made(const QString& line, Call call) -> decltype(call()) {
  // A call set to fail is never made, so no kill set for that line fires.
  if (const int error = g_recorder->Record(line)) {
    errno = error;
    return -1;
  }
  g_recorder->KillIfAt(line, false);
  const auto result = call();
  g_recorder->KillIfAt(line, true);
  return result;
}

int Open(const char* path, int flags, mode_t mode) {
  // Opening a file without O_CREAT is not a creation; it is neither recorded nor made to fail.
  if (!(flags & O_CREAT)) return System().open(path, flags, mode);
  return Made("create " + g_recorder->Name(path), [&] { return System().open(path, flags, mode); });
}
int Fsync(int fd) {
  return Made("fsync " + g_recorder->NameOf(fd), [&] { return System().fsync(fd); });
}
int Fdatasync(int fd) {
  return Made("fdatasync " + g_recorder->NameOf(fd), [&] { return System().fdatasync(fd); });
}
int Rename(const char* from, const char* to, unsigned flags) {
  const QString what = flags == 0 ? QStringLiteral("rename ") : QStringLiteral("rename-noreplace ");
  return Made(what + g_recorder->Name(from) + ' ' + g_recorder->Name(to),
              [&] { return System().rename(from, to, flags); });
}
int Link(const char* from, const char* to) {
  return Made("link " + g_recorder->Name(from) + ' ' + g_recorder->Name(to), [&] { return System().link(from, to); });
}
int Unlink(const char* path) {
  return Made("unlink " + g_recorder->Name(path), [&] { return System().unlink(path); });
}

const detail::FileCalls kRecorded{Open, ::write, Fsync, Fdatasync, ::close, Rename, Link, Unlink};

}  // namespace

RecordedFileCalls::RecordedFileCalls(const QString& folder) : folder_(QFileInfo(folder).canonicalFilePath()) {
  g_recorder = this;
  detail::UseFileCalls(&kRecorded);
}

RecordedFileCalls::~RecordedFileCalls() {
  detail::UseFileCalls(nullptr);
  g_recorder = nullptr;
}

QStringList RecordedFileCalls::Take() {
  QStringList lines;
  lines.swap(lines_);
  return lines;
}

int RecordedFileCalls::Record(const QString& line) {
  lines_ << line;
  return failures_.value(line, 0);
}

void RecordedFileCalls::KillIfAt(const QString& line, bool made) const {
  if (const auto kill = kills_.constFind(line); kill != kills_.cend() && *kill == made) ::raise(SIGKILL);
}

QString RecordedFileCalls::Name(const char* path) const {
  const QFileInfo file(QFile::decodeName(path));
  // The folder is canonicalized rather than the file, because the file may not exist yet (create)
  // or any more (unlink), and canonicalFilePath gives an empty string for a missing path.
  const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
  QString name = QDir(folder_).relativeFilePath(QDir(folder).filePath(file.fileName()));
  static const QRegularExpression random(QStringLiteral("\\.saving-[A-Za-z0-9]{6}$"));
  // With folder_ /tmp/t, the path /tmp/t/J.awb.saving-a1B2c3 becomes J.awb.saving-XXXXXX, so the
  // lines compare equal across runs.
  name.replace(random, QStringLiteral(".saving-XXXXXX"));
  // A holder file's note under its writer's own name (its process and a random part).
  static const QRegularExpression own(QStringLiteral("\\.held\\.new-[0-9a-f]{8}[A-Za-z0-9]{6}$"));
  name.replace(own, QStringLiteral(".held.new-XXXXXX"));
  return name;
}

QString RecordedFileCalls::NameOf(int fd) const {
  char target[PATH_MAX];
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
  // readlink writes no terminating zero; the returned length n bounds the name instead.
  const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
  if (n < 0) return QStringLiteral("fd %1").arg(fd);
  const QString path = QFile::decodeName(QByteArray(target, static_cast<qsizetype>(n)));
  // A descriptor of the folder itself, as a folder sync uses, is named "folder".
  if (QFileInfo(path).canonicalFilePath() == folder_) return QStringLiteral("folder");
  return Name(QFile::encodeName(path).constData());
}

}  // namespace platform::testing
