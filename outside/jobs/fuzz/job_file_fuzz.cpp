// The job file reader on arbitrary bytes: it reads a job or refuses the bytes
// with an error, and never crashes or hangs.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_model.h"

#include <cstddef>
#include <cstdint>
#include <exception>

using namespace jobs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    Job job(QStringLiteral("jobs"));
    ReadJobFile(bytes, QStringLiteral("fuzz.awb"), job);
    // What was read writes out and reads back.
    Job again(QStringLiteral("jobs"));
    ReadJobFile(WriteJobFile(job), QStringLiteral("again.awb"), again);
  } catch (const std::exception&) {
  }
  try {
    ReadJobFileHeader(bytes, QStringLiteral("fuzz.awb"));
  } catch (const std::exception&) {
  }
  return 0;
}
