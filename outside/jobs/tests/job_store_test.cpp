// The job store: job files written and read back whole, names that cannot be
// paths refused, damaged files reported without harm to them.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_store.h"
#include "outside/jobs/units_helper.h"
#include "platform/error.h"
#include "platform/testing/test_env.h"
#include "platform/testing/file_system_cases.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <unistd.h>

using namespace jobs;

namespace {

using platform::testing::ReadAll;
using platform::testing::WriteAll;

// A job with something in every part.
std::shared_ptr<Job> FullJob(const QString& folder) {
  // Each part gets some values set, so the round trip has something to compare in the header, both
  // devices, both groups, the outlets and the valve.
  auto job = std::make_shared<Job>(folder);
  JobHeader& h = *job->Header();
  h.setJobName("North Wing");
  h.setCity("Springfield");
  h.setJobDate("05-14-2024");
  // English off and SI on together make the reopened header report IsInchPound() as false.
  h.setEnglishUnits(false);
  h.setSIUnits(true);
  h.setSIAirflowUnits(2);
  // The two flags read back as IsVAV() and IsOnline(), so this box is a VAV box that is online,
  // and the second device is neither.
  auto box = job->Devices()->Add("05C1A2000101", "9947E101699139A1", "VAV-101", true, true);
  job->Devices()->Add("05C1A2000102", "8000010A12030401", "AHU-1", false, false);
  job->Groups()->Add("Floor 1")->AddDevice(box);
  // Floor 2 gets no device, so a group count of 2 after reopening shows that an empty group
  // survives the save.
  job->Groups()->Add("Floor 2");
  AirBalanceData& ab = *box->AirBalanceData();
  ab.setManufacturerID(1);
  ab.setFanConfig(2);
  ab.setInletSize(3);
  ab.setFlowGain("1.05");
  ab.setMinHoodCalibrated("120");
  ab.PrimaryAir()->setMaxDesign("400");
  // Outlets are numbered from 1, so setCount(2) makes Item(1) and Item(2), and only the second
  // gets a MinDP.
  ab.Outlets()->setCount(2);
  ab.Outlets()->Item(1)->setOutletType(6);
  ab.Outlets()->Item(1)->setLocation("Office 12");
  ab.Outlets()->Item(2)->setMinDP("12.5");
  job->WaterData()->setValveCount(1);
  job->WaterData()->Item(1)->setDesignFlow("0.5");
  return job;
}

// Each test gets its own fresh temporary folder, and path() turns a job name into the file that
// JobFilePath gives for that folder.
class JobStoreTest : public ::testing::Test {
 protected:
  QString folder_ = platform::testing::MakeTempFolder("jobs");
  QString path(const QString& name) const { return JobFilePath(folder_, name); }
};

}  // namespace

TEST_F(JobStoreTest, SavedJobOpensWithEveryPart) {
  auto saved = FullJob(folder_);
  // The job is saved under its header name, and OpenJob then finds it by that name and folder
  // alone, not by a path.
  ASSERT_TRUE(saved->Save());
  auto job = JobStore::Global().OpenJob("North Wing", folder_);

  EXPECT_EQ(job->Header()->City(), "Springfield");
  EXPECT_FALSE(job->Header()->IsInchPound());
  EXPECT_EQ(job->Header()->SIAirflowUnits(), 2);
  ASSERT_EQ(job->Devices()->Count(), 2);
  auto box = job->Devices()->Item("05C1A2000101");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->IsVAV());
  EXPECT_TRUE(box->IsOnline());
  EXPECT_EQ(box->GroupName(), "Floor 1");
  EXPECT_EQ(box->AirBalanceData()->FanConfig(), 2);
  EXPECT_EQ(box->AirBalanceData()->MinHoodCalibrated(), "120");
  EXPECT_EQ(box->AirBalanceData()->PrimaryAir()->MaxDesign(), "400");
  ASSERT_EQ(box->AirBalanceData()->Outlets()->Count(), 2);
  EXPECT_EQ(box->AirBalanceData()->Outlets()->Item(1)->OutletType(), 6);
  EXPECT_EQ(box->AirBalanceData()->Outlets()->Item(2)->Index(), 2);
  EXPECT_EQ(box->AirBalanceData()->Outlets()->Item(2)->MinDP(), "12.5");
  EXPECT_EQ(job->Groups()->Count(), 2);
  EXPECT_EQ(job->Groups()->Item("Floor 1")->Devices().size(), 1u);
  EXPECT_EQ(job->WaterData()->Item(1)->DesignFlow(), "0.5");
  // Nothing is lost or added on the way: the job writes the same bytes again.
  EXPECT_EQ(WriteJobFile(*job), WriteJobFile(*saved));
  // ReadJobHeader reads only the header, and its result is tested like a pointer, empty when no
  // header can be read.
  EXPECT_EQ(JobStore::Global().ReadJobHeader("North Wing", folder_)->JobName(), "North Wing");
}

// Every text of a part set to "<property> <tag>", and checked against that.
#define PALIX_SET_TEXT(Name) part.set##Name(QStringLiteral(#Name " ") + tag);
// With tag "h", PALIX_SET_TEXT(City) calls setCity("City h"), and PALIX_CHECK_TEXT(City) expects
// City() to return exactly that.
#define PALIX_CHECK_TEXT(Name) EXPECT_EQ(part.Name(), QStringLiteral(#Name " ") + tag);

