#pragma once
// What a window says to a listening screen reader without moving the focus:
// a download's new status line, a step's result, a page shown. The announcer
// is the controls' own (platform/controls/announcement.h), where the window
// side below common/ reaches it too.
#include "platform/controls/announcement.h"

namespace common::speech {

using controls::speech::Announce;
using controls::speech::Hush;

}  // namespace common::speech
