#pragma once
// What the plug-in services know about program IDs and device plug-ins: one
// catalogue file, <program folder>/demo/plugins/catalog.json by default.
//
//   {
//     "format": 1,
//     "plugIns": [ { "id": "PalixVAV", "name": "...", "helpFile": "" } ],
//     "programs": [
//       { "programId": "99F3A75202030410",          16 hexadecimal digits (any case)
//         "deviceType": "PVC-100 VAV Controller",
//         "firmwareRev": "2.10",
//         "displayName": "PVC-100 VAV Controller",
//         "plugIn": "PalixVAV",                     optional: the plug-in that serves it
//         "items": { "Model": "PVC-100" } }        optional: more named texts
//     ]
//   }
//
// A program whose "plugIn" names no listed plug-in has none. A file that
// breaks these rules is refused with error 321 naming the file and the fault.
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace plugins {

struct PlugInEntry {
  QString id;
  QString name;
  QString helpFile;
};

struct ProgramEntry {
  QString programId;  // upper case
  QString deviceType;
  QString firmwareRev;
  QString displayName;
  QString plugIn;                 // id of a listed plug-in, or empty
  QHash<QString, QString> items;  // case-folded name -> value
};

class PlugInCatalog {
 public:
  // Reads and checks a catalogue; error 321 (or the file's read error) on failure.
  static std::shared_ptr<const PlugInCatalog> Load(const QString& path);

  std::optional<ProgramEntry> program(const QString& programId) const;
  std::optional<PlugInEntry> plugIn(const QString& id) const;
  int programCount() const { return static_cast<int>(programs_.size()); }

 private:
  QHash<QString, ProgramEntry> programs_;  // by upper-case program ID
  QHash<QString, PlugInEntry> plugIns_;    // by case-folded id
};

// The catalogue file the services read: the one set by UseCatalogFile, else
// <program folder>/demo/plugins/catalog.json.
QString CatalogFile();
// Points the services at another catalogue (empty: the default again).
void UseCatalogFile(const QString& path);

// The catalogue, read once per file and kept until the file changes.
// Raises as PlugInCatalog::Load does.
std::shared_ptr<const PlugInCatalog> CurrentCatalog();

}  // namespace plugins
