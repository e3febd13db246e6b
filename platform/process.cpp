#include "platform/process.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The file name of a process's executable; empty when it cannot be read
// (gone, or not ours to look at).
QString ExeName(qint64 pid) {
  const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
  if (target.isEmpty()) return QString();
  QString name = QFileInfo(target).fileName();
  if (name.endsWith(QLatin1String(" (deleted)"))) name.chop(10);
  return name;
}

bool OwnedByMe(qint64 pid) {
  struct stat st {};
  const QByteArray path = QStringLiteral("/proc/%1").arg(pid).toLatin1();
  return stat(path.constData(), &st) == 0 && st.st_uid == getuid();
}

// State letter from /proc/<pid>/stat ('Z' for a zombie), 0 when unreadable.
char ProcessState(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray stat = f.readAll();
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0 || close + 2 >= stat.size()) return 0;
  return stat[close + 2];
}

bool Terminate(qint64 pid, const QString& exeName) {
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
  // Through a pidfd the signal cannot reach a process that took over the id
  // after the check: the name is checked again once the pidfd pins it.
  const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
  if (fd >= 0) {
    bool sent = false;
    if (ExeName(pid) == exeName) sent = syscall(SYS_pidfd_send_signal, static_cast<int>(fd), SIGTERM, nullptr, 0) == 0;
    close(static_cast<int>(fd));
    return sent;
  }
  if (errno != ENOSYS) return false;
#endif
  return ExeName(pid) == exeName && kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

}  // namespace

qint64 StartProgram(const QString& fullPath, const QStringList& args) {
  // Programs are started by their full path only; a relative name would be
  // looked up somewhere (the search path, the current folder) and is
  // therefore treated as a file that is not there.
  const QFileInfo fi(fullPath);
  if (fullPath.isEmpty() || fi.isRelative() || !fi.exists()) Raise(err::FileNotFound);
  if (fi.isDir() || !fi.isExecutable()) Raise(err::PermissionDenied);

  QProcess process;
  process.setProgram(fi.absoluteFilePath());
  process.setArguments(args);
  process.setWorkingDirectory(fi.absolutePath());
  qint64 pid = 0;
  if (!process.startDetached(&pid)) Raise(err::InvalidProcedureCall, process.errorString());
  return pid;
}

QList<qint64> ProcessesByName(const QString& exeName) {
  QList<qint64> pids;
  if (exeName.isEmpty()) return pids;
  const qint64 self = getpid();
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok || pid <= 0 || pid == self) continue;
    if (!OwnedByMe(pid) || ExeName(pid) != exeName) continue;
    pids << pid;
  }
  return pids;
}

int EndProcessesByName(const QString& exeName) {
  int asked = 0;
  for (qint64 pid : ProcessesByName(exeName))
    if (Terminate(pid, exeName)) ++asked;
  return asked;
}

bool ProcessAlive(qint64 pid) {
  if (pid <= 0) return false;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  const char state = ProcessState(pid);
  return state != 'Z' && state != 'X';
}

}  // namespace platform
