/*
 * Tests of cFileOps: creating, deleting and renaming files and folders, with each question and
 * error box checked word for word. The fixture answers the GetCurrentFolder and GetCurrentFile
 * requests from current_ and selected_, and records FileDeleted, FolderDeleted and FolderCreated
 * as lines in events_. So a test sets those fields, scripts the boxes it expects in order, calls
 * one operation and then checks the disk and the events. Each test works in a temporary folder of
 * its own, and the rename tests also read the returned flag and the path written back.
 */
#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/tests/cb_fixture.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

using cbtest::ScriptedMessageBox;
using cbtest::SetReadOnly;
using cbtest::WriteFile;
constexpr long Delete = MessageBoxCB::IconDelete;
constexpr long Rename = MessageBoxCB::IconRename;
constexpr long Critical = MessageBoxCB::IconCritical;
constexpr long YesNo = 4 + 256;
constexpr long YesNoCancel = 3 + 256;
// Answers handed back by the scripted boxes. Cancel is the same 2 that ScriptedMessageBox gives to
// a box it did not expect.
constexpr long Yes = 6, No = 7, Cancel = 2, OK = 1;

class FileOps : public cbtest::CBTest {
 protected:
  void SetUp() override {
    CBTest::SetUp();
    root_ = platform::testing::MakeTempFolder("ops");
    current_ = root_;
    // The handlers fill the out-parameter at the moment of the request, so changing current_ or
    // selected_ between two calls changes what the next operation acts on.
    subs_.push_back(ops_.GetCurrentFolder.subscribe([this](QString& f) { f = current_; }));
    subs_.push_back(ops_.GetCurrentFile.subscribe([this](QString& f) { f = selected_; }));
    subs_.push_back(ops_.FileDeleted.subscribe([this](const QString& f) { events_ << "deleted " + f; }));
    subs_.push_back(ops_.FolderDeleted.subscribe([this](const QString& f) { events_ << "folder deleted " + f; }));
    subs_.push_back(ops_.FolderCreated.subscribe(
        [this](const QString& p, const QString& n) { events_ << "created " + p + " " + n; }));
  }
  // Nothing is removed here; this only clears the read-only marks so that the temporary folder can
  // be removed later.
  void TearDown() override {
    // Leave nothing read-only behind for the folder's removal.
    QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // It is a std::function so that the lambda can call itself. Each folder is made writable
    // before it is listed and walked, because its entries cannot be removed while it is read-only.
    // The filter includes hidden entries such as the ".hidden" file in the read-only folder test.
    std::function<void(const QString&)> writable = [&](const QString& path) {
      SetReadOnly(path, false);
      if (QFileInfo(path).isDir())
        for (const QString& n : QDir(path).entryList(all)) writable(path + "/" + n);
    };
    writable(root_);
  }
  // Exists and Path work from root_, not from current_, so "site/ro.pcf" names a file inside a
  // subfolder.
  bool Exists(const QString& name) const { return QFileInfo::exists(root_ + "/" + name); }
  QString Path(const QString& name) const { return root_ + "/" + name; }

  QString root_, current_, selected_;
  QStringList events_;
  cFileOps ops_;
  std::vector<platform::Subscription> subs_;
};

// "New Folder" is taken by a folder and "(2)" by a file, so the first free name is "(3)". The
// event carries the full path and then the bare name. The second call finds "(3)" taken and goes
// on to "(4)".
TEST_F(FileOps, CreateFolderTakesTheFirstFreeName) {
  ScriptedMessageBox box;
  QDir(root_).mkdir("New Folder");
  WriteFile(Path("New Folder (2)"));  // a file blocks the name as a folder does
  ops_.CreateFolder();
  EXPECT_TRUE(QFileInfo(Path("New Folder (3)")).isDir());
  EXPECT_EQ(events_, QStringList{"created " + Path("New Folder (3)") + " New Folder (3)"});
  ops_.CreateFolder();
  EXPECT_TRUE(QFileInfo(Path("New Folder (4)")).isDir());
}

