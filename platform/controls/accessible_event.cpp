#include "platform/controls/accessible_event.h"

#include "platform/process_state.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>

namespace controls {

namespace {

AccessibleEventListener g_listener;
AccessibleEventListener g_qtListener;
const platform::state::Registration kListenerState(
    "accessible event listener", platform::state::Kind::Reset,
    [] { return static_cast<bool>(g_listener) || static_cast<bool>(g_qtListener); },
    [] {
      g_listener = nullptr;
      g_qtListener = nullptr;
    });

// The widget an event is about: its object, or the widget holding the item
// it is about.
const QWidget* WidgetOf(QAccessibleEvent& event) {
  if (auto* widget = qobject_cast<QWidget*>(event.object())) return widget;
  QAccessibleInterface* face = event.accessibleInterface();
  for (QAccessibleInterface* up = face ? face->parent() : nullptr; up; up = up->parent())
    if (auto* widget = qobject_cast<QWidget*>(up->object())) return widget;
  return nullptr;
}

// Qt's events come here (the layer's own update handler) and go on to the
// layer when they pass; the handler steps aside while one is passed on.
void FilterQtEvent(QAccessibleEvent* event);

void PassOn(QAccessibleEvent* event) {
  if (g_qtListener) {
    g_qtListener(*event);
    return;
  }
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&FilterQtEvent);
}

void FilterQtEvent(QAccessibleEvent* event) {
  if (ReachesReader(*event)) PassOn(event);
}

[[maybe_unused]] const bool kFilterInstalled = [] {
  QAccessible::installUpdateHandler(&FilterQtEvent);
  return true;
}();

}  // namespace

void SendAccessibleEvent(QAccessibleEvent& event) {
  if (g_listener) g_listener(event);
  else QAccessible::updateAccessibility(&event);
}

void SetAccessibleEventListener(AccessibleEventListener listener) { g_listener = std::move(listener); }

bool ReachesReader(QAccessibleEvent& event) {
  switch (event.type()) {
    // Going and hiding are told whatever the window, so that a reader that
    // knew the object forgets it; the object may be half taken apart.
    case QAccessible::ObjectDestroyed:
    case QAccessible::ObjectHide: return true;
    // The layer has applied a table's model change to the table before the
    // event comes here (it must not be applied twice), and the bridge
    // passes nothing of it on: a reader asks the cells afresh.
    case QAccessible::TableModelChanged: return false;
    default: break;
  }
  const QWidget* widget = WidgetOf(event);
  return !widget || widget->window()->isVisible();
}

void SetQtAccessibleEventListener(AccessibleEventListener listener) { g_qtListener = std::move(listener); }

}  // namespace controls
