// The job file's journal: devices added since the file was written are
// appended beside it and folded back in on open; any other change writes the
// whole file anew; a journal of another file, or one cut short, never adds
// anything wrong, a damaged line costs no other record and is kept and told,
// and a failed append loses nothing.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_store.h"
#include "platform/testing/file_calls.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace jobs;

namespace {

using platform::testing::ReadAll;
using platform::testing::WriteAll;

QString Nid(int i) { return QStringLiteral("05C1A2%1").arg(i, 6, 16, QLatin1Char('0')).toUpper(); }

class JobJournalTest : public ::testing::Test {
 protected:
  // A job of two devices (one in a group, with air-balance data) saved
  // whole, and opened again as the tool opens it.
  void SetUp() override {
    if (job_) job_->Close();
    QFile::remove(journal());  // a fresh job each time
    QFile::remove(path());
    Job job(folder_);
    job.Header()->setJobName("Site");
    auto box = job.Devices()->Add(Nid(1), "99F3A75202030410", "VAV-1", true, true);
    job.Devices()->Add(Nid(2), "8000010A12030401", "AHU-1", false, true);
    job.Groups()->Add("Floor 1")->AddDevice(box);
    box->AirBalanceData()->setFlowGain("1.05");
    box->AirBalanceData()->Outlets()->setCount(2);
    ASSERT_TRUE(job.Save());
    job.Close();  // the job the tool opens holds the file
    job_ = open();
    file_ = ReadAll(path());
  }
  std::shared_ptr<Job> open(QString* notice = nullptr) const {
    return JobStore::Global().OpenJob("Site", folder_, notice);
  }
  // The journals kept beside the job, and the job files.
  QStringList kept(const char* what = "journal.damaged") const {
    return QDir(folder_).entryList({QStringLiteral("Site.awb.%1-*").arg(what)}, QDir::Files | QDir::System);
  }
  QString path() const { return JobFilePath(folder_, "Site"); }
  QString journal() const { return JobJournalPath(path()); }
  // The devices of a job: Neuron ID, name and group.
  static QStringList Devices(const Job& job) {
    QStringList out;
    for (const auto& d : *job.Devices()) out << d->NeuronID() + " " + d->DeviceName() + " " + d->GroupName();
    return out;
  }

