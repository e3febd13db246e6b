#include "outside/plugins/plugin_server.h"

namespace plugins {

ProgramIdInfo::ProgramIdInfo(ProgramEntry entry, bool hasPlugIn) : entry_(std::move(entry)), hasPlugIn_(hasPlugIn) {}

ProgramIdInfoItem ProgramIdInfo::Item(const QString& name) const {
  const QString key = name.toCaseFolded();
  if (key == QLatin1String("devicetype")) return ProgramIdInfoItem(entry_.deviceType);
  if (key == QLatin1String("firmwarerev")) return ProgramIdInfoItem(entry_.firmwareRev);
  if (key == QLatin1String("displayname")) return ProgramIdInfoItem(entry_.displayName);
  if (key == QLatin1String("programid")) return ProgramIdInfoItem(entry_.programId);
  return ProgramIdInfoItem(entry_.items.value(key));
}

PlugInInfo::PlugInInfo(PlugInEntry plugIn, std::shared_ptr<const plugins::ProgramIdInfo> programIdInfo)
    : plugIn_(std::move(plugIn)), programIdInfo_(std::move(programIdInfo)) {}

std::shared_ptr<const ProgramIdInfo> PIDInfoGlobal::GetProgramIdInfo(const QString& sProgramID, const QString&) {
  const auto catalog = CurrentCatalog();
  const auto entry = catalog->program(sProgramID);
  if (!entry) return nullptr;
  const bool hasPlugIn = catalog->plugIn(entry->plugIn).has_value();
  return std::make_shared<const ProgramIdInfo>(*entry, hasPlugIn);
}

std::shared_ptr<const PlugInInfo> PIDInfoGlobal::GetPlugInInfo(const std::shared_ptr<const ProgramIdInfo>& info) {
  if (!info || !info->HasPlugIn()) return nullptr;
  const auto plugIn = CurrentCatalog()->plugIn(info->entry().plugIn);
  if (!plugIn) return nullptr;
  return std::make_shared<const PlugInInfo>(*plugIn, info);
}

std::shared_ptr<PlugInHandle> PlugInServer::GetPlugIn(const QString& sProgramID) const {
  try {
    auto info = PIDInfoGlobal::GetPlugInInfo(PIDInfoGlobal::GetProgramIdInfo(sProgramID));
    if (!info) return nullptr;
    return std::make_shared<PlugInHandle>(std::move(info));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace plugins
