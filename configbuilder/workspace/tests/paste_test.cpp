// Paste and numbered paste in a temporary folder: the "Copy of" names, cut
// into the same folder, clashes with a sub-folder and the replace question,
// the numbering of the copies, skipped and cancelled copies, and a paste
// that would replace its own source or leave the folder.
#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/paste_window.h"
#include "configbuilder/workspace/tests/cb_fixture.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

namespace {

using cbtest::ScriptedMessageBox;
using cbtest::SetReadOnly;
using cbtest::WriteFile;
// Icons for the scripted message box's expectations.
constexpr long Critical = MessageBoxCB::IconCritical;
constexpr long Replace = MessageBoxCB::IconReplace;
constexpr long Move = MessageBoxCB::IconMove;
// The replace questions expect this sum of 4 and 256. The continue-or-abort questions below expect
// the 4 alone.
constexpr long YesNo2 = 4 + 256;
constexpr long Yes = 6, No = 7, OK = 1;

// The Paste Special window as a script: its answers, and the progress lines
// the paste wrote.
struct PasteScript {
  // The value PasteN returns; false stands for cancelling the dialog.
  bool paste = true;
  QString target;
  // Answers that the paste reads back through StartNumber, Copies and IncrementInterval.
  long start = 1, copies = 1, step = 1;
  // Called after each progress line; true makes AbortPaste true.
  std::function<bool(const QStringList&)> cancelAfter;
  // The progress lines as the window would show them: one line per copy, with its result appended.
  QStringList lines;
  // The file name that the paste handed to PasteN.
  QString shownFor;
  // Set when the paste asks the window to wait for OK, which the tests show happens after a
  // failure or a cancel.
  bool waited = false;
  // Once true, it stays true for the rest of the paste.
  bool aborted = false;
};

// Reads its answers from a PasteScript held by reference and writes results back to it, so the
// script must outlive the window.
class ScriptedPasteWindow : public PasteNWindow {
 public:
  explicit ScriptedPasteWindow(PasteScript& s) : s_(s) {}
  bool AbortPaste() const override { return s_.aborted; }
  long Copies() const override { return s_.copies; }
  long IncrementInterval() const override { return s_.step; }
  long StartNumber() const override { return s_.start; }
  // The base name is trimmed, so "  Zero  " is used as "Zero".
  QString Target() const override { return s_.target.trimmed(); }
  bool PasteN(QString& sSourceFile) override {
    s_.shownFor = sSourceFile;
    return s_.paste;
  }
  void Status(QString& sMsg, bool bAppend, bool bMsgOnly) override {
    // An appended message, such as " OK.", completes the last line. Otherwise a new line holds the
    // message as given, or only the file name when the message is a path.
    if (bAppend && !s_.lines.isEmpty()) s_.lines.last() += sMsg;
    else s_.lines << (bMsgOnly ? sMsg : QFileInfo(sMsg).fileName());
    // cancelAfter is checked after every line, so a cancel takes effect at the next check of
    // AbortPaste.
    if (s_.cancelAfter && s_.cancelAfter(s_.lines)) s_.aborted = true;
  }
  void WaitForOkay() override { s_.waited = true; }

