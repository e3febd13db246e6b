#pragma once
// The commands a test gives a second program of its own, one a line on the
// program's standard input: each whole line is run as it comes, and the end
// of the input quits the program's event loop. The program answers a line at
// a time on its standard output (Say).
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>

namespace platform::testing {

// One line to the test, at once.
inline void Say(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

class PeerCommands {
 public:
  explicit PeerCommands(std::function<void(const std::string& line)> run)
      : input_(STDIN_FILENO, QSocketNotifier::Read), run_(std::move(run)) {
    QObject::connect(&input_, &QSocketNotifier::activated, [this] { read(); });
  }

 private:
  void read() {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      input_.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      run_(line);
    }
  }

  QSocketNotifier input_;
  std::string pending_;
  std::function<void(const std::string&)> run_;
};

}  // namespace platform::testing
