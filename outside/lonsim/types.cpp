/*
 * Works out how long packets take on the channel from its bit rate, decides from the platform
 * clock whether a device answers now, and maps channel type names to bit rates.
 */
#include "outside/lonsim/types.h"

#include "platform/clock.h"

#include <algorithm>

namespace lonsim {

// Rounds up and clamps the rate to at least 1 and the byte count to at least 0: 16 bytes at 78125
// bit/s is 128000 / 78125 = 1.64, so 2 ms.
std::int64_t Channel::bitTimeMs(std::int64_t bytes) const {
  const std::int64_t rate = std::max(1, bitRate);
  return (std::max<std::int64_t>(0, bytes) * 8 * 1000 + rate - 1) / rate;
}

std::int64_t Channel::transferMs(std::int64_t payloadBytes) const {
  return std::max<std::int64_t>(1, bitTimeMs(std::max<std::int64_t>(0, payloadBytes) + kFramingBytes));
}

// Truncates rather than rounding up: 8 payload plus 8 framing bytes give 128 x 1000000 / 78125 =
// 1638 µs.
std::int64_t Channel::transferUs(std::int64_t payloadBytes) const {
  const std::int64_t rate = std::max(1, bitRate);
  return (std::max<std::int64_t>(0, payloadBytes) + kFramingBytes) * 8 * 1000000 / rate;
}

// A silenced device never answers; otherwise it is quiet from quietFromMs until quietUntilMs,
// where a negative start means no window and an end of -1 means it stays quiet.
bool Device::answering() const {
  if (!answers || runtime.silenced) return false;
  if (runtime.quietFromMs < 0) return true;
  const std::int64_t now = platform::CurrentClock().elapsedMs();
  if (now < runtime.quietFromMs) return true;
  return runtime.quietUntilMs >= 0 && now >= runtime.quietUntilMs;
}

void Device::quietFor(std::int64_t fromMs, std::int64_t forMs) {
  runtime.quietFromMs = fromMs;
  runtime.quietUntilMs = forMs < 0 ? -1 : fromMs + forMs;
}

int BitRateOfChannelType(const QString& type) {
  // Matching ignores case and surrounding spaces.
  const QString t = type.trimmed().toUpper();
  if (t == QLatin1String("FT-10") || t == QLatin1String("TP/FT-10") || t == QLatin1String("TP/XF-78")) return 78125;
  if (t == QLatin1String("TP/XF-1250")) return 1250000;
  if (t == QLatin1String("PL-20") || t == QLatin1String("PL-20A") || t == QLatin1String("PL-20C") ||
      t == QLatin1String("PL-20N"))
    return 5400;
  if (t == QLatin1String("IP-10L") || t == QLatin1String("IP-852")) return 10000000;
  return 0;
}

}  // namespace lonsim