// The general templates are only declared, so only the part types given to PALIX_TEXTS_OF below
// can be filled and checked; any other type fails to link.
template <typename Part>
void SetTexts(Part& part, const QString& tag);
template <typename Part>
void CheckTexts(const Part& part, const QString& tag);
// LIST is called with a one-argument macro and so applies it to each text property it names,
// giving a SetTexts and a CheckTexts specialization per type.
#define PALIX_TEXTS_OF(Type, LIST)                                      \
  template <>                                                           \
  void SetTexts(Type& part, const QString& tag) {                       \
    LIST(PALIX_SET_TEXT)                                                \
  }                                                                     \
  template <>                                                           \
  void CheckTexts(const Type& part, const QString& tag) {               \
    SCOPED_TRACE(testing::Message() << #Type " " << tag.toStdString()); \
    LIST(PALIX_CHECK_TEXT)                                              \
  }
// Five part types are covered: header, air balance, primary air, outlet and water valve.
PALIX_TEXTS_OF(JobHeader, PALIX_JOB_HEADER_TEXTS)
PALIX_TEXTS_OF(AirBalanceData, PALIX_AIR_BALANCE_TEXTS)
PALIX_TEXTS_OF(PrimaryAirData, PALIX_PRIMARY_AIR_TEXTS)
PALIX_TEXTS_OF(Outlet, PALIX_OUTLET_TEXTS)
PALIX_TEXTS_OF(WaterValve, PALIX_WATER_VALVE_TEXTS)
#undef PALIX_TEXTS_OF
#undef PALIX_CHECK_TEXT
#undef PALIX_SET_TEXT

TEST_F(JobStoreTest, EveryFieldAndEveryCodeTheModelHoldsComesBack) {
  // Codes the model accepts, also those the programs know no meaning for.
  const long codes[] = {
      0, 1, 2, 3, 10, 11, -1, -7, 2147483648L, std::numeric_limits<long>::max(), std::numeric_limits<long>::min()};
  // There are 11 codes, so across 11 devices each of ManufacturerID, FanConfig and InletSize takes
  // every code once, each shifted by one place: device 10 gets codes[10], codes[0] and codes[1].
  const int n = static_cast<int>(std::size(codes));
  Job saved(folder_);
  SetTexts(*saved.Header(), "h");
  saved.Header()->setJobName("Every Field");
  saved.Header()->setEnglishUnits(false);
  saved.Header()->setSIUnits(true);
  // Code 7 is stored and read back as 7, yet UnitsHelper treats it as L/s, as checked after
  // reopening.
  saved.Header()->setSIAirflowUnits(7);  // counts as L/s
  for (int i = 0; i < n; ++i) {
    const QString tag = QString::number(i);
    // The index is padded to two digits, so the IDs run from 0B0000000000 to 0B0000000010, and
    // device 4 is 0B0000000004.
    auto d = saved.Devices()->Add(QStringLiteral("0B00000000%1").arg(i, 2, 10, QLatin1Char('0')), "PID " + tag,
                                  "Device " + tag, i % 2 == 0, i % 3 == 0);
    AirBalanceData& ab = *d->AirBalanceData();
    ab.setManufacturerID(codes[i]);
    ab.setFanConfig(codes[(i + 1) % n]);
    ab.setInletSize(codes[(i + 2) % n]);
    SetTexts(ab, tag);
    SetTexts(*ab.PrimaryAir(), tag);
    // Device 0 gets no outlets, device 1 gets one and device 2 gets two, so the empty outlet list
    // is covered too.
    ab.Outlets()->setCount(i % 3);  // 0, 1 or 2 outlets
    for (int k = 1; k <= ab.Outlets()->Count(); ++k) {
      // Outlet k of device i gets codes[(i + k) % n], so outlet types move through the codes as
      // well.
      ab.Outlets()->Item(k)->setOutletType(codes[(i + k) % n]);
      // Tags such as "3.2" set device 3's second outlet apart from every other outlet in the job.
      SetTexts(*ab.Outlets()->Item(k), tag + "." + QString::number(k));
    }
  }
  // Device 0 goes to Floor 1 and device 4 to Floor 2, while Empty keeps no device; groups are
  // later expected back in this order.
  saved.Groups()->Add("Floor 1")->AddDevice(saved.Devices()->Item("0B0000000000"));
  saved.Groups()->Add("Floor 2")->AddDevice(saved.Devices()->Item("0B0000000004"));
  saved.Groups()->Add("Empty");
  // The three valves get tags v1 to v3, so a valve read back in the wrong position fails its
  // check.
  saved.WaterData()->setValveCount(3);
  for (int k = 1; k <= 3; ++k) SetTexts(*saved.WaterData()->Item(k), "v" + QString::number(k));
  ASSERT_TRUE(saved.Save());

  // A job holding every field and extreme codes must still have a readable header, or it would
  // drop out of the job list.
  ASSERT_TRUE(JobStore::Global().ReadJobHeader("Every Field", folder_));  // still listed
  auto job = JobStore::Global().OpenJob("Every Field", folder_);
  const JobHeader& h = *job->Header();
  EXPECT_EQ(h.JobName(), "Every Field");
  // Each header text must end in the " h" tag that SetTexts gave it, and City is also pinned to
  // its full value.
  for (const QString& name : {h.Address1(), h.Address2(), h.City(), h.State(), h.ZipCode(), h.ProjectNumber(),
                              h.Description(), h.Technician(), h.JobDate()})
    EXPECT_TRUE(name.endsWith(" h")) << name.toStdString();
  EXPECT_EQ(h.City(), "City h");
  EXPECT_FALSE(h.EnglishUnits());
  EXPECT_TRUE(h.SIUnits());
  EXPECT_EQ(h.SIAirflowUnits(), 7);
  // With airflow code 7 the label is L/s and a value of 12.5 converts to itself, so no factor is
  // applied.
  EXPECT_EQ(UnitsHelper().UnitLabel(job, ValueCategory::Airflow), "L/s");  // any other airflow code counts as L/s
  EXPECT_EQ(UnitsHelper().ConvertValue(job, ValueCategory::Airflow, "12.5", false), "12.5");

  // All 11 devices come back, and they are iterated in the order they were added, as the running
  // index i assumes.
  ASSERT_EQ(job->Devices()->Count(), n);
  int i = 0;
  for (const auto& d : *job->Devices()) {
    SCOPED_TRACE(i);
    const QString tag = QString::number(i);
    EXPECT_EQ(d->NeuronID(), QStringLiteral("0B00000000%1").arg(i, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(d->ProgramID(), "PID " + tag);
    EXPECT_EQ(d->DeviceName(), "Device " + tag);
    EXPECT_EQ(d->IsVAV(), i % 2 == 0);
    EXPECT_EQ(d->IsOnline(), i % 3 == 0);
    // Only device 0 (Floor 1) and device 4 (Floor 2) have a group; every other device has an empty
    // group name.
    EXPECT_EQ(d->GroupName(), i == 0 ? "Floor 1" : i == 4 ? "Floor 2" : "");
    const AirBalanceData& ab = *d->AirBalanceData();
    EXPECT_EQ(ab.ManufacturerID(), codes[i]);
    EXPECT_EQ(ab.FanConfig(), codes[(i + 1) % n]);
    EXPECT_EQ(ab.InletSize(), codes[(i + 2) % n]);
    CheckTexts(ab, tag);
    CheckTexts(*ab.PrimaryAir(), tag);
    // ASSERT stops the test here so that Item(k) is never called for an outlet that did not come
    // back.
    ASSERT_EQ(ab.Outlets()->Count(), i % 3);
    for (int k = 1; k <= ab.Outlets()->Count(); ++k) {
      EXPECT_EQ(ab.Outlets()->Item(k)->Index(), k);
      EXPECT_EQ(ab.Outlets()->Item(k)->OutletType(), codes[(i + k) % n]);
      CheckTexts(*ab.Outlets()->Item(k), tag + "." + QString::number(k));
    }
    ++i;
  }
  QStringList groups;
  // Groups iterate in the order they were added, the empty group included.
  for (const auto& g : *job->Groups()) groups << g->Name();
  EXPECT_EQ(groups, (QStringList{"Floor 1", "Floor 2", "Empty"}));
  ASSERT_EQ(job->WaterData()->ValveCount(), 3);
  for (int k = 1; k <= 3; ++k) CheckTexts(*job->WaterData()->Item(k), "v" + QString::number(k));

  // The unit flags in every combination.
  for (const bool english : {false, true})
    for (const bool si : {false, true}) {
      // Each of the four flag combinations is saved under the same name "Units" and read back
      // through the header alone.
      Job units(folder_);
      units.Header()->setJobName("Units");
      units.Header()->setEnglishUnits(english);
      units.Header()->setSIUnits(si);
      ASSERT_TRUE(units.Save());
      auto header = JobStore::Global().ReadJobHeader("Units", folder_);
      ASSERT_TRUE(header);
      EXPECT_EQ(header->EnglishUnits(), english);
      EXPECT_EQ(header->SIUnits(), si);
    }
}

TEST_F(JobStoreTest, TextsWithAnyCharacterComeBack) {
  // The text holds a non-ASCII letter, quotes, a backslash, a tab, a newline, control characters
  // 0x01 and 0x1f, a character outside the BMP and a slash, so the writer must escape every one of
  // them.
  const QString odd = QString::fromUtf8("Z\u00fcrich \"quoted\" back\\slash\ttab\nline\x01\x1f \U0001F600 /end");
  Job saved(folder_);
  saved.Header()->setJobName("Odd");
  saved.Header()->setCity(odd);
  // The device has an empty program ID and one outlet, so empty texts and an outlet list both pass
  // through the same file.
  saved.Devices()->Add("0B0000000001", "", odd, true, true)->AirBalanceData()->Outlets()->setCount(1);
  saved.Groups()->Add(odd);
  ASSERT_TRUE(saved.Save());
  // The saved file must parse as JSON, which shows that every character was escaped correctly.
  QJsonParseError error;
  QJsonDocument::fromJson(ReadAll(saved.FilePath()), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  auto job = JobStore::Global().OpenJob("Odd", folder_);
  EXPECT_EQ(job->Header()->City(), odd);
  EXPECT_EQ(job->Devices()->Item("0B0000000001")->DeviceName(), odd);
  // The odd text also works as a group name and is found again by exact lookup.
  EXPECT_TRUE(job->Groups()->Item(odd));
  EXPECT_EQ(job->Devices()->Item("0B0000000001")->AirBalanceData()->Outlets()->Count(), 1);
}

// OpenJob on a name with no file gives a new, empty, inch-pound job under that name, and writes
// nothing until the job is saved.
TEST_F(JobStoreTest, UnknownNameGivesNewEmptyJobAndRenamedHeaderSavesUnderNewName) {
  auto job = JobStore::Global().OpenJob("AWBTempNew", folder_);
  EXPECT_EQ(job->Header()->JobName(), "AWBTempNew");
  EXPECT_EQ(job->Devices()->Count(), 0);
  EXPECT_TRUE(job->Header()->IsInchPound());
  EXPECT_FALSE(QFile::exists(path("AWBTempNew")));
  EXPECT_FALSE(JobStore::Global().ReadJobHeader("AWBTempNew", folder_));

  // Renaming before the first save writes only the new name's file, because the old name never had
  // one.
  job->Header()->setJobName("Annex");
  ASSERT_TRUE(job->Save());
  EXPECT_TRUE(QFile::exists(path("Annex")));
  EXPECT_FALSE(QFile::exists(path("AWBTempNew")));
  EXPECT_EQ(JobStore::Global().ReadJobHeader("Annex", folder_)->JobName(), "Annex");
}

// A job saved for the first time under a name (a new job, or one renamed)
// makes its file only where no file has that name: a job of that name that
// another copy saved since is kept beside it first, and the save names the
// copy; from then on the file is the job's own.
TEST_F(JobStoreTest, AFirstSaveUnderANameNeverWritesOverAFileThatAppearedUnkept) {
  // The first case starts with a job that has never been saved; the second opens an existing job,
  // South, and renames it to North.
  const struct {
    const char* what;
    QString opened;
  } cases[] = {{"a new job", "North"}, {"a job renamed", "South"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied between cases, so the second case starts without the North file and
    // its copy.
    for (const QString& name : QDir(folder_).entryList(QDir::Files)) QFile::remove(QDir(folder_).filePath(name));
    if (c.opened == "South") {
      Job south(folder_);
      south.Header()->setJobName("South");
      ASSERT_TRUE(south.Save());
      // Close lets go of South before the case reopens it.
      south.Close();
    }
    // Mine becomes North while no North file exists, so its next save is its first under that
    // name.
    auto mine = JobStore::Global().OpenJob(c.opened, folder_);
    mine->Header()->setJobName("North");
    mine->Devices()->Add("05C1A2000201", "", "VAV-mine", true, true);
    // Another copy makes the job meanwhile, and lets it go.
    auto theirs = JobStore::Global().OpenJob("North", folder_);
    theirs->Devices()->Add("05C1A2000301", "", "VAV-theirs", true, true);
    ASSERT_TRUE(theirs->Save());
    theirs->Close();
    const QByteArray theirFile = ReadAll(path("North"));

    QString why, kept;
    // Save reports the copy it made in kept and, on failure, the reason in why.
    ASSERT_TRUE(mine->Save(&why, &kept)) << why.toStdString();
    EXPECT_TRUE(kept.startsWith("North.awb.other-version-")) << kept.toStdString();
    // The kept copy holds exactly the bytes that theirs wrote, and the North file now holds mine's
    // bytes.
    EXPECT_EQ(ReadAll(QDir(folder_).filePath(kept)), theirFile);
    EXPECT_EQ(ReadAll(path("North")), WriteJobFile(*mine));
    // Once the file is mine's own, the next save keeps no copy, and only the one copy from before
    // stays in the folder.
    mine->Header()->setTechnician("Ann");
    ASSERT_TRUE(mine->Save(&why, &kept));
    EXPECT_EQ(kept, "");
    EXPECT_EQ(QDir(folder_).entryList({"North.awb.other-version-*"}, QDir::Files).size(), 1);
    mine->Close();
  }
}

TEST_F(JobStoreTest, NameThatIsNoPlainFileNameNeverBecomesAPath) {
  QDir(folder_).mkdir("inner");
  // inner/../.. resolves to the folder's parent, where a name used as a path could create
  // victim.awb.
  const QString outside = QDir(folder_).filePath("inner/../../victim.awb");
  // "x..y" is refused even without a separator, while "a.b" further down is accepted, so a double
  // dot anywhere counts against a name.
  const QStringList names{"", "../victim", "..", "a/b", "a\\b", "tab\there", QString("nul") + QChar(0), "x..y"};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(IsPlainJobName(name));
    // Opening must throw platform::Error with BadFileName, and must not return a job.
    try {
      JobStore::Global().OpenJob(name, folder_);
      ADD_FAILURE() << "opened";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), platform::err::BadFileName);
    }
    // For the same names, Save and CreateReport return false instead of throwing.
    Job job(folder_);
    job.Header()->setJobName(name);
    EXPECT_FALSE(job.Save());
    EXPECT_FALSE(job.CreateReport());
  }
  // Nothing was created, neither the path outside the folder nor any file inside it.
  EXPECT_FALSE(QFile::exists(outside));
  EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
  // Spaces, "#", parentheses, a single dot and non-ASCII letters are all plain names.
  for (const QString name : {"North Wing", "Bldg #4 (east)", "a.b", "Zürich"})
    EXPECT_TRUE(IsPlainJobName(name)) << name.toStdString();
}

// Each description starts with the file name and then gives a place: a parse position for broken
// JSON, or a path such as devices[0].airBalance.outlets[1].MaxDP for a field of the wrong kind.
TEST_F(JobStoreTest, DamagedFileIsReportedByNameAndLeftAsItWas) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;  // part of the error's description
  } cases[] = {
      {"Truncated", R"({"format":"PalixAWB job","version":1,"header":{"JobName":"T"},"devices":[{"Neu)",
       "Truncated.awb: line 1, column"},
      {"NotJson", "PK\x03\x04 zip bytes", "NotJson.awb: line 1"},
      {"Foreign", R"({"channel":{}, "devices":[]})", "Foreign.awb: format: not a balancing job file"},
      {"Later", R"({"format":"PalixAWB job","version":2,"header":{}})",
       "Later.awb: version: written by a later version"},
      {"WrongKind",
       R"({"format":"PalixAWB job","version":1,"header":{"JobName":"W"},"devices":[{"NeuronID":"A","airBalance":{"outlets":[{},{"MaxDP":12}]}}]})",
       "WrongKind.awb: devices[0].airBalance.outlets[1].MaxDP: expected a text"},
      {"NotWhole", R"({"format":"PalixAWB job","version":1,"header":{"SIAirflowUnits":1.5}})",
       "NotWhole.awb: header.SIAirflowUnits: expected a whole number"},
      {"CodeAsText",
       R"({"format":"PalixAWB job","version":1,"header":{},"devices":[{"NeuronID":"A","airBalance":{"FanConfig":"2"}}]})",
       "CodeAsText.awb: devices[0].airBalance.FanConfig: expected a whole number"},
      {"Twice", R"({"format":"PalixAWB job","version":1,"header":{},"devices":[{"NeuronID":"A"},{"NeuronID":"A"}]})",
       "Twice.awb: devices[1].NeuronID: the device A is listed twice"},
  };
  // The raw bytes are written straight to the job file, so the reader sees them exactly as the
  // case gives them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(path(c.name), c.bytes);
    try {
      JobStore::Global().OpenJob(c.name, folder_);
      ADD_FAILURE() << "opened";
    } catch (const platform::Error& e) {
      // Every damaged file gives BadFileFormat, whatever went wrong in it.
      EXPECT_EQ(e.number(), platform::err::BadFileFormat);
      EXPECT_TRUE(e.description().contains(c.message)) << e.description().toStdString();
    }
    // A failed open leaves the file's bytes unchanged.
    EXPECT_EQ(ReadAll(path(c.name)), c.bytes);
  }
  // Only the header is read for the list: a file whose header reads is
  // listed (one cut short after it too; opening it says where it ends).
  EXPECT_TRUE(JobStore::Global().ReadJobHeader("Truncated", folder_));
  // A file from a later version is not listed, while Truncated and WrongKind are, since their
  // headers read even though their bodies do not.
  EXPECT_FALSE(JobStore::Global().ReadJobHeader("Later", folder_));
  EXPECT_TRUE(JobStore::Global().ReadJobHeader("WrongKind", folder_));
}

