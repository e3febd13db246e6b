// Saved jobs: the jobs folder in the suite's data folder, the job list, and
// opening, saving and deleting jobs in a temporary folder.
#include "balancing/core/awb_strings.h"
#include "balancing/core/cAWBSavedJobs.h"
#include "outside/helpers/registry_helper.h"
#include "outside/jobs/job_store.h"
#include "platform/testing/file_calls.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/file_lock.h"
#include "platform/testing/test_env.h"
#include "platform/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace jobs;

using helpers::RegistryHelper;
using platform::testing::ReadAll;

namespace {

// Each test gets its own data folder, with the string table loaded and scripted message boxes. Job
// files are written straight into the jobs folder, so the listing and opening code reads them as
// it would on a technician's disk.
class SavedJobsTest : public ::testing::Test {
 protected:
  // The string table is loaded before any box text is built, and the data folder is set before any
  // test calls InitSavedJobs, which makes the jobs folder from it.
  void SetUp() override {
    awb::UseAWBStringTable();
    UseDataFolder(data_);
  }

  // The registry value is written again by tests that try other data folders. Each later
  // InitSavedJobs reads whichever value was written last.
  static void UseDataFolder(const QString& folder) {
    RegistryHelper::WriteString(RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix", "DataFolder", folder);
  }
  // The jobs folder InitSavedJobs is expected to make: "Palix AWB" inside the data folder.
  QString jobs() const { return QDir(data_).filePath("Palix AWB"); }
  // ASSERT_TRUE inside a void helper returns only from the helper. A failed open skips the write,
  // but the calling test goes on.
  void write(const QString& file, const QByteArray& bytes) const {
    QFile f(QDir(jobs()).filePath(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A job file whose header holds headerName.
  void writeJob(const QString& file, const QString& headerName) const {
    // headerName is put into the JSON unescaped, so it must not hold a quote or backslash that
    // would change the document.
    write(
        file,
        QStringLiteral(R"({"format":"PalixAWB job","version":1,"header":{"JobName":"%1"}})").arg(headerName).toUtf8());
  }
  // Names keep the order JobHeaders returns them in, so the tests below also check that order.
  static QStringList Names(const JobHeaderList& headers) {
    QStringList names;
    for (const auto& h : headers) names << h->JobName();
    return names;
  }

  // Every fixture instance makes a fresh temporary folder, so jobs, locks and journals never carry
  // over between tests.
  QString data_ = platform::testing::MakeTempFolder("data");
  // Expected boxes are queued here in order. remaining() counts those not yet shown.
  platform::testing::ScriptedBoxes boxes_;
};

const char* kNotSaved = "Job Not Saved";

}  // namespace

// The data folder is given plain, with a trailing "/" and with a trailing "\", and InitSavedJobs
// must succeed for each.
TEST_F(SavedJobsTest, JobsFolderIsMadeInTheDataFolderWithOrWithoutTrailingSeparator) {
  for (const QString& base : {data_, data_ + "/", data_ + "\\"}) {
    UseDataFolder(base);
    cAWBSavedJobs saved;
    ASSERT_TRUE(saved.InitSavedJobs()) << base.toStdString();
    if (base.endsWith("\\")) continue;  // a Windows-style separator is kept as it stands
    EXPECT_EQ(saved.JobsFolder(), jobs());
    EXPECT_TRUE(QDir(jobs()).exists());
  }
}

// A jobs folder that cannot be made is told, naming it and the part of its
// path that failed with the system's reason.
TEST_F(SavedJobsTest, AJobsFolderThatCannotBeMadeIsToldWithWhichFolderAndWhy) {
  // A plain file stands where the data folder should be, so making the jobs folder under it fails
  // with "Not a directory".
  const QString file = QDir(data_).filePath("file-not-folder");
  QFile(file).open(QIODevice::WriteOnly);
  const QString loop = QDir(data_).filePath("loop");
  ASSERT_TRUE(QDir(data_).mkdir("loop"));
  // A symbolic link pointing at itself sits where the jobs folder goes, so making it fails with
  // "Too many levels of symbolic links".
  ASSERT_TRUE(QFile::link(loop + "/Palix AWB", loop + "/Palix AWB"));  // a link to itself
  const struct {
    QString data;
    QString why;
  } cases[] = {
      {file, file + ": Not a directory"},
      {loop, loop + "/Palix AWB: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.toStdString());
    UseDataFolder(c.data);
    // The box names the full jobs folder path, then, after a blank line, the path that failed and
    // the system's reason.
    boxes_
        .expect("No Jobs Folder", "Palix Air and Water Balancing Tool cannot make the folder " + c.data +
                                      "/Palix AWB it keeps its jobs in, and without it can keep no job. It will now "
                                      "close.\n\n" +
                                      c.why)
        .icon(platform::mb::Critical);
    cAWBSavedJobs none;
    EXPECT_FALSE(none.InitSavedJobs());
    // After a failure, JobsFolder stays empty, and no folder is recorded.
    EXPECT_EQ(none.JobsFolder(), "");
  }
  // Checks that both expected boxes were shown, one for each case.
  EXPECT_EQ(boxes_.remaining(), 0);
}

// Only files ending in .awb, in any case, are listed; .txt and .awb.bak are passed over. A file
// whose JSON is cut short is left out rather than failing the listing.
TEST_F(SavedJobsTest, ListsJobFilesByTheirHeadersAndLeavesOutDamagedOnes) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  writeJob("Bravo.awb", "Bravo");
  writeJob("ALPHA.AWB", "ALPHA");
  writeJob("Charlie.txt", "Charlie");
  writeJob("Delta.awb.bak", "Delta");
  write("Broken.awb", "{\"format\":\"PalixAWB job\",\"version\":1,\"hea");
  // Names come from the headers, not from the file names.
  EXPECT_EQ(Names(saved.JobHeaders()), (QStringList{"ALPHA", "Bravo"}));
  // Listed anew on every read.
  QFile::remove(QDir(jobs()).filePath("Bravo.awb"));
  // Removing a file between calls changes the list, so nothing is cached between reads.
  EXPECT_EQ(Names(saved.JobHeaders()), (QStringList{"ALPHA"}));
}

// Every kind of file that cannot open is left out of the list. Each reason is collected and shown
// once in a single box.
TEST_F(SavedJobsTest, EveryListedJobOpensAndTheFilesLeftOutAreToldOnceWithTheirReasons) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  writeJob("Good.awb", "Good");
  writeJob("Empty.awb", "");
  writeJob("Dots.awb", "Wing A..B");
  write("Broken.awb", "{\"format\":\"PalixAWB job\",\"version\":1,\"hea");
  writeJob("Locked.awb", "Locked");
  writeJob("Back\\slash.awb", "Back");
  // No listing has happened yet, so there is nothing left out to show and no box is expected.
  saved.ShowLeftOutJobs();  // nothing listed yet: nothing to tell
  const platform::testing::PermissionsChecked checked;
  // Leaving the owner only write permission makes reading Locked.awb fail with "Permission
  // denied".
  ASSERT_TRUE(QFile::setPermissions(QDir(jobs()).filePath("Locked.awb"), QFileDevice::WriteOwner));
  const JobHeaderList headers = saved.JobHeaders();
  EXPECT_EQ(Names(headers), QStringList{"Good"});
  // Each listed name must open without throwing. A job is listed only if it can be opened by its
  // header's name.
  for (const QString& name : Names(headers)) EXPECT_NO_THROW(saved.InitCurrentJob(name));
  // The reasons come in file-name order. Most give the bare file name, but the permission failure
  // gives the full path of Locked.awb.
  const QString text = "These job files in " + jobs() +
                       " are not in the job list, because they cannot be opened:\n\n"
                       "Back\\slash.awb: \"Back\\slash\" cannot be the name of a job file.\n"
                       "Broken.awb: line 1, column 42: unterminated string\n"
                       "Dots.awb: header.JobName: \"Wing A..B\" cannot be the name of a job file.\n"
                       "Empty.awb: header.JobName: \"\" cannot be the name of a job file.\n" +
                       QDir(jobs()).filePath("Locked.awb") + ": Permission denied";
  boxes_.expect("Jobs Left Out of the List", text).icon(platform::mb::Exclamation);
  saved.ShowLeftOutJobs();
  saved.JobHeaders();
  // A second listing found the same files for the same reasons, so ShowLeftOutJobs shows nothing.
  saved.ShowLeftOutJobs();  // the same files for the same reasons: told once
  // Another file left out: told again, with every file.
  writeJob("Slash.awb", "a/b");
  saved.JobHeaders();
  boxes_.expect("Jobs Left Out of the List",
                text + "\nSlash.awb: header.JobName: \"a/b\" cannot be the name of a job file.");
  saved.ShowLeftOutJobs();
  EXPECT_EQ(boxes_.remaining(), 0);
}

// A file renamed by hand, whose header names another job file, and a file
// whose name is no UTF-8 would not open from the list: they are told.
TEST_F(SavedJobsTest, AFileRenamedByHandOrNamedInNoUtf8IsLeftOutWithItsReason) {
  // Files whose header names a different job file, and a file whose name is not valid UTF-8, are
  // left out with a reason, because opening by header name would reach another file or none.
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  writeJob("Site.awb", "Site");
  writeJob("Site copy.awb", "Site");
  writeJob("Echo.awb", "Another name");
  {
    QFile raw;
    // The name's raw bytes hold a Latin-1 byte that is not valid UTF-8. ::open is used with these
    // bytes so that QFile does not re-encode the name.
    const QByteArray latin1 = QFile::encodeName(jobs()) + "/Caf\xe9.awb";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // AutoCloseHandle makes QFile close the descriptor when raw goes out of scope at the end of
    // the block.
    ASSERT_TRUE(raw.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    raw.write(R"({"format":"PalixAWB job","version":1,"header":{"JobName":"Cafe"}})");
  }
  // Site copy.awb's header also says "Site", but only Site.awb, the file named after it, is
  // listed.
  EXPECT_EQ(Names(saved.JobHeaders()), QStringList{"Site"});
  boxes_
      .expect("Jobs Left Out of the List",
              "These job files in " + jobs() + " are not in the job list, because they cannot be opened:\n\n" +
                  "Echo.awb: its header names the job \"Another name\", whose file is Another name.awb; this file "
                  "opens only under that name.\n"
                  "Site copy.awb: its header names the job \"Site\", whose file is Site.awb; this file opens only "
                  "under that name.\n" +
                  QStringLiteral("Caf\uFFFD.awb: the file's name is not valid UTF-8 text, so the job cannot be "
                                 "opened by it."))
      .icon(platform::mb::Exclamation);
  // The file with the bad name is shown with the Unicode replacement character where the Latin-1
  // byte was.
  saved.ShowLeftOutJobs();
  EXPECT_EQ(boxes_.remaining(), 0);
}

// A link among the job files to a pipe is never waited on: the list leaves
// it out and says why.
TEST_F(SavedJobsTest, ALinkToAPipeAmongTheJobFilesIsLeftOutWithItsReasonAndNeverWaitedOn) {
  // Opening a pipe for reading could block the listing forever, so the link is detected and left
  // out before any read.
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  writeJob("Good.awb", "Good");
  const QString fifo = QDir(data_).filePath("pipe");
  // The pipe sits in the data folder, and only a link to it is placed among the job files.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(fifo, QDir(jobs()).filePath("Pipe.awb")));
  // The watch opens the pipe's write end, which blocks until some reader opens the other end.
  platform::testing::FifoWatch watch(fifo, O_WRONLY);
  const JobHeaderList headers = saved.JobHeaders();
  // If the listing had opened the link for reading, the watch's open would have returned.
  EXPECT_FALSE(watch.returned()) << "the listing waited on the pipe";
  EXPECT_EQ(Names(headers), QStringList{"Good"});
  boxes_
      .expect("Jobs Left Out of the List",
              "These job files in " + jobs() + " are not in the job list, because they cannot be opened:\n\n" +
                  QDir(jobs()).filePath("Pipe.awb") +
                  " is not a plain file (a pipe, a device or a folder stands in its place)")
      .icon(platform::mb::Exclamation);
  // For this reason the box gives the link's full path.
  saved.ShowLeftOutJobs();
  EXPECT_EQ(boxes_.remaining(), 0);
}

// DeleteJob takes only a name from the last JobHeaders result, and it matches the header's name.
TEST_F(SavedJobsTest, DeleteTakesTheNameOfTheLastListingsHeader) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  writeJob("Alpha.awb", "Alpha");
  EXPECT_FALSE(saved.DeleteJob("Alpha"));  // nothing listed yet
  saved.JobHeaders();
  writeJob("Late.awb", "Late");
  // Late.awb was written after the listing, so it is refused and its file stays.
  EXPECT_FALSE(saved.DeleteJob("Late"));  // not in the last listing
  EXPECT_TRUE(QFile::exists(QDir(jobs()).filePath("Late.awb")));

  writeJob("Echo.awb", "Another name");
  saved.JobHeaders();
  // Echo.awb is not listed at all, because its header names another file.
  EXPECT_FALSE(saved.DeleteJob("Echo"));          // the header's name counts, not the file's
  EXPECT_FALSE(saved.DeleteJob("Another name"));  // ... and no file of that name exists
  EXPECT_TRUE(QFile::exists(QDir(jobs()).filePath("Echo.awb")));

  // Making Alpha.awb read-only does not stop its deletion; the job is still deleted below.
  QFile::setPermissions(QDir(jobs()).filePath("Alpha.awb"), QFileDevice::ReadOwner);
  QString name = "Alpha";
  EXPECT_TRUE(saved.DeleteJob(name));
  // The name passed in comes back unchanged.
  EXPECT_EQ(name, "Alpha");
  EXPECT_FALSE(QFile::exists(QDir(jobs()).filePath("Alpha.awb")));
  // A second delete of the same job fails, because its file is gone.
  EXPECT_FALSE(saved.DeleteJob("Alpha"));  // already gone
}

// Deleting a job removes its file, its journal and the journals kept beside it as damaged-<stamp>,
// damaged-<stamp>-N or other-file-<stamp>, and nothing that only starts with the same text.
TEST_F(SavedJobsTest, DeletingAJobDeletesItsJournalAndTheJournalsKeptBesideItAndNothingElse) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  saved.InitCurrentJob("Alpha");
  // The first save writes the job file. The save after adding a device must leave
  // Alpha.awb.journal, as the assert below requires.
  ASSERT_TRUE(saved.SaveCurrentJob());
  saved.CurrentJob()->Devices()->Add("0B0000000001", "", "VAV-1", true, true);
  ASSERT_TRUE(saved.SaveCurrentJob());
  ASSERT_TRUE(QFile::exists(QDir(jobs()).filePath("Alpha.awb.journal")));
  write("Alpha.awb.journal.damaged-20260101-101010", "kept");
  write("Alpha.awb.journal.damaged-20260101-101010-2", "kept");
  write("Alpha.awb.journal.other-file-20260101-101010", "kept");
  // Files that only look like it stay: notes of the technician's, another
  // job's journal, and a job whose name begins like a kept journal.
  write("Alpha.awb.journal.damaged-notes", "mine");
  // The lower-case name is treated as a different job's journal, so names are matched with case.
  write("alpha.awb.journal", "another job's");
  // This is a job file of its own whose name begins like a kept journal. Its .awb ending keeps it
  // from matching.
  writeJob("Alpha.awb.journal.damaged-20260101-101010.awb", "Alpha.awb.journal.damaged-20260101-101010");
  saved.JobHeaders();
  EXPECT_TRUE(saved.DeleteJob("Alpha"));
  QStringList left = QDir(jobs()).entryList(QDir::Files);
  left.sort();
  // The sorted listing holds just the three look-alikes; Alpha.awb, its journal and the three kept
  // journals are gone.
  EXPECT_EQ(left, (QStringList{"Alpha.awb.journal.damaged-20260101-101010.awb", "Alpha.awb.journal.damaged-notes",
                               "alpha.awb.journal"}));
}

TEST_F(SavedJobsTest, AJobWhoseJournalIsDamagedOpensWithEveryGoodRecordAndABox) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  saved.InitCurrentJob("North");
  ASSERT_TRUE(saved.SaveCurrentJob());
  // Each device is added and saved in turn, so the journal holds one record line per device.
  for (const char* nid : {"0B0000000001", "0B0000000002", "0B0000000003"}) {
    saved.CurrentJob()->Devices()->Add(nid, "", nid, true, true);
    ASSERT_TRUE(saved.SaveCurrentJob());
  }
  QFile journal(QDir(jobs()).filePath("North.awb.journal"));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = journal.readAll().split('\n');
  journal.close();
  // Index 2 is the third line, cut in the middle of its record so that it cannot be read.
  lines[2] = "{\"NeuronID\":";
  write("North.awb.journal", lines.join('\n'));
  // Kept before with the same content: kept under that name.
  write("North.awb.journal.damaged-20260101-101010", lines.join('\n'));
  // The box counts the records taken in (2) and names the kept copy by the name already holding
  // the same bytes.
  boxes_
      .expect("Devices Left Out of the Job",
              "The job North was opened without some of the devices found for it:\n\n"
              "Line 3 of North.awb.journal could not be read and was left out; its other 2 device records were "
              "taken in. The journal was kept beside the job as North.awb.journal.damaged-20260101-101010.")
      .icon(platform::mb::Exclamation)
      .buttons(platform::mb::OKOnly);
  saved.InitCurrentJob("North");
  // Only the two readable records are kept.
  EXPECT_EQ(saved.CurrentJob()->Devices()->Count(), 2);
}

// A job file replaced on disk while the job is open is kept under a new name before the save
// writes over it. A journal from another version of the file is also kept aside rather than
// applied.
TEST_F(SavedJobsTest, AJobFileReplacedOnDiskAndARestoredJobsJournalAreKeptWithABoxThatSaysWhere) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  const QString file = QDir(jobs()).filePath("North.awb");
  saved.InitCurrentJob("North");
  ASSERT_TRUE(saved.SaveCurrentJob());
  // The bytes saved before any device was added, used below as the copy restored over the job.
  const QByteArray older = platform::testing::ReadAll(file);
  saved.CurrentJob()->Devices()->Add("0B0000000001", "", "VAV-1", true, true);
  ASSERT_TRUE(saved.SaveCurrentJob());
  const QByteArray journal = platform::testing::ReadAll(file + ".journal");

