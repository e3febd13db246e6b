#pragma once
// Stand-in programs for the menu's tests: copies of one small program under
// the names of the programs the menu starts, ends and looks for.
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace standins {

// Copies the stand-in into folder under name, ready to run; returns its path.
QString Place(const QString& folder, const QString& name);

// The running processes of the stand-in at folder/name.
QList<qint64> Running(const QString& folder, const QString& name);

// The arguments (without the program) a process was started with.
QStringList ArgumentsOf(qint64 pid);

// Ends the process at once.
void Kill(qint64 pid);

// Kills every running stand-in at folder/name; returns how many.
int KillAll(const QString& folder, const QString& name);

// Held by every test that runs stand-ins of the service tool: ending that
// tool by name reaches every copy of this user, also another test's.
class ServiceToolLock {
 public:
  ServiceToolLock();
  ~ServiceToolLock();

 private:
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace standins
