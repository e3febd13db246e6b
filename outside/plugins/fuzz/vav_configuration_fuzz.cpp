// Feeds arbitrary bytes to the VAV configuration reader: it may refuse a file
// with an error, never crash.
#include "outside/plugins/vav_configuration.h"
#include "platform/error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const char* model : {"PVC-100", "PVC-200H"}) {
    try {
      auto c = plugins::vav::Configuration::Parse(bytes, *plugins::vav::Model::Find(QString::fromLatin1(model)),
                                                  QStringLiteral("fuzz"));
      (void)c.body();
    } catch (const platform::Error&) {
    }
  }
  return 0;
}