  // A copy restored over the job file while the job is open.
  const QByteArray restored = QByteArray(older).replace("\"North\"", "\"North\",\"City\":\"Kent\"");
  write("North.awb", restored);
  saved.CurrentJob()->Devices()->Add("0B0000000002", "", "VAV-2", true, true);
  // The kept name ends with a suffix the test cannot know, so only the start of the text is
  // checked.
  boxes_
      .expectStartingWith("Job File Kept",
                          "The job file of North on the disk was not the one the job was opened from (another "
                          "program or a copy may have put it there). Before the job was saved, that file was kept "
                          "beside it as:\n\n" +
                              file + ".other-version-")
      .icon(platform::mb::Exclamation);
  ASSERT_TRUE(saved.SaveCurrentJob());
  ASSERT_EQ(boxes_.shown().size(), 1);
  // The kept file's path is the text after the first blank line of the box.
  const QString keptFile = boxes_.shown().first().text.section("\n\n", 1);
  EXPECT_EQ(platform::testing::ReadAll(keptFile), restored);
  // The save still holds both devices added through the open job.
  EXPECT_EQ(saved.CurrentJob()->Devices()->Count(), 2);

  // That copy restored again with the first journal left beside it: the
  // journal's device is not in it.
  write("North.awb", restored);
  // The first save's journal is put back beside a job file it was not written for.
  write("North.awb.journal", journal);
  boxes_.expectStartingWith("Devices Left Out of the Job",
                            "The job North was opened without some of the devices found for it:\n\n"
                            "North.awb.journal belongs to another version of the job file, so the device record it "
                            "holds was not taken in. The journal was kept beside the job as "
                            "North.awb.journal.other-file-");
  saved.InitCurrentJob("North");
  saved.CurrentJob()->Header()->setTechnician("Ann");
  // A change and a save are made, and the open must have shown exactly one box.
  ASSERT_TRUE(saved.SaveCurrentJob());
  EXPECT_EQ(boxes_.remaining(), 0);
  // Exactly one journal is kept under other-file-, and the box ends with its name.
  const QStringList kept = QDir(jobs()).entryList({"North.awb.journal.other-file-*"});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(boxes_.shown().last().text.endsWith(kept.first() + "."));
  EXPECT_EQ(platform::testing::ReadAll(QDir(jobs()).filePath(kept.first())), journal);
  // The file kept earlier is not touched by the later open and save.
  EXPECT_EQ(platform::testing::ReadAll(keptFile), restored);
}

