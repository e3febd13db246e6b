/*
 * Derives the demo folder from the demo description's directory, and the configurations folder
 * under the registry helper's data folder.
 */
#include "outside/flash/flash_paths.h"

#include "outside/helpers/registry_helper.h"
#include "outside/lonsim/network.h"

#include <QFileInfo>

namespace flashsvc {

QString DemoFolder() { return QFileInfo(lonsim::Network::DemoDescriptionPath()).absolutePath(); }

QString ConfigurationFolder() { return helpers::RegistryHelper().DataFolder() + "/configurations"; }

}  // namespace flashsvc
