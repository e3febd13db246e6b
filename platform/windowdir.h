#pragma once
// The window directory: the top-level application windows of every program of
// this user, with title and class, so that one program can find another's
// window by its title and ask it to come to the front.
//
// Entries live in a runtime folder: $PALIX_RUNTIME_DIR/windows when set, else
// $XDG_RUNTIME_DIR/palix/windows, else a private per-user folder in the
// temporary folder. Each entry names its process; entries of processes that
// are gone are ignored (and tidied away). A damaged entry is skipped.
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

struct WindowEntry {
  QString title;
  QString className;
  qint64 pid = 0;
  QString id;  // unique per registration
};

namespace windows {

QString Folder();
// Live entries, oldest registration first.
QList<WindowEntry> List();
std::optional<WindowEntry> FindByTitle(const QString& title);
// Asks the owner of the window with that title to come to the front (and to
// restore itself from minimised when restore is True). False when no such
// window is registered or its owner did not take the request.
bool BringToFront(const QString& title, bool restore);

}  // namespace windows

// Registers one top-level window for as long as this object lives. onFront is
// called, on the message loop of the owning process, when another process
// asks the window to come to the front; its argument says whether to restore.
class WindowRegistration {
 public:
  WindowRegistration(const QString& title, const QString& className, std::function<void(bool restore)> onFront);
  ~WindowRegistration();
  WindowRegistration(const WindowRegistration&) = delete;
  WindowRegistration& operator=(const WindowRegistration&) = delete;

  void setTitle(const QString& title);
  const WindowEntry& entry() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform
