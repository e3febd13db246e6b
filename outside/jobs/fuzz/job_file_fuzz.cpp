// The job file reader on arbitrary bytes: it reads a job or refuses the bytes
// with an error, and never crashes or hangs; it refuses a document that is
// not JSON exactly as the platform's JSON reader does, and no other; the
// journal reader folds what it can of them.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_model.h"
#include "platform/error.h"
#include "platform/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

using namespace jobs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The same bytes as the records of a journal: folded as far as they are
  // device records, never an error.
  {
    Job folded(QStringLiteral("jobs"));
    const QByteArray digest = JobFileDigest(QByteArray());
    (void)FoldJobJournal(WriteJournalHeader(digest) + bytes, digest, folded);
  }
  QString notJson;
  try {
    (void)platform::ParseJson(bytes, QStringLiteral("fuzz.awb"));
  } catch (const platform::Error& e) {
    notJson = e.description();
  }
  Job job(QStringLiteral("jobs"));
  try {
    ReadJobFile(bytes, QStringLiteral("fuzz.awb"), job);
  } catch (const platform::Error& e) {
    if (notJson.isEmpty() ? e.description().startsWith(QLatin1String("fuzz.awb: line ")) : e.description() != notJson)
      std::abort();
    return 0;
  }
  if (!notJson.isEmpty()) std::abort();
  // What was read writes out and reads back, giving the same file again: the
  // writer never writes what the reader refuses.
  const QByteArray written = WriteJobFile(job);
  Job again(QStringLiteral("jobs"));
  try {
    ReadJobFile(written, QStringLiteral("again.awb"), again);
  } catch (const std::exception&) {
    std::abort();
  }
  if (WriteJobFile(again) != written) std::abort();
  try {
    ReadJobFileHeader(bytes, QStringLiteral("fuzz.awb"));
  } catch (const std::exception&) {
  }
  return 0;
}
