#include "platform/app.h"

#include "platform/process_state.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QMutex g_mutex;
QString g_commandLine;
const state::Registration kCommandLineState(
    "command line", state::Kind::Reset,
    [] {
      QMutexLocker lock(&g_mutex);
      return !g_commandLine.isEmpty();
    },
    [] {
      QMutexLocker lock(&g_mutex);
      g_commandLine.clear();
    });
std::optional<bool> g_prevInstance;
QLocalServer* g_instanceServer = nullptr;  // kept for the life of the process

// The user id of the process at the other end of a local socket; -1 unknown.
qint64 PeerUid(qintptr fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (fd < 0 || getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return cred.uid;
}

// A folder of our own below the temporary folder: a real directory (not a
// link) owned by this user and closed to others. A name that someone else
// holds is passed over for the next one, in the same order in every process.
QString PrivateTempFolder() {
  const uid_t uid = getuid();
  const QString base = QDir::tempPath() + "/palix-" + QString::number(uid);
  for (int n = 0; n < 100; ++n) {
    const QString path = n == 0 ? base : base + "-" + QString::number(n);
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) continue;
    struct stat st {};
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) continue;
    if ((st.st_mode & 077) != 0 && chmod(native.constData(), 0700) != 0) continue;
    return path;
  }
  qWarning("No private runtime folder could be made below %s", qPrintable(QDir::tempPath()));
  return base;
}

}  // namespace

QString ProgramFolder() {
  const QString env = qEnvironmentVariable("PALIX_PROGRAM_DIR");
  if (!env.isEmpty()) return QDir::cleanPath(env);
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).absolutePath();
}

QString ProgramPath(const QString& name) { return ProgramFolder() + "/" + name; }

QString CommandLine() {
  QMutexLocker lock(&g_mutex);
  return g_commandLine;
}

void SetCommandLine(const QString& commandLine) {
  QMutexLocker lock(&g_mutex);
  g_commandLine = commandLine;
}

void SetCommandLine(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  SetCommandLine(args.join(QLatin1Char(' ')));
}

bool PrevInstance(const QString& programName) {
  QMutexLocker lock(&g_mutex);
  if (g_prevInstance) return *g_prevInstance;

  // The name is in the abstract namespace: the kernel drops it when the holder
  // ends, however it ends, and of two processes binding at once only one wins.
  // The runtime folder is part of it so that separate test set-ups never meet.
  const QByteArray hash =
      QCryptographicHash::hash((RuntimeFolder() + "\n" + programName).toUtf8(), QCryptographicHash::Sha256)
          .toHex()
          .left(24);
  const QString name = QStringLiteral("palix-app-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));

  auto* server = new QLocalServer;
  server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (server->listen(name)) {
    // Other copies only knock to learn that the name is taken.
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
      while (QLocalSocket* s = server->nextPendingConnection()) s->deleteLater();
    });
    g_instanceServer = server;
    g_prevInstance = false;
    return false;
  }
  delete server;

  // The name is taken: it counts as another copy only when this user holds it.
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(name);
  bool running = false;
  if (socket.waitForConnected(1000)) {
    running = PeerUid(socket.socketDescriptor()) == static_cast<qint64>(getuid());
    if (!running) qWarning("The instance name of %s is held by another user", qPrintable(programName));
  }
  socket.abort();
  g_prevInstance = running;
  return running;
}

QString RuntimeFolder() {
  QString path;
  const QString env = qEnvironmentVariable("PALIX_RUNTIME_DIR");
  const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!env.isEmpty()) {
    path = QDir::cleanPath(env);
    QDir().mkpath(path);
  } else if (!xdg.isEmpty()) {
    path = QDir::cleanPath(xdg) + "/palix";
    if (!QFileInfo::exists(path)) {
      QDir().mkpath(path);
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
  } else {
    path = PrivateTempFolder();
  }
  return path;
}

void FailWritesPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
