// A second process for the platform tests. Modes:
//   registry-writer <file> <prefix> <count>   sets <prefix><i> = i in HKCU "Software\Peer"
//   window <title> <class>                   registers a window, prints "ready", then
//                                            "front" / "front restore" per request
//   report <socket> [args...]                sends its pid, folder and arguments to the
//                                            local socket (abstract namespace) and ends
//   wait                                     prints "ready" and runs until ended
//   instance <name>                          prints "prev 0" or "prev 1" (PrevInstance)
//   hold-instance <name>                     the same, then runs until ended
#include "platform/app.h"
#include "platform/registry.h"
#include "platform/windowdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <cstdio>

namespace {
void Say(const QString& line) {
  std::fputs(qPrintable(line + "\n"), stdout);
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  const QString mode = args.value(0);

  if (mode == "registry-writer" && args.size() == 4) {
    platform::RegistryStore store(args[1]);
    const int count = args[3].toInt();
    for (int i = 0; i < count; ++i)
      store.SetDword(platform::Hive::HKCU, "Software\\Peer", args[2] + QString::number(i), static_cast<quint32>(i));
    return 0;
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
