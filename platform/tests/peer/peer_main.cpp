// A second process for the platform tests. Modes:
//   registry-writer <file> <prefix> <count>   sets <prefix><i> = i in HKCU "Software\Peer",
//                                            printing "wrote <i>" after each write, then
//                                            "longest <ms>" (the slowest write)
//   registry-read <file> <key> <name>         prints "value <text>" of HKCU <key> <name>
//   registry-set <file> <key> <name> <text>   sets it, prints "ok"
//                                            (the registry modes print "Error N: ..." and
//                                            end with 3 when the store raises)
//   unprivileged <mode> ...                  the mode as user and group 65534 when run as root
//   window <title> <class>                   registers a window, prints "ready", then
//                                            "front" / "front restore" per request
//   report <socket> [args...]                sends its pid, folder and arguments to the
//                                            local socket (abstract namespace) and ends
//   wait                                     prints "ready" and runs until ended
//   instance <name>                          prints "prev 0" or "prev 1" (PrevInstance)
//   hold-instance <name>                     the same, then runs until ended
#include "platform/app.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/windowdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <algorithm>
#include <cstdio>
#include <grp.h>
#include <unistd.h>

namespace {
void Say(const QString& line) {
  std::fputs(qPrintable(line + "\n"), stdout);
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.value(0) == "unprivileged") {
    args.removeFirst();
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      Say("cannot drop privileges");
      return 1;
    }
  }
  const QString mode = args.value(0);

  try {
    if (mode == "registry-writer" && args.size() == 4) {
      platform::RegistryStore store(args[1]);
      const int count = args[3].toInt();
      qint64 longest = 0;
      for (int i = 0; i < count; ++i) {
        QElapsedTimer write;
        write.start();
        store.SetDword(platform::Hive::HKCU, "Software\\Peer", args[2] + QString::number(i), static_cast<quint32>(i));
        longest = std::max(longest, write.elapsed());
        Say(QStringLiteral("wrote %1").arg(i));
      }
      Say(QStringLiteral("longest %1").arg(longest));
      return 0;
    }
    if (mode == "registry-read" && args.size() == 4) {
      Say("value " + platform::RegistryStore(args[1]).StringValue(platform::Hive::HKCU, args[2], args[3]));
      return 0;
    }
    if (mode == "registry-set" && args.size() == 5) {
      platform::RegistryStore(args[1]).SetString(platform::Hive::HKCU, args[2], args[3], args[4]);
      Say("ok");
      return 0;
    }
  } catch (const std::exception&) {
    Say(platform::ErrorText(platform::CurrentError()));
    return 3;
  }
  if (mode == "window" && args.size() == 3) {
    platform::WindowRegistration window(args[1], args[2],
                                        [](bool restore) { Say(restore ? "front restore" : "front"); });
    Say("ready");
    return app.exec();
  }
  if (mode == "report" && args.size() >= 2) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(args[1]);
    if (!socket.waitForConnected(5000)) return 2;
    const QJsonObject report{{"pid", QCoreApplication::applicationPid()},
                             {"cwd", QDir::currentPath()},
                             {"args", QJsonArray::fromStringList(args.mid(2))}};
    socket.write(QJsonDocument(report).toJson(QJsonDocument::Compact) + "\n");
    socket.waitForBytesWritten(5000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(5000);
    return 0;
  }
  if (mode == "wait") {
    Say("ready");
    return app.exec();
  }
  if ((mode == "instance" || mode == "hold-instance") && args.size() == 2) {
    Say(platform::PrevInstance(args[1]) ? "prev 1" : "prev 0");
    return mode == "instance" ? 0 : app.exec();
  }
  Say("unknown mode");
  return 1;
}