namespace {

// Every opening of a file named "Unopened.awb" fails once with EIO, as a
// disk that fails a moment: the next goes through.
bool gFailed = false;
// The calls start as a copy of the system calls with open replaced; std::exchange returns false
// only the first time and then sets gFailed, so only that one matching open fails, and the test
// resets gFailed before each call it wants to fail.
const platform::detail::FileCalls kOpenFailingOnce = [] {
  platform::detail::FileCalls calls = platform::detail::SystemFileCalls();
  // The replacement uses the global flag instead of a capture.
  calls.open = [](const char* path, int flags, mode_t mode) {
    if (QFile::decodeName(path).endsWith("/Unopened.awb") && !std::exchange(gFailed, true)) {
      errno = EIO;
      return -1;
    }
    // Every other path, and every later open of Unopened.awb, goes to the system's open.
    return platform::detail::SystemFileCalls().open(path, flags, mode);
  };
  return calls;
}();

}  // namespace

// A job file the disk fails to read (EIO: here a file that gives it at its
// first byte, and one whose opening fails) is told with the system's reason
// for the call that failed, at open and in the list.
TEST_F(JobStoreTest, AFileTheDiskCannotReadIsToldWithTheSystemsReason) {
  // Unread.awb links to /proc/self/mem, where a read at offset 0 fails with EIO because that
  // address is not mapped.
  ASSERT_TRUE(QFile::link("/proc/self/mem", path("Unread")));
  // Unopened.awb holds a valid job, so its only failure is the injected one at open.
  WriteAll(path("Unopened"), WriteJobFile(*FullJob(folder_)));
  for (const char* name : {"Unread", "Unopened"}) {
    SCOPED_TRACE(name);
    // The expected message is the job's path, ": ", then the system's text for EIO.
    const QString told = path(name) + ": " + QString::fromLocal8Bit(std::strerror(EIO));
    // The failing calls are installed and gFailed is reset before each case.
    platform::detail::UseFileCalls(&kOpenFailingOnce);
    gFailed = false;
    try {
      JobStore::Global().OpenJob(name, folder_);
      ADD_FAILURE() << "opened";
    } catch (const platform::Error& e) {
      // A read failure is PathFileAccess, not BadFileFormat, and its description is exactly the
      // system's reason.
      EXPECT_EQ(e.number(), platform::err::PathFileAccess);
      EXPECT_EQ(e.description(), told);
    }
    // The flag is reset again so that ReadJobHeader also meets a first failure and reports it in
    // whyNot.
    gFailed = false;
    QString whyNot;
    EXPECT_FALSE(JobStore::Global().ReadJobHeader(name, folder_, &whyNot));
    // The file calls are put back before the check, so a failed expectation does not leave the
    // hook in place.
    platform::detail::UseFileCalls(nullptr);
    EXPECT_EQ(whyNot, told);
  }
}

