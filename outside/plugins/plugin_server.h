#pragma once
// The plug-in services: what is known about a program ID (`PIDInfoGlobal`,
// `ProgramIdInfo`), which device plug-in serves it (`PlugInInfo`), and the
// server that hands out plug-ins (`PlugInServer`). One server serves every
// program of the suite; the catalogue it reads is plugin_catalog.h's.
#include "outside/plugins/plugin_catalog.h"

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
  // ("DeviceType", "FirmwareRev", "DisplayName", "ProgramID"), names in any
  // case. An unknown name gives an item with an empty value.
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

 private:
  PlugInEntry plugIn_;
  std::shared_ptr<const plugins::ProgramIdInfo> programIdInfo_;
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

class PlugInServer {
 public:
  // The plug-in that serves sProgramID, or nullptr when none does. Never
  // raises: any failure (an unreadable catalogue, a bad program ID) counts as
  // no plug-in.
  std::shared_ptr<PlugInHandle> GetPlugIn(const QString& sProgramID) const;
};

}  // namespace plugins
