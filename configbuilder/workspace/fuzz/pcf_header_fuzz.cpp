// The configuration-file header reader on arbitrary bytes: the header parser
// on the data itself, and the file reader on the data written to a file.
#include "configbuilder/workspace/cPCFInfo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

void Check(short version, const QString& progID) {
  if (version < 0 || version > 3 || progID.size() > 16 || (version == 0) != progID.isEmpty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const cPCFInfo::Header h = cPCFInfo::ParseHeader(bytes.left(cPCFInfo::LongHeaderSize), bytes.size());
  Check(h.version, h.progID);

  static const QString path = QDir::tempPath() + QStringLiteral("/pcf_header_fuzz_%1.pcf").arg(::getpid());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  file.write(bytes);
  file.close();
  cPCFInfo info;
  const QString progID = info.GetPCFProgID(path);
  Check(info.GetPCFVersion(), progID);
  if (info.GetPCFVersion() != h.version || progID != h.progID) __builtin_trap();
  QFile::remove(path);
  return 0;
}
