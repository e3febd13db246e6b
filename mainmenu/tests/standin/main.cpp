// A stand-in for the programs the menu starts and looks for, copied by the
// tests under the program's name. Without arguments of its own it waits until
// it is told to end; with "--window <title> <class>" it also registers an
// application window, says "ready" on its output and serves the window.
// It ends by itself after two minutes, so that none outlives a broken test.
#include "platform/windowdir.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
  alarm(120);
  if (argc == 4 && std::strcmp(argv[1], "--window") == 0) {
    QCoreApplication app(argc, argv);
    platform::WindowRegistration window(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), [](bool) {});
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
  }
  for (;;) pause();
}
