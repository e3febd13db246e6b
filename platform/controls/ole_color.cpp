/*
 * Maps a design's colour number to a QColor: a system colour to a palette role, any other number
 * to its blue-green-red bytes.
 */
#include "platform/controls/ole_color.h"

#include <QPalette>

namespace controls {

QColor ToQColor(long oleColor, const QPalette& palette) {
  // Masked to 32 bits, so a system colour held as a negative long tests the same whatever the
  // width of long.
  const unsigned long value = static_cast<unsigned long>(oleColor) & 0xFFFFFFFFUL;
  if (value & 0x80000000UL) {
    switch (value & 0xFFUL) {
      case 4: return palette.color(QPalette::Window);  // menu
      case 5: return palette.color(QPalette::Base);
      case 8: return palette.color(QPalette::Text);
      case 15: return palette.color(QPalette::Button);
      case 17: return palette.color(QPalette::Disabled, QPalette::Text);
      case 18: return palette.color(QPalette::ButtonText);
      default: return palette.color(QPalette::Text);
    }
  }
  // Red sits in the low byte: 0x80FF80 gives red 0x80, green 0xFF, blue 0x80.
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace controls
