// What a screen reader's review of a window asks over a real accessibility
// bus, at a scale factor of 1 and of 2: the window's role, its objects'
// places in the screen's pixels, and whether they show as the reader keeps
// them (it learns what it asked once, then only the changes it is told).
#include "platform/testing/widgets/reader_desktop.h"
#include "platform/testing/widgets/reviewed_peer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <string>
#include <utility>
#include <ostream>
#include <gtest/gtest.h>

// As a test says them.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }

namespace {

// The reader's numbers (the accessibility bus's own).
constexpr uint kRoleDialog = 16;
constexpr uint kRoleFrame = 23;
constexpr uint kRoleTableCell = 56;
constexpr uint kRoleText = 61;
constexpr uint kShowing = 25;
constexpr uint kVisible = 30;
constexpr uint kOnScreen = 0;
constexpr uint kInWindow = 1;

// What a reader keeps of each object's showing and visible states: asked
// once, then changed by the events it is told.
class KeptStates : public QObject {
  Q_OBJECT

 public:
  QHash<QString, QHash<QString, bool>> kept;  // path: state name: set
  int showingTold = 0;

 public slots:
  void stateChanged(const QDBusMessage& message) {
    const QString state = message.arguments().value(0).toString();
    if (state != QLatin1String("showing") && state != QLatin1String("visible")) return;
    if (state == QLatin1String("showing")) ++showingTold;
    auto found = kept.find(message.path());
    if (found != kept.end()) (*found)[state] = message.arguments().value(1).toInt() != 0;
  }
};

class ReaderReviewTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    QString why;
    switch (desktop_.start("1280x1024", "reader review test", &why)) {
      case platform::testing::ReaderDesktop::Started::Skipped: GTEST_SKIP() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Failed: FAIL() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Yes: break;
    }
    reader_ = &desktop_.reader();
    // A reader listens for the changes of states before the program comes.
    const QDBusMessage registered =
        reader_->call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                     "org.a11y.atspi.Registry", "RegisterEvent")
                          << QStringLiteral("object:state-changed"),
                      QDBus::Block, 20000);
    ASSERT_EQ(registered.type(), QDBusMessage::ReplyMessage) << qPrintable(registered.errorMessage());
    ASSERT_TRUE(reader_->connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged", &states_,
                                 SLOT(stateChanged(QDBusMessage))));

    QProcessEnvironment env = desktop_.programEnvironment();
    env.insert("QT_SCALE_FACTOR", QString::number(GetParam()));
    peer_.setProcessEnvironment(env);
    peer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer_.start(PALIX_READER_PEER);
    const QByteArray ready = next("ready");
    ASSERT_FALSE(ready.isEmpty()) << "the peer never stood on the bus";
    name_ = QString::fromLatin1(ready.split(' ').value(1));
    tell("review");
    const QByteArray review = next("review");
    ASSERT_FALSE(review.isEmpty());
    for (const QByteArray& part : review.split(' ').mid(1)) {
      const QList<QByteArray> pair = part.split('=');
      paths_[QString::fromLatin1(pair.value(0))] = QString::fromLatin1(pair.value(1));
    }
    const QList<QByteArray> at = paths_.value("boxAt").toLatin1().split(',');
    ASSERT_EQ(at.size(), 4);
    boxAt_ = QRect(at[0].toInt(), at[1].toInt(), at[2].toInt(), at[3].toInt());
  }

  void TearDown() override {
    if (peer_.state() != QProcess::NotRunning) {
      peer_.write("quit\n");
      if (!peer_.waitForFinished(10000)) peer_.kill();
      peer_.waitForFinished();
    }
    desktop_.stop();
  }

  // The peer's next line that starts with the word, the bus's news running
  // meanwhile; empty when the peer falls silent or ends.
  QByteArray next(const QByteArray& word) {
    for (;;) {
      if (!QTest::qWaitFor([&] { return peer_.canReadLine() || peer_.state() == QProcess::NotRunning; }, 60000) ||
          !peer_.canReadLine())
        return {};
      const QByteArray line = peer_.readLine().trimmed();
      if (line.split(' ').value(0) == word) return line;
    }
  }

  void tell(const QByteArray& command) {
    peer_.write(command + "\n");
    peer_.waitForBytesWritten(5000);
  }

  QDBusMessage ask(const QString& object, const QString& interface, const QString& member,
                   const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(name_, paths_.value(object), interface, member);
    message.setArguments(arguments);
    return reader_->call(message, QDBus::Block, 20000);
  }

  uint role(const QString& object) {
    return ask(object, "org.a11y.atspi.Accessible", "GetRole").arguments().value(0).toUInt();
  }

  QRect extents(const QString& object, uint coordinates) {
    const QDBusMessage reply = ask(object, "org.a11y.atspi.Component", "GetExtents", {coordinates});
    const auto box = reply.arguments().value(0).value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    box.beginStructure();
    box >> x >> y >> w >> h;
    box.endStructure();
    return {x, y, w, h};
  }

  // The object's showing and visible states as the program gives them now.
  QHash<QString, bool> statesNow(const QString& object) {
    const QDBusMessage reply = ask(object, "org.a11y.atspi.Accessible", "GetState");
    const auto list = reply.arguments().value(0).value<QDBusArgument>();
    QList<uint> words;
    list >> words;
    const uint low = words.value(0);
    return {{"showing", (low >> kShowing & 1) != 0}, {"visible", (low >> kVisible & 1) != 0}};
  }

  // Waits until the program tells the reader a page shown (it learns as it
  // starts that a reader listens); the first page is shown then.
  bool toldPagesShown() {
    for (int tries = 0; tries < 20; ++tries) {
      for (const char* page : {"page 1", "page 0"}) {
        tell(page);
        if (next("page").isEmpty()) return false;
      }
      statesNow("window");  // answered after what was told before
      if (QTest::qWaitFor([&] { return states_.showingTold > 0; }, 1000)) return true;
    }
    return false;
  }

  platform::testing::ReaderDesktop desktop_;
  KeptStates states_;
  QProcess peer_;
  QDBusConnection* reader_ = nullptr;
  QString name_;
  QHash<QString, QString> paths_;
  QRect boxAt_;
};