// A header name with a path separator is never turned into a path. Listing, deleting, opening and
// saving all refuse it, and the file outside the jobs folder stays empty.
TEST_F(SavedJobsTest, CraftedHeaderNameNeverReachesAFileOutsideTheJobsFolder) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  QFile victim(QDir(data_).filePath("victim.awb"));
  ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
  victim.close();
  writeJob("Innocent.awb", "../victim");
  // The job is not listed, because its header's name cannot be opened.
  ASSERT_EQ(Names(saved.JobHeaders()), QStringList{});  // a listed job must open by its name
  EXPECT_FALSE(saved.DeleteJob("../victim"));
  EXPECT_TRUE(victim.exists());
  // Opening by that name throws instead of reaching outside the folder.
  EXPECT_THROW(saved.InitCurrentJob("../victim"), platform::Error);

  // A job opened under a plain name whose header is renamed to a crafted one is not saved.
  saved.InitCurrentJob("Innocent");
  // Opening by the file's name reads the header as it stands, so the header holds the bad name.
  EXPECT_EQ(saved.CurrentJob()->Header()->JobName(), "../victim");
  boxes_.expect(kNotSaved, "The job ../victim could not be saved:\n\n\"../victim\" cannot be the name of a job file.")
      .icon(platform::mb::Exclamation);
  EXPECT_FALSE(saved.SaveCurrentJob());
  // The refused save left the file outside untouched, with size 0.
  EXPECT_EQ(QFile(victim.fileName()).size(), 0);
}

