// Reading a job file: the one-pass reader takes every document as the
// document-tree reader does (the same job, or the same error), in any order
// of members; texts are saved as they were read; the header alone is read
// from the file's start.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/job_store.h"
#include "platform/error.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace jobs;

namespace {

using platform::testing::ReadAll;
using platform::testing::WriteAll;

// What a reader made of the bytes: the job written out (groups in their
// order), or the error.
QString Outcome(const QByteArray& bytes, void (*read)(const QByteArray&, const QString&, Job&)) {
  Job job(QStringLiteral("jobs"));
  try {
    read(bytes, QStringLiteral("t.awb"), job);
  } catch (const platform::Error& e) {
    return QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
  }
  QString groups;
  for (const auto& g : *job.Groups()) groups += g->Name() + QLatin1Char('|');
  return QString::fromUtf8(WriteJobFile(job)) + QLatin1Char('\n') + groups;
}

QByteArray Doc(const char* members) { return QByteArray(R"({"format":"PalixAWB job","version":1,)") + members + '}'; }

TEST(JobFileReading, EveryDocumentReadsAsTheTreeReaderReadsIt) {
  // A job of every kind of member, as the program writes it.
  Job written(QStringLiteral("jobs"));
  written.Header()->setJobName(QStringLiteral("Zürich \"Ost\"\\\t"));
  written.Header()->setSIUnits(true);
  written.Header()->setSIAirflowUnits(2);
  auto box = written.Devices()->Add("05C1A2000101", "99F3", QStringLiteral("VAV-1 \u00e9\U0001F600"), true, true);
  written.Groups()->Add("Floor 2");
  written.Groups()->Add("Floor 1")->AddDevice(box);
  box->AirBalanceData()->setFanConfig(2);
  box->AirBalanceData()->setInletSize(-7);
  box->AirBalanceData()->setFlowGain("1.05");
  box->AirBalanceData()->PrimaryAir()->setMaxDP("0.5");
  box->AirBalanceData()->Outlets()->setCount(2);
  box->AirBalanceData()->Outlets()->Item(2)->setOutletType(6);
  box->AirBalanceData()->Outlets()->Item(2)->setLocation("Room\n12");
  written.Devices()->Add("05C1A2000102", "", "AHU", false, false);
  written.WaterData()->setValveCount(2);
  written.WaterData()->Item(2)->setDesignFlow("0.5");
  const QByteArray own = WriteJobFile(written);

  const std::vector<std::pair<const char*, QByteArray>> cases{
      {"the program's own", own},
      {"members in another order",
       R"({"water":[{},{"DesignFlow":"0.5"}],"devices":[{"airBalance":{"outlets":[{"Location":"a"}],"FanConfig":1},)"
       R"("GroupName":"B","NeuronID":"2"},{"NeuronID":"1","GroupName":"A"}],"groups":["A","","C"],)"
       R"("header":{"SIUnits":true,"JobName":"J"},"version":1,"format":"PalixAWB job"})"},
      {"members this version does not know",
       Doc(R"("header":{"x":[1,-2.5e3,{"y":null}]},"devices":[{"NeuronID":"1","z":{"a":[true,false]}}],"more":0)")},
      {"escaped names and texts", Doc(R"("header":{"Job\u004eame":"a\/b\u00e9\ud83d\ude00"})")},
      {"a member given twice", Doc(R"("header":{"JobName":"a","JobName":"b"})")},
      {"a list given twice", Doc(R"("header":{},"groups":["a"],"groups":["b"])")},
      {"codes written as other numbers", Doc(R"("header":{"SIAirflowUnits":2.0},"devices":[{"NeuronID":"1",)"
                                             R"("airBalance":{"FanConfig":1e0,"InletSize":-0}}])")},
      {"a byte-order mark", "\xEF\xBB\xBF" + Doc(R"("header":{})")},
      {"white space everywhere", " \n{ \"format\" :\t\"PalixAWB job\" ,\r\n\"version\":1 , \"header\" : { } } \n"},
      {"a code too large", Doc(R"("header":{"SIAirflowUnits":123456789012345678901}})")},
      // What the reader refuses, with the tree reader's message.
      {"no header", Doc(R"("devices":[])")},
      {"a text of another kind", Doc(R"("header":{"JobName":1})")},
      {"a flag as a text", Doc(R"("header":{"EnglishUnits":"true"}})")},
      {"a null text", Doc(R"("header":{},"devices":[{"NeuronID":null}])")},
      {"no Neuron ID", Doc(R"("header":{},"devices":[{"DeviceName":"x"}])")},
      {"a device twice", Doc(R"("header":{},"devices":[{"NeuronID":"A"},{"NeuronID":"A"}])")},
      {"outlets not a list", Doc(R"("header":{},"devices":[{"NeuronID":"A","airBalance":{"outlets":{}}}])")},
      {"a group not a text", Doc(R"("header":{},"groups":[1])")},
      {"a valve not an object", Doc(R"("header":{},"water":[[]])")},
      {"a later version", R"({"format":"PalixAWB job","version":2,"header":{}})"},
      {"version 1.5", R"({"format":"PalixAWB job","version":1.5,"header":{}})"},
      {"another format", R"({"format":"PalixAWB job journal","version":1,"header":{}})"},
      {"garbage after the document", Doc(R"("header":{})") + "x"},
      {"cut short", own.left(own.size() / 2)},
      {"not UTF-8", Doc("\"header\":{\"JobName\":\"\xC0\xAF\"}")},
      {"a surrogate in UTF-8", Doc("\"header\":{\"JobName\":\"\xED\xA0\x80\"}")},
      {"a control character", Doc("\"header\":{\"JobName\":\"a\x01\"}")},
      {"a bad escape", Doc(R"("header":{"JobName":"\x41"})")},
      {"a leading zero", Doc(R"("header":{"x":01})")},
      {"a number too large", Doc(R"("header":{"x":1e999})")},
      {"deep nesting", Doc(("\"header\":{\"x\":" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}").constData())},
      {"not an object", "[]"},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Outcome(bytes, &ReadJobFile).toStdString(), Outcome(bytes, &detail::ReadJobFileAsTree).toStdString());
  }
  EXPECT_EQ(Outcome(own, &ReadJobFile), QString::fromUtf8(own) + "\nFloor 2|Floor 1|");
}

TEST(JobFileReading, TextsAreSavedAsTheyWereReadLoneSurrogatesToo) {
  const QByteArray bytes = Doc(R"("header":{"JobName":"\ud800abc"},"devices":[{"NeuronID":"1","DeviceName":"x\udc00",)"
                               R"("airBalance":{"outlets":[{"Location":"\ud83d\ude00\ud83d"}]}}])");
  Job job(QStringLiteral("jobs"));
  ReadJobFile(bytes, "t.awb", job);
  EXPECT_EQ(job.Header()->JobName(), QString(QChar(0xD800)) + "abc");
  const auto device = job.Devices()->Item("1");
  EXPECT_EQ(device->DeviceName(), "x" + QString(QChar(0xDC00)));
  const QString location = device->AirBalanceData()->Outlets()->Item(1)->Location();
  EXPECT_EQ(location, QStringLiteral("\U0001F600") + QChar(0xD83D));

  const QByteArray written = WriteJobFile(job);
  EXPECT_TRUE(written.contains(R"("\ud800abc")")) << written.constData();
  Job again(QStringLiteral("jobs"));
  ReadJobFile(written, "t.awb", again);
  EXPECT_EQ(again.Header()->JobName(), job.Header()->JobName());
  EXPECT_EQ(again.Devices()->Item("1")->DeviceName(), device->DeviceName());
  EXPECT_EQ(again.Devices()->Item("1")->AirBalanceData()->Outlets()->Item(1)->Location(), location);
  EXPECT_EQ(WriteJobFile(again), written);

  // A journal record, as the device found is appended.
  Job folded(QStringLiteral("jobs"));
  const JournalFold fold = FoldJobJournal(WriteJournalHeader("d") + WriteJournalRecord(*device), "d", folded);
  EXPECT_EQ(fold.folded, 1);
  EXPECT_EQ(folded.Devices()->Item("1")->DeviceName(), device->DeviceName());
}

TEST(JobFileReading, TheListReadsTheHeaderFromTheFileStartAndAnyOrderToo) {
  const QString folder = platform::testing::MakeTempFolder("jobs");
  // A job larger than the first part of the file read.
  Job big(folder);
  big.Header()->setJobName("Big");
  big.Header()->setTechnician("Ann");
  for (int i = 0; i < 2000; ++i)
    big.Devices()->Add(QStringLiteral("05C1%1").arg(i, 8, 16, QLatin1Char('0')), "", "VAV", true, false);
  ASSERT_TRUE(big.Save());
  const QByteArray bytes = ReadAll(big.FilePath());
  ASSERT_GT(bytes.size(), 128 * 1024);
  // The header from the start: its end is enough, less is not.
  const qsizetype headerEnds = bytes.indexOf("},\"devices\"") + 1;
  ASSERT_GT(headerEnds, 0);
  EXPECT_EQ(ReadJobFileHeader(bytes.left(headerEnds - 1), "Big.awb", false), nullptr);
  ASSERT_NE(ReadJobFileHeader(bytes.left(headerEnds), "Big.awb", false), nullptr);
  EXPECT_EQ(ReadJobFileHeader(bytes.left(headerEnds), "Big.awb", false)->Technician(), "Ann");

  // Another program's order: the header after the devices, the format last.
  QByteArray late = bytes;
  const QByteArray head = late.mid(0, headerEnds);  // {"format":..,"version":1,"header":{...}
  late = "{\"devices\"" + late.mid(headerEnds + 10);
  late.chop(1);
  late += "," + head.mid(head.indexOf("\"header\"")) + ",\"version\":1,\"format\":\"PalixAWB job\"}";
  WriteAll(QDir(folder).filePath("Late.awb"), late);
  ASSERT_EQ(Outcome(late, &ReadJobFile), Outcome(bytes, &ReadJobFile));
  QString whyNot;
  const auto header = JobStore::Global().ReadJobHeader("Late", folder, &whyNot);
  ASSERT_NE(header, nullptr) << whyNot.toStdString();
  EXPECT_EQ(header->JobName(), "Big");
  EXPECT_EQ(header->Technician(), "Ann");
  // Refused after the devices: told as the whole file's reader tells it.
  late.replace("\"version\":1,", "\"version\":3,");
  WriteAll(QDir(folder).filePath("Late.awb"), late);
  EXPECT_EQ(JobStore::Global().ReadJobHeader("Late", folder, &whyNot), nullptr);
  EXPECT_EQ(whyNot, "Late.awb: version: written by a later version of the program (3; this one reads 1)");
}

}  // namespace