// Every box would fail the test here, since none is expected. Each call must therefore return
// quietly when it has no folder, or for DeleteFile no selected file, and raise no event.
TEST_F(FileOps, NothingHappensWithoutACurrentFolderOrFile) {
  ScriptedMessageBox box;
  current_.clear();
  ops_.CreateFolder();
  ops_.DeleteFolder();
  ops_.DeleteFile();
  current_ = root_;
  ops_.DeleteFile();  // no selected file
  EXPECT_TRUE(events_.isEmpty());
  EXPECT_TRUE(QDir(root_).isEmpty());
}

// The "%s" in the name must reach the question as typed, so the box text is compared exactly. The
// first answer No keeps the file. The second expect leaves the text empty, so only the title, icon
// and style are checked before Yes deletes the file.
TEST_F(FileOps, DeleteFileAsksFirst) {
  ScriptedMessageBox box;
  selected_ = WriteFile(Path("a%s.pcf"));
  box.expect("Delete File", "Are you sure you want to delete the file \"a%s.pcf\"?", Delete, YesNo, No);
  ops_.DeleteFile();
  EXPECT_TRUE(Exists("a%s.pcf"));
  box.expect("Delete File", "", Delete, YesNo, Yes);
  ops_.DeleteFile();
  EXPECT_FALSE(Exists("a%s.pcf"));
  EXPECT_EQ(events_, QStringList{"deleted " + selected_});
}

// The read-only sentence comes before the usual question, and a Yes deletes the file even without
// its write bit.
TEST_F(FileOps, ReadOnlyFileIsNamedAndDeletedWhenConfirmed) {
  ScriptedMessageBox box;
  selected_ = WriteFile(Path("ro.pcf"));
  SetReadOnly(selected_, true);
  box.expect("Delete File",
             "The file \"ro.pcf\" is a read-only file.  Are you sure you want to delete the file \"ro.pcf\"?", Delete,
             YesNo, Yes);
  ops_.DeleteFile();
  EXPECT_FALSE(Exists("ro.pcf"));
}

// The first call reaches the question and is answered No, so the file exists at that point. After
// the file is removed behind the program's back, the second call shows an access error that gives
// the full path and code 53. It asks no question and raises no deleted event.
TEST_F(FileOps, FileRemovedOutsideTheProgramIsReportedNotActedOn) {
  ScriptedMessageBox box;
  selected_ = WriteFile(Path("gone.pcf"));
  box.expect("Delete File", "", Delete, YesNo, No);
  ops_.DeleteFile();  // binds the file
  QFile::remove(selected_);
  box.expect("Delete Error",
             "An unexpected error has occurred while trying to access the file \"" + selected_ +
                 "\".  Correct the problem and try again.\nError: (53) File not found.",
             Critical, 0, OK);
  ops_.DeleteFile();
  EXPECT_TRUE(events_.isEmpty());
}

// Three rounds on the same folder. In the first, after the folder question, only the read-only
// file is asked about, with Cancel as a third choice, and No keeps it. notes.txt goes as well as
// a.pcf, although the question speaks only of PCF files.
TEST_F(FileOps, DeleteFolderQuestionAndReadOnlyFilesInside) {
  const QString folder = Path("site");
  current_ = folder;
  WriteFile(folder + "/a.pcf");
  WriteFile(folder + "/notes.txt");
  const QString ro = WriteFile(folder + "/ro.pcf");
  SetReadOnly(ro, true);
  {
    ScriptedMessageBox box;
    box.expect("Delete Folder", "Are you sure you want to delete the folder \"site\" and all of its PCF files?", Delete,
               YesNo, Yes);
    box.expect("Delete File", "", Delete, YesNoCancel, No);  // the read-only one is kept
    ops_.DeleteFolder();
  }
  // Every other file went, without a question; the folder stays.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"ro.pcf"});
  // Two events, one "deleted" line each for a.pcf and notes.txt. The kept file and the folder
  // raise none.
  EXPECT_EQ(events_.size(), 2);
  {
    // Cancel on the only read-only file leaves it, and so the folder, in place.
    ScriptedMessageBox box;
    box.expect("Delete Folder", "", Delete, YesNo, Yes);
    box.expect("Delete File", "", Delete, YesNoCancel, Cancel);
    ops_.DeleteFolder();
  }
  EXPECT_TRUE(Exists("site/ro.pcf"));
  {
    // Yes removes the last file, and the now empty folder goes with it, raising "folder deleted"
    // last.
    ScriptedMessageBox box;
    box.expect("Delete Folder", "", Delete, YesNo, Yes);
    box.expect("Delete File", "", Delete, YesNoCancel, Yes);
    ops_.DeleteFolder();
  }
  EXPECT_FALSE(Exists("site"));
  EXPECT_EQ(events_.last(), "folder deleted " + folder);
}