// The units code the job reports follows its header. Inch-pound gives 0; SI gives 1 to 3 from the
// SI airflow unit, and values outside 0 to 2 fall back to 1.
TEST_F(SavedJobsTest, OpensCreatesAndSavesWithTheJobsUnits) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  // No job is current before InitCurrentJob.
  EXPECT_FALSE(saved.CurrentJob());
  saved.InitCurrentJob("AWBTempNew");
  ASSERT_TRUE(saved.CurrentJob());
  // A new job starts with code 0.
  EXPECT_EQ(jobs::Number(saved.CurrentJobUnits()), 0);
  JobHeader& h = *saved.CurrentJob()->Header();
  h.setJobName("Annex");
  h.setEnglishUnits(false);
  h.setSIUnits(true);
  struct Case {
    long si;
    long code;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {-1, 1}, {7, 1}};
  // Each save brings the reported units up to date from the header just set.
  for (const Case& c : cases) {
    h.setSIAirflowUnits(c.si);
    EXPECT_TRUE(saved.SaveCurrentJob());
    EXPECT_EQ(jobs::Number(saved.CurrentJobUnits()), c.code) << c.si;
  }
  h.setEnglishUnits(true);  // inch-pound whatever the SI unit says
  h.setSIAirflowUnits(2);
  saved.SaveCurrentJob();
  EXPECT_EQ(jobs::Number(saved.CurrentJobUnits()), 0);
  // The job is saved under its header's name, Annex.
  EXPECT_EQ(Names(saved.JobHeaders()), QStringList{"Annex"});
  saved.InitCurrentJob("Annex");
  // The SI airflow unit is saved even while inch-pound is in force.
  EXPECT_EQ(saved.CurrentJob()->Header()->SIAirflowUnits(), 2);
}