TEST_F(JobStoreTest, EmptyGroupNameInAFileIsNoGroup) {
  // The groups list holds an empty name and "A"; device 1 has no GroupName and device 2 is in A.
  WriteAll(path("Groups"), R"({"format":"PalixAWB job","version":1,"header":{"JobName":"Groups"},"groups":["","A"],)"
                           R"("devices":[{"NeuronID":"1"},{"NeuronID":"2","GroupName":"A"}]})");
  auto job = JobStore::Global().OpenJob("Groups", folder_);
  // The empty name is skipped, leaving only group A, with its one device.
  ASSERT_EQ(job->Groups()->Count(), 1);
  EXPECT_EQ(job->Groups()->Item("A")->Devices().size(), 1u);
}

TEST_F(JobStoreTest, FileThatCannotBeWrittenFailsTheSave) {
  // The job's folder does not exist, so the save fails and gives a reason that is not empty.
  Job job(QDir(folder_).filePath("missing-folder"));
  job.Header()->setJobName("Lost");
  QString why;
  EXPECT_FALSE(job.Save(&why));
  EXPECT_FALSE(why.isEmpty());
  // A name with a slash is refused with this exact sentence.
  job.Header()->setJobName("a/b");
  EXPECT_FALSE(job.Save(&why));
  EXPECT_EQ(why, "\"a/b\" cannot be the name of a job file.");
}