// A read-only folder holding only a hidden file gets the read-only sentence before the question,
// and Yes removes it with its hidden entry. The empty folder that follows gets a shorter question
// without the words about PCF files.
TEST_F(FileOps, ReadOnlyFolderIsNamedAndDeleted) {
  const QString folder = Path("locked");
  QDir(root_).mkdir("locked");
  WriteFile(folder + "/.hidden");
  SetReadOnly(folder, true);
  current_ = folder;
  ScriptedMessageBox box;
  box.expect("Delete Folder",
             "The folder \"locked\" is a read-only folder.  Are you sure you want to delete the folder \"locked\" and "
             "all of its PCF files?",
             Delete, YesNo, Yes);
  ops_.DeleteFolder();
  EXPECT_FALSE(Exists("locked"));
  QDir(root_).mkdir("empty");
  current_ = Path("empty");
  box.expect("Delete Folder", "Are you sure you want to delete the folder \"empty\"?", Delete, YesNo, No);
  ops_.DeleteFolder();
  EXPECT_TRUE(Exists("empty"));
}

// Files are deleted before the folder, so a.pcf is already gone when removing the folder fails
// because of "inner". That failure shows error 75, and the subfolder and its file survive.
TEST_F(FileOps, DeleteFolderNeverRemovesASubFolder) {
  const QString folder = Path("site");
  current_ = folder;
  WriteFile(folder + "/inner/keep.pcf");
  WriteFile(folder + "/a.pcf");
  ScriptedMessageBox box;
  box.expect("Delete Folder", "", Delete, YesNo, Yes);
  box.expect("Delete Error",
             "An unexpected error has occurred while trying to delete the folder \"site\".  Correct the problem and "
             "try again.\nError: (75) Path/File access error.",
             Critical, 0, OK);
  ops_.DeleteFolder();
  EXPECT_TRUE(Exists("site/inner/keep.pcf"));
  EXPECT_FALSE(Exists("site/a.pcf"));
}

// A change of letter case only and an empty name both return false without any box. Clashes with a
// folder or a file each show their own error. newPath is written only on success. "c" stays "c",
// because a rename adds no ".pcf".
TEST_F(FileOps, RenameFileRules) {
  ScriptedMessageBox box;
  const QString a = WriteFile(Path("a.pcf"));
  WriteFile(Path("b.pcf"));
  QDir(root_).mkdir("sub");
  QString newPath = "unset";
  EXPECT_FALSE(ops_.RenameFile(a, "A.PCF", newPath));  // letter case alone
  EXPECT_FALSE(ops_.RenameFile(a, "", newPath));
  box.expect("Rename Error",
             "Cannot rename file to \"sub\": a folder with the name you specified already exists.  Please enter a "
             "different file name.",
             Critical, 0, OK);
  EXPECT_FALSE(ops_.RenameFile(a, "sub", newPath));
  box.expect("Rename Error",
             "Cannot rename file to \"b.pcf\": a file with the name you specified already exists.  Please enter a "
             "different file name.",
             Critical, 0, OK);
  EXPECT_FALSE(ops_.RenameFile(a, "b.pcf", newPath));
  EXPECT_EQ(newPath, "unset");
  EXPECT_TRUE(ops_.RenameFile(a, "c", newPath));  // no extension added
  EXPECT_EQ(newPath, Path("c"));
  EXPECT_TRUE(Exists("c"));
  EXPECT_TRUE(ops_.RenameFile(Path("c"), "d.pcf", newPath));
}

