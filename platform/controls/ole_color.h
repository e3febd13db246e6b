#pragma once
// Colours as the programs' designs give them: a number in blue-green-red
// order (&H80FF80 is light green), or a system colour (&H80000000 plus the
// colour's index: &H80000005 the window background, &H80000008 the window
// text, &H80000011 grey text). Controls keep the number they were given and
// paint it in the palette's colour of the day.
#include <QColor>

class QPalette;

namespace controls {

namespace color {
inline constexpr long Menu = 0x80000004;  // menu background
inline constexpr long WindowBackground = 0x80000005;
inline constexpr long WindowText = 0x80000008;
inline constexpr long ButtonFace = 0x8000000F;
inline constexpr long GrayText = 0x80000011;
inline constexpr long ButtonText = 0x80000012;
}  // namespace color

// The colour a number stands for, system colours taken from the palette.
QColor ToQColor(long oleColor, const QPalette& palette);

}  // namespace controls
