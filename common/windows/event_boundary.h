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
// Run, Connect and Subscribe are the platform's own (platform/boundary.h),
// where the window side below common/ reaches them; this header adds the end
// of a program whose windows own its life.
//
// Without a main's setting the report is platform::boundary's "Error N:
// description". Whatever the program's own end does, the program has then
// ended with status 1: every event loop is left, no modal show opens, and
// main returns 1.
#include "platform/boundary.h"

namespace common::boundary {

// The end of a program whose windows own its life: the report
// ("Error N: description"), then every top-level window hidden.
platform::boundary::UnhandledErrorEnd ReportHideAndExit();

using platform::boundary::Connect;
using platform::boundary::Run;
using platform::boundary::Subscribe;

}  // namespace common::boundary