TEST(JobModel, GroupsFollowTheDevicesGroupName) {
  Job job("unused");
  auto a = job.Devices()->Add("000000000001", "", "A", true, true);
  auto b = job.Devices()->Add("000000000002", "", "B", false, true);
  auto g1 = job.Groups()->Add("G1");
  auto g2 = job.Groups()->Add("G2");
  g1->AddDevice(a);
  g1->AddDevice(b);
  // Adding b to G2 takes it out of G1, so G1 keeps only a.
  g2->AddDevice(b);  // a device belongs to one group at a time
  EXPECT_EQ(g1->Devices().size(), 1u);
  EXPECT_EQ(b->GroupName(), "G2");
  // Removing a device that is not a member of G1 leaves b's group unchanged.
  g1->RemoveDevice("000000000002");  // no member: left alone
  EXPECT_EQ(b->GroupName(), "G2");
  g2->RemoveDevice("000000000002");
  EXPECT_EQ(b->GroupName(), "");
  // Removing a group clears the group name of the devices it held.
  job.Groups()->Remove("G1");
  EXPECT_EQ(a->GroupName(), "");
  EXPECT_FALSE(job.Groups()->Item("G1"));
  // A lookup by "g2" does not find "G2".
  EXPECT_FALSE(job.Groups()->Item("g2"));  // names are case-sensitive
  // An empty name would stand for every device in no group: refused.
  EXPECT_THROW(job.Groups()->Add(""), platform::Error);
  // After the refused empty name, only G2 is left.
  EXPECT_FALSE(job.Groups()->Item(""));
  EXPECT_EQ(job.Groups()->Count(), 1);

  // A device found again keeps its group and data and takes the new flags.
  g2->AddDevice(a);
  // The flow gain is set before the device is added again, to show that its data survives the
  // second Add.
  a->AirBalanceData()->setFlowGain("1.1");
  // Adding an existing neuron ID returns the same device, with its new name and flags and its old
  // group and data.
  auto again = job.Devices()->Add("000000000001", "PID", "A renamed", true, false);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->GroupName(), "G2");
  EXPECT_EQ(again->DeviceName(), "A renamed");
  EXPECT_FALSE(again->IsOnline());
  EXPECT_EQ(again->AirBalanceData()->FlowGain(), "1.1");
  // a stays a VAV box and b does not, giving one device in each list.
  EXPECT_EQ(job.Devices()->VAVDevices().size(), 1u);
  EXPECT_EQ(job.Devices()->OtherDevices().size(), 1u);
}

