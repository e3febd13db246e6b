#pragma once
// The one event boundary of every window and dialog. Every handler that a
// signal, an event filter, a timer, a key or one of the project's own events
// starts runs inside it, so that no exception ever crosses Qt code nor goes
// back into the code that raised the event: an error no handler caught goes
// to the platform's one hook (platform/boundary.h), which reports it and ends
// the program as the program's main set it.
//
//   boundary::Connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
//   subs_.push_back(boundary::Subscribe(oFDStateMgr->LinkStatus, [this](QString& s) { ... }));
//   boundary::Run([&] { Form_KeyDown(key); });   // an event filter or key handler
//
// Without a main's setting the report is platform::boundary's "Error N:
// description". Whatever the program's own end does, the program has then
// ended with status 1: every event loop is left, no modal show opens, and
// main returns 1.
#include "platform/boundary.h"
#include "platform/event.h"

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

namespace common::boundary {

// The end of a program whose windows own its life: the report
// ("Error N: description"), then every top-level window hidden.
platform::boundary::UnhandledErrorEnd ReportHideAndExit();

// Runs fn inside the boundary. Returns false when fn raised an error nobody
// caught: it has been reported and the program ended. While such a report
// is up, no other handler runs (false as well).
bool Run(const std::function<void()>& fn);

// A handler wrapped for a connect: callable with the first arguments of the
// signal that the handler takes, run inside the boundary.
template <typename Fn>
class Handler {
 public:
  explicit Handler(Fn fn) : fn_(std::move(fn)) {}
  template <typename... Args>
  requires std::is_invocable_v<Fn&, Args...>
  void operator()(Args&&... args) {
    Run([&] { std::invoke(fn_, std::forward<Args>(args)...); });
  }

 private:
  Fn fn_;
};

// QObject::connect of a signal to a handler that runs inside the boundary.
template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection Connect(Sender* sender, Signal signal, const QObject* context, Fn&& fn,
                                Qt::ConnectionType type = Qt::AutoConnection) {
  return QObject::connect(sender, signal, context, Handler<std::decay_t<Fn>>(std::forward<Fn>(fn)), type);
}

// A subscription to one of the project's own events (a core's, the link's,
// a control adapter's, a window timer's Tick) whose handler runs inside the
// boundary; it takes every argument of the event.
template <typename... Args, typename Fn>
[[nodiscard]] platform::Subscription Subscribe(platform::Event<Args...>& event, Fn&& fn) {
  return event.subscribe(Handler<std::decay_t<Fn>>(std::forward<Fn>(fn)));
}

}  // namespace common::boundary
