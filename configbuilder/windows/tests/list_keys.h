#pragma once
// The keys with which a keyboard user leaves a list: Tab and Shift+Tab, and
// the same with Ctrl, forward or back.
#include <Qt>

namespace listkeys {

struct LeaveKey {
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  bool forward;
};

inline const LeaveKey kLeaveKeys[] = {{Qt::Key_Tab, Qt::NoModifier, true},
                                      {Qt::Key_Backtab, Qt::ShiftModifier, false},
                                      {Qt::Key_Tab, Qt::ControlModifier, true},
                                      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false}};

}  // namespace listkeys
