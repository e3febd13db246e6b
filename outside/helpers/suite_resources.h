#pragma once
// The suite's picture source: the main menu's panel picture and the three
// pictures (normal, pressed, disabled) of each tool button, drawn on request.
#include <QPixmap>

namespace helpers {

class SuiteResources {
 public:
  static constexpr qint16 kPanelKind = 0;
  static constexpr qint16 kButtonKind = 1;

  // The picture with that resource id and kind: id 101 with kind 0 is the
  // panel; ids 10 x i + 201, 202 and 203 with kind 1 are tool i's button
  // picture, pressed picture and disabled picture (i = 0, 1, 2, 4, 5, 6).
  // Raises error 326 for any other id or kind.
  QPixmap GetPicture(qint32 resId, qint16 kind) const;
};

}  // namespace helpers