// SaveNewJob refuses a name whose file already exists, shows why, and leaves the saved job as it
// was.
TEST_F(SavedJobsTest, CreatingAJobUnderASavedJobsNameNeverReplacesIt) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  saved.InitCurrentJob("North");
  saved.CurrentJob()->Devices()->Add("0B0000000001", "", "VAV-1", true, true);
  ASSERT_TRUE(saved.SaveCurrentJob());

  saved.InitCurrentJob("AWBTempNew");
  saved.CurrentJob()->Header()->setJobName("North");
  boxes_
      .expect("Job Name Error",
              "A job named North is already saved. Enter another job name, or open the saved job from the job list.")
      .icon(platform::mb::Exclamation);
  EXPECT_FALSE(saved.SaveNewJob());
  saved.InitCurrentJob("North");
  // North still has its one device, so nothing was written over it.
  EXPECT_EQ(saved.CurrentJob()->Devices()->Count(), 1);

  saved.InitCurrentJob("AWBTempNew");
  saved.CurrentJob()->Header()->setJobName("South");
  EXPECT_TRUE(saved.SaveNewJob());
  // A fresh name saves, and both jobs are listed.
  EXPECT_EQ(Names(saved.JobHeaders()), (QStringList{"North", "South"}));
}

// A save failure is shown only when it differs from the last one shown. A save that works resets
// this, so the same failure after it is shown again.
TEST_F(SavedJobsTest, FailedSaveIsShownOnceWithTheJobsNameAndTheReason) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  // A folder where the job file goes makes the save fail without writing anything.
  ASSERT_TRUE(QDir(jobs()).mkdir("Blocked.awb"));  // a folder where the job file would go
  saved.InitCurrentJob("AWBTempNew");
  JobHeader& h = *saved.CurrentJob()->Header();
  h.setJobName("Blocked");
  boxes_
      .expect(kNotSaved, "The job Blocked could not be saved:\n\n" +
                             QDir::toNativeSeparators(QDir(jobs()).filePath("Blocked.awb")) +
                             " is not a plain file (a pipe, a device or a folder stands in its place); nothing was "
                             "written.")
      .icon(platform::mb::Exclamation);
  EXPECT_FALSE(saved.SaveCurrentJob());
  // The second identical failure shows no box; none is queued for it.
  EXPECT_FALSE(saved.SaveCurrentJob());  // the same failure again: no second box
  h.setJobName("a/b");
  boxes_.expect(kNotSaved, "The job a/b could not be saved:\n\n\"a/b\" cannot be the name of a job file.")
      .icon(platform::mb::Exclamation);
  // A different reason counts as a new failure and is shown.
  EXPECT_FALSE(saved.SaveCurrentJob());
  h.setJobName("Fine");
  EXPECT_TRUE(saved.SaveCurrentJob());
  h.setJobName("a/b");  // shown again after a save that worked
  boxes_.expect(kNotSaved, "The job a/b could not be saved:\n\n\"a/b\" cannot be the name of a job file.")
      .icon(platform::mb::Exclamation);
  EXPECT_FALSE(saved.SaveCurrentJob());
}

