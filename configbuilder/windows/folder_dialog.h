#pragma once
// The folder-browse dialog on the window side: a directory dialog with a
// status line under it, which the browse module drives through its callback.
// It browses the file system only; it cannot be opened for printers or
// computers.
#include "configbuilder/workspace/modBrowse.h"

class FolderDialog : public modBrowse::FolderChooser {
 public:
  // Makes a FolderDialog the browse module's dialog.
  static void Install();

  std::optional<QString> Choose(const modBrowse::BrowseRequest& request) override;
};