TEST(JobModel, ListsCountFromOneAndRefuseOtherPositions) {
  OutletList outlets;
  // Growing from 3 to 5 keeps outlet 3's location, and each new outlet's index is its position.
  outlets.setCount(3);
  outlets.Item(3)->setLocation("kept");
  outlets.setCount(5);
  EXPECT_EQ(outlets.Item(3)->Location(), "kept");
  EXPECT_EQ(outlets.Item(5)->Index(), 5);
  // After shrinking to 2, positions 0 and 3 both throw.
  outlets.setCount(2);
  EXPECT_EQ(outlets.Count(), 2);
  for (int bad : {0, 3}) EXPECT_THROW(outlets.Item(bad), platform::Error);
  // A negative count throws.
  EXPECT_THROW(outlets.setCount(-1), platform::Error);
  WaterData water;
  // A list of 300 valves is allowed; position 301 throws.
  water.setValveCount(300);
  EXPECT_EQ(water.ValveCount(), 300);
  EXPECT_THROW(water.Item(301), platform::Error);
}

// Code 7 elsewhere reads back as stored, but a stored -1 reads back as 0.
TEST(JobModel, StoredMinusOneAirflowUnitReadsAsLitresPerSecond) {
  JobHeader h;
  h.setSIAirflowUnits(-1);
  EXPECT_EQ(h.SIAirflowUnits(), 0);
}

