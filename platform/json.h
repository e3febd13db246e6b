#pragma once
// Reading JSON files with messages a person can act on.
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

namespace platform {

// Line and column (both from 1) of a byte offset in data.
void OffsetToLineColumn(const QByteArray& data, int offset, int* line, int* column);

// What kind of value v is, for a message: "a number", "an object", ...
// ("nothing" for a member that is not there).
const char* JsonKindName(const QJsonValue& v);

// Parses data; on failure raises error 321 with "<what>: line L, column C: <reason>".
QJsonDocument ParseJson(const QByteArray& data, const QString& what);

// Reads and parses a file; raises 53 when it is missing, 75 when it cannot be
// read and 321 (with the file's name, line and column) when it is not JSON.
QJsonDocument ReadJsonFile(const QString& path);

// Writes doc to path atomically (the old file stays whole until the new one is
// complete); raises 75 naming the file when it cannot be written.
void WriteJsonFile(const QString& path, const QJsonDocument& doc);

}  // namespace platform
