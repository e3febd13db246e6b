#pragma once
// Where the flash services find the demo site and keep what they store.
#include <QString>

namespace flashsvc {

// The demo site's folder (image sets in its "images" folder).
QString DemoFolder();

// The folder where saved device configurations are kept between the save and
// the restore of a download: <the suite's data folder>/configurations.
QString ConfigurationFolder();

}  // namespace flashsvc
