#pragma once
// Records the system calls of the whole-file writer (platform/whole_file.h:
// every whole-file save, folder sync, data sync and removal made through it)
// while it lives, one line each, in order, naming the files relative to a
// folder, and makes a chosen call fail:
//
//   "create J.awb.saving-XXXXXX"             a file made (the random part of a
//                                            temporary's name as XXXXXX, and so
//                                            the own part of a holder file's
//                                            note's: "J.awb.held.new-XXXXXX")
//   "fsync J.awb.saving-XXXXXX", "fdatasync J.awb.journal", "fsync folder"
//   "rename J.awb.saving-XXXXXX J.awb"       in place of a file there
//   "rename-noreplace <from> <to>", "link <from> <to>", "unlink <file>"
//
// (The folder's opening and the writes and closes are not recorded.)
#include <QMap>
#include <QString>
#include <QStringList>

namespace platform::testing {

class RecordedFileCalls {
 public:
  explicit RecordedFileCalls(const QString& folder);
  ~RecordedFileCalls();
  RecordedFileCalls(const RecordedFileCalls&) = delete;
  RecordedFileCalls& operator=(const RecordedFileCalls&) = delete;

  // The calls since it was made or last asked.
  QStringList Take();
  // Every later call of that line fails with error (an errno value) instead
  // of being made; it is still recorded.
  void Fail(const QString& line, int error) { failures_[line] = error; }
  // The process is killed (SIGKILL) at the first later call of that line:
  // before it is made, or once it is (made). For a forked child.
  void KillAt(const QString& line, bool made) { kills_[line] = made; }

  // The line of a call, and the error it is to fail with (0: made).
  int Record(const QString& line);
  // Kills the process where that line's call was to be killed, before the
  // call (made false) or after it.
  void KillIfAt(const QString& line, bool made) const;
  QString Name(const char* path) const;
  QString NameOf(int fd) const;

 private:
  QString folder_;
  QStringList lines_;
  QMap<QString, int> failures_;
  QMap<QString, bool> kills_;
};

}  // namespace platform::testing
