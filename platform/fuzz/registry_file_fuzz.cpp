// The registry file reader on any bytes: it never crashes, and whatever it
// accepts it saves as a document that reads back the same.
#include "platform/registry.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QByteArray saved;
  if (!platform::ParseRegistryFile(input, &saved)) return 0;
  QByteArray again;
  if (!platform::ParseRegistryFile(saved, &again) || again != saved) std::abort();
  return 0;
}
