#include "configbuilder/windows/pictures.h"

#include <QPixmap>
#include <QString>

// Resources of a static library must be registered by name, outside any namespace.
static void RegisterPictures() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(cb_pictures);
    return true;
  }();
  (void)registered;
}

namespace cbpictures {

QIcon Picture(const char* fileName) {
  RegisterPictures();
  return QIcon(QPixmap(QStringLiteral(":/cbpictures/") + QLatin1String(fileName)));
}

}  // namespace cbpictures
