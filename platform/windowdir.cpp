// The window directory keeps one file per registered window in Folder(),
// "<id>.json", saved atomically:
//
//   { "title": "...", "class": "...", "pid": 1234, "id": "1234-1-9f3a0c11",
//     "start": "<start time of the process, from /proc/<pid>/stat>",
//     "created": <ms since the epoch>, "seq": <registration number in the process>,
//     "socket": "palix-win-<uid>-<id>" }
//
// The owner serves the socket (a local socket in the abstract namespace, so
// nothing is left behind when the process dies). A request is one line,
// "front" or "front restore"; the owner answers "ok" and then calls onFront
// on its message loop. Only processes of the same user are served.
//
// An entry counts while its process lives and has the recorded start time
// (a different start time means the id was reused by a new process); other
// entries are removed by whoever lists the folder. Titles are matched without
// regard to case, as window titles are looked up on the desktop.
#include "platform/windowdir.h"

#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/error.h"
#include "platform/json.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QRandomGenerator>
#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 1000;
constexpr qint64 kMaxEntrySize = 64 * 1024;

using FrontCallback = std::function<void(bool)>;

struct StoredEntry {
  WindowEntry entry;
  QString start;
  qint64 created = 0;
  qint64 seq = 0;
  QString file;
};

qint64 PeerUid(qintptr fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (fd < 0 || getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return cred.uid;
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks
// since boot. Empty when the process is not there.
QString StartTime(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  const QByteArray stat = f.readAll();
  const qsizetype close = stat.lastIndexOf(')');  // the name in (...) may hold blanks
  if (close < 0) return QString();
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  // fields[0] is field 3 (the state).
  return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

QString SocketName(const QString& id) { return QStringLiteral("palix-win-%1-%2").arg(getuid()).arg(id); }

// The registrations of this process, so that a request from this process
// needs no socket round trip (which its own blocked message loop could not
// answer).
QMutex g_localMutex;
QHash<QString, std::weak_ptr<FrontCallback>> g_local;

// Calls onFront on the message loop, unless the registration is gone by then.
void PostFront(const std::weak_ptr<FrontCallback>& callback, bool restore) {
  QCoreApplication* app = QCoreApplication::instance();
  auto call = [callback, restore] {
    try {
      if (std::shared_ptr<FrontCallback> f = callback.lock())
        if (*f) (*f)(restore);
    } catch (...) {
      boundary::EndOnUnhandledError();
    }
  };
  if (app) QMetaObject::invokeMethod(app, call, Qt::QueuedConnection);
  else call();
}

std::optional<StoredEntry> ReadEntry(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxEntrySize) return std::nullopt;
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
  if (pe.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  for (const char* text : {"title", "class", "id", "start"})
    if (!o.value(text).isString()) return std::nullopt;
  for (const char* number : {"pid", "created", "seq"})
    if (!o.value(number).isDouble()) return std::nullopt;
  StoredEntry e;
  e.entry.title = o.value("title").toString();
  e.entry.className = o.value("class").toString();
  e.entry.pid = o.value("pid").toInteger();
  e.entry.id = o.value("id").toString();
  e.start = o.value("start").toString();
  e.created = o.value("created").toInteger();
  e.seq = o.value("seq").toInteger();
  e.file = file;
  if (e.entry.pid <= 0 || e.entry.id.isEmpty()) return std::nullopt;
  return e;
}

QList<StoredEntry> LiveEntries() {
  QList<StoredEntry> live;
  const QDir dir(windows::Folder());
  for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
    std::optional<StoredEntry> e = ReadEntry(fi.absoluteFilePath());
    if (!e) continue;  // damaged: left for a person to look at, never trusted
    if (!ProcessAlive(e->entry.pid) || StartTime(e->entry.pid) != e->start) {
      QFile::remove(e->file);
      continue;
    }
    live << *e;
  }
  std::sort(live.begin(), live.end(), [](const StoredEntry& a, const StoredEntry& b) {
    if (a.created != b.created) return a.created < b.created;
    if (a.entry.pid != b.entry.pid) return a.entry.pid < b.entry.pid;
    return a.seq < b.seq;
  });
  return live;
}

}  // namespace

namespace windows {

QString Folder() {
  const QString path = RuntimeFolder() + "/windows";
  QDir().mkpath(path);
  return path;
}

QList<WindowEntry> List() {
  QList<WindowEntry> list;
  for (const StoredEntry& e : LiveEntries()) list << e.entry;
  return list;
}

std::optional<WindowEntry> FindByTitle(const QString& title) {
  for (const StoredEntry& e : LiveEntries())
    if (QString::compare(e.entry.title, title, Qt::CaseInsensitive) == 0) return e.entry;
  return std::nullopt;
}

bool BringToFront(const QString& title, bool restore) {
  const std::optional<WindowEntry> entry = FindByTitle(title);
  if (!entry) return false;

  if (entry->pid == getpid()) {
    std::weak_ptr<FrontCallback> callback;
    {
      QMutexLocker lock(&g_localMutex);
      callback = g_local.value(entry->id);
    }
    if (callback.expired()) return false;
    PostFront(callback, restore);
    return true;
  }

  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(SocketName(entry->id));
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  if (PeerUid(socket.socketDescriptor()) != static_cast<qint64>(getuid())) {
    socket.abort();
    return false;
  }
  socket.write(restore ? "front restore\n" : "front\n");
  socket.flush();
  QByteArray reply;
  const QDeadlineTimer deadline(kReplyTimeoutMs);
  while (!reply.contains('\n') && reply.size() < 16) {
    if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) break;
    reply += socket.readAll();
    if (deadline.hasExpired()) break;
  }
  reply += socket.readAll();
  socket.abort();
  return reply.startsWith("ok\n");
}

}  // namespace windows

