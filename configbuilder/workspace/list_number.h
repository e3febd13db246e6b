#pragma once
// The numbers of the stored comma lists (window places, grid layouts).
#include <QString>

namespace listnumber {

// An element that reads as a number, rounded to a whole number (half away
// from zero); False for anything else.
bool ReadWhole(const QString& text, long& value);

}  // namespace listnumber