// Each bad name (parent paths, "." and "..", a slash, or an embedded NUL) is refused by both
// RenameFile and RenameFolder with an error box each time. The final listing shows that nothing
// was created or moved next to "sub".
TEST_F(FileOps, RenameRefusesAnythingButANameInTheSameFolder) {
  ScriptedMessageBox box;
  const QString a = WriteFile(Path("sub/a.pcf"));
  QString newPath;
  for (const QString& name :
       {QString("../a.pcf"), QString(".."), QString("."), QString("x/y"), QString("a") + QChar(0) + "b"}) {
    box.expect("Rename Error", "", Critical, 0, OK);
    EXPECT_FALSE(ops_.RenameFile(a, name, newPath)) << name.toStdString();
    box.expect("Rename Error", "", Critical, 0, OK);
    EXPECT_FALSE(ops_.RenameFolder(Path("sub"), name, newPath)) << name.toStdString();
  }
  // shown() keeps every box in order, so first() is the box for "../a.pcf" from RenameFile.
  EXPECT_TRUE(box.shown().first().text.startsWith("Cannot rename to \"../a.pcf\": a name cannot contain"));
  EXPECT_TRUE(Exists("sub/a.pcf"));
  EXPECT_EQ(QDir(root_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"sub"});
}

// Renaming a read-only item asks "Confirm Rename" first. No returns false and keeps the file,
// while Yes renames the folder and writes its new path. The folder question ends in two spaces,
// and the text must match exactly.
TEST_F(FileOps, ReadOnlyItemsAreRenamedOnlyAfterYes) {
  ScriptedMessageBox box;
  const QString ro = WriteFile(Path("ro.pcf"));
  SetReadOnly(ro, true);
  QString newPath;
  box.expect("Confirm Rename", "Are you sure you want to rename the read-only file \"ro.pcf\" to \"new%s.pcf\"?",
             Rename, YesNo, No);
  EXPECT_FALSE(ops_.RenameFile(ro, "new%s.pcf", newPath));
  EXPECT_TRUE(Exists("ro.pcf"));
  QDir(root_).mkdir("old");
  SetReadOnly(Path("old"), true);
  box.expect("Confirm Rename", "Are you sure you want to rename the read-only folder \"old\" to \"new\"?  ", Rename,
             YesNo, Yes);
  EXPECT_TRUE(ops_.RenameFolder(Path("old"), "new", newPath));
  EXPECT_EQ(newPath, Path("new"));
  box.expect("Rename Error",
             "Cannot rename folder to \"ro.pcf\": a file with the name you specified already exists.  Please enter a "
             "different folder name.",
             Critical, 0, OK);
  // The same clash check applies to folders, with "folder" in both places in the error text.
  EXPECT_FALSE(ops_.RenameFolder(Path("new"), "ro.pcf", newPath));
}

TEST_F(FileOps, RenameOfAFolderThatIsGoneIsReported) {
  ScriptedMessageBox box;
  QString newPath;
  box.expect("Rename Error",
             "An unexpected error has occurred while trying to access the folder \"" + Path("none") +
                 "\".  Correct the problem and try again.\nError: (76) Path not found.",
             Critical, 0, OK);
  // A source folder that does not exist is reported with its full path and code 76, and the call
  // returns false.
  EXPECT_FALSE(ops_.RenameFolder(Path("none"), "x", newPath));
}

