#pragma once
// The plug-in services: what is known about a program ID (`PIDInfoGlobal`,
// `ProgramIdInfo`), which device plug-in serves it (`PlugInInfo`), and the
// server that hands out plug-ins (`PlugInServer`). One server serves every
// program of the suite; the catalogue it reads is plugin_catalog.h's.
#include "outside/plugins/device_plugin.h"
#include "outside/plugins/plugin_catalog.h"
#include "platform/event.h"

#include <QString>
#include <memory>

namespace plugins {

class ProgramIdInfoItem {
 public:
  explicit ProgramIdInfoItem(QString value) : value_(std::move(value)) {}
  const QString& Value() const { return value_; }

 private:
  QString value_;
};

class ProgramIdInfo {
 public:
  explicit ProgramIdInfo(ProgramEntry entry, bool hasPlugIn);

  const QString& ProgramID() const { return entry_.programId; }
  const QString& DeviceType() const { return entry_.deviceType; }
  const QString& FirmwareRev() const { return entry_.firmwareRev; }
  const QString& DisplayName() const { return entry_.displayName; }
  bool HasPlugIn() const { return hasPlugIn_; }
  // A named text of the program ID; the three above are items too
  // ("DeviceType", "FirmwareRev", "DisplayName", "ProgramID", and the
  // device type and revision also as "DeviceTypeEx" and "FirmRev"), names in
  // any case. An unknown name gives an item with an empty value.
  ProgramIdInfoItem Item(const QString& name) const;

  const ProgramEntry& entry() const { return entry_; }

 private:
  ProgramEntry entry_;
  bool hasPlugIn_;
};

class PlugInInfo {
 public:
  PlugInInfo(PlugInEntry plugIn, std::shared_ptr<const plugins::ProgramIdInfo> programIdInfo);

  const QString& Id() const { return plugIn_.id; }
  const QString& Name() const { return plugIn_.name; }
  const QString& HelpFile() const { return plugIn_.helpFile; }
  std::shared_ptr<const plugins::ProgramIdInfo> ProgramIdInfo() const { return programIdInfo_; }

  // Whether this plug-in can edit the configuration file at path: a file
  // whose header names a program ID that this plug-in serves. A true answer
  // also makes path the file the next RunFeature works on.
  bool CanOpenFile(const QString& path) const;
  // The file named last to CanOpenFile with a true answer.
  const QString& FileToOpen() const { return fileToOpen_; }
  // The plug-in a server loaded for this information; nullptr when none is.
  std::shared_ptr<DevicePlugIn> LoadedPlugIn() const { return loaded_.lock(); }

 private:
  friend class PlugInServer;
  PlugInEntry plugIn_;
  std::shared_ptr<const plugins::ProgramIdInfo> programIdInfo_;
  mutable QString fileToOpen_;
  mutable std::weak_ptr<DevicePlugIn> loaded_;
};

// The handle GetPlugIn gives: the plug-in that serves one program ID.
class PlugInHandle {
 public:
  explicit PlugInHandle(std::shared_ptr<const plugins::PlugInInfo> info) : info_(std::move(info)) {}
  std::shared_ptr<const plugins::PlugInInfo> PlugInInfo() const { return info_; }

 private:
  std::shared_ptr<const plugins::PlugInInfo> info_;
};

class PIDInfoGlobal {
 public:
  // What is known about a program ID; nullptr when nothing is. The second
  // argument (a device-specific qualifier) is not used by this catalogue.
  // Raises when the catalogue cannot be read.
  static std::shared_ptr<const ProgramIdInfo> GetProgramIdInfo(const QString& sProgramID,
                                                               const QString& sQualifier = QString());
  // The plug-in of a program ID's information; nullptr when it has none.
  static std::shared_ptr<const PlugInInfo> GetPlugInInfo(const std::shared_ptr<const ProgramIdInfo>& info);
};

// The server loads one device plug-in at a time and runs its features in a
// workspace. A program asks it, in this order: LoadPlugIn (during which the
// server offers the workspace control's class through WorkspaceAvailable),
// CurrentDevicePlugIn and Features, CurrentPlugIn()->CanOpenFile(file),
// SetWorkspaceCaption, RunFeature; ClearWorkspace when the workspace closes,
// Shutdown once before it lets go of the server.
class PlugInServer {
 public:
  PlugInServer() = default;
  ~PlugInServer();
  PlugInServer(const PlugInServer&) = delete;
  PlugInServer& operator=(const PlugInServer&) = delete;

  // The plug-in that serves sProgramID, or nullptr when none does. Never
  // raises: any failure (an unreadable catalogue, a bad program ID) counts as
  // no plug-in.
  std::shared_ptr<PlugInHandle> GetPlugIn(const QString& sProgramID) const;

  // Offered while a plug-in loads: the class name of its workspace control.
  platform::Event<const QString&> WorkspaceAvailable;

  // Loads the plug-in of info in place of the loaded one. host (the caller's
  // object for the plug-in) is not used by the built-in plug-ins; with
  // bOfferWorkspace the plug-in's workspace class is offered. False, with no
  // plug-in loaded, when info is null or no plug-in of its id is built in.
  // Never raises.
  bool LoadPlugIn(const std::shared_ptr<const PlugInInfo>& info, const void* host, bool bOfferWorkspace);
  // The loaded plug-in; nullptr when none.
  std::shared_ptr<DevicePlugIn> CurrentDevicePlugIn() const { return device_; }
  // Its features; nullptr when none is loaded.
  std::shared_ptr<const PlugInFeatureList> Features() const;
  // The information the loaded plug-in was loaded for; nullptr when none.
  std::shared_ptr<const PlugInInfo> CurrentPlugIn() const { return info_; }
  // The caption of the workspace and the host program's icon resource.
  void SetWorkspaceCaption(const QString& sCaption, int iIcon);
  const QString& WorkspaceCaption() const { return caption_; }
  // Runs a feature of the loaded plug-in. iFlags 0: on the file named to
  // CurrentPlugIn()->CanOpenFile; nothing happens without such a file.
  void RunFeature(int iIndex, int iFlags);
  // Closes the workspace and lets go of the loaded plug-in, so that its
  // features are not offered for a file it does not serve.
  void ClearWorkspace();
  // Lets go of the plug-in; the server loads nothing more.
  void Shutdown();

 private:
  void unload();

  std::shared_ptr<const PlugInInfo> info_;
  std::shared_ptr<DevicePlugIn> device_;
  QString caption_;
  bool shutDown_ = false;
};

}  // namespace plugins
