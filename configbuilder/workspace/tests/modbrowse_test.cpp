/*
 * Tests the folder browser through a scripted dialog. StatusPath shortens a long path for the
 * status line, and BrowseFlags turns four booleans into the flag word that the request carries.
 * BrowseForFolder builds a BrowseRequest and hands it to the FolderChooser installed by
 * SetFolderChooser. ScriptedChooser plays both the chooser and the dialog. It calls the request's
 * callback once with Initialized and then once with SelChanged for each highlighted item. It
 * records what the callback asks the dialog to select and show. An empty string is the result when
 * the chooser raises, cancels or answers with an item that has no file-system path.
 */
#include "configbuilder/workspace/modBrowse.h"
#include "platform/app.h"
#include "platform/error.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Paths up to 44 characters stay whole. A longer path keeps its root and as many trailing pieces
// as fit in 44, with "..." put in place of the rest. For example, "C:/.../Configs/Site A/Building
// 12/Floor 3" is 41 characters, and adding the next piece back would make it 47.
TEST(Browse, StatusLineShowsLongPathsShortenedAfterTheRoot) {
  struct Case {
    QString path;
    QString shown;
  } cases[] = {
      {"C:/Program Files/Palix/Configs/Site A/Building 12/Floor 3", "C:/.../Configs/Site A/Building 12/Floor 3"},
      {"/home/tech/Palix/Configs/Site A/Building 12/Floor 3", "/.../Configs/Site A/Building 12/Floor 3"},
      {"C:/Configs/Site A/Building 12/Floor 3/Room 4", "C:/Configs/Site A/Building 12/Floor 3/Room 4"},  // 44
      {"C:/Configs/Site A/Building 12/Floor 3/Room 45", "C:/.../Site A/Building 12/Floor 3/Room 45"},    // 45
      {"//server/share/Palix/Configs/Site A/Building 12/Floor 3", "//server/.../Site A/Building 12/Floor 3"},
      {"C:/", "C:/"},
      {"C:/" + QString(50, 'x'), "C:/" + QString(50, 'x')},        // nothing between root and last
      {"C:/a/" + QString(50, 'x'), "C:/.../" + QString(50, 'x')},  // the last piece stays whole
  };
  for (const Case& c : cases) EXPECT_EQ(modBrowse::StatusPath(c.path), c.shown) << c.path.toStdString();
}

// 4 is always set and the first flag adds 16. Of the other three, only the first true one counts,
// in argument order: the second adds 0x2000, the third 0x1000 and the fourth 0x4000.
TEST(Browse, FlagsTakeAtMostOneOfPrintersComputersAndFiles) {
  EXPECT_EQ(modBrowse::BrowseFlags(false, false, false, false), 4);
  EXPECT_EQ(modBrowse::BrowseFlags(true, false, false, false), 20);
  EXPECT_EQ(modBrowse::BrowseFlags(false, true, true, true), 4 + 0x2000);
  EXPECT_EQ(modBrowse::BrowseFlags(false, false, true, true), 4 + 0x1000);
  EXPECT_EQ(modBrowse::BrowseFlags(true, false, false, true), 20 + 0x4000);
}

// A dialog that opens, has the technician move over the given items and
// returns the scripted answer.
class ScriptedChooser : public modBrowse::FolderChooser, public modBrowse::BrowseDialog {
 public:
  // Keeps the request so that the test can check its title and flags, then drives its callback as
  // a dialog would.
  std::optional<QString> Choose(const modBrowse::BrowseRequest& request) override {
    seen = request;
    // Raises before any callback, so a failing dialog selects nothing and shows no status.
    if (fail) platform::Raise(platform::err::CannotCreateObject);
    // The callback must answer Initialized with 0.
    EXPECT_EQ(request.callback(*this, modBrowse::BrowseMessage::Initialized, QString()), 0);
    for (const QString& item : highlighted) request.callback(*this, modBrowse::BrowseMessage::SelChanged, item);
    return answer;
  }
  // Each call is recorded in order, so the test sees every selection and status the callback asked
  // for.
  void SetSelection(const QString& sPath) override { selected << sPath; }
  void SetStatusText(const QString& sText) override { status << sText; }

  QStringList highlighted;
  std::optional<QString> answer;
  bool fail = false;
  modBrowse::BrowseRequest seen;
  QStringList selected;
  QStringList status;
};

// On Initialized the callback selects the initial folder. On each SelChanged it shows that item's
// path as StatusPath would show it.
TEST(Browse, DialogPreselectsTheInitialFolderAndShowsTheHighlightedPath) {
  auto chooser = std::make_shared<ScriptedChooser>();
  modBrowse::SetFolderChooser(chooser);
  // The empty middle item stands for an item without a file-system path, so it adds no status
  // line.
  chooser->highlighted = {"C:/Program Files/Palix/Configs/Site A/Building 12/Floor 3", "", "/cfg"};
  chooser->answer = "/cfg/site";
  EXPECT_EQ(modBrowse::BrowseForFolder(nullptr, "Select base folder for tree view.", "/cfg", false, false, false,
                                       false),
            "/cfg/site");
  EXPECT_EQ(chooser->seen.title, "Select base folder for tree view.");
  // All four flags false give just the 4 that is always set.
  EXPECT_EQ(chooser->seen.flags, 4);
  EXPECT_EQ(chooser->selected, QStringList{"/cfg"});
  // An item without a file-system path leaves the status line as it was.
  EXPECT_EQ(chooser->status, (QStringList{"C:/.../Configs/Site A/Building 12/Floor 3", "/cfg"}));

  // No initial folder: the program's folder.
  chooser->selected.clear();
  // An empty initial folder makes the callback select the program's folder instead.
  modBrowse::BrowseForFolder(nullptr, "t", "", false, false, false, false);
  EXPECT_EQ(chooser->selected, QStringList{platform::ProgramFolder()});
}

// A chooser raising CannotCreateObject is caught inside BrowseForFolder, which then returns an
// empty string, as it does for a nullopt (cancelled) answer.
TEST(Browse, CancelFailureAndNoDialogChooseNothing) {
  EXPECT_EQ(modBrowse::BrowseForFolder(nullptr, "t", "/cfg", false, false, false, false), "");
  auto chooser = std::make_shared<ScriptedChooser>();
  modBrowse::SetFolderChooser(chooser);
  EXPECT_EQ(modBrowse::BrowseForFolder(nullptr, "t", "/cfg", false, false, false, false), "");  // cancelled
  chooser->fail = true;
  chooser->answer = "/cfg";
  EXPECT_EQ(modBrowse::BrowseForFolder(nullptr, "t", "/cfg", false, false, false, false), "");
  chooser->fail = false;
  chooser->answer = "";  // an item without a file-system path
  EXPECT_EQ(modBrowse::BrowseForFolder(nullptr, "t", "/cfg", false, false, false, false), "");
}

}  // namespace