  QString folder_ = platform::testing::MakeTempFolder("jobs");
  std::shared_ptr<Job> job_;
  QByteArray file_;
};

TEST_F(JobJournalTest, DevicesAddedAreAppendedAndTheJobOnDiskIsNeverBehind) {
  for (int i = 3; i <= 6; ++i) {
    SCOPED_TRACE(i);
    job_->Devices()->Add(Nid(i), "99F3A75202030410", QStringLiteral("VAV-%1").arg(i), true, true);
    ASSERT_TRUE(job_->Save());
    EXPECT_EQ(ReadAll(path()), file_);  // the file is not written again
    EXPECT_EQ(Devices(*open()), Devices(*job_));
  }
  // A stored device found again keeps its group and air-balance data.
  job_->Devices()->Add(Nid(1), "99F3A75202030410", "Renamed", true, false);
  ASSERT_TRUE(job_->Save());
  EXPECT_EQ(ReadAll(path()), file_);
  job_->Close();  // opened again, by the next run of the tool
  const auto reopened = open();
  EXPECT_EQ(Devices(*reopened), Devices(*job_));
  const auto box = reopened->Devices()->Item(Nid(1));
  EXPECT_EQ(box->DeviceName(), "Renamed");
  EXPECT_FALSE(box->IsOnline());
  EXPECT_EQ(box->GroupName(), "Floor 1");
  EXPECT_EQ(box->AirBalanceData()->FlowGain(), "1.05");
  EXPECT_EQ(box->AirBalanceData()->Outlets()->Count(), 2);
  EXPECT_EQ(reopened->Groups()->Item("Floor 1")->Devices().size(), 1u);
  EXPECT_EQ(ReadAll(journal()).count('\n'), 1 + 5);

  // A reader that knows no journal reads the file as it was.
  Job plain(folder_);
  ReadJobFile(ReadAll(path()), "Site.awb", plain);
  EXPECT_EQ(plain.Devices()->Count(), 2);

  // The reopened job goes on appending to the same journal.
  reopened->Devices()->Add(Nid(7), "", "VAV-7", true, true);
  ASSERT_TRUE(reopened->Save());
  EXPECT_EQ(ReadAll(path()), file_);
  EXPECT_EQ(open()->Devices()->Count(), 7);
}

TEST_F(JobJournalTest, AnyOtherChangeWritesTheWholeFileAndEndsTheJournal) {
  struct Change {
    const char* what;
    std::function<void(Job&)> change;
  };
  const std::vector<Change> changes{
      {"header text", [](Job& j) { j.Header()->setTechnician("Ann"); }},
      {"unit system", [](Job& j) { j.Header()->setSIUnits(true); }},
      {"group member", [](Job& j) { j.Groups()->Add("Floor 2")->AddDevice(j.Devices()->Item(Nid(2))); }},
      {"group removed", [](Job& j) { j.Groups()->Remove("Floor 1"); }},
      {"air balance of the device just added",
       [](Job& j) { j.Devices()->Item(Nid(9))->AirBalanceData()->setECMUnits("3"); }},
      {"outlets", [](Job& j) { j.Devices()->Item(Nid(1))->AirBalanceData()->Outlets()->setCount(4); }},
      {"device flag", [](Job& j) { j.Devices()->Item(Nid(2))->setIsVAV(true); }},
      {"water valves", [](Job& j) { j.WaterData()->setValveCount(3); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    SetUp();
    job_->Devices()->Add(Nid(8), "", "VAV-8", true, true);
    ASSERT_TRUE(job_->Save());
    ASSERT_TRUE(QFile::exists(journal()));
    // A change before a device is added, or after it, both count.
    job_->Devices()->Add(Nid(9), "", "VAV-9", true, true);
    c.change(*job_);
    ASSERT_TRUE(job_->Save());
    EXPECT_NE(ReadAll(path()), file_);
    EXPECT_FALSE(QFile::exists(journal()));
    const QByteArray rewritten = ReadAll(path());
    EXPECT_EQ(rewritten, WriteJobFile(*job_));
    // And the next device is appended to a new journal of the new file.
    job_->Devices()->Add(Nid(10), "", "VAV-10", true, true);
    ASSERT_TRUE(job_->Save());
    EXPECT_EQ(ReadAll(path()), rewritten);
    EXPECT_TRUE(QFile::exists(journal()));
    EXPECT_EQ(WriteJobFile(*open()), WriteJobFile(*job_));
  }
}

TEST_F(JobJournalTest, AJournalOfAnotherFileOrCutShortAddsNothingWrong) {
  job_->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  job_->Devices()->Add(Nid(4), "", "VAV-4", true, true);
  ASSERT_TRUE(job_->Save());
  const QByteArray full = ReadAll(journal());

  // Cut short in its last record: the records before it count; the next
  // save writes the whole job and nothing is lost.
  {
    QFile f(journal());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(full.left(full.size() - 5));
  }
  job_->Close();
  auto cut = open();
  EXPECT_EQ(cut->Devices()->Count(), 3);
  cut->Devices()->Add(Nid(5), "", "VAV-5", true, true);
  ASSERT_TRUE(cut->Save());
  EXPECT_FALSE(QFile::exists(journal()));
  EXPECT_EQ(open()->Devices()->Count(), 4);

  // The file written anew by another program (or deleted and made again):
  // an old journal beside it is passed over.
  {
    QFile f(journal());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(full);
  }
  EXPECT_EQ(open()->Devices()->Count(), 4);
  Job other(folder_);
  other.Header()->setJobName("Site");
  WriteAll(path(), WriteJobFile(other));  // a program that takes no lock
  {
    QFile f(journal());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(full);
  }
  EXPECT_EQ(open()->Devices()->Count(), 0);

  // The job that still thinks the file its own writes it whole.
  cut->Devices()->Add(Nid(6), "", "VAV-6", true, true);
  ASSERT_TRUE(cut->Save());
  EXPECT_EQ(open()->Devices()->Count(), 5);
}

// A journal cut short or replaced by another program between two saves of
// the job (renamed over, or written anew in place naming another file) is
// no journal to append to: the next save writes the job whole and leaves
// the journal as it was found.
TEST_F(JobJournalTest, AJournalCutShortOrReplacedBetweenTwoSavesMakesTheNextSaveWriteTheJobWhole) {
  const auto otherFile = [](QByteArray journal) {
    const QByteArray digest =
        QRegularExpression("\"file\":\"([0-9a-f]{40})\"").match(QString::fromLatin1(journal)).captured(1).toLatin1();
    return journal.replace(digest, QByteArray(40, '0'));
  };
  // A record another program found (made before the job's own changes).
  Job other(folder_);
  const QByteArray another = WriteJournalRecord(*other.Devices()->Add(Nid(9), "", "VAV-9", true, true));
  ASSERT_EQ(another.size(), WriteJournalRecord(*other.Devices()->Add(Nid(3), "", "VAV-3", true, true)).size());
  const struct {
    const char* what;
    std::function<QByteArray(const QByteArray&)> change;
    bool inPlace;
  } cases[] = {
      {"cut short in its last record", [](const QByteArray& j) { return j.left(j.size() - 5); }, true},
      {"renamed over by a longer journal of another file",
       [&](const QByteArray& j) { return otherFile(j) + j.mid(j.indexOf('\n') + 1); }, false},
      {"written anew in place, as long, naming another file", otherFile, true},
      // Another file of this file's journal: what this job knows of the one
      // it wrote says nothing of it.
      {"renamed over by a journal of this file, as long",
       [&](const QByteArray& j) { return j.left(j.size() - another.size()) + another; }, false},
      {"renamed over by a longer journal of this file", [&](const QByteArray& j) { return j + another; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    job_->Devices()->Add(Nid(3), "", "VAV-3", true, true);
    ASSERT_TRUE(job_->Save());
    const QByteArray found = c.change(ReadAll(journal()));
    if (c.inPlace) {
      QFile f(journal());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(found);
    } else {
      WriteAll(journal() + ".new", found);
      ASSERT_TRUE(QFile::rename(journal() + ".new", journal()) ||
                  (QFile::remove(journal()) && QFile::rename(journal() + ".new", journal())));
    }
    job_->Devices()->Add(Nid(4), "", "VAV-4", true, true);
    ASSERT_TRUE(job_->Save());
    EXPECT_EQ(ReadAll(path()), WriteJobFile(*job_)) << "the job was not written whole";
    EXPECT_EQ(ReadAll(journal()), found);
    Job onDisk(folder_);
    ReadJobFile(ReadAll(path()), "Site.awb", onDisk);
    EXPECT_EQ(Devices(onDisk), Devices(*job_));
  }
}

// Each save is on the disk with its folder before it counts as done: the
// whole file synced, renamed into place and its folder synced, and only
// then the journal it holds removed; a new job's file made where no file
// has its name; a journal's first record synced with the folder that now
// names it, a later record alone. A folder that cannot be synced fails the
// save (the file in place); the next save writes the job whole again, and
// then the journal goes.
TEST_F(JobJournalTest, ASaveAndAJournalsFirstRecordAreOnTheDiskWithTheirFolderBeforeTheyCount) {
  platform::testing::RecordedFileCalls calls(folder_);
  const QStringList whole{"create Site.awb.saving-XXXXXX", "fsync Site.awb.saving-XXXXXX",
                          "rename Site.awb.saving-XXXXXX Site.awb", "fsync folder"};
  job_->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  ASSERT_TRUE(job_->Save());
  EXPECT_EQ(calls.Take(), (QStringList{"fdatasync Site.awb.journal", "fsync folder"}));
  job_->Devices()->Add(Nid(4), "", "VAV-4", true, true);
  ASSERT_TRUE(job_->Save());
  EXPECT_EQ(calls.Take(), QStringList{"fdatasync Site.awb.journal"});
  job_->Header()->setTechnician("Ann");
  ASSERT_TRUE(job_->Save());
  EXPECT_EQ(calls.Take(), QStringList(whole) << "unlink Site.awb.journal");

  calls.Fail("fsync folder", EIO);
  job_->Devices()->Add(Nid(5), "", "VAV-5", true, true);
  QString why;
  EXPECT_FALSE(job_->Save(&why));
  EXPECT_EQ(why,
            "Input/output error (the new file is in place, but its folder could not be written to the disk: a power "
            "cut may undo this save)");
  EXPECT_EQ(calls.Take(), (QStringList{"fdatasync Site.awb.journal", "fsync folder"} + whole));
  EXPECT_EQ(ReadAll(path()), WriteJobFile(*job_));
  EXPECT_TRUE(QFile::exists(journal()));
  calls.Fail("fsync folder", 0);
  job_->Devices()->Add(Nid(6), "", "VAV-6", true, true);
  QString kept;
  ASSERT_TRUE(job_->Save(&why, &kept));
  EXPECT_EQ(kept, "");  // the file in place is the job's own
  EXPECT_EQ(calls.Take(), QStringList(whole) << "unlink Site.awb.journal");
  EXPECT_EQ(Devices(*open()), Devices(*job_));

  Job fresh(folder_);
  fresh.Header()->setJobName("North");
  ASSERT_TRUE(fresh.Save());
  fresh.Close();
  EXPECT_EQ(calls.Take(), (QStringList{"create North.awb.saving-XXXXXX", "fsync North.awb.saving-XXXXXX",
                                       "rename-noreplace North.awb.saving-XXXXXX North.awb", "fsync folder"}));
}

// A save of the job cut off (the program killed) leaves its temporary
// beside the file; the next whole save of the job, under its lock, removes
// it and nothing else.
TEST_F(JobJournalTest, ATemporaryLeftByASaveCutOffGoesWithTheNextSave) {
  const QStringList others{"Site.awb.G37YrU", "Site.awb.saving-G37YrU.bak", "Sitex.awb.saving-G37YrU"};
  for (const QString& name : others + QStringList{"Site.awb.saving-000000", "Site.awb.saving-G37YrU"})
    WriteAll(QDir(folder_).filePath(name), "cut off");
  job_->Header()->setTechnician("Ann");
  ASSERT_TRUE(job_->Save());
  const QStringList left = QDir(folder_).entryList({"Site*"}, QDir::Files);
  EXPECT_EQ(left, (QStringList{"Site.awb", "Site.awb.G37YrU", "Site.awb.held", "Site.awb.lock",
                               "Site.awb.saving-G37YrU.bak", "Sitex.awb.saving-G37YrU"}));
}

TEST_F(JobJournalTest, AJournalThatCannotBeWrittenLeavesTheWholeJobInTheFile) {
  ASSERT_TRUE(QDir().mkpath(journal()));  // a folder in its place
  job_->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  ASSERT_TRUE(job_->Save());
  EXPECT_NE(ReadAll(path()), file_);
  EXPECT_EQ(open()->Devices()->Count(), 3);
}

TEST_F(JobJournalTest, AJournalAsLongAsTheJobIsFoldedIntoTheFile) {
  // The same devices found again and again: at most as many records as the
  // job has devices (and at least 64) before the file is written whole.
  for (int i = 0; i < 64; ++i) {
    job_->Devices()->Add(Nid(1 + i % 2), "", "again", true, true);
    ASSERT_TRUE(job_->Save());
  }
  EXPECT_EQ(ReadAll(path()), file_);
  job_->Devices()->Add(Nid(1), "", "again", true, true);
  ASSERT_TRUE(job_->Save());
  EXPECT_NE(ReadAll(path()), file_);
  EXPECT_FALSE(QFile::exists(journal()));
  EXPECT_EQ(WriteJobFile(*open()), WriteJobFile(*job_));
}

TEST_F(JobJournalTest, ADamagedLineCostsNoOtherRecordAndTheJournalIsKeptAndTold) {
  // Four devices found one by one: the journal's lines 2 to 5.
  for (int i = 3; i <= 6; ++i) {
    job_->Devices()->Add(Nid(i), "", QStringLiteral("VAV-%1").arg(i), true, true);
    ASSERT_TRUE(job_->Save());
  }
  const QList<QByteArray> lines = ReadAll(journal()).split('\n');
  ASSERT_EQ(lines.size(), 6);  // and the empty text after the last line's end
  // A record whose air-balance data is refused half-way would rename VAV-1.
  const QByteArray halfWay =
      QStringLiteral(R"({"NeuronID":"%1","DeviceName":"Half","airBalance":{"FlowGain":7}})").arg(Nid(1)).toUtf8();
  const QString kKept = " The journal was kept beside the job as Site.awb.journal.damaged-\\d{8}-\\d{6}.";
  struct Case {
    const char* what;
    std::function<QByteArray()> journal;
    QStringList devices;  // the Neuron IDs after the job's own two
    QString notice;       // a pattern
  };
  const auto with = [&](std::initializer_list<std::pair<int, QByteArray>> replaced, int cutLast = 0) {
    QList<QByteArray> out = lines;
    for (const auto& [line, bytes] : replaced) out[line - 1] = bytes;
    QByteArray joined = out.join('\n');
    joined.chop(cutLast);
    return joined;
  };
  const std::vector<Case> cases{
      {"a line that is no JSON",
       [&] {
         return with({{3, "{\"NeuronID\":\"05C1"}});
       },
       {Nid(3), Nid(5), Nid(6)},
       "Line 3 of Site\\.awb\\.journal could not be read and was left out; its other 3 device records were taken "
       "in\\." +
           kKept},
      {"two lines, one a record refused half-way",
       [&] {
         return with({{3, "\x01\x02"}, {5, halfWay}});
       },
       {Nid(3), Nid(5)},
       "Lines 3 and 5 of Site\\.awb\\.journal could not be read and were left out; its other 2 device records were "
       "taken in\\." +
           kKept},
      {"the last line cut short",
       [&] { return with({}, 6); },
       {Nid(3), Nid(4), Nid(5)},
       "Line 5 of Site\\.awb\\.journal could not be read and was left out; its other 3 device records were taken "
       "in\\." +
           kKept},
      // Whole but for its line end, it may still be a write cut short: taken
      // in, the next record would be appended onto its line.
      {"the last record lacking only its line end",
       [&] { return with({}, 1); },
       {Nid(3), Nid(4), Nid(5)},
       "Line 5 of Site\\.awb\\.journal could not be read and was left out; its other 3 device records were taken "
       "in\\." +
           kKept},
      {"the first line",
       [&] {
         return with({{1, "{\"format\":\"PalixAWB job jour"}});
       },
       {},
       "The first line of Site\\.awb\\.journal could not be read, so none of the 4 device records it holds were "
       "taken in\\." +
           kKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : kept()) QFile::remove(QDir(folder_).filePath(name));
    const QByteArray damaged = c.journal();
    WriteAll(journal(), damaged);
    QString notice;
    const auto opened = open(&notice);
    QStringList found;
    for (const auto& d : *opened->Devices()) found << d->NeuronID();
    EXPECT_EQ(found, QStringList({Nid(1), Nid(2)}) + c.devices);
    EXPECT_EQ(opened->Devices()->Item(Nid(1))->DeviceName(), "VAV-1");
    EXPECT_TRUE(QRegularExpression("^" + c.notice + "$").match(notice).hasMatch()) << notice.toStdString();
    ASSERT_EQ(kept().size(), 1);
    EXPECT_TRUE(notice.endsWith(kept().first() + "."));
    EXPECT_EQ(ReadAll(QDir(folder_).filePath(kept().first())), damaged);
    EXPECT_EQ(ReadAll(journal()), damaged);  // still the job's journal until the job is written whole
    // Opened again: told again, kept once.
    QString again;
    open(&again);
    EXPECT_EQ(again, notice);
    EXPECT_EQ(kept().size(), 1);
  }

  // Another damaged journal of the same size but other bytes is kept too; a
  // link under the name it would take is not written through.
  for (const QString& name : kept()) QFile::remove(QDir(folder_).filePath(name));
  const QByteArray first = with({{3, "damaged"}});
  QByteArray second = first;
  second.replace("damaged", "DAMAGED");
  const QString target = QDir(folder_).filePath("elsewhere");
  const QDateTime now = QDateTime::currentDateTime();
  for (int s = 0; s <= 3; ++s)
    ASSERT_TRUE(QFile::link(target, journal() + ".damaged-" + now.addSecs(s).toString("yyyyMMdd-hhmmss")));
  WriteAll(journal(), first);
  open();
  WriteAll(journal(), second);
  open();
  EXPECT_FALSE(QFile::exists(target));
  QByteArrayList keptBytes;
  for (const QString& name : kept())
    if (!QFileInfo(QDir(folder_).filePath(name)).isSymLink()) keptBytes << ReadAll(QDir(folder_).filePath(name));
  std::sort(keptBytes.begin(), keptBytes.end());
  EXPECT_EQ(keptBytes, (QByteArrayList{second, first}));
  for (const QString& name : kept()) QFile::remove(QDir(folder_).filePath(name));

  // The next device found writes the job whole with every record taken in;
  // the kept journal stays beside it.
  for (const QString& name : kept()) QFile::remove(QDir(folder_).filePath(name));
  WriteAll(journal(), with({{3, "damaged"}}));
  job_->Close();
  auto opened = open();
  opened->Devices()->Add(Nid(7), "", "VAV-7", true, true);
  ASSERT_TRUE(opened->Save());
  EXPECT_FALSE(QFile::exists(journal()));
  EXPECT_EQ(kept().size(), 1);
  QString notice;
  EXPECT_EQ(Devices(*open(&notice)), Devices(*opened));
  EXPECT_EQ(opened->Devices()->Count(), 6);
  EXPECT_EQ(notice, "");
}

TEST_F(JobJournalTest, AJournalThatCannotBeReadIsToldAndSetAside) {
  job_->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  ASSERT_TRUE(job_->Save());
  const QByteArray bytes = ReadAll(journal());
  {
    const platform::testing::PermissionsChecked checked;
    ASSERT_TRUE(QFile::setPermissions(journal(), QFileDevice::WriteOwner));
    QString notice;
    EXPECT_EQ(open(&notice)->Devices()->Count(), 2);
    ASSERT_EQ(kept().size(), 1);
    EXPECT_EQ(notice,
              "Site.awb.journal could not be read (Permission denied), so none of the devices it holds were "
              "taken in. The journal was kept beside the job as " +
                  kept().first() + ".");
  }
  EXPECT_FALSE(QFile::exists(journal()));
  QFile::setPermissions(QDir(folder_).filePath(kept().first()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(ReadAll(QDir(folder_).filePath(kept().first())), bytes);
}

TEST_F(JobJournalTest, AJournalThatCannotBeKeptOnAFullDiskIsStillFoldedAndTold) {
  const QString disk = folder_ + "/disk";
  ASSERT_TRUE(QDir().mkpath(disk));
  auto mount = platform::testing::ScopedMount::Tmpfs(disk, 64 * 1024);
  if (!mount.ok()) GTEST_SKIP() << mount.why().toStdString();
  Job job(disk);
  job.Header()->setJobName("Site");
  ASSERT_TRUE(job.Save());
  for (int i = 1; i <= 3; ++i) {
    job.Devices()->Add(Nid(i), "", QStringLiteral("VAV-%1").arg(i), true, true);
    ASSERT_TRUE(job.Save());
  }
  const QString journalPath = JobJournalPath(JobFilePath(disk, "Site"));
  QList<QByteArray> lines = ReadAll(journalPath).split('\n');
  lines[2] = QByteArray(lines[2].size(), '#');  // in place: the disk need not give more
  WriteAll(journalPath, lines.join('\n'));
  for (const qsizetype chunk : {4096, 1}) {
    QFile filler(disk + "/filler" + QString::number(chunk));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(chunk, 'f')) == chunk) {
    }
  }
  QString notice;
  const auto opened = JobStore::Global().OpenJob("Site", disk, &notice);
  EXPECT_EQ(opened->Devices()->Count(), 2);
  EXPECT_EQ(notice,
            "Line 3 of Site.awb.journal could not be read and was left out; its other 2 device records were taken "
            "in. The journal could not be kept beside the job: No space left on device.");
  EXPECT_EQ(ReadAll(journalPath), lines.join('\n'));
  EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
            (QStringList{"filler1", "filler4096", "Site.awb", "Site.awb.held", "Site.awb.journal", "Site.awb.lock"}));
}

// The stamp alone tells the file again from the moment it is taken, so that
// what only the stamp is compared on is reached.
struct StampTellsAtOnce {
  StampTellsAtOnce() { detail::gStampSettleNs = 0; }
  ~StampTellsAtOnce() { detail::gStampSettleNs = saved; }
  qint64 saved = detail::gStampSettleNs;
};

// The file's modification time, to the nanosecond, and set back to it.
timespec ModifiedAt(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  return st.st_mtim;
}
void SetModified(const QString& path, const timespec& at) {
  const timespec times[2] = {at, at};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST_F(JobJournalTest, AFileReplacedUnderTheJobIsKeptBeforeTheJobIsWrittenOverIt) {
  // Another program puts a file in the job file's place, renamed over it or
  // written in place, and sets its modification time back to the
  // nanosecond: no device goes to a journal that names the old file, and the
  // file found is kept beside the job before the job is written whole.
  const StampTellsAtOnce tells;
  struct Case {
    const char* what;
    std::function<QByteArray(const QByteArray&)> replace;
    bool inPlace;
    bool appended;  // the same file again: the journal goes on
  };
  const auto otherName = [](QByteArray b) { return b.replace("VAV-1", "VAV-X"); };
  const std::vector<Case> cases{
      {"renamed over: same size, other bytes", otherName, false, false},
      {"renamed over: longer", [](QByteArray b) { return b.replace("VAV-1", "VAV-1 (old)"); }, false, false},
      {"renamed over: the same bytes", [](QByteArray b) { return b; }, false, true},
      {"in place: same size, other bytes", otherName, true, false},
      {"in place: the same bytes", [](QByteArray b) { return b; }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : kept("other-version")) QFile::remove(QDir(folder_).filePath(name));
    SetUp();
    job_->Devices()->Add(Nid(3), "", "VAV-3", true, true);
    ASSERT_TRUE(job_->Save());
    ASSERT_TRUE(QFile::exists(journal()));
    const timespec modified = ModifiedAt(path());
    const QByteArray replacement = c.replace(file_);
    if (c.inPlace) {
      QFile f(path());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(replacement);
    } else {
      WriteAll(path() + ".other", replacement);
      ASSERT_TRUE(QFile::rename(path() + ".other", path()) ||
                  (QFile::remove(path()) && QFile::rename(path() + ".other", path())));
    }
    SetModified(path(), modified);
    job_->Devices()->Add(Nid(4), "", "VAV-4", true, true);
    QString kept;
    ASSERT_TRUE(job_->Save(nullptr, &kept));
    EXPECT_EQ(QFile::exists(journal()), c.appended);
    const auto reopened = open();
    EXPECT_EQ(Devices(*reopened), Devices(*job_));
    EXPECT_EQ(reopened->Devices()->Item(Nid(1))->DeviceName(), "VAV-1");
    if (c.appended) {
      EXPECT_EQ(kept, "");
      EXPECT_TRUE(this->kept("other-version").isEmpty());
    } else {
      ASSERT_EQ(this->kept("other-version"), QStringList{kept});
      EXPECT_EQ(ReadAll(QDir(folder_).filePath(kept)), replacement);
      // Kept once: the job's own file is the one on disk now.
      job_->Header()->setTechnician("Ann");
      ASSERT_TRUE(job_->Save(nullptr, &kept));
      EXPECT_EQ(kept, "");
      EXPECT_EQ(this->kept("other-version").size(), 1);
    }
  }
}

TEST_F(JobJournalTest, AFileThatCannotBeKeptIsNotWrittenOver) {
  job_->Header()->setTechnician("Ann");  // the whole file is written
  const QByteArray other = QByteArray(file_).replace("VAV-1", "VAV-X");
  WriteAll(path(), other);
  const platform::testing::PermissionsChecked checked;
  ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::WriteOwner));  // it cannot be read
  QString why;
  EXPECT_FALSE(job_->Save(&why));
  EXPECT_EQ(why,
            "The job file on the disk is not the one the job was opened from, and it could not be kept beside the "
            "job: it could not be read.");
  ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  EXPECT_EQ(ReadAll(path()), other);
  EXPECT_TRUE(kept("other-version").isEmpty());
}

TEST_F(JobJournalTest, AJournalHoldingOnlyItsFirstLineGetsItsRecordsAfterIt) {
  job_->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  ASSERT_TRUE(job_->Save());
  const QByteArray head = ReadAll(journal()).split('\n').first() + '\n';
  WriteAll(journal(), head);
  job_->Close();
  QString notice;
  const auto opened = open(&notice);
  EXPECT_EQ(notice, "");
  opened->Devices()->Add(Nid(4), "", "VAV-4", true, true);
  ASSERT_TRUE(opened->Save());
  EXPECT_EQ(ReadAll(path()), file_);
  EXPECT_EQ(ReadAll(journal()).count("PalixAWB job journal"), 1);
  EXPECT_EQ(Devices(*open(&notice)), Devices(*opened));
  EXPECT_EQ(notice, "");
}

TEST_F(JobJournalTest, AJournalOfAnotherVersionOfTheFileIsKeptAndToldUnlessTheFileHoldsItsRecords) {
  // A job file restored from a copy with the journal of a later version
  // left beside it: the journal's devices are not in the file.
  job_->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  job_->Devices()->Add(Nid(4), "", "VAV-4", true, true);
  ASSERT_TRUE(job_->Save());
  const QByteArray later = ReadAll(journal());
  job_->Close();
  Job older(folder_);
  older.Header()->setJobName("Site");
  older.Devices()->Add(Nid(3), "", "VAV-3", true, true);  // one of its records is in that file
  ASSERT_TRUE(older.Save());
  older.Close();
  WriteAll(journal(), later);
  QString notice;
  auto opened = open(&notice);
  EXPECT_EQ(opened->Devices()->Count(), 1);
  ASSERT_EQ(kept("journal.other-file").size(), 1);
  EXPECT_EQ(notice,
            "Site.awb.journal belongs to another version of the job file, so none of the 2 device records "
            "it holds were taken in. The journal was kept beside the job as " +
                kept("journal.other-file").first() + ".");
  EXPECT_EQ(ReadAll(QDir(folder_).filePath(kept("journal.other-file").first())), later);
  // Set aside by the job that holds it: kept once, and told once.
  EXPECT_FALSE(QFile::exists(journal()));
  QString again;
  open(&again);
  EXPECT_EQ(again, "");
  EXPECT_EQ(kept("journal.other-file").size(), 1);
  opened->Devices()->Add(Nid(5), "", "VAV-5", true, true);
  ASSERT_TRUE(opened->Save());
  EXPECT_FALSE(QFile::exists(journal()));
  EXPECT_EQ(ReadAll(QDir(folder_).filePath(kept("journal.other-file").first())), later);

  // A journal whose records the file holds as they stand is one a save
  // left behind (it ended before the journal went): it goes untold.
  for (const QString& name : kept("journal.other-file")) QFile::remove(QDir(folder_).filePath(name));
  opened->Close();
  SetUp();
  job_->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  ASSERT_TRUE(job_->Save());
  const QByteArray left = ReadAll(journal());
  job_->Header()->setTechnician("Ann");
  ASSERT_TRUE(job_->Save());
  WriteAll(journal(), left);
  open(&notice)->Header()->setTechnician("Bob");
  EXPECT_EQ(notice, "");
  EXPECT_TRUE(kept("journal.other-file").isEmpty());
}

TEST_F(JobJournalTest, AJournalOfAnotherFileWhoseRecordsTheFileHoldsWithOtherValuesIsKeptAndTold) {
  // The restored file holds the boxes a later journal names, but the journal
  // holds them as they were measured since: those records are not in the file.
  struct Case {
    const char* what;
    std::function<void(JobDevice&)> change;
  };
  const std::vector<Case> cases{
      {"another name", [](JobDevice& d) { d.setDeviceName("VAV-1 east"); }},
      {"another value", [](JobDevice& d) { d.AirBalanceData()->setFlowGain("1.07"); }},
      {"an outlet's value", [](JobDevice& d) { d.AirBalanceData()->Outlets()->Item(2)->setKFactor("2.5"); }},
      {"another group",
       [this](JobDevice& d) { job_->Groups()->Add("Floor 2")->AddDevice(job_->Devices()->Item(d.NeuronID())); }},
      {"no group", [this](JobDevice& d) { job_->Groups()->Item("Floor 1")->RemoveDevice(d.NeuronID()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : kept("journal.other-file")) QFile::remove(QDir(folder_).filePath(name));
    const auto held = job_->Devices()->Item(Nid(1));
    c.change(*held);
    const QByteArray journalOfLater = WriteJournalHeader(JobFileDigest("later")) + WriteJournalRecord(*held);
    WriteAll(journal(), journalOfLater);
    job_->Close();  // opened again, by the next run of the tool
    QString notice;
    auto opened = open(&notice);
    EXPECT_EQ(kept("journal.other-file").size(), 1);
    EXPECT_NE(notice, "");
    opened->Header()->setTechnician("Ann");
    ASSERT_TRUE(opened->Save());
    ASSERT_EQ(kept("journal.other-file").size(), 1);
    EXPECT_EQ(ReadAll(QDir(folder_).filePath(kept("journal.other-file").first())), journalOfLater);
    opened->Close();
    SetUp();
  }
}

}  // namespace
