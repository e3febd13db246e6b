// Feeds arbitrary bytes to the network-description reader: it must refuse
// them with error 321 or load them, never crash, hang or run away with memory.
#include "outside/lonsim/network.h"
#include "platform/error.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Descriptions are small; larger inputs tell nothing more.
  if (size > 1 << 20) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    auto network = lonsim::Network::FromBytes(bytes, QStringLiteral("fuzz.json"));
    // What loaded writes itself out and loads back.
    lonsim::Network::FromBytes(QJsonDocument(network->toJson()).toJson(), QStringLiteral("again.json"));
  } catch (const platform::Error&) {
  }
  return 0;
}