struct WindowRegistration::Impl {
  StoredEntry stored;
  std::shared_ptr<FrontCallback> callback;
  std::unique_ptr<QLocalServer> server;

  void write() {
    const QJsonObject o{{"title", stored.entry.title}, {"class", stored.entry.className},
                        {"pid", stored.entry.pid},     {"id", stored.entry.id},
                        {"start", stored.start},       {"created", stored.created},
                        {"seq", stored.seq},           {"socket", SocketName(stored.entry.id)}};
    try {
      WriteJsonFile(stored.file, QJsonDocument(o));
    } catch (const Error& e) {
      qWarning("The window \"%s\" cannot be registered: %s", qPrintable(stored.entry.title), e.what());
    }
  }

  void serve() {
    server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    QLocalServer* srv = server.get();
    std::weak_ptr<FrontCallback> weak = callback;
    QObject::connect(srv, &QLocalServer::newConnection, srv, [srv, weak] {
      while (QLocalSocket* s = srv->nextPendingConnection()) {
        QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        if (PeerUid(s->socketDescriptor()) != static_cast<qint64>(getuid())) {
          s->abort();
          continue;
        }
        QObject::connect(s, &QLocalSocket::readyRead, s, [s, weak] {
          if (!s->canReadLine()) {
            if (s->bytesAvailable() > 64) s->abort();
            return;
          }
          const QByteArray line = s->readLine(65).trimmed();
          if (line != "front" && line != "front restore") {
            s->write("no\n");
            s->disconnectFromServer();
            return;
          }
          s->write("ok\n");
          s->flush();
          s->disconnectFromServer();
          PostFront(weak, line == "front restore");
        });
      }
    });
    if (!srv->listen(SocketName(stored.entry.id)))
      qWarning("The window \"%s\" cannot take requests: %s", qPrintable(stored.entry.title),
               qPrintable(srv->errorString()));
  }
};

WindowRegistration::WindowRegistration(const QString& title, const QString& className,
                                       std::function<void(bool restore)> onFront)
    : d(std::make_unique<Impl>()) {
  static QAtomicInteger<qint64> sequence;
  const qint64 pid = getpid();
  d->stored.seq = ++sequence;
  d->stored.entry.title = title;
  d->stored.entry.className = className;
  d->stored.entry.pid = pid;
  d->stored.entry.id = QStringLiteral("%1-%2-%3")
                           .arg(pid)
                           .arg(d->stored.seq)
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  d->stored.start = StartTime(pid);
  d->stored.created = QDateTime::currentMSecsSinceEpoch();
  d->stored.file = windows::Folder() + "/" + d->stored.entry.id + ".json";
  d->callback = std::make_shared<FrontCallback>(std::move(onFront));
  {
    QMutexLocker lock(&g_localMutex);
    g_local.insert(d->stored.entry.id, d->callback);
  }
  d->serve();
  d->write();
}

WindowRegistration::~WindowRegistration() {
  {
    QMutexLocker lock(&g_localMutex);
    g_local.remove(d->stored.entry.id);
  }
  QFile::remove(d->stored.file);
  d->server->close();
}

void WindowRegistration::setTitle(const QString& title) {
  if (title == d->stored.entry.title) return;
  d->stored.entry.title = title;
  d->write();
}

const WindowEntry& WindowRegistration::entry() const { return d->stored.entry; }

}  // namespace platform
