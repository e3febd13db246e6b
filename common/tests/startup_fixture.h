#pragma once
// Helpers of the start-up tests: a program folder of the test's own and
// programs that leave a mark when they run.
#include "platform/testing/test_env.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace commontest {

// Points the program folder ($PALIX_PROGRAM_DIR) at folder while it lives.
class ScopedProgramFolder {
 public:
  explicit ScopedProgramFolder(const QString& folder)
      : had_(qEnvironmentVariableIsSet("PALIX_PROGRAM_DIR")), old_(qgetenv("PALIX_PROGRAM_DIR")) {
    qputenv("PALIX_PROGRAM_DIR", folder.toLocal8Bit());
  }
  ~ScopedProgramFolder() {
    if (had_) qputenv("PALIX_PROGRAM_DIR", old_);
    else qunsetenv("PALIX_PROGRAM_DIR");
  }

 private:
  bool had_;
  QByteArray old_;
};

// A program at path that writes its own path and arguments to marker.
inline bool WriteMarkingProgram(const QString& path, const QString& marker) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(QStringLiteral("#!/bin/sh\necho \"$0 $*\" > '%1'\n").arg(marker).toUtf8());
  f.close();
  return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace commontest