// A plain widget made a window is a frame to the reader, or a dialog where
// it is made as one: a reader reviews what a top-level window holds.
TEST_P(ReaderReviewTest, AWindowIsAFrameOrADialog) {
  EXPECT_EQ(role("window"), kRoleFrame);
  EXPECT_EQ(role("dialog"), kRoleDialog);
}

// The places are the screen's pixels: at a scale of 2 twice the program's
// units, from the window's place on the screen and in the window.
TEST_P(ReaderReviewTest, PlacesAreInTheScreensPixels) {
  const int scale = GetParam();
  const QRect window = extents("window", kOnScreen);
  EXPECT_EQ(window.size(), QSize(400, 300) * scale);
  const QRect box = extents("box", kOnScreen);
  EXPECT_EQ(box.translated(-window.topLeft()), QRect(boxAt_.topLeft() * scale, boxAt_.size() * scale));
  EXPECT_EQ(extents("box", kInWindow), box.translated(-window.topLeft()));
  // What the window shows lies in it.
  for (const char* shown : {"first", "caption", "value", "box"}) {
    SCOPED_TRACE(shown);
    const QRect at = extents(shown, kOnScreen);
    EXPECT_FALSE(at.isEmpty());
    EXPECT_TRUE(window.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
  }
}

// A page shown after the reader first met it hidden shows to the reader as
// it does to the program, and the page hidden no longer shows: a review
// reads only what shows and is visible, and found nothing of the page shown.
TEST_P(ReaderReviewTest, APageShownOrHiddenIsKeptSoByTheReader) {
  ASSERT_TRUE(toldPagesShown()) << "the reader was never told a page shown";
  const QList<QString> objects = {"first", "caption", "box", "second", "secondCaption"};
  for (const QString& object : objects) states_.kept[paths_.value(object)] = statesNow(object);
  ASSERT_FALSE(states_.kept[paths_.value("second")].value("showing"));
  tell("page 1");
  ASSERT_FALSE(next("page").isEmpty());
  QHash<QString, QHash<QString, bool>> now;
  const auto keptAsNow = [&] {
    for (const QString& object : objects) now[object] = statesNow(object);
    for (const QString& object : objects)
      if (states_.kept[paths_.value(object)] != now[object]) return false;
    return true;
  };
  // Told before the answers that follow them, and read as they come.
  (void)QTest::qWaitFor(keptAsNow, 20000);
  for (const QString& object : objects) {
    SCOPED_TRACE(qPrintable(object));
    const QHash<QString, bool>& kept = states_.kept[paths_.value(object)];
    EXPECT_EQ(kept, now[object]) << "kept showing " << kept.value("showing") << " visible " << kept.value("visible")
                                 << ", now showing " << now[object].value("showing") << " visible "
                                 << now[object].value("visible");
  }
  EXPECT_TRUE(now["secondCaption"].value("showing") && now["secondCaption"].value("visible"));
  EXPECT_FALSE(now["box"].value("showing"));
}

// A cell being edited is its editor to a reader that asks the table for the
// cell at its place, as a review reads a table: the editor, which has the
// focus, is found where it stands, and read.
TEST_P(ReaderReviewTest, ACellBeingEditedIsItsEditorInTheTable) {
  ASSERT_TRUE(paths_.value("gridEditor").startsWith('/')) << "no cell editor open";
  // The object the table gives at the cell's place: its role and its text.
  const auto at = [&](int row, int column) {
    const QDBusMessage reply = ask("grid", "org.a11y.atspi.Table", "GetAccessibleAt", {row, column});
    const auto reference = reply.arguments().value(0).value<QDBusArgument>();
    QString service;
    QDBusObjectPath path;
    reference.beginStructure();
    reference >> service >> path;
    reference.endStructure();
    paths_["at"] = path.path();
    const QDBusMessage text = ask("at", "org.a11y.atspi.Text", "GetText", {0, -1});
    return std::make_pair(role("at"), text.arguments().value(0).toString().toStdString());
  };
  EXPECT_EQ(at(0, 1), std::make_pair(kRoleText, std::string("938")));
  EXPECT_TRUE(statesNow("at").value("showing"));
  const QRect editorAt = extents("at", kOnScreen);
  EXPECT_TRUE(!editorAt.isEmpty() && extents("window", kOnScreen).contains(editorAt))
      << testing::PrintToString(editorAt) << " in " << testing::PrintToString(extents("window", kOnScreen));
  // A cell not being edited is the cell.
  EXPECT_EQ(at(0, 2).first, kRoleTableCell);
  // Among the table's children too, as a review walks them.
  bool editorAmongChildren = false;
  const int children =
      ask("grid", "org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Accessible", "ChildCount"})
          .arguments()
          .value(0)
          .value<QDBusVariant>()
          .variant()
          .toInt();
  for (int i = 0; i < children && !editorAmongChildren; ++i) {
    const auto reference =
        ask("grid", "org.a11y.atspi.Accessible", "GetChildAtIndex", {i}).arguments().value(0).value<QDBusArgument>();
    QString service;
    QDBusObjectPath path;
    reference.beginStructure();
    reference >> service >> path;
    reference.endStructure();
    paths_["child"] = path.path();
    editorAmongChildren = role("child") == kRoleText;
  }
  EXPECT_TRUE(editorAmongChildren);
}