// The extension is added only when the second argument is true and the name does not already end
// in ".pcf", in any letter case. So "Box.PCF" is kept as it is, while "Box.pcfx" becomes
// "Box.pcfx.pcf".
TEST(FileOpsNames, PcfExtension) {
  EXPECT_EQ(cFileOps::AddPCFExtension("Box", true), "Box.pcf");
  EXPECT_EQ(cFileOps::AddPCFExtension("Box.PCF", true), "Box.PCF");
  EXPECT_EQ(cFileOps::AddPCFExtension("Box.pcfx", true), "Box.pcfx.pcf");
  EXPECT_EQ(cFileOps::AddPCFExtension("Box", false), "Box");
}

}  // namespace

namespace {

// All three files are read-only, so the first one asked about gets Cancel. The script expects no
// second file question, so any further box would fail the test. No file is deleted and no event is
// raised.
TEST_F(FileOps, CancelOnAReadOnlyFileStopsTheWholeFolderDelete) {
  const QString folder = Path("site");
  current_ = folder;
  for (const char* name : {"a.pcf", "b.pcf", "c.pcf"}) SetReadOnly(WriteFile(folder + "/" + name), true);
  ScriptedMessageBox box;
  box.expect("Delete Folder", "", Delete, YesNo, Yes);
  box.expect("Delete File", "", Delete, YesNoCancel, Cancel);  // no further question follows
  ops_.DeleteFolder();
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"a.pcf", "b.pcf", "c.pcf"}));
  EXPECT_TRUE(events_.isEmpty());
}

// The folder question has no words about PCF files, and Yes removes only the link. The target
// keeps its file and stays read-only. It lies outside root_, where TearDown does not reach, so the
// test makes it writable again itself.
TEST_F(FileOps, ALinkedFolderIsDeletedAsTheLink) {
  const QString elsewhere = platform::testing::MakeTempFolder("elsewhere");
  const QString kept = WriteFile(elsewhere + "/kept.pcf");
  SetReadOnly(elsewhere, true);
  ASSERT_TRUE(QFile::link(elsewhere, Path("linked")));
  current_ = Path("linked");
  ScriptedMessageBox box;
  box.expect("Delete Folder", "Are you sure you want to delete the folder \"linked\"?", Delete, YesNo, Yes);
  ops_.DeleteFolder();
  EXPECT_FALSE(QFileInfo(Path("linked")).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(kept));
  EXPECT_FALSE(QFileInfo(elsewhere).permissions() & QFile::WriteOwner);
  EXPECT_EQ(events_, QStringList{"folder deleted " + Path("linked")});
  SetReadOnly(elsewhere, false);
}

// The single delete asks the plain Yes/No question and removes the link. Inside a folder, the link
// reads as read-only because its target is, so the Yes/No/Cancel question comes. Yes then empties
// the folder, which goes too, while the target keeps its content and its read-only mode.
TEST_F(FileOps, ALinkedFileIsDeletedAsTheLinkAndWhatItPointsToKeepsItsMode) {
  const QString kept = WriteFile(platform::testing::MakeTempFolder("elsewhere") + "/kept.pcf", "kept");
  SetReadOnly(kept, true);
  ASSERT_TRUE(QFile::link(kept, Path("link.pcf")));
  selected_ = Path("link.pcf");
  ScriptedMessageBox box;
  box.expect("Delete File", "", Delete, 4 + 256, Yes);
  ops_.DeleteFile();
  // In a folder delete too.
  const QString folder = Path("site");
  current_ = folder;
  QDir(root_).mkdir("site");
  ASSERT_TRUE(QFile::link(kept, folder + "/link.pcf"));
  box.expect("Delete Folder", "", Delete, YesNo, Yes);
  box.expect("Delete File", "", Delete, YesNoCancel, Yes);  // it reads as read-only
  ops_.DeleteFolder();
  EXPECT_FALSE(QFileInfo(Path("link.pcf")).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_TRUE(QFileInfo::exists(kept));
  EXPECT_FALSE(QFileInfo(kept).permissions() & QFile::WriteOwner);
  SetReadOnly(kept, false);
}

}  // namespace
