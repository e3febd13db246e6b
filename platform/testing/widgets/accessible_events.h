#pragma once
// What a listening screen reader is sent, for window tests: while an
// AccessibleEvents lives, every event the controls and windows send of their
// own (controls::SendAccessibleEvent) is kept here instead of going to the
// accessibility layer, with what the event's object said when it was sent.
//
//   platform::testing::AccessibleEvents events;
//   codeUnderTest();
//   EXPECT_EQ(events.announcements(), QStringList{"11 devices found."});
//
// With AccessibleEvents::AlsoQts it hears, beside them, the events of Qt's
// own widgets that reach a reader (a label's new text, a name set, a window
// shown; controls::ReachesReader). Qt sends those only where a reader
// listens, never offscreen: live() says whether they can be heard.
#include "platform/controls/accessible_event.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace platform::testing {

struct AccessibleEventSeen {
  QAccessible::Event type;
  QPointer<QObject> object;  // the widget the event is about (none for an item of its own)
  int child;                 // the item of the object, -1 for the object itself
  QAccessible::Role role;    // of the item (or object) the event is about
  QAccessible::Role parentRole;
  QString name;  // its name as the event was sent
  QString value;
  QAccessible::State state;
  QAccessible::State changed;  // the states a StateChanged event says changed
  bool qts = false;            // sent by Qt's own widgets, not through the controls' one call
  bool shown = true;           // the window of the event's object was shown as it was sent
};

class AccessibleEvents {
 public:
  enum Heard { OursOnly, AlsoQts };
  explicit AccessibleEvents(Heard heard = OursOnly) : qts_(heard == AlsoQts) {
    controls::SetAccessibleEventListener([this](QAccessibleEvent& event) { handle(&event, false); });
    if (qts_) controls::SetQtAccessibleEventListener([this](QAccessibleEvent& event) { handle(&event, true); });
  }
  ~AccessibleEvents() {
    controls::SetAccessibleEventListener(nullptr);
    if (qts_) controls::SetQtAccessibleEventListener(nullptr);
  }
  static bool live() { return QAccessible::isActive(); }
  AccessibleEvents(const AccessibleEvents&) = delete;
  AccessibleEvents& operator=(const AccessibleEvents&) = delete;

  const QList<AccessibleEventSeen>& all() const { return seen_; }
  void clear() { seen_.clear(); }
  QList<AccessibleEventSeen> of(QAccessible::Event type) const {
    QList<AccessibleEventSeen> out;
    for (const auto& e : seen_)
      if (e.type == type) out << e;
    return out;
  }
  // The events about objects of windows not shown.
  QList<AccessibleEventSeen> unseen() const {
    QList<AccessibleEventSeen> out;
    for (const auto& e : seen_)
      if (!e.shown) out << e;
    return out;
  }
  // What a reader speaks as a notice: the texts of the notices shown, in order.
  QStringList announcements() const {
    QStringList out;
    for (const auto& e : seen_)
      if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) out << e.name;
    return out;
  }
  // The names of what got the focus, in order.
  QStringList focused() const {
    QStringList out;
    for (const auto& e : seen_)
      if (e.type == QAccessible::Focus) out << e.name;
    return out;
  }

 private:
  void handle(QAccessibleEvent* event, bool qts) {
    AccessibleEvents* self = this;
    AccessibleEventSeen seen{
        event->type(), event->object(), event->child(), QAccessible::NoRole, QAccessible::NoRole, {}, {}, {}, {}};
    seen.qts = qts;
    // An object going is asked nothing: its widget is half taken apart.
    if (event->type() == QAccessible::ObjectDestroyed) {
      self->seen_ << seen;
      return;
    }
    if (auto* widget = qobject_cast<QWidget*>(event->object())) seen.shown = widget->window()->isVisible();
    if (QAccessibleInterface* face = event->accessibleInterface()) {
      if (!event->object())
        if (QAccessibleInterface* parent = face->parent())
          if (auto* widget = qobject_cast<QWidget*>(parent->object())) seen.shown = widget->window()->isVisible();
      seen.role = face->role();
      if (QAccessibleInterface* parent = face->parent()) seen.parentRole = parent->role();
      seen.name = face->text(QAccessible::Name);
      seen.value = face->text(QAccessible::Value);
      seen.state = face->state();
    }
    if (event->type() == QAccessible::StateChanged)
      seen.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    self->seen_ << seen;
  }

  bool qts_;
  QList<AccessibleEventSeen> seen_;
};

}  // namespace platform::testing
