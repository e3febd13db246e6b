#pragma once
// A program asked over a real accessibility bus as a screen reader asks it,
// for the tests of what a reader's review of a window reads: a private
// desktop (reader_desktop.h), a reader registered for the focus events before
// the program comes, which follows the object it is last told took the
// focus, and the program (a peer of the test's) at a scale factor, which
// takes one command a line and answers with a line of its own.
//
//   platform::testing::ReviewedPeer peer;
//   switch (peer.start(PALIX_READER_PEER, 2, "my test", &why)) { ... }
//   const Review review = peer.reviewAfter("focus tree", "focus", window);
#include "platform/testing/widgets/flat_review.h"
#include "platform/testing/widgets/reader_desktop.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

class QDBusMessage;

namespace platform::testing {

class ReviewedPeer : public QObject {
  Q_OBJECT

 public:
  ReviewedPeer() = default;
  ~ReviewedPeer() override;

  // Starts the desktop and the program, once the program's first line
  // ("ready <bus name> ...") has come: Skipped or Failed (why says what) as
  // the desktop's start, Failed where the program never stood on the bus.
  ReaderDesktop::Started start(const QString& program, int scale, const QString& name, QString* why);
  // The program's first line, and its bus name (the line's second word).
  const QByteArray& ready() const { return ready_; }
  const QString& service() const { return service_; }
  QDBusConnection& reader() const { return desktop_.reader(); }

  // The program's next line that starts with the word, the bus's news
  // running meanwhile; empty when the program falls silent or ends.
  QByteArray next(const QByteArray& word);
  void tell(const QByteArray& command);

  // Tells the command, waits for the program's line that starts with the
  // answer, and reviews the window at windowPath from the object the reader
  // was last told took the focus (all it was told before the answer to a
  // call made after the program's line).
  Review reviewAfter(const QByteArray& command, const QByteArray& answer, const QString& windowPath);

 private slots:
  void stateChanged(const QDBusMessage& message);

 private:
  ReaderDesktop desktop_;
  QProcess program_;
  QByteArray ready_;
  QString service_;
  QString focus_;
  int told_ = 0;
};

}  // namespace platform::testing
