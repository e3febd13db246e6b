#pragma once
// Configuration files for the plug-in tests: a version-1 header naming a
// program ID, and a body.
#include "platform/testing/test_env.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pluginstest {

inline QByteArray Header(const QByteArray& progID, const char* signature = "Palix", int size = 112) {
  return (QByteArray(signature) + " Configuration File  Program ID " + progID).leftJustified(size, ' ', true);
}

inline QString WritePcf(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return QString();
  f.write(bytes);
  return path;
}

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The maker's demo programs: a cooling-only box and one with reheat.
inline const QByteArray kCooling = "99F3A75202030410";
inline const QByteArray kReheat = "99F3A75205030420";

}  // namespace pluginstest
