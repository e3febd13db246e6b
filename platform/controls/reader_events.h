#pragma once
// The accessibility events the controls raise themselves. TellReader hands an
// event to the screen reader's bridge (QAccessible::updateAccessibility,
// which passes it on only while a reader listens); while a ReaderEvents
// lives, every event told is kept there as well, reader or no reader, so
// that tests hear what a reader would.
#include <QAccessible>
#include <vector>

namespace controls {

void TellReader(QAccessibleEvent& event);

class ReaderEvents {
 public:
  struct Heard {
    QAccessible::Event type;
    QAccessibleInterface* face;
  };
  ReaderEvents();
  ~ReaderEvents();
  ReaderEvents(const ReaderEvents&) = delete;
  ReaderEvents& operator=(const ReaderEvents&) = delete;

  // The events of that type told so far, in order.
  std::vector<Heard> of(QAccessible::Event type) const;
  std::vector<Heard> events;
};

}  // namespace controls
