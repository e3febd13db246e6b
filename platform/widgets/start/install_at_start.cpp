// Linked into every program: the real message boxes and modal windows are
// there from the start, whether or not the program's main installs them.
#include "platform/widgets/real_boxes.h"

namespace {
[[maybe_unused]] const bool kInstalled = (platform::widgets::Install(), true);
}  // namespace
