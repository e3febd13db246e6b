#pragma once
// Saved device configurations, kept between the save and the restore of a
// download as one JSON file per device in flashsvc::ConfigurationFolder():
//
//   { "format": 1, "neuronId": "05C1A2000101", "savedAt": "2026-01-05T08:00:12",
//     "configProperties": ["0190", "0064", ...],          // by index, hex
//     "networkVariables": { "3": "0000000000", ... } }    // writable ones, by index
#include "outside/lonsim/types.h"

#include <optional>

namespace flashsvc {

QString SnapshotPath(const QString& neuronId);
// Writes atomically; raises 75 when it cannot be written.
void WriteSnapshot(const lonsim::ConfigSnapshot& snapshot);
// The saved configuration of a device; nothing when none was saved. Raises
// 321 naming the file and the place in it when it cannot be read or lacks
// either list.
std::optional<lonsim::ConfigSnapshot> ReadSnapshot(const QString& neuronId);

}  // namespace flashsvc
