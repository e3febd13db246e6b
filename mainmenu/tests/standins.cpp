#include "mainmenu/tests/standins.h"

#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace standins {

QString Place(const QString& folder, const QString& name) {
  const QString path = folder + '/' + name;
  // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
  QFile::remove(path);
  if (!QFile::copy(QStringLiteral(PALIX_STANDIN_PATH), path)) return QString();
  // Owner read, write and execute make the copy runnable; an empty return means the copy failed.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

QList<qint64> Running(const QString& folder, const QString& name) {
  // This is empty when folder/name does not exist, and then no process matches.
  const QString wanted = QFileInfo(folder + '/' + name).canonicalFilePath();
  QList<qint64> found;
  for (qint64 pid : platform::ProcessesByName(name)) {
    std::error_code error;
    // With an error_code this does not throw; a process that has already ended is skipped.
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error && QString::fromStdString(exe.string()) == wanted) found.append(pid);
  }
  return found;
}

QStringList ArgumentsOf(qint64 pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // cmdline separates the arguments with NUL bytes, so "tool\0/word\0" splits into "tool", "/word"
  // and "", which ends as just "/word".
  QStringList parts = QString::fromLocal8Bit(content.data(), static_cast<qsizetype>(content.size()))
                          .split(QChar(0), Qt::KeepEmptyParts);
  if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
  if (!parts.isEmpty()) parts.removeFirst();
  return parts;
}

void Kill(qint64 pid) { ::kill(static_cast<pid_t>(pid), SIGKILL); }

int KillAll(const QString& folder, const QString& name) {
  const QList<qint64> pids = Running(folder, name);
  for (qint64 pid : pids) Kill(pid);
  return static_cast<int>(pids.size());
}

ServiceToolLock::ServiceToolLock()
    : lock_(std::make_unique<QLockFile>(QDir::tempPath() +
                                        QStringLiteral("/palix-service-tool-standins-%1.lock").arg(::getuid()))) {
  // With a stale time of 0 the lock is not broken for its age, so a test waits for as long as
  // another test holds it.
  lock_->setStaleLockTime(0);
  lock_->lock();
}

ServiceToolLock::~ServiceToolLock() { lock_->unlock(); }

}  // namespace standins