// A review of a window starts at the control that has the focus, read with
// what stands beside it: a reader looks for the focused object among the
// objects it finds walking the window, and reads the line it stands on.
class ReviewAtTheFocusTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    QString why;
    switch (peer_.start(PALIX_READER_PEER, GetParam(), "review at the focus test", &why)) {
      case platform::testing::ReaderDesktop::Started::Skipped: GTEST_SKIP() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Failed: FAIL() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Yes: break;
    }
    peer_.tell("focuses");
    const QByteArray shown = peer_.next("focuses");
    ASSERT_FALSE(shown.isEmpty());
    window_ = QString::fromLatin1(shown.split('=').value(1));
  }

  platform::testing::ReviewedPeer peer_;
  QString window_;
};

// Each control, by the line a review says first (the current line) and the
// piece the focus is on (the current word's): a tree's current node (which
// was a new object each time a reader asked, so the one it was told took
// the focus was never among those it found); a grid's empty current cell
// (which gave nothing to read, by its column and row now); a table's cell
// being edited (whose editor was among no object's children); a grid's cell
// being typed into, which the reader follows as the cell the keys were on.
TEST_P(ReviewAtTheFocusTest, TheReviewStartsAtTheFocusedControl) {
  struct Case {
    const char* what;
    const char* zone;
    const char* line;
  };
  for (const Case& c : {Case{"tree", "Floor 1", "Floor 1"}, Case{"grid", "Location, row 1", "214 Location, row 1"},
                        Case{"table", "175", "Minimum airflow setpoint 175 cfm"}, Case{"typed", "251", "214 251"}}) {
    SCOPED_TRACE(c.what);
    const platform::testing::Review review = peer_.reviewAfter(QByteArray("focus ") + c.what, "focus", window_);
    EXPECT_TRUE(review.focusFound) << "the review starts at its first line, " << review.line.toStdString();
    EXPECT_EQ(review.zone.toStdString(), c.zone);
    EXPECT_EQ(review.line.toStdString(), c.line);
  }
}

INSTANTIATE_TEST_SUITE_P(AtScale, ReviewAtTheFocusTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Scale" + std::to_string(info.param);
                         });

INSTANTIATE_TEST_SUITE_P(AtScale, ReaderReviewTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Scale" + std::to_string(info.param);
                         });

}  // namespace

#include "reader_review_test.moc"