TEST_F(JobStoreTest, ReportListsTheJobBesideItsFile) {
  auto job = FullJob(folder_);
  // The report is written beside the job file as "<job name> Report.txt".
  ASSERT_TRUE(job->CreateReport());
  const QString text = QString::fromUtf8(ReadAll(QDir(folder_).filePath("North Wing Report.txt")));
  // With airflow code 2 the report shows m3/min: the primary maximum design of 400 L/s becomes 400
  // × 60 / 1000 = 24.0, and the hood minimum of 120 becomes 7.2; a "-" marks an empty value.
  const char* expected =
      "BALANCING JOB REPORT\n"
      "\n"
      "Job:          North Wing\n"
      "Address:      Springfield\n"
      "Project:\n"
      "Technician:\n"
      "Date:         05-14-2024\n"
      "Units:        SI\n"
      "\n"
      "\n"
      "VAV BOXES (1)\n"
      "\n"
      "VAV-101   Neuron ID 05C1A2000101   Group: Floor 1\n"
      "  Box: Holmak Corrand, inlet 10 in., fan series\n"
      "  Calibration: flow gain 1.05, flow offset -\n"
      "  Airflow (m3/min)        Design Sens. init.  Hood init.  Sens. cal.   Hood cal.\n"
      "  Maximum                      -           -           -           -           -\n"
      "  Minimum                      -           -           -           -         7.2\n"
      "  Primary air (m3/min; velocity m/s, DP Pa)\n"
      "                          Design     Initial  Calibrated    Velocity          DP\n"
      "  Maximum                   24.0           -           -           -           -\n"
      "  Minimum                      -           -           -           -           -\n"
      "  Outlets (m3/min; velocity m/s, DP Pa)\n"
      "                          Design     Initial  Calibrated    Velocity          DP\n"
      "  1 Office 12, Round\n"
      "    Maximum                    -           -           -           -           -\n"
      "    Minimum                    -           -           -           -           -\n"
      "  2 -\n"
      "    Maximum                    -           -           -           -           -\n"
      "    Minimum                    -           -           -           -       12.50\n"
      "\n"
      "\n"
      "OTHER EQUIPMENT (1)\n"
      "\n"
      "AHU-1   Neuron ID 05C1A2000102   Group: none\n"
      "\n"
      "\n"
      "WATER VALVES (1)\n"
      "\n"
      "Valve 1: -, size - cm, setting -\n"
      "  flow design 0.5, actual - L/s; pressure drop - kPa\n";
  // The whole text must match, spacing and blank lines included.
  EXPECT_EQ(text.toStdString(), expected);
  for (const QString& line : text.split('\n')) EXPECT_LE(line.size(), 80) << line.toStdString();

  // An inch-pound job reads in its own units; a second report replaces the first.
  job->Header()->setEnglishUnits(true);
  // English on and SI off switch the report to cfm and inches.
  job->Header()->setSIUnits(false);
  auto& outlet = *job->Devices()->Item("05C1A2000101")->AirBalanceData()->Outlets()->Item(1);
  // Dimensions are given in centimetres: 30.48 cm shows as 12.0 in. and 15.24 cm as 6.0 in.
  outlet.setLength("30.48");
  outlet.setWidth("15.24");
  outlet.setKFactor("1.065");
  ASSERT_TRUE(job->CreateReport());
  const QString ip = QString::fromUtf8(ReadAll(job->ReportPath()));
  EXPECT_TRUE(ip.contains("Units:        inch-pound\n"));
  EXPECT_TRUE(ip.contains("  Airflow (cfm)           Design"));
  for (const QString& line : ip.split('\n')) EXPECT_LE(line.size(), 80) << line.toStdString();
  // 400 L/s × 2.119 = 847.6, which shows as 848 cfm.
  EXPECT_TRUE(ip.contains("  Maximum                    848           -"));  // 400 L/s
  // 120 L/s × 2.119 = 254.3, which shows as 254.
  EXPECT_TRUE(ip.contains("  Minimum                      -           -           -           -         254"));
  EXPECT_TRUE(ip.contains("  1 Office 12, Round, 12.0 x 6.0 in., K factor 1.065\n"));
  // 12.5 Pa / 249.1 = 0.0502, which shows as 0.05.
  EXPECT_TRUE(
      ip.contains("    Minimum                    -           -           -           -        0.05"));  // 12.5 Pa
  // 0.5 L/s × 15.85 = 7.93, which shows as 7.9 gpm.
  EXPECT_TRUE(ip.contains("flow design 7.9, actual - gpm"));                                             // 0.5 L/s
  // The second report replaced the first, leaving only one report file.
  EXPECT_EQ(QDir(folder_).entryList({"*Report*"}, QDir::Files), QStringList{"North Wing Report.txt"});

  // A report that cannot be written says why.
  ASSERT_TRUE(QFile::remove(job->ReportPath()));
  // A folder at the report's path makes the write fail, and CreateReport gives a reason.
  ASSERT_TRUE(QDir(folder_).mkdir("North Wing Report.txt"));
  QString whyNot;
  EXPECT_FALSE(job->CreateReport(&whyNot));
  EXPECT_FALSE(whyNot.isEmpty());
}

