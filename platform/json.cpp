/*
 * Turns JSON parse failures and file failures into raised errors whose messages name the file and
 * the place. ParseJson maps Qt's byte offset to a line and column through OffsetToLineColumn.
 * ReadJsonFile checks that the file exists, then that it opens, then parses it. WriteJsonFile
 * makes the folder and writes through WriteWholeFile.
 */
#include "platform/json.h"

#include "platform/error.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

void OffsetToLineColumn(const QByteArray& data, int offset, int* line, int* column) {
  int l = 1, c = 1;
  const int end = std::min<int>(offset, static_cast<int>(data.size()));
  for (int i = 0; i < end; ++i) {
    if (data[i] == '\n') {
      ++l;
      c = 1;
    } else {
      ++c;
    }
  }
  *line = l;
  *column = c;
}

const char* JsonKindName(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "a Boolean";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "a text";
    case QJsonValue::Array: return "an array";
    case QJsonValue::Object: return "an object";
    // A member that is not there is Undefined, which lands here.
    default: return "nothing";
  }
}

QJsonDocument ParseJson(const QByteArray& data, const QString& what) {
  QJsonParseError pe;
  QJsonDocument doc = QJsonDocument::fromJson(data, &pe);
  if (pe.error != QJsonParseError::NoError) {
    int line = 0, column = 0;
    OffsetToLineColumn(data, pe.offset, &line, &column);
    Raise(err::BadFileFormat,
          QStringLiteral("%1: line %2, column %3: %4").arg(what).arg(line).arg(column).arg(pe.errorString()));
  }
  return doc;
}

QJsonDocument ReadJsonFile(const QString& path) {
  QFile f(path);
  if (!f.exists()) Raise(err::FileNotFound, QStringLiteral("File not found: %1").arg(path));
  if (!f.open(QIODevice::ReadOnly))
    Raise(err::PathFileAccess, QStringLiteral("Path/File access error: %1: %2").arg(path, f.errorString()));
  return ParseJson(f.readAll(), path);
}

void WriteJsonFile(const QString& path, const QJsonDocument& doc) {
  // The folder is made first, so a file in a folder that does not exist yet can still be written.
  QDir().mkpath(QFileInfo(path).absolutePath());
  WriteWholeFile(path, doc.toJson(QJsonDocument::Indented));
}

}  // namespace platform
