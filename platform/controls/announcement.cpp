#include "platform/controls/announcement.h"

#include "platform/controls/accessible_event.h"
#include "platform/process_state.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QAccessibleInterface>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace controls::speech {

namespace {

// An item that no widget stands for: a window's status bar, or a notice
// inside it. The bar belongs to its window but hangs, for a reader, straight
// under the application: a reader takes a notice inside a dialog for a move
// into the dialog and reads the whole dialog, every label of the page, before
// each notice (the wizard's pages were heard three times over).
class Part : public QAccessibleInterface {
 public:
  Part(QWidget* window, QAccessible::Role role) : window_(window), role_(role) {}

  bool isValid() const override { return !window_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return parent_ ? parent_ : QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  }
  QAccessibleInterface* child(int index) const override { return index == 0 ? child_ : nullptr; }
  int childCount() const override { return child_ ? 1 : 0; }
  int indexOfChild(const QAccessibleInterface* c) const override { return c && c == child_ ? 0 : -1; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t == QAccessible::Name) text_ = text;
  }
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return role_; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invisible = true;
    s.readOnly = true;
    return s;
  }

  // The notice goes on under the status bar of another window.
  void moveTo(QWidget* window, QAccessibleInterface* bar) {
    window_ = window;
    parent_ = bar;
  }

  QAccessibleInterface* parent_ = nullptr;
  QAccessibleInterface* child_ = nullptr;

 private:
  QPointer<QWidget> window_;
  QAccessible::Role role_;
  QString text_;
};

// The window's status bar and its notices. Each announcement is a notice of
// its own: a reader keeps what it has read of an object, and would speak a
// notice shown again with its first text. The last few stay, for a reader
// that reads them a moment later: a reader takes a while to come to an
// event, and finds nothing to speak when the notice has gone by then. So
// when the window goes (a progress window that closes as its work ends),
// its notices go on under a window that stays, and are read from there.
class Announcer : public QObject {
 public:
  explicit Announcer(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("palixAnnouncer"));
    bar_ = QAccessible::registerAccessibleInterface(new Part(window, QAccessible::StatusBar));
  }
  ~Announcer() override {
    // The layer lets its interfaces go as the program ends: one gone already is left alone.
    Announcer* heir = notices_.empty() ? nullptr : Heir(window_);
    for (QAccessible::Id id : notices_) {
      if (heir) heir->adopt(id);
      else drop(id);
    }
    drop(bar_);
  }

  void say(const QString& text) {
    auto* bar = static_cast<Part*>(QAccessible::accessibleInterface(bar_));
    if (!bar) return;
    auto* notice = new Part(window_, QAccessible::Notification);
    notice->parent_ = bar;
    notice->setText(QAccessible::Name, text);
    keep(notice);
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    controls::SendAccessibleEvent(shown);
  }

  static Announcer* of(QWidget* window) {
    for (QObject* child : window->children())
      if (auto* found = dynamic_cast<Announcer*>(child)) return found;
    return new Announcer(window);
  }

 private:
  static constexpr std::size_t kKept = 16;
  static void drop(QAccessible::Id id) {
    if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
  }

  void keep(Part* notice) {
    const QAccessible::Id id = QAccessible::uniqueId(notice);
    notices_.push_back(id ? id : QAccessible::registerAccessibleInterface(notice));
    if (auto* bar = static_cast<Part*>(QAccessible::accessibleInterface(bar_))) bar->child_ = notice;
    if (notices_.size() > kKept) {
      drop(notices_.front());
      notices_.erase(notices_.begin());
    }
  }

  // A notice of a window that goes, from now on this window's.
  void adopt(QAccessible::Id id) {
    auto* notice = static_cast<Part*>(QAccessible::accessibleInterface(id));
    auto* bar = QAccessible::accessibleInterface(bar_);
    if (!notice || !bar) {
      drop(id);
      return;
    }
    notice->moveTo(window_, bar);
    keep(notice);
  }

  // The window that takes the notices of one that goes: the active window,
  // else the one it was opened over, else another window shown (none once
  // every window has gone).
  static Announcer* Heir(const QWidget* going) {
    const auto stays = [going](QWidget* w) {
      return w && w != going && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
    };
    QWidget* heir = QApplication::activeWindow();
    if (!stays(heir)) heir = going->parentWidget() ? going->parentWidget()->window() : nullptr;
    if (!stays(heir)) {
      heir = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (stays(w)) {
          heir = w;
          break;
        }
    }
    return heir ? of(heir) : nullptr;
  }

  QWidget* window_;
  QAccessible::Id bar_ = 0;
  std::vector<QAccessible::Id> notices_;
};

// The hushes alive (the windows live on one thread).
int g_hushes = 0;
const platform::state::Registration kHushState(
    "announcement hushes", platform::state::Kind::Reset, [] { return g_hushes != 0; }, [] { g_hushes = 0; });

}  // namespace

void Announce(const QWidget* from, const QString& text) {
  if (!from || text.trimmed().isEmpty() || g_hushes > 0) return;
  // A window not shown says nothing, as nothing else of it reaches a reader
  // (the notice hangs under the application, where the reader's filter
  // cannot tell its window).
  QWidget* window = const_cast<QWidget*>(from)->window();
  if (!window->isVisible()) return;
  Announcer::of(window)->say(text);
}

Hush::Hush() { ++g_hushes; }
Hush::~Hush() { --g_hushes; }

}  // namespace controls::speech
