#pragma once
// Starting and ending other programs. Programs are started by full path with
// an argument list: never through a shell, never through the search path.
#include <QString>
#include <QStringList>

namespace platform {

// Starts the program file at fullPath with args, detached, and returns its
// process id. Raises error 53 "File not found" when the file does not exist,
// 70 "Permission denied" when it is not an executable file, and otherwise
// error 5 with the system's description when it could not be started.
qint64 StartProgram(const QString& fullPath, const QStringList& args = {});

// Process ids of this user's processes whose executable's file name is exactly
// exeName (this process excluded).
QList<qint64> ProcessesByName(const QString& exeName);

// Asks each of this user's processes named exactly exeName to end (SIGTERM);
// returns how many were asked.
int EndProcessesByName(const QString& exeName);

bool ProcessAlive(qint64 pid);

}  // namespace platform