// When the disk cuts a save short, the saved file stays as it was. The cut journal line is passed
// over on the next open.
TEST_F(SavedJobsTest, ASaveThatTheDiskCutsShortIsShownAndKeepsTheSavedFile) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  saved.InitCurrentJob("North");
  saved.CurrentJob()->Devices()->Add("0B0000000001", "", "VAV-1", true, true);
  ASSERT_TRUE(saved.SaveCurrentJob());
  QFile file(QDir(jobs()).filePath("North.awb"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  {
    // The limit allows files only as large as the current job file, and it ends with this block.
    platform::testing::ScopedFileSizeLimit limit(before.size());
    ASSERT_TRUE(limit.ok()) << limit.why().toStdString();
    // Device ids 0B0000000002 to 0B0000000012 are padded to two digits and make the job too large
    // to save.
    for (int n = 2; n <= 12; ++n)
      saved.CurrentJob()->Devices()->Add(QString("0B00000000%1").arg(n, 2, 10, QChar('0')), "",
                                         QString("VAV-%1").arg(n), true, true);
    boxes_.expect(kNotSaved, "The job North could not be saved:\n\nFile too large").icon(platform::mb::Exclamation);
    EXPECT_FALSE(saved.SaveCurrentJob());
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The job file keeps its earlier bytes.
  EXPECT_EQ(file.readAll(), before);
  // Nothing half-written is left beside it but the journal, whose last line
  // was cut short: the next open takes in its whole records, passes over the
  // cut one and says so.
  for (const QString& name : QDir(jobs()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(name == "North.awb" || name == "North.awb.journal" || name == "North.awb.lock" ||
                name == "North.awb.held")
        << name.toStdString();
  QFile journal(QDir(jobs()).filePath("North.awb.journal"));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  // The journal's bytes are kept in advance under the name the box must then give.
  write("North.awb.journal.damaged-20260101-101010", journal.readAll());  // kept under that name
  boxes_
      .expect("Devices Left Out of the Job",
              "The job North was opened without some of the devices found for it:\n\n"
              "Line 3 of North.awb.journal could not be read and was left out; its other device record was "
              "taken in. The journal was kept beside the job as North.awb.journal.damaged-20260101-101010.")
      .icon(platform::mb::Exclamation);
  saved.InitCurrentJob("North");
  EXPECT_EQ(saved.CurrentJob()->Devices()->Item("0B0000000001")->DeviceName(), "VAV-1");
  // Two devices, VAV-1 among them, are taken in; the cut record is not.
  EXPECT_EQ(saved.CurrentJob()->Devices()->Count(), 2);
}

// A job locked by another copy is listed with its holder. It opens only read-only and only on Yes,
// is never saved from here, and cannot be deleted.
TEST_F(SavedJobsTest, AJobAnotherCopyHasOpenIsToldWithItsHolderAndOpensReadOnlyOnlyOnYes) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  writeJob("A.awb", "A");
  // Another copy of the tool holds it (its lock, and the note it keeps there).
  const QString file = QDir(jobs()).filePath("A.awb");
  // This takes the kernel lock the way another copy would, and holds it while other stays in
  // scope.
  const detail::JobFileLock other = detail::LockJobFile(file, 0);
  ASSERT_TRUE(other.lock);
  // The note's lines match the fields JobHolder is built from below.
  ASSERT_TRUE(other.lock->setNote("bob\nbench-9\n2026-12-17T09:00:00Z\n1\n"));
  // The holder text is built by JobHolder::Text itself, so the expected messages do not depend on
  // its layout.
  const QString holder =
      JobHolder{"bob", "bench-9", QDateTime::fromString("2026-12-17T09:00:00Z", Qt::ISODate), 1}.Text();
  // These bytes are compared after the refused saves to show nothing was written.
  const QByteArray bytes = ReadAll(file);

  const JobHeaderList headers = saved.JobHeaders();
  ASSERT_EQ(headers.Count(), 1);
  // Item is 1-based, and HeldBy is set from the lock's note.
  ASSERT_TRUE(headers.Item(1)->HeldBy());
  EXPECT_EQ(headers.Item(1)->HeldBy()->user, "bob");

  const QString told =
      "The job A is open in another copy of Palix Air and Water Balancing Tool, which saves it. Do you want to open "
      "it here read-only? Nothing you change or find in it is then saved.\nChoose No to choose another job.\n\nIt "
      "is open there for:\n\n" +
      holder;
  // No (and a box closed unanswered) opens nothing.
  boxes_.expect("Job Open in Another Copy", told)
      .buttons(platform::mb::YesNo)
      .icon(platform::mb::Exclamation)
      .defaultButton(2)
      .answer(platform::mr::No);
  // No gives false and leaves no current job.
  EXPECT_FALSE(saved.InitCurrentJob("A"));
  EXPECT_EQ(saved.CurrentJob(), nullptr);
  boxes_.expect("Job Open in Another Copy", told).answer(platform::mr::Yes);
  ASSERT_TRUE(saved.InitCurrentJob("A"));
  ASSERT_TRUE(saved.CurrentJob()->ReadOnly());

  // Read-only: a save says so once and writes nothing; a save the
  // technician asks for says so again.
  saved.CurrentJob()->Devices()->Add("0B0000000001", "", "VAV-1", true, true);
  const QString readOnly =
      "The job A could not be saved:\n\nIt was opened read-only, as another copy of the program "
      "had it open (" +
      holder + "); nothing is saved from this copy.";
  boxes_.expect(kNotSaved, readOnly).icon(platform::mb::Exclamation);
  // The first refused save shows the box and the second shows none. Passing true asks for the box
  // again, and the save after that is silent once more.
  EXPECT_FALSE(saved.SaveCurrentJob());
  EXPECT_FALSE(saved.SaveCurrentJob());
  boxes_.expect(kNotSaved, readOnly).icon(platform::mb::Exclamation);
  EXPECT_FALSE(saved.SaveCurrentJob(true));
  EXPECT_FALSE(saved.SaveCurrentJob());
  EXPECT_EQ(ReadAll(file), bytes);

  // Nor deleted: the technician is told who has it.
  boxes_
      .expect("Job Open in Another Copy",
              "The job A is open in another copy of Palix Air and Water Balancing Tool and cannot be deleted now. "
              "Close it there first; then A can be deleted from the job list.\n\nIt is open there for:\n\n" +
                  holder)
      .buttons(platform::mb::OKOnly)
      .icon(platform::mb::Exclamation);
  // TellIfHeldElsewhere shows the box and returns true, and DeleteJob then refuses.
  EXPECT_TRUE(saved.TellIfHeldElsewhere("A"));
  EXPECT_FALSE(saved.DeleteJob("A"));
  EXPECT_TRUE(QFile::exists(file));
}

// Where the job file cannot be locked (no kernel lock, nor a holder file in
// its stead) the technician is told why and chooses: read-only, open it to
// save it unlocked, or another job; a new job there is saved only on Yes.
// A file of more than one name opens only read-only.
TEST_F(SavedJobsTest, AJobThatCannotBeLockedIsToldWithWhyAndOpensAsTheTechnicianChooses) {
  // When neither the kernel lock nor the holder file can be had, the technician chooses. A new job
  // is saved only on Yes, and a file with a second name opens only read-only.
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  writeJob("A.awb", "A");
  const QString file = QDir(jobs()).filePath("A.awb");
  // Folders at both the .lock and .held paths block both ways of locking.
  for (const QString& name : {file + ".lock", file + ".held"}) ASSERT_TRUE(QDir().mkdir(name));
  const QString why = "The lock " + file + ".lock cannot be taken (Is a directory), nor the lock file " + file +
                      ".held made in its stead (a folder stands in its place).";
  const QString told =
      "The job A cannot be locked on this folder, so another copy of Palix Air and Water Balancing Tool could open "
      "it at the same time and save over it. Do you want to open it here read-only? Nothing you change or find in "
      "it is then saved.\nChoose No to open it anyway and save it here; choose Cancel to choose another job.\n\nIt "
      "cannot be locked because:\n\n" +
      why;
  // Cancel is the default button, and Cancel opens nothing.
  boxes_.expect("Job Cannot Be Locked", told)
      .buttons(platform::mb::YesNoCancel)
      .icon(platform::mb::Exclamation)
      .defaultButton(3)
      .answer(platform::mr::Cancel);
  EXPECT_FALSE(saved.InitCurrentJob("A"));
  EXPECT_EQ(saved.CurrentJob(), nullptr);
  boxes_.expect("Job Cannot Be Locked", told).answer(platform::mr::Yes);
  ASSERT_TRUE(saved.InitCurrentJob("A"));
  ASSERT_TRUE(saved.CurrentJob()->ReadOnly());
  const QByteArray bytes = ReadAll(file);
  // A save from the read-only job gives its reason and writes nothing.
  boxes_.expect(kNotSaved, "The job A could not be saved:\n\nIt was opened read-only, as its file cannot be locked. " +
                               why + " Nothing is saved from this copy.");
  EXPECT_FALSE(saved.SaveCurrentJob());
  EXPECT_EQ(ReadAll(file), bytes);
  // No opens the job writable and unlocked, and its save goes through.
  boxes_.expect("Job Cannot Be Locked", told).answer(platform::mr::No);
  ASSERT_TRUE(saved.InitCurrentJob("A"));
  ASSERT_FALSE(saved.CurrentJob()->ReadOnly());
  saved.CurrentJob()->Devices()->Add("0B0000000001", "", "VAV-1", true, true);
  EXPECT_TRUE(saved.SaveCurrentJob());
  // Another store opening the same file gets it read-only.
  EXPECT_TRUE(JobStore().OpenJob("A", jobs())->ReadOnly());

  // A new job where no lock can be had: asked once; No saves nothing.
  for (const auto& [name, answer] : {std::pair{"B", platform::mr::No}, std::pair{"C", platform::mr::Yes}}) {
    const QString newFile = QDir(jobs()).filePath(QString(name) + ".awb");
    for (const QString& lock : {newFile + ".lock", newFile + ".held"}) ASSERT_TRUE(QDir().mkdir(lock));
    ASSERT_TRUE(saved.InitCurrentJob(name));
    const QString newWhy = "The lock " + newFile + ".lock cannot be taken (Is a directory), nor the lock file " +
                           newFile + ".held made in its stead (a folder stands in its place).";
    boxes_
        .expect("Job Cannot Be Locked",
                QString("The job %1 cannot be locked on this folder, so another copy of Palix Air and Water Balancing "
                        "Tool could open it at the same time and save over it. Do you want to save it here "
                        "anyway?\nChoose No to save nothing of it.\n\nIt cannot be locked because:\n\n")
                        .arg(name) +
                    newWhy)
        .buttons(platform::mb::YesNo)
        .defaultButton(2)
        .answer(answer);
    // After No, a further box says nothing was saved and why.
    if (answer == platform::mr::No)
      boxes_.expect(kNotSaved, QString("The job %1 could not be saved:\n\n").arg(name) + newWhy +
                                   " Nothing was saved, as another copy of the program could open the job at the "
                                   "same time and save over it.");
    EXPECT_EQ(saved.SaveNewJob(), answer == platform::mr::Yes);
    // The next save is neither asked nor told again, and it keeps the first answer.
    EXPECT_EQ(saved.SaveCurrentJob(), answer == platform::mr::Yes);  // not asked, nor told, again
    EXPECT_EQ(QFile::exists(newFile), answer == platform::mr::Yes);
  }

  // A second name of the file: read-only or nothing.
  const QString other = platform::testing::MakeTempFolder("other");
  // A hard link from another folder gives the job file a second name.
  ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(other + "/A.awb").constData()), 0);
  const QString readOnlyOnly =
      "The job A cannot be locked, so it can be opened here only read-only. Do you want to open it read-only? "
      "Nothing you change or find in it is then saved.\nChoose No to choose another job.\n\nIt cannot be locked "
      "because:\n\nThe job file " +
      file + " has 2 names (hard links), so a copy that opens it by another name would not see its lock.";
  // Here only read-only or nothing is offered: No opens nothing and Yes opens read-only.
  boxes_.expect("Job Cannot Be Locked", readOnlyOnly)
      .buttons(platform::mb::YesNo)
      .defaultButton(2)
      .answer(platform::mr::No);
  EXPECT_FALSE(saved.InitCurrentJob("A"));
  boxes_.expect("Job Cannot Be Locked", readOnlyOnly).answer(platform::mr::Yes);
  ASSERT_TRUE(saved.InitCurrentJob("A"));
  EXPECT_TRUE(saved.CurrentJob()->ReadOnly());
}

// A job held through the holder file of a copy on another computer (one
// that got no kernel lock there) is listed and told as held, and may be
// opened read-only, taken over, or left.
TEST_F(SavedJobsTest, AJobHeldOnAnotherComputerMayBeOpenedReadOnlyOrTakenOver) {
  // Only a holder file marks the job as held, with no kernel lock. It is listed as held, cannot be
  // deleted, and opens read-only on Yes or is taken over on No.
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  writeJob("A.awb", "A");
  const QString file = QDir(jobs()).filePath("A.awb");
  const QByteArray note = "bob\nbench-9\n2026-12-17T09:00:00Z\n1\n";
  // The holder file is written directly, with the note another copy would leave.
  platform::testing::WriteAll(detail::HolderFilePath(file), note);
  const QString holder =
      JobHolder{"bob", "bench-9", QDateTime::fromString("2026-12-17T09:00:00Z", Qt::ISODate), 1}.Text();
  const JobHeaderList headers = saved.JobHeaders();
  ASSERT_EQ(headers.Count(), 1);
  ASSERT_TRUE(headers.Item(1)->HeldBy());  // the welcome list's "(open in another copy)"
  EXPECT_EQ(headers.Item(1)->HeldBy()->Text(), holder);
  boxes_.expect("Job Open in Another Copy",
                "The job A is open in another copy of Palix Air and Water Balancing Tool and cannot be deleted now. "
                "Close it there first; then A can be deleted from the job list.\n\nIt is open there for:\n\n" +
                    holder);
  EXPECT_TRUE(saved.TellIfHeldElsewhere("A"));
  EXPECT_FALSE(saved.DeleteJob("A"));

  const QString told =
      "The job A is open in another copy of Palix Air and Water Balancing Tool on another computer, which saves "
      "it. Do you want to open it here read-only? Nothing you change or find in it is then saved.\nChoose No only "
      "when that copy is no longer open (its computer was switched off, say): the job is then taken over and saved "
      "here, and that copy saves it no more. Choose Cancel to choose another job.\n\nIt is open there for:\n\n" +
      holder;
  // Cancel opens nothing, Yes opens read-only, and No takes the job over writable.
  boxes_.expect("Job Open in Another Copy", told)
      .buttons(platform::mb::YesNoCancel)
      .icon(platform::mb::Exclamation)
      .defaultButton(3)
      .answer(platform::mr::Cancel);
  EXPECT_FALSE(saved.InitCurrentJob("A"));
  boxes_.expect("Job Open in Another Copy", told).answer(platform::mr::Yes);
  ASSERT_TRUE(saved.InitCurrentJob("A"));
  EXPECT_TRUE(saved.CurrentJob()->ReadOnly());
  boxes_.expect("Job Open in Another Copy", told).answer(platform::mr::No);
  ASSERT_TRUE(saved.InitCurrentJob("A"));
  ASSERT_FALSE(saved.CurrentJob()->ReadOnly());
  saved.CurrentJob()->Devices()->Add("0B0000000001", "", "VAV-1", true, true);
  EXPECT_TRUE(saved.SaveCurrentJob());
  // The take-over replaced the holder file's note with this copy's.
  EXPECT_NE(ReadAll(detail::HolderFilePath(file)), note);
  // The device saved after the take-over is seen by a fresh store.
  EXPECT_EQ(JobStore().OpenJob("A", jobs())->Devices()->Count(), 1);
}

// A take-over whose lock file cannot be made in the other copy's place (a
// disk that fails, a full one) is told with its reason, and the technician
// is asked again: the job is not opened writable.
TEST_F(SavedJobsTest, ATakeOverThatFailsIsToldWithItsReasonAndAskedAgain) {
  // A take-over whose holder file cannot be made leaves the job with the other copy and asks
  // again.
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  writeJob("A.awb", "A");
  const QString file = QDir(jobs()).filePath("A.awb");
  const QByteArray note = "bob\nbench-9\n2026-12-17T09:00:00Z\n1\n";
  platform::testing::WriteAll(detail::HolderFilePath(file), note);
  const QString holder =
      JobHolder{"bob", "bench-9", QDateTime::fromString("2026-12-17T09:00:00Z", Qt::ISODate), 1}.Text();
  const QString told =
      "The job A is open in another copy of Palix Air and Water Balancing Tool on another computer, which saves "
      "it. Do you want to open it here read-only? Nothing you change or find in it is then saved.\nChoose No only "
      "when that copy is no longer open (its computer was switched off, say): the job is then taken over and saved "
      "here, and that copy saves it no more. Choose Cancel to choose another job.\n\nIt is open there for:\n\n" +
      holder;
  platform::testing::RecordedFileCalls calls(jobs());
  // Holder-file operations go through the recorded calls, so the next line can make one of them
  // fail.
  detail::UseHolderFileCalls(&platform::detail::CurrentFileCalls());
  // Making the temporary holder file fails with EIO, whose text is "Input/output error".
  calls.Fail("create A.awb.held.new-XXXXXX", EIO);
  // No triggers the failed take-over, then its box, then the question again, answered with Cancel.
  boxes_.expect("Job Open in Another Copy", told).answer(platform::mr::No);
  boxes_
      .expect("Job Not Taken Over",
              "The job A could not be taken over here, so it stays with the other copy:\n\n"
              "The job file " +
                  file + " could not be taken over from " + holder + ", as the lock file " +
                  detail::HolderFilePath(file) + " could not be made in its place (Input/output error).")
      .icon(platform::mb::Exclamation);
  boxes_.expect("Job Open in Another Copy", told).answer(platform::mr::Cancel);
  EXPECT_FALSE(saved.InitCurrentJob("A"));
  // Normal file calls are restored so that later tests are not affected.
  detail::UseHolderFileCalls(nullptr);
  // The other copy's note is still in place.
  EXPECT_EQ(ReadAll(detail::HolderFilePath(file)), note);
}

// Opening the same job again in this copy needs no box and stays writable. Opening another job
// frees the first one's lock.
TEST_F(SavedJobsTest, TheJobOpenInThisCopyOpensAgainWritableAndTheJobLeftIsFreed) {
  cAWBSavedJobs saved;
  ASSERT_TRUE(saved.InitSavedJobs());
  writeJob("A.awb", "A");
  writeJob("B.awb", "B");
  ASSERT_TRUE(saved.InitCurrentJob("A"));
  const std::shared_ptr<Job> first = saved.CurrentJob();
  // This copy's own hold is not reported as held elsewhere.
  EXPECT_FALSE(saved.TellIfHeldElsewhere("A"));  // this copy's own
  ASSERT_TRUE(saved.InitCurrentJob("A"));        // Open Another Job, the same one: no box
  EXPECT_FALSE(saved.CurrentJob()->ReadOnly());
  EXPECT_TRUE(saved.SaveCurrentJob());
  ASSERT_TRUE(saved.InitCurrentJob("B"));
  // A's lock went with it, though something still holds the job object.
  EXPECT_FALSE(JobStore().OpenJob("A", jobs())->ReadOnly());
  // The old job object no longer holds the lock, so its save fails.
  EXPECT_FALSE(first->Save());
}
