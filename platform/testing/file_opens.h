#pragma once
// Counts how often a file is opened, by anyone, while the counter lives:
// the opens of that name in its folder, so a file replaced meanwhile (a
// new one renamed over it) is still counted. For tests that hold code to a
// number of looks at a file.
#include <QString>

namespace platform::testing {

class FileOpens {
 public:
  explicit FileOpens(const QString& path);
  ~FileOpens();
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;

  // False when the machine gives no way to watch the file.
  bool ok() const { return fd_ >= 0; }
  // The opens since the counter was made or last asked.
  int Take();

 private:
  int fd_ = -1;
  QString name_;
};

}  // namespace platform::testing
