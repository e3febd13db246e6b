#pragma once
// What the job store's holder-file tests share: device ids, a process
// number no process has, and the notes of holders on this computer and on
// another.
#include "outside/jobs/job_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jobs::testing {

inline QString Nid(int i) { return QStringLiteral("05C1A2%1").arg(i, 6, 16, QLatin1Char('0')).toUpper(); }

// The job "Site" saved in folder, with one device, as each test of its
// holder file begins.
inline bool SaveSiteJob(const QString& folder) {
  Job job(folder);
  job.Header()->setJobName("Site");
  job.Devices()->Add(Nid(1), "99F3A75202030410", "VAV-1", true, true);
  return job.Save();
}

// The number of a process that has ended (and been reaped).
inline pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// Sets the file's times that long ago, as a file left by a copy ended then.
inline bool Age(const QString& path, int seconds) {
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A note of a copy on another computer, and how the technician is told of it.
inline QByteArray CarolsNote() {
  return "carol\nfaraway\n2026-12-17T09:00:00Z\n77\nstarted 5 boot b0 machine m0\nc0ffee\n";
}
inline QString CarolsText() {
  return JobHolder{"carol", "faraway", QDateTime::fromString("2026-12-17T09:00:00Z", Qt::ISODate), 77}.Text();
}

}  // namespace jobs::testing