namespace {

// A job whose file name fills the file system's limit of a name keeps what
// it finds in its place under a name cut to fit, one a name: the copies of
// two such jobs whose names begin alike stay apart, and go with their job.
TEST_F(JobStoreTest, ACopyKeptBesideAJobOfTheLongestNameFitsAndStaysApart) {
  // The limit comes from the file system that holds the test folder.
  const long limit = ::pathconf(QFile::encodeName(folder_).constData(), _PC_NAME_MAX);
  ASSERT_GT(limit, 40);
  // Two bytes a letter, so that the cut falls inside one unless it is kept whole.
  const auto nameOf = [&](qsizetype room, QChar last) {
    QString name(room / 2 - 1, QChar(0x00dc));
    while (name.toUtf8().size() < room - 1) name += QLatin1Char('x');
    return name + last;
  };
  // The kept name is a run of whole "Ü" characters, optional x's, "~", eight hex digits, then
  // ".awb.other-version-" and a date and time.
  const QRegularExpression keptForm(QStringLiteral("^\\x{00dc}+x*~[0-9a-f]{8}\\.awb\\.other-version-\\d{8}-\\d{6}$"));
  QStringList keptNames;
  for (const QChar last : {QLatin1Char('A'), QLatin1Char('B')}) {
    const QString name = nameOf(limit - 4, last);  // "<name>.awb" fills the limit
    ASSERT_EQ(QFile::encodeName(name + ".awb").size(), limit);
    Job job(folder_);
    job.Header()->setJobName(name);
    ASSERT_TRUE(job.Save());
    job.Close();  // it holds the job's lock until then
    // A separate JobStore opens the job, not Global().
    auto opened = JobStore().OpenJob(name, folder_);
    QByteArray other = ReadAll(path(name));
    // A space after the quoted name changes the file's bytes while it stays valid, as if another
    // copy had saved it.
    other.replace("\"" + name.toUtf8() + "\"", "\"" + name.toUtf8() + "\" ");
    WriteAll(path(name), other);
    opened->Header()->setTechnician("Ann");
    QString why;
    QString kept;
    // The file changed after this job opened it, so Save keeps it as a copy first and reports the
    // copy's name.
    ASSERT_TRUE(opened->Save(&why, &kept)) << why.toStdString();
    EXPECT_LE(QFile::encodeName(kept).size(), limit);
    EXPECT_TRUE(keptForm.match(kept).hasMatch()) << kept.toStdString();
    EXPECT_EQ(ReadAll(QDir(folder_).filePath(kept)), other);
    EXPECT_EQ(JobStore().OpenJob(name, folder_)->Header()->Technician(), "Ann");
    keptNames << kept;
  }
  // The two names differ only in their cut-off last letter, so only the eight hex digits before
  // the first dot keep the two copies apart.
  EXPECT_NE(keptNames[0].section('.', 0, 0), keptNames[1].section('.', 0, 0));

  // A damaged journal of a job whose journal just fits is kept, and goes
  // with the job.
  const QString name = nameOf(limit - 4 - 8, QLatin1Char('C'));
  Job job(folder_);
  job.Header()->setJobName(name);
  ASSERT_TRUE(job.Save());
  job.Close();  // opened again, by the next run of the tool
  // A journal that does not parse is written where JobJournalPath puts it.
  WriteAll(JobJournalPath(path(name)), "not a journal\n");
  QString notice;
  // Opening reports through notice that it kept the damaged journal, under a shortened name of the
  // same form.
  JobStore().OpenJob(name, folder_, &notice);
  EXPECT_TRUE(QRegularExpression("The journal was kept beside the job as \\x{00dc}+x*~[0-9a-f]{8}\\.awb\\.journal\\."
                                 "damaged-\\d{8}-\\d{6}\\.$")
                  .match(notice)
                  .hasMatch())
      << notice.toStdString();
  // The files that disappear are counted: the job file, its journal, its lock and the kept
  // journal, while the earlier jobs' files stay.
  const QStringList before = QDir(folder_).entryList(QDir::Files);
  ASSERT_TRUE(JobStore().DeleteJob(name, folder_));
  QStringList gone = before;
  for (const QString& left : QDir(folder_).entryList(QDir::Files)) gone.removeAll(left);
  EXPECT_EQ(gone.size(), 4) << gone.join(", ").toStdString();  // the file, its journal, its lock and the kept one
}

}  // namespace
