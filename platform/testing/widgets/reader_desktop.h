#pragma once
// A private desktop for a test that hears a program as a screen reader
// does: a virtual X server and a session bus of the test's own
// (PrivateDesktop), on which the accessibility bus is started as a desktop
// starts it, and the reader's connection to that bus. The program under test
// is started with programEnvironment(); it ends before the desktop does.
#include "platform/testing/private_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

namespace platform::testing {

class ReaderDesktop {
 public:
  ReaderDesktop() = default;
  ~ReaderDesktop() { stop(); }
  ReaderDesktop(const ReaderDesktop&) = delete;
  ReaderDesktop& operator=(const ReaderDesktop&) = delete;

  using Started = PrivateDesktop::Started;
  // Starts the desktop with a screen of size ("1280x1024"); the reader's
  // connection is named name. Skipped (why says what is missing) where the
  // machine lacks a part of it, Failed (why says which) where one would not start.
  Started start(const QString& screen, const QString& name, QString* why) {
    if (const Started started = desktop_.start(screen, why); started != Started::Yes) return started;
    // The session bus starts the accessibility bus when it is first asked for it.
    QString readerAddress;
    {
      const QString sessionName = name + QStringLiteral(" session");
      QDBusConnection session = QDBusConnection::connectToBus(desktop_.sessionAddress(), sessionName);
      const QDBusMessage reply =
          session.call(QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
                       QDBus::Block, 20000);
      QDBusConnection::disconnectFromBus(sessionName);
      if (reply.errorName() == "org.freedesktop.DBus.Error.ServiceUnknown")
        return said(Started::Skipped, why,
                    QStringLiteral("no accessibility bus to start (at-spi2-core is not installed)"));
      readerAddress = reply.arguments().value(0).toString();
      if (readerAddress.isEmpty()) return said(Started::Failed, why, reply.errorMessage());
    }
    name_ = name;
    reader_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(readerAddress, name));
    if (!reader_->isConnected())
      return said(Started::Failed, why, QStringLiteral("no connection to the accessibility bus"));

    program_ = desktop_.environment();
    program_.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    program_.insert("QT_ACCESSIBILITY", "1");
    return Started::Yes;
  }

  // What the program under test runs with: the desktop's display and buses,
  // its accessibility on.
  const QProcessEnvironment& programEnvironment() const { return program_; }
  // The reader's connection to the accessibility bus.
  QDBusConnection& reader() const { return *reader_; }

  // Ends the desktop (also when it only partly started).
  void stop() {
    if (reader_) {
      reader_.reset();
      QDBusConnection::disconnectFromBus(name_);
    }
    desktop_.stop();
  }

 private:
  static Started said(Started started, QString* why, const QString& text) {
    if (why) *why = text;
    return started;
  }

  PrivateDesktop desktop_;
  QString name_;
  std::unique_ptr<QDBusConnection> reader_;
  QProcessEnvironment program_;
};

}  // namespace platform::testing
