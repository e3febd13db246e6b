/*
 * Answers program-ID questions from the current catalogue and holds one loaded device plug-in.
 * GetProgramIdInfo wraps a catalogue entry with whether its plug-in is listed, GetPlugInInfo turns
 * that into a PlugInInfo, and GetPlugIn chains both, turning any exception into nullptr.
 * PlugInServer keeps the device, the info it was loaded for and the caption; unload empties all
 * three, and loading, clearing, shutdown and destruction each go through it. CanOpenFile records
 * the chosen file on the shared PlugInInfo, where RunFeature later reads it.
 */
#include "outside/plugins/plugin_server.h"

#include "outside/plugins/pcf_header.h"

namespace plugins {

ProgramIdInfo::ProgramIdInfo(ProgramEntry entry, bool hasPlugIn) : entry_(std::move(entry)), hasPlugIn_(hasPlugIn) {}

ProgramIdInfoItem ProgramIdInfo::Item(const QString& name) const {
  const QString key = name.toCaseFolded();
  // The fixed names are tested before the items, so an item of the same name is never returned.
  if (key == QLatin1String("devicetype") || key == QLatin1String("devicetypeex"))
    return ProgramIdInfoItem(entry_.deviceType);
  if (key == QLatin1String("firmwarerev") || key == QLatin1String("firmrev"))
    return ProgramIdInfoItem(entry_.firmwareRev);
  if (key == QLatin1String("displayname")) return ProgramIdInfoItem(entry_.displayName);
  if (key == QLatin1String("programid")) return ProgramIdInfoItem(entry_.programId);
  // QHash::value gives an empty string for an unknown name.
  return ProgramIdInfoItem(entry_.items.value(key));
}

PlugInInfo::PlugInInfo(PlugInEntry plugIn, std::shared_ptr<const plugins::ProgramIdInfo> programIdInfo)
    : plugIn_(std::move(plugIn)), programIdInfo_(std::move(programIdInfo)) {}

bool PlugInInfo::CanOpenFile(const QString& path) const {
  try {
    // A header without a program ID, an unknown program or one served by another plug-in id
    // (compared in any case) gives false; any exception, such as an unreadable catalogue, does
    // too.
    const pcf::Header header = pcf::ReadHeader(path);
    if (header.progID.isEmpty()) return false;
    const auto entry = CurrentCatalog()->program(header.progID);
    if (!entry || entry->plugIn.compare(plugIn_.id, Qt::CaseInsensitive) != 0) return false;
    fileToOpen_ = path;
    return true;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<const ProgramIdInfo> PIDInfoGlobal::GetProgramIdInfo(const QString& sProgramID, const QString&) {
  const auto catalog = CurrentCatalog();
  const auto entry = catalog->program(sProgramID);
  if (!entry) return nullptr;
  // True only when the named plug-in is listed, so a program naming "Gone" gets false.
  const bool hasPlugIn = catalog->plugIn(entry->plugIn).has_value();
  return std::make_shared<const ProgramIdInfo>(*entry, hasPlugIn);
}

std::shared_ptr<const PlugInInfo> PIDInfoGlobal::GetPlugInInfo(const std::shared_ptr<const ProgramIdInfo>& info) {
  if (!info || !info->HasPlugIn()) return nullptr;
  // Looked up again in the current catalogue, which may have been read anew since info was made; a
  // plug-in no longer listed gives nullptr.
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

PlugInServer::~PlugInServer() { unload(); }

void PlugInServer::unload() {
  if (device_) {
    try {
      // Exceptions are swallowed because unload runs from the destructor and from LoadPlugIn's
      // catch.
      device_->ClearWorkspace();
    } catch (...) {
    }
  }
  device_.reset();
  info_.reset();
  caption_.clear();
}

bool PlugInServer::LoadPlugIn(const std::shared_ptr<const PlugInInfo>& info, const void*, bool bOfferWorkspace) {
  // Unloading first means a failed load leaves no plug-in, not the earlier one.
  unload();
  if (!info || shutDown_) return false;
  try {
    auto device = CreateBuiltInPlugIn(*info);
    if (!device) return false;
    info->loaded_ = device;
    // Cleared so a file chosen before this load is not run on until CanOpenFile names one again.
    info->fileToOpen_.clear();
    device_ = std::move(device);
    info_ = info;
    const QString workspaceClass = WorkspaceClassOf(info->Id());
    if (bOfferWorkspace && !workspaceClass.isEmpty()) WorkspaceAvailable.raise(workspaceClass);
    return true;
  } catch (...) {
    unload();
    return false;
  }
}

std::shared_ptr<const PlugInFeatureList> PlugInServer::Features() const {
  if (!device_) return nullptr;
  return std::make_shared<const PlugInFeatureList>(device_->Features());
}

void PlugInServer::SetWorkspaceCaption(const QString& sCaption, int) {
  caption_ = sCaption;
  if (device_) device_->SetWorkspaceCaption(sCaption);
}

void PlugInServer::RunFeature(int iIndex, int iFlags) {
  // Any nonzero iFlags does nothing.
  if (!device_ || !info_ || iFlags != 0 || info_->FileToOpen().isEmpty()) return;
  device_->RunFeature(iIndex, info_->FileToOpen());
}

void PlugInServer::ClearWorkspace() { unload(); }

void PlugInServer::Shutdown() {
  unload();
  shutDown_ = true;
}

}  // namespace plugins
