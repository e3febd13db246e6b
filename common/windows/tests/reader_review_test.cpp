// A screen reader's review of a window with the shared combo boxes, asked
// over a real accessibility bus at a scale factor of 1 and of 2: the line a
// review says first is the focused box's, read by its choice with what
// stands beside it. A box's choice had no place on the screen, so the review
// read the box by its name ("File name: File name Browse..."), and an
// editable box was read by its name too.
#include "platform/testing/widgets/flat_review.h"
#include "platform/testing/widgets/reader_desktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QTest>
#include <string>
#include <gtest/gtest.h>

namespace {

// The object a reader was last told took the focus, as a reader follows it.
class FocusFollowed : public QObject {
  Q_OBJECT

 public:
  QString path;
  int told = 0;

 public slots:
  void stateChanged(const QDBusMessage& message) {
    if (message.arguments().value(0).toString() != QLatin1String("focused") ||
        message.arguments().value(1).toInt() != 1)
      return;
    path = message.path();
    ++told;
  }
};

class ComboReviewTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    QString why;
    switch (desktop_.start("1280x1024", "combo review test", &why)) {
      case platform::testing::ReaderDesktop::Started::Skipped: GTEST_SKIP() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Failed: FAIL() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Yes: break;
    }
    reader_ = &desktop_.reader();
    for (const char* event : {"focus:", "object:state-changed:focused"}) {
      const QDBusMessage registered =
          reader_->call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                       "org.a11y.atspi.Registry", "RegisterEvent")
                            << QString::fromLatin1(event),
                        QDBus::Block, 20000);
      ASSERT_EQ(registered.type(), QDBusMessage::ReplyMessage) << qPrintable(registered.errorMessage());
    }
    ASSERT_TRUE(reader_->connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged", &focus_,
                                 SLOT(stateChanged(QDBusMessage))));
    QProcessEnvironment env = desktop_.programEnvironment();
    env.insert("QT_SCALE_FACTOR", QString::number(GetParam()));
    peer_.setProcessEnvironment(env);
    peer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer_.start(PALIX_WINDOWS_READER_PEER);
    const QList<QByteArray> ready = next("ready").split(' ');
    ASSERT_EQ(ready.size(), 3) << "the peer never stood on the bus";
    name_ = QString::fromLatin1(ready[1]);
    window_ = QString::fromLatin1(ready[2]);
  }

  void TearDown() override {
    if (peer_.state() != QProcess::NotRunning) {
      peer_.write("quit\n");
      if (!peer_.waitForFinished(10000)) peer_.kill();
      peer_.waitForFinished();
    }
    desktop_.stop();
  }

  QByteArray next(const QByteArray& word) {
    for (;;) {
      if (!QTest::qWaitFor([&] { return peer_.canReadLine() || peer_.state() == QProcess::NotRunning; }, 60000) ||
          !peer_.canReadLine())
        return {};
      const QByteArray line = peer_.readLine().trimmed();
      if (line.split(' ').value(0) == word) return line;
    }
  }

  // Brings the keys to the box and reviews the window once the reader has
  // been told where the focus went (told before the answer to a call made
  // after it).
  platform::testing::Review reviewAt(const QByteArray& what) {
    const int before = focus_.told;
    peer_.write("focus " + what + "\n");
    if (next("focus").isEmpty()) return {};
    platform::testing::review_detail::Reader(*reader_, name_).states(window_);
    (void)QTest::qWaitFor([&] { return focus_.told > before; }, 20000);
    QCoreApplication::processEvents();
    return platform::testing::ReviewAt(*reader_, name_, window_, focus_.path);
  }

  platform::testing::ReaderDesktop desktop_;
  FocusFollowed focus_;
  QProcess peer_;
  QDBusConnection* reader_ = nullptr;
  QString name_;
  QString window_;
};

TEST_P(ComboReviewTest, TheReviewStartsAtTheFocusedBoxWithItsChoice) {
  struct Case {
    const char* what;
    const char* zone;
    const char* line;
  };
  for (const Case& c :
       {Case{"file", "PVC100-210", "File name: PVC100-210 Browse..."}, Case{"interface", "LON1", "LON1"}}) {
    SCOPED_TRACE(c.what);
    const platform::testing::Review review = reviewAt(c.what);
    EXPECT_TRUE(review.focusFound) << "the review starts at its first line, " << review.line.toStdString();
    EXPECT_EQ(review.zone.toStdString(), c.zone);
    EXPECT_EQ(review.line.toStdString(), c.line);
  }
}

INSTANTIATE_TEST_SUITE_P(AtScale, ComboReviewTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Scale" + std::to_string(info.param);
                         });

}  // namespace

#include "reader_review_test.moc"
