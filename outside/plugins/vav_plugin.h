#pragma once
// The built-in plug-in of the maker's VAV controllers ("PalixVAV"): knows the
// values of each controller model, edits them in a configuration file and
// sums the file up. Its workspace shows one feature at a time on the file the
// last feature ran on; every accepted change is written to the file at once.
#include "outside/plugins/device_plugin.h"
#include "outside/plugins/plugin_server.h"
#include "outside/plugins/vav_configuration.h"
#include "platform/event.h"

#include <optional>

namespace plugins::vav {

// The workspace control's class name.
inline constexpr const char* kWorkspaceClass = "PalixVAV.Workspace";

class VavPlugIn : public DevicePlugIn, public PlugInStatus {
 public:
  enum Feature : int { None = 0, EditValues = 1, Summary = 2 };

  explicit VavPlugIn(const PlugInInfo& info);

  // Ready when the plug-in knows the controller model of the program ID.
  bool IsReady() const override { return model_ != nullptr; }
  QString HelpFile() const override { return helpFile_; }
  PlugInFeatureList Features() const override;
  void RunFeature(int index, const QString& path) override;
  void SetWorkspaceCaption(const QString& caption) override;
  void ClearWorkspace() override;

  // --- what the workspace shows ------------------------------------------
  int currentFeature() const { return feature_; }
  const QString& caption() const { return caption_; }
  const QString& path() const { return path_; }
  // The open file's values; nullptr when no file is open.
  const Configuration* configuration() const { return configuration_ ? &*configuration_ : nullptr; }
  // Why the file could not be opened or the last change not be written; for
  // an open file whose values break their order (a minimum above its
  // maximum), what is wrong with them; after a change written into a file
  // another program had changed meanwhile, what was found there; after the
  // first change written in a folder that gives no locks, that it gives none.
  const QString& problem() const { return problem_; }
  const ProgramIdInfo& programIdInfo() const { return *programIdInfo_; }
  // The summary of the open file, one fact a line.
  QString SummaryText() const;
  // Sets a value and writes the file; false, with the reason in problem(),
  // when the text is refused (the value stays) or the file cannot be written
  // (the value is kept in the workspace and written with the next change).
  //
  // The file is written only over the version last read or written here.
  // When another program (another copy of the builder, say) has changed it
  // meanwhile, it is read again: what that program set stays, the values
  // changed here are made on it, and problem() names the values taken from
  // the file, any value set here over that program's, and a change that no
  // longer fits (refused as setValue refuses it). A file that cannot be
  // read again (gone, or no longer a configuration file) is not written
  // over; the change is kept in the workspace.
  //
  // The file is read again and written under its lock ("<file>.lock" beside
  // the file the path leads to, which stays there), so another copy's
  // change waits for this one's write and is made on it. When the lock cannot be had (another copy
  // holds it past a short wait, or no lock file can be made) nothing is
  // written: the change is kept in the workspace and problem() says why.
  // A folder whose file system gives no locks at all (a share without lock
  // service) has the change written after the file was read again alone,
  // and problem() says so with the first such change of the file; no lock
  // file made for it stays.
  bool setValue(const QString& name, const QString& text);

  // Raised whenever anything the workspace shows changed.
  platform::Event<> Changed;
  // Raised while a change is being written, once the file has been read
  // again under its lock and before the change is written over it.
  platform::Event<> ReadAgain;
  // Raised when a feature runs, before Changed: the workspace shows again if
  // the technician closed it.
  platform::Event<> FeatureRun;

 private:
  std::shared_ptr<const ProgramIdInfo> programIdInfo_;
  const Model* model_ = nullptr;
  QString helpFile_;
  int feature_ = None;
  QString caption_;
  QString path_;
  // Writes the workspace's values over the file once it is the version
  // last held (or the values made on the file as it now is); false, with
  // why, when the file was not written. told gets what the technician is
  // to hear of another program's version.
  bool writeFile(const QString& name, QString* why, QString* told);

  std::optional<Configuration> configuration_;
  // The file as it was last read or written here, and its bytes.
  std::optional<Configuration> held_;
  QByteArray heldBytes_;
  QString problem_;
  // Whether the technician was told that the file's folder gives no locks.
  bool toldNoLocks_ = false;
};

}  // namespace plugins::vav
