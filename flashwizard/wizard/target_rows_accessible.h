#pragma once
// A target list tells a screen reader when a row is ticked or unticked, by
// the technician or by the wizard (Select All, Clear All, a blocked row, the
// rows unticked after a download): the row's first cell, which carries the
// tick, announces its changed state.
#include <functional>

class QAccessibleEvent;
namespace controls {
class ListView;
}

namespace wizard {

void AnnounceTicks(controls::ListView* list);

// Where the announcements go: to the accessibility layer while a reader
// listens (the default), or to a listener of a test's own (nullptr: back to
// the layer).
using TickListener = std::function<void(QAccessibleEvent&)>;
void SetTickListener(TickListener listener);

}  // namespace wizard