 private:
  PasteScript& s_;
};

class Paste : public cbtest::CBTest {
 protected:
  // Each test gets its own temporary root, with the source at src/a.pcf.
  void SetUp() override {
    CBTest::SetUp();
    root_ = platform::testing::MakeTempFolder("paste");
    current_ = root_;
    source_ = WriteFile(root_ + "/src/a.pcf", "contents of a");
    // The current folder is read from current_ at each call, so a test changes where the paste
    // goes by setting current_. The subscriptions are kept in subs_ so they stay live.
    subs_.push_back(ops_.GetCurrentFolder.subscribe([this](QString& f) { f = current_; }));
    subs_.push_back(ops_.FilePasted.subscribe([this](const QString& f) { pasted_ << QFileInfo(f).fileName(); }));
    // Every window the paste creates refers to script_, so reassigning script_ = {} between pastes
    // resets the same object the windows read.
    pastewindow::SetFactory([this] { return std::make_unique<ScriptedPasteWindow>(script_); });
  }
  void TearDown() override {
    // Makes files directly under the root writable again after the tests that set them read-only.
    for (const QString& name : QDir(root_).entryList(QDir::Files)) SetReadOnly(root_ + "/" + name, false);
  }
  // Lists files only, sorted by name, so sub-folders never appear.
  QStringList Files(const QString& folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
  // Gives an empty array when the file cannot be opened.
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QString root_, current_, source_;
  QStringList pasted_;
  PasteScript script_;
  cFileOps ops_;
  std::vector<platform::Subscription> subs_;
};

TEST_F(Paste, CopyIntoItsOwnFolderTakesTheNextCopyName) {
  ScriptedMessageBox box;
  current_ = root_ + "/src";
  for (int i = 0; i < 3; ++i) ops_.PasteFile(source_, false);
  // The names sort with "(" before "o", which is why "Copy of a.pcf" comes after the numbered
  // copies.
  EXPECT_EQ(Files(current_), (QStringList{"Copy (2) of a.pcf", "Copy (3) of a.pcf", "Copy of a.pcf", "a.pcf"}));
  // FilePasted reports each new name in the order the copies were made.
  EXPECT_EQ(pasted_, (QStringList{"Copy of a.pcf", "Copy (2) of a.pcf", "Copy (3) of a.pcf"}));
  EXPECT_EQ(Read(current_ + "/Copy (3) of a.pcf"), "contents of a");
}

TEST_F(Paste, CutIntoItsOwnFolderMovesNothing) {
  ScriptedMessageBox box;
  current_ = root_ + "/src";
  ops_.PasteFile(source_, true);
  EXPECT_EQ(Files(current_), QStringList{"a.pcf"});
  // The file stays where it is, yet it is still reported as pasted.
  EXPECT_EQ(pasted_, QStringList{"a.pcf"});
}

TEST_F(Paste, CopyAndCutIntoAnotherFolder) {
  ScriptedMessageBox box;
  const QString other = WriteFile(root_ + "/src/b.pcf", "b");
  ops_.PasteFile(source_, false);
  ops_.PasteFile(other, true);
  EXPECT_EQ(Files(root_), (QStringList{"a.pcf", "b.pcf"}));
  EXPECT_EQ(Files(root_ + "/src"), QStringList{"a.pcf"});
  EXPECT_EQ(Read(root_ + "/b.pcf"), "b");
  EXPECT_EQ(pasted_, (QStringList{"a.pcf", "b.pcf"}));
}

TEST_F(Paste, SubFolderOfTheSameNameBlocksThePaste) {
  ScriptedMessageBox box;
  QDir(root_).mkdir("a.pcf");
  box.expect("Copy/Paste Error",
             "This folder already contains a sub-folder named \"a.pcf\".  You will have to rename the sub-folder or "
             "paste the file in a different location.",
             Critical, 0, OK);
  ops_.PasteFile(source_, false);
  EXPECT_TRUE(QFileInfo(root_ + "/a.pcf").isDir());
  EXPECT_TRUE(pasted_.isEmpty());
}

TEST_F(Paste, ReplacingAFileAsksAndReplacesReadOnlyOnesToo) {
  ScriptedMessageBox box;
  const QString existing = WriteFile(root_ + "/a.pcf", QByteArray(2048, 'x'));
  SetReadOnly(existing, true);
  // An empty text leaves the text unchecked; the checks on shown() below test it instead.
  box.expect("Confirm Replace", "", Replace, YesNo2, No);
  ops_.PasteFile(source_, false);
  EXPECT_EQ(Read(existing).size(), 2048);
  EXPECT_TRUE(pasted_.isEmpty());
  const QString text = box.shown().last().text;
  // The question says "read-only" when the existing file is. Sizes are shown in KB with one
  // decimal: 2048 bytes gives 2.0 KB, and the 13-byte source gives 0.0 KB.
  EXPECT_TRUE(
      text.startsWith("This folder already contains a read-only file named \"a.pcf\".\n\n"
                      "Would you like to replace the existing file\n     2.0 KB, modified on "))
      << text.toStdString();
  EXPECT_TRUE(text.contains("\n\nwith this one?\n     0.0 KB, modified on ")) << text.toStdString();

  box.expect("Confirm Replace", "", Move, YesNo2, Yes);  // a cut asks with the move icon
  ops_.PasteFile(source_, true);
  // Answering Yes replaces even the read-only file, and the cut removes the source.
  EXPECT_EQ(Read(existing), "contents of a");
  EXPECT_FALSE(QFileInfo::exists(source_));
  EXPECT_EQ(pasted_, QStringList{"a.pcf"});
}

TEST_F(Paste, NumberedCopiesFollowTheBaseName) {
  struct Case {
    const char* base;
    long start, copies, step;
    QStringList names;
  };
  // Number n is start + n × step, and ".pcf" is added. A base without [#] gets " (n)". The results
  // match each [#] becoming a %0 token that is filled once: "Box[#]00" reads as %000 and gives
  // 007, and a second [#] is left as %0. Zero copies make nothing.
  const Case cases[] = {
      {"Room [#].pcf", 5, 3, 10, {"Room 5.pcf", "Room 15.pcf", "Room 25.pcf"}},
      {"Room", 1, 2, 1, {"Room (1).pcf", "Room (2).pcf"}},
      {"A[#]B[#]", 1, 1, 1, {"A1B%0.pcf"}},
      {"Box[#]00", 7, 1, 1, {"Box007.pcf"}},
      {"  Zero  ", 1, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    ScriptedMessageBox box;
    current_ = platform::testing::MakeTempFolder("numbered");
    pasted_.clear();
    // Resets the lines, the abort flag and the rest, so nothing carries over from the last case.
    script_ = {};
    script_.target = c.base;
    script_.start = c.start;
    script_.copies = c.copies;
    script_.step = c.step;
    ops_.PasteFileN(source_, false);
    QStringList sorted = c.names;
    sorted.sort();
    EXPECT_EQ(Files(current_), sorted);
    EXPECT_EQ(script_.shownFor, "a.pcf");
    QStringList lines;
    for (const QString& name : c.names) lines << name + " OK.";
    EXPECT_EQ(script_.lines, lines);
    // Only the last copy made is reported as pasted.
    EXPECT_EQ(pasted_, c.names.isEmpty() ? QStringList{} : QStringList{c.names.last()});
    EXPECT_FALSE(script_.waited);  // every copy made: the window closes by itself
  }
}

TEST_F(Paste, NumberedCutDeletesTheSourceOnlyWhenEveryCopyWasMade) {
  ScriptedMessageBox box;
  script_.target = "R[#]";
  script_.copies = 3;
  WriteFile(root_ + "/R2.pcf", "old");
  box.expect("Confirm Replace", "", Move, YesNo2, No);
  ops_.PasteFileN(source_, true);
  // Declining to replace R2 marks that copy Failed!, and the paste goes on with R3.
  EXPECT_EQ(script_.lines, (QStringList{"R1.pcf OK.", "R2.pcf Failed!", "R3.pcf OK."}));
  // Because one copy was not made, the cut keeps its source and the window waits for OK.
  EXPECT_TRUE(QFileInfo::exists(source_));
  EXPECT_EQ(Read(root_ + "/R2.pcf"), "old");
  EXPECT_EQ(pasted_, QStringList{"R3.pcf"});
  EXPECT_TRUE(script_.waited);

  script_ = {};
  script_.target = "S[#]";
  script_.copies = 2;
  ops_.PasteFileN(source_, true);
  EXPECT_FALSE(QFileInfo::exists(source_));
  EXPECT_EQ(Read(root_ + "/S2.pcf"), "contents of a");
  EXPECT_FALSE(script_.waited);
}

TEST_F(Paste, SubFolderInTheWayAsksContinueOrAbort) {
  ScriptedMessageBox box;
  script_.target = "F[#]";
  script_.copies = 3;
  QDir(root_).mkdir("F1.pcf");
  QDir(root_).mkdir("F2.pcf");
  const QString text =
      "This folder already contains a sub-folder named \"F1.pcf\".  This copy of the file will not "
      "be created.";
  // Yes continues past F1. No then aborts at F2, so F3 is never tried.
  box.expect("Copy/Paste Error", text, Critical, 4, Yes);  // Continue
  box.expect("Copy/Paste Error", "", Critical, 4, No);     // Abort
  ops_.PasteFileN(source_, false);
  EXPECT_EQ(script_.lines, (QStringList{"F1.pcf Failed!", "F2.pcf Failed!"}));
  EXPECT_EQ(Files(root_), QStringList{});
  EXPECT_TRUE(pasted_.isEmpty());
  EXPECT_TRUE(script_.waited);
}

TEST_F(Paste, CancelStopsAfterTheCopyInProgress) {
  ScriptedMessageBox box;
  script_.target = "C[#]";
  script_.copies = 5;
  // Cancels once the second line is complete, which means during the third copy's turn.
  script_.cancelAfter = [](const QStringList& lines) { return lines.size() == 2 && lines.last().endsWith("OK."); };
  ops_.PasteFileN(source_, false);
  // The third copy is not made; an aborted line follows and the window waits.
  EXPECT_EQ(script_.lines, (QStringList{"C1.pcf OK.", "C2.pcf OK.", "Paste Operation Aborted on User Request!"}));
  EXPECT_EQ(Files(root_), (QStringList{"C1.pcf", "C2.pcf"}));
  EXPECT_EQ(pasted_, QStringList{"C2.pcf"});
  EXPECT_TRUE(script_.waited);
}

TEST_F(Paste, DialogCancelledCopiesNothing) {
  ScriptedMessageBox box;
  script_.paste = false;
  ops_.PasteFileN(source_, false);
  // When PasteN returns false, nothing is copied and no line is written.
  EXPECT_TRUE(script_.lines.isEmpty());
  EXPECT_TRUE(Files(root_).isEmpty());
}

TEST_F(Paste, APasteNeverReplacesItsOwnSource) {
  ScriptedMessageBox box;
  // The numbered name of one copy is the source's own name.
  current_ = root_ + "/src";
  script_.target = "[#]";
  script_.start = 0;
  script_.copies = 1;
  source_ = WriteFile(current_ + "/0.pcf", "zero");
  box.expect("Cut/Paste Error",
             "The file \"0.pcf\" is the file being pasted.  A file cannot replace itself, so this copy of the file "
             "will not be created.",
             Critical, 4, Yes);
  // The refusal asks whether to continue, and answering Yes leaves the source as it is and marks
  // the copy Failed!.
  ops_.PasteFileN(source_, true);
  EXPECT_EQ(Read(source_), "zero");
  EXPECT_EQ(script_.lines, QStringList{"0.pcf Failed!"});

  // The current folder is the source's folder under another path.
  ASSERT_TRUE(QFile::link(root_ + "/src", root_ + "/link"));
  current_ = root_ + "/link";
  box.expect("Cut/Paste Error", "", Critical, 0, OK);
  // Through the link, the current folder is the source's own folder under another path, and both a
  // cut and a copy are refused with a single OK.
  ops_.PasteFile(source_, true);
  box.expect("Copy/Paste Error", "", Critical, 0, OK);
  ops_.PasteFile(source_, false);
  EXPECT_EQ(Read(source_), "zero");
  EXPECT_TRUE(pasted_.isEmpty());
}

TEST_F(Paste, ABaseNameThatLeadsOutOfTheFolderIsRefused) {
  ScriptedMessageBox box;
  current_ = root_ + "/src";
  script_.target = "../[#]";
  box.expect("Copy/Paste Error", "", Critical, 0, OK);
  // The base is refused before any copy, with one error and no progress lines.
  ops_.PasteFileN(source_, false);
  EXPECT_EQ(Files(root_), QStringList{});
  EXPECT_EQ(Files(root_ + "/src"), QStringList{"a.pcf"});
  EXPECT_TRUE(script_.lines.isEmpty());
}

}  // namespace

// Links, second mounts, a full disk and the file-size limit, made in the test.
class PasteSafety : public Paste {
 protected:
  // Whole seconds, so that a copy is compared with its source to the second.
  static qint64 Seconds(const QString& path) { return QFileInfo(path).lastModified().toSecsSinceEpoch(); }
  QStringList All(const QString& folder) const {
    // Hidden and system entries are listed too, so any leftover partial file would show.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }
};

// A paste that a full disk or the file-size limit cuts short is reported,
// keeps the file it would have replaced and leaves nothing half-written.
TEST_F(PasteSafety, ReplaceKeepsTheOldFileUntilTheCopyIsWhole) {
  // 256 KiB is four times the 64 KiB that either limit below allows.
  const QString big = WriteFile(root_ + "/src/big.pcf", QByteArray(256 * 1024, 'b'));
  for (const bool fullDisk : {true, false}) {
    SCOPED_TRACE(fullDisk ? "a full disk" : "the file-size limit");
    current_ = root_ + (fullDisk ? "/disk" : "/limited");
    QDir().mkpath(current_);
    std::optional<platform::testing::ScopedMount> disk;
    std::optional<platform::testing::ScopedFileSizeLimit> limit;
    if (fullDisk) {
      // A 64 KiB tmpfs mounted on the target folder. When the machine refuses the mount, this half
      // is skipped with a note.
      disk.emplace(platform::testing::ScopedMount::Tmpfs(current_, 64 * 1024));
      if (!disk->ok()) {
        std::cout << "a full disk is not tried: " << disk->why().toStdString() << "\n";
        continue;
      }
    } else {
      // Limits the size of files this process writes to 64 KiB.
      limit.emplace(64 * 1024);
      ASSERT_TRUE(limit->ok()) << limit->why().toStdString();
    }
    const QString old = WriteFile(current_ + "/big.pcf", "the old file");
    ScriptedMessageBox box;
    box.expect("Confirm Replace", "", Replace, YesNo2, Yes);
    // Both limits are reported as error 61, Disk full.
    box.expect("Copy/Paste Error",
               "An unexpected error has occurred while pasting the file \"big.pcf\".  Correct the problem and try "
               "again.\nError: (61) Disk full.",
               Critical, 0, OK);
    ops_.PasteFile(big, false);
    EXPECT_EQ(Read(old), "the old file");
    EXPECT_EQ(All(current_), QStringList{"big.pcf"});  // nothing half-written left behind
    EXPECT_TRUE(pasted_.isEmpty());

    // A cut across file systems: the source stays as well.
    if (fullDisk) {
      box.expect("Confirm Replace", "", Move, YesNo2, Yes);
      box.expect("Cut/Paste Error", "", Critical, 0, OK);
      ops_.PasteFile(big, true);
      EXPECT_EQ(Read(old), "the old file");
      EXPECT_EQ(Read(big).size(), 256 * 1024);
      EXPECT_EQ(All(current_), QStringList{"big.pcf"});
    }

    // A numbered copy over an existing one, the same.
    script_.target = "big";
    script_.copies = 1;
    WriteFile(current_ + "/big (1).pcf", "old copy");
    box.expect("Confirm Replace", "", Replace, YesNo2, Yes);
    box.expect("Copy/Paste Error", "", Critical, 4, No);
    ops_.PasteFileN(big, false);
    EXPECT_EQ(Read(current_ + "/big (1).pcf"), "old copy");
    EXPECT_EQ(All(current_), (QStringList{"big (1).pcf", "big.pcf"}));
    EXPECT_TRUE(pasted_.isEmpty());
  }
}

// A copy that cannot take the old file's place (a file mounted on that
// name cannot be renamed over) is reported, never as pasted, and leaves
// nothing behind: by a plain paste and by a numbered one.
TEST_F(PasteSafety, ACopyThatCannotTakeTheOldFilesPlaceIsReported) {
  current_ = root_ + "/busy";
  QDir().mkpath(current_);
  const QString other = WriteFile(root_ + "/other.pcf", "mounted");
  WriteFile(current_ + "/a.pcf", "old");
  WriteFile(current_ + "/a (1).pcf", "old copy");
  // A bind mount on a.pcf, which needs privileges; without them the test is skipped.
  auto first = platform::testing::ScopedMount::Bind(other, current_ + "/a.pcf");
  if (!first.ok()) GTEST_SKIP() << first.why().toStdString();
  auto second = platform::testing::ScopedMount::Bind(other, current_ + "/a (1).pcf");
  ASSERT_TRUE(second.ok()) << second.why().toStdString();
  ScriptedMessageBox box;
  box.expect("Confirm Replace", "", Replace, YesNo2, Yes);
  box.expect("Copy/Paste Error", "", Critical, 0, OK);
  ops_.PasteFile(source_, false);
  ASSERT_EQ(box.shown().size(), 2);
  EXPECT_TRUE(box.shown()[1].text.startsWith("An unexpected error has occurred while pasting the file \"a.pcf\"."))
      << box.shown()[1].text.toStdString();
  script_.target = "a";
  script_.copies = 1;
  box.expect("Confirm Replace", "", Replace, YesNo2, Yes);
  box.expect("Copy/Paste Error", "", Critical, 4, No);
  ops_.PasteFileN(source_, false);
  // The numbered paste hits the same refusal at "a (1).pcf" and answers No to continuing.
  EXPECT_EQ(script_.lines, QStringList{"a (1).pcf Failed!"});
  EXPECT_TRUE(pasted_.isEmpty());
  EXPECT_EQ(All(current_), (QStringList{"a (1).pcf", "a.pcf"}));
  // a.pcf still shows the mounted file's contents, so the old file was not replaced.
  EXPECT_EQ(Read(current_ + "/a.pcf"), "mounted");
}

// The source reached under another path is judged by its device and inode:
// through a second mount of its folder (where the machine allows one) and
// through hard links, which any user can make.
TEST_F(PasteSafety, TheSourceReachedThroughASecondMountOrAHardLinkIsNeverDeleted) {
  const QString zero = WriteFile(root_ + "/src/0.pcf", "zero");
  for (const bool mounted : {true, false}) {
    SCOPED_TRACE(mounted ? "a second mount" : "hard links");
    current_ = root_ + (mounted ? "/second" : "/linked");
    QDir().mkpath(current_);
    std::optional<platform::testing::ScopedMount> mount;
    if (mounted) {
      // Mounts the source folder a second time at current_, so the same files appear under another
      // path.
      mount.emplace(platform::testing::ScopedMount::Bind(root_ + "/src", current_));
      if (!mount->ok()) {
        std::cout << "a second mount is not tried: " << mount->why().toStdString() << "\n";
        continue;
      }
    } else {
      // Hard links give the same files new names in another folder.
      for (const char* name : {"a.pcf", "0.pcf"}) {
        std::error_code error;
        std::filesystem::create_hard_link(QFile::encodeName(root_ + "/src/" + name).toStdString(),
                                          QFile::encodeName(current_ + "/" + name).toStdString(), error);
        ASSERT_FALSE(error) << name << ": " << error.message();
      }
    }
    ScriptedMessageBox box;
    const QString onItself =
        "The file \"a.pcf\" is the file being pasted.  A file cannot replace itself, so this copy of the file will "
        "not be created.";
    box.expect("Copy/Paste Error", onItself, Critical, 0, OK);
    ops_.PasteFile(source_, false);
    box.expect("Cut/Paste Error", onItself, Critical, 0, OK);
    ops_.PasteFile(source_, true);
    // A numbered copy whose name is the source's own.
    script_.target = "[#]";
    script_.start = 0;
    script_.copies = 1;
    box.expect("Cut/Paste Error", "", Critical, 4, Yes);
    // Start 0 with [#] names the single copy "0.pcf", the source's own name, reached through the
    // other path.
    ops_.PasteFileN(zero, true);
    EXPECT_EQ(Read(source_), "contents of a");
    EXPECT_EQ(Read(zero), "zero");
    // Both folders still hold both files, so no cut removed anything.
    EXPECT_EQ(Files(root_ + "/src"), (QStringList{"0.pcf", "a.pcf"}));
    EXPECT_EQ(Files(current_), (QStringList{"0.pcf", "a.pcf"}));
    EXPECT_TRUE(pasted_.isEmpty());
  }
}

TEST_F(PasteSafety, ReplacingALinkReplacesTheLinkAndNeverTouchesWhatItPointsTo) {
  ScriptedMessageBox box;
  const QString elsewhere = WriteFile(platform::testing::MakeTempFolder("elsewhere") + "/kept.pcf", "kept");
  SetReadOnly(elsewhere, true);
  // The name a.pcf is a link to a read-only file in another folder.
  ASSERT_TRUE(QFile::link(elsewhere, root_ + "/a.pcf"));
  box.expect("Confirm Replace", "", Replace, YesNo2, Yes);
  ops_.PasteFile(source_, false);
  EXPECT_FALSE(QFileInfo(root_ + "/a.pcf").isSymLink());
  EXPECT_EQ(Read(root_ + "/a.pcf"), "contents of a");
  EXPECT_EQ(Read(elsewhere), "kept");
  // The target's permissions stay as they were too.
  EXPECT_FALSE(QFileInfo(elsewhere).permissions() & QFile::WriteOwner);
  SetReadOnly(elsewhere, false);

  // A dangling link in the way is asked about and replaced, nothing written where it pointed.
  const QString nowhere = root_ + "/nowhere/b.pcf";
  // A dangling link named b.pcf, whose target folder does not exist.
  ASSERT_TRUE(QFile::link(nowhere, root_ + "/b.pcf"));
  const QString b = WriteFile(root_ + "/src/b.pcf", "b");
  box.expect("Confirm Replace", "", Move, YesNo2, Yes);
  ops_.PasteFile(b, true);
  EXPECT_EQ(Read(root_ + "/b.pcf"), "b");
  EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(PasteSafety, APastedCopyKeepsItsSourcesModificationTime) {
  ScriptedMessageBox box;
  // Four hundred days back, so a fresh modification time would differ clearly.
  const QDateTime then = QDateTime::currentDateTime().addDays(-400);
  {
    QFile f(source_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(then, QFileDevice::FileModificationTime));
  }
  ops_.PasteFile(source_, false);
  script_.target = "N[#]";
  script_.copies = 2;
  ops_.PasteFileN(source_, false);
  for (const char* name : {"a.pcf", "N1.pcf", "N2.pcf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Seconds(root_ + "/" + QLatin1String(name)), then.toSecsSinceEpoch());
  }
}

TEST_F(PasteSafety, ANumberedCutThatCannotRemoveItsSourceSaysSo) {
  const QString folder = root_ + "/src";
  script_.target = "R[#]";
  script_.copies = 2;
  // A read-only folder keeps its entries from being removed, so the cut can copy but cannot delete
  // its source.
  SetReadOnly(folder, true);
  {
    platform::testing::PermissionsChecked checked;
    ScriptedMessageBox box;
    box.expect("Cut/Paste Error",
               "An unexpected error has occurred while trying to delete the file \"a.pcf\".  Correct the problem and "
               "try again.\nError: (70) Permission denied.",
               Critical, 0, OK);
    ops_.PasteFileN(source_, true);
  }
  SetReadOnly(folder, false);
  EXPECT_TRUE(QFileInfo::exists(source_));
  EXPECT_EQ(Files(root_), (QStringList{"R1.pcf", "R2.pcf"}));
  // The copies were made, so the last one is reported as pasted even though the source stayed.
  EXPECT_EQ(pasted_, QStringList{"R2.pcf"});
}
