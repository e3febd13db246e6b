// The column-file reader of the new-file dialog on arbitrary bytes: it never
// crashes, and a file it calls usable keeps the file's rules.
#include "configbuilder/workspace/new_pcf_data.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const newpcf::ColumnFile file = newpcf::ReadColumnDefs(bytes);
  if (file.usable) {
    const auto marked =
        std::count_if(file.columns.cbegin(), file.columns.cend(), [](const newpcf::ColumnDef& d) { return d.PID; });
    if (marked != 1 || !file.error.isEmpty()) __builtin_trap();
  } else if (file.error.isEmpty()) {
    __builtin_trap();
  }
  return 0;
}
