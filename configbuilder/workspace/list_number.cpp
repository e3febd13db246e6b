/*
 * Trims the text and parses it as a double, then rejects non-finite values and magnitudes over two
 * billion before rounding, so the result fits a 32-bit long.
 */
#include "configbuilder/workspace/list_number.h"

#include <cmath>

namespace listnumber {

bool ReadWhole(const QString& text, long& value) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d) || std::fabs(d) > 2.0e9) return false;
  value = std::lround(d);
  return true;
}

}  // namespace listnumber
