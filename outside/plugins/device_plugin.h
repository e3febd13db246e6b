#pragma once
// What the plug-in server loads: a device plug-in, which may report whether
// it is ready (PlugInStatus), lists its features, and runs a feature on a
// configuration file; and the workspace control in which a plug-in shows its
// work. Plug-ins are built in: each is made by the id of its catalogue entry.
#include "platform/indexed_list.h"

#include <QString>
#include <functional>
#include <memory>

namespace plugins {

class PlugInInfo;

class PlugInFeature {
 public:
  PlugInFeature(int index, QString caption, QString description)
      : index_(index), caption_(std::move(caption)), description_(std::move(description)) {}
  int Index() const { return index_; }
  // May hold "&" before its access letter.
  const QString& Caption() const { return caption_; }
  // One line of menu help.
  const QString& Description() const { return description_; }

 private:
  int index_;
  QString caption_;
  QString description_;
};

// The features of a loaded plug-in in menu order; Item is 1-based.
using PlugInFeatureList = platform::IndexedList<PlugInFeature>;

class PlugInStatus {
 public:
  virtual ~PlugInStatus() = default;
  virtual bool IsReady() const = 0;
};

class DevicePlugIn {
 public:
  virtual ~DevicePlugIn() = default;
  // The plug-in's help file; empty: none.
  virtual QString HelpFile() const = 0;
  virtual PlugInFeatureList Features() const = 0;
  // Runs feature index on the configuration file at path; an unknown index
  // does nothing. Failures are the plug-in's own to show.
  virtual void RunFeature(int index, const QString& path) = 0;
  // Caption of the workspace, set by the program that hosts it.
  virtual void SetWorkspaceCaption(const QString& caption) = 0;
  // The workspace closes: the plug-in lets go of its file.
  virtual void ClearWorkspace() = 0;
};

// The control a plug-in's workspace is shown in. The program adds it to its
// window by the class name the server offered and attaches it to the loaded
// plug-in.
class WorkspaceControl {
 public:
  virtual ~WorkspaceControl() = default;
  // Shows the workspace of the plug-in loaded for info (its server's
  // current plug-in); the second argument, a host object, is not used.
  virtual void AttachPlugIn(const std::shared_ptr<const PlugInInfo>& info, const void* host) = 0;
};

// The built-in plug-in of a catalogue plug-in id (any case), made for the
// program ID information info carries; nullptr when no plug-in of that id is
// built in.
std::shared_ptr<DevicePlugIn> CreateBuiltInPlugIn(const PlugInInfo& info);

// The workspace control class each built-in plug-in offers ("" when none).
QString WorkspaceClassOf(const QString& plugInId);

}  // namespace plugins
