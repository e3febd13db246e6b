#include "outside/flash/flash_paths.h"

#include "platform/app.h"

#include <QDir>
#include <QStandardPaths>

namespace flashsvc {

QString DemoFolder() {
  const QString env = qEnvironmentVariable("PALIX_DEMO_DIR");
  if (!env.isEmpty()) return QDir::cleanPath(env);
  // Installed beside the programs, or in the source tree above a build folder.
  QDir dir(platform::ProgramFolder());
  for (int up = 0; up < 4; ++up) {
    if (QFileInfo::exists(dir.filePath("demo/network.json"))) return QDir::cleanPath(dir.filePath("demo"));
    if (!dir.cdUp()) break;
  }
  return QDir::cleanPath(platform::ProgramFolder() + "/demo");
}

QString ConfigurationFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
  return base + "/palix/configurations";
}

}  // namespace flashsvc
