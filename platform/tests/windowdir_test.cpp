/*
 * Tests the window directory, where each window's entry records its title, class, process id and
 * id. Another process finds an entry by title regardless of case and asks its owner to come to the
 * front. Entries of ended processes, or of a process id now held by a different start, are skipped
 * and deleted. Unreadable files are skipped but left in the folder.
 */
#include "platform/windowdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

namespace windows = platform::windows;

namespace {

// Twelve characters of a fresh UUID, so runs side by side and entries left by earlier runs never
// share a title.
QString UniqueTitle() { return "Window " + QUuid::createUuid().toString(QUuid::Id128).left(12); }

// Waits up to ten seconds for each chunk of a whole line from the peer; on a timeout it returns an
// empty line, so the comparison fails instead of the test hanging.
QByteArray ReadLine(QProcess& p) {
  while (!p.canReadLine())
    if (!p.waitForReadyRead(10000)) return QByteArray();
  return p.readLine().trimmed();
}

bool Listed(const QString& title) {
  for (const platform::WindowEntry& e : windows::List())
    if (e.title == title) return true;
  return false;
}

// Puts raw bytes into the directory's folder as another process's entry would appear; a failed
// open ends only this helper, not the test.
void WriteEntry(const QString& name, const QByteArray& data) {
  QFile f(windows::Folder() + "/" + name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

}  // namespace

TEST(WindowDirectory, AnotherProcessFindsTheWindowAndBringsItToFront) {
  const QString title = UniqueTitle();
  QProcess peer;
  // The peer registers a window with this title and class, then prints "ready"; its error output
  // is shown if it never does.
  peer.start(PALIX_PLATFORM_PEER, {"window", title, "ThunderRT6Main"});
  ASSERT_EQ(ReadLine(peer), "ready") << peer.readAllStandardError().toStdString();
  const qint64 pid = peer.processId();

  // Searching with the upper-cased title shows the match ignores case.
  const std::optional<platform::WindowEntry> found = windows::FindByTitle(title.toUpper());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, title);
  EXPECT_EQ(found->className, "ThunderRT6Main");
  EXPECT_EQ(found->pid, pid);

  EXPECT_TRUE(windows::BringToFront(title, true));
  // The peer answers each request with "front", adding " restore" when restore was asked.
  EXPECT_EQ(ReadLine(peer), "front restore");
  EXPECT_TRUE(windows::BringToFront(title, false));
  EXPECT_EQ(ReadLine(peer), "front");

  // Killed outright, the peer leaves its entry behind: it no longer counts.
  peer.kill();
  ASSERT_TRUE(peer.waitForFinished(5000));
  EXPECT_FALSE(windows::FindByTitle(title));
  EXPECT_FALSE(Listed(title));
  EXPECT_FALSE(windows::BringToFront(title, true));
  EXPECT_TRUE(QDir(windows::Folder()).entryList({found->id + ".json"}).isEmpty()) << "the stale entry is tidied away";
}

TEST(WindowDirectory, ARegistrationInThisProcessIsListedRenamedAndRemoved) {
  const QString title = UniqueTitle();
  QList<bool> requests;
  {
    platform::WindowRegistration first(title, "ThunderRT6Main", [&](bool restore) { requests << restore; });
    platform::WindowRegistration second(title + " 2", "Other", [](bool) {});
    const QList<platform::WindowEntry> list = windows::List();
    QStringList titles;
    for (const platform::WindowEntry& e : list) titles << e.title;
    // The second registration sits right after the first, so the list keeps creation order.
    EXPECT_EQ(titles.indexOf(title) + 1, titles.indexOf(title + " 2")) << "oldest first";
    EXPECT_NE(first.entry().id, second.entry().id);
    EXPECT_EQ(first.entry().pid, QCoreApplication::applicationPid());

    first.setTitle(title + " renamed");
    EXPECT_FALSE(windows::FindByTitle(title));
    ASSERT_TRUE(windows::FindByTitle(title + " renamed"));
    EXPECT_EQ(windows::FindByTitle(title + " renamed")->id, first.entry().id);

    EXPECT_TRUE(windows::BringToFront(title + " renamed", true));
    // The callback is queued to the event loop, and processEvents is what delivers it.
    EXPECT_TRUE(requests.isEmpty()) << "called on the message loop, not inside the request";
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, QList<bool>({true}));
  }
  // Leaving the scope destroys both registrations, which takes their entries away.
  EXPECT_FALSE(windows::FindByTitle(title + " renamed"));
  EXPECT_FALSE(windows::FindByTitle(title + " 2"));
}

TEST(WindowDirectory, DamagedAndStaleEntriesAreSkipped) {
  const QString title = UniqueTitle();
  platform::WindowRegistration live(title, "ThunderRT6Main", [](bool) {});

  QProcess gone;
  // An unknown mode makes the peer exit at once, leaving the process id of an ended process.
  gone.start(PALIX_PLATFORM_PEER, {"no-such-mode"});
  ASSERT_TRUE(gone.waitForStarted(10000));
  const qint64 gonePid = gone.processId();
  ASSERT_TRUE(gone.waitForFinished(10000));

  const auto entry = [&](const QString& id, qint64 pid, const QString& start) {
    return QJsonDocument(QJsonObject{{"title", title},
                                     {"class", "ThunderRT6Main"},
                                     {"pid", pid},
                                     {"id", id},
                                     {"start", start},
                                     {"created", 0},
                                     {"seq", 1},
                                     {"socket", "x"}})
        .toJson();
  };
  WriteEntry("gone.json", entry("gone", gonePid, "1"));
  // This process's id paired with a start value of "1" reads as the id reused by another process.
  WriteEntry("reused.json", entry("reused", QCoreApplication::applicationPid(), "1"));  // pid of another start
  WriteEntry("bad-json.json", "{\"title\": ");
  WriteEntry("bad-shape.json", "{\"title\": 5, \"pid\": \"x\"}");
  WriteEntry("array.json", "[]");

  const std::optional<platform::WindowEntry> found = windows::FindByTitle(title);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, live.entry().id);
  int withTitle = 0;
  for (const platform::WindowEntry& e : windows::List()) withTitle += e.title == title;
  EXPECT_EQ(withTitle, 1);
  // entryList returns names sorted, hence the expected order.
  const QStringList left = QDir(windows::Folder()).entryList({"gone.json", "reused.json", "bad-*.json", "array.json"});
  EXPECT_EQ(left, QStringList({"array.json", "bad-json.json", "bad-shape.json"}))
      << "stale entries go, damaged ones stay for a person to look at";
}
