// Reading a job file: every document gives its job, in any order of
// members, or its error with the place of the fault (the line and column of
// a document that is not JSON); texts are saved as they were read; the
// header alone is read from the file's start.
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
QString Outcome(const QByteArray& bytes) {
  // Each call reads into a fresh job, so no member left by an earlier case can show up in this
  // case's outcome.
  Job job(QStringLiteral("jobs"));
  try {
    // The name given here is the one every refusal starts with, which is why Refused prefixes
    // "t.awb: " to each expected description.
    ReadJobFile(bytes, QStringLiteral("t.awb"), job);
  } catch (const platform::Error& e) {
    // A refusal becomes "error N: description". Refused builds the same shape with the number 321,
    // so every refused case in the table expects that one number.
    return QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
  }
  // The group names are appended after the written file, each followed by '|'. An empty job gives
  // an empty tail, and OwnFile's job gives "Floor 2|Floor 1|", its groups in the order they were
  // added.
  QString groups;
  for (const auto& g : *job.Groups()) groups += g->Name() + QLatin1Char('|');
  // The job is compared through the writer's output rather than member by member, so one string
  // covers every member the writer emits. The newline keeps that output apart from the group list.
  return QString::fromUtf8(WriteJobFile(job)) + QLatin1Char('\n') + groups;
}

// Wraps members after the format and version members and their trailing comma, so members must not
// be empty. For example, Doc(R"("header":{})") gives the whole document ending in "header":{}}.
// The column numbers in the refusals of Doc cases count this fixed prefix too.
QByteArray Doc(const char* members) { return QByteArray(R"({"format":"PalixAWB job","version":1,)") + members + '}'; }

// A job of every kind of member, as the program writes it.
QByteArray OwnFile() {
  // A job built through the model's setters, so the bytes are exactly what the program writes. The
  // first case expects reading them to give back the same bytes.
  Job written(QStringLiteral("jobs"));
  // The name holds a quote, a backslash and a tab, so the writer must escape each and the reader
  // must undo each.
  written.Header()->setJobName(QStringLiteral("Zürich \"Ost\"\\\t"));
  written.Header()->setSIUnits(true);
  written.Header()->setSIAirflowUnits(2);
  // The device name holds a character outside the Basic Multilingual Plane, which the QString
  // keeps as a surrogate pair. This pair must survive the writer and the reader.
  auto box = written.Devices()->Add("05C1A2000101", "99F3", QStringLiteral("VAV-1 \u00e9\U0001F600"), true, true);
  // "Floor 2" is added before "Floor 1", so the expected tail "Floor 2|Floor 1|" shows the reader
  // keeps the file's order rather than sorting.
  written.Groups()->Add("Floor 2");
  written.Groups()->Add("Floor 1")->AddDevice(box);
  // Nondefault codes, including a negative inlet size, so the reader must bring back values other
  // than the defaults that Device expects.
  box->AirBalanceData()->setFanConfig(2);
  box->AirBalanceData()->setInletSize(-7);
  box->AirBalanceData()->setFlowGain("1.05");
  box->AirBalanceData()->PrimaryAir()->setMaxDP("0.5");
  // The count is set before Item(2) is used. Item numbers start at 1, as the later test's Item(1)
  // naming the only outlet shows.
  box->AirBalanceData()->Outlets()->setCount(2);
  box->AirBalanceData()->Outlets()->Item(2)->setOutletType(6);
  // A newline inside a text, which the writer must escape to keep the document valid.
  box->AirBalanceData()->Outlets()->Item(2)->setLocation("Room\n12");
  // A second device with an empty second field and both flags false, so empty texts and false
  // flags also round-trip.
  written.Devices()->Add("05C1A2000102", "", "AHU", false, false);
  // Two valves with only the second given a value, so the first is written with its defaults.
  written.WaterData()->setValveCount(2);
  written.WaterData()->Item(2)->setDesignFlow("0.5");
  return WriteJobFile(written);
}

// A job's parts as the program writes them.
constexpr const char* kUnits = R"("EnglishUnits":true,"SIUnits":false,"SIAirflowUnits":0)";
// Builds one device object as the writer emits it: the given members, then both flags false, then
// the air balance with its codes and parts. The default codes say that a read device with no
// air-balance members comes back with inlet size 10 and the other codes 0.
QByteArray Device(const QByteArray& members, const char* codes = R"("ManufacturerID":0,"FanConfig":0,"InletSize":10)",
                  const char* parts = R"("primaryAir":{},"outlets":[])") {
  return "{" + members + R"(,"IsVAV":false,"IsOnline":false,"airBalance":{)" + codes + "," + parts + "}}";
}
// Builds the expected outcome: the writer's document, always in the order format, version, header,
// devices, groups, water, whatever order the input had. A newline and the group-order tail follow,
// in the shape Outcome produces.
QString Written(const QByteArray& header, const QByteArray& devices = "", const QByteArray& groups = "",
                const QByteArray& water = "", const char* groupOrder = "") {
  return QString::fromUtf8(R"({"format":"PalixAWB job","version":1,"header":{)" + header + R"(},"devices":[)" +
                           devices + R"(],"groups":[)" + groups + R"(],"water":[)" + water + "]}\n" + groupOrder);
}
// The expected text of a refusal: number 321, the file name, then the member's path and the fault.
QString Refused(const char* what) { return QStringLiteral("error 321: t.awb: ") + QString::fromUtf8(what); }

TEST(JobFileReading, EveryDocumentGivesItsJobOrItsError) {
  // Used both as input and as expected output, so the case checks that writing then reading loses
  // nothing.
  const QByteArray own = OwnFile();
  // 32767 copies of "{}," plus a final "{}" make 32768 outlets in one device, a count the reader
  // refuses as too many.
  const QByteArray manyOutlets = Doc(("\"header\":{},\"devices\":[{\"NeuronID\":\"A\",\"airBalance\":{\"outlets\":[" +
                                      QByteArray("{},").repeated(32767) + "{}]}}]")
                                         .constData());
  // The same count of valves, refused as too many valves.
  const QByteArray manyValves =
      Doc(("\"header\":{},\"water\":[" + QByteArray("{},").repeated(32767) + "{}]").constData());
  // Each case holds what it shows, the bytes read, and the expected Outcome string.
  const std::vector<std::tuple<const char*, QByteArray, QString>> cases{
      {"the program's own", own, QString::fromUtf8(own) + "\nFloor 2|Floor 1|"},
      {"members in another order",
       R"({"water":[{},{"DesignFlow":"0.5"}],"devices":[{"airBalance":{"outlets":[{"Location":"a"}],"FanConfig":1},)"
       R"("GroupName":"B","NeuronID":"2"},{"NeuronID":"1","GroupName":"A"}],"groups":["A","","C"],)"
       R"("header":{"SIUnits":true,"JobName":"J"},"version":1,"format":"PalixAWB job"})",
       Written(R"("JobName":"J","EnglishUnits":true,"SIUnits":true,"SIAirflowUnits":0)",
               Device(R"("NeuronID":"2","GroupName":"B")", R"("ManufacturerID":0,"FanConfig":1,"InletSize":10)",
                      R"("primaryAir":{},"outlets":[{"OutletType":0,"Location":"a"}])") +
                   "," + Device(R"("NeuronID":"1","GroupName":"A")"),
               R"("A","C","B")", R"({},{"DesignFlow":"0.5"})", "A|C|B|")},
      {"members this version does not know",
       Doc(R"("header":{"x":[1,-2.5e3,{"y":null}]},"devices":[{"NeuronID":"1","z":{"a":[true,false]}}],"more":0)"),
       Written(kUnits, Device(R"("NeuronID":"1")"))},
      {"escaped names and texts", Doc(R"("header":{"Job\u004eame":"a\/b\u00e9\ud83d\ude00"})"),
       Written(QByteArray("\"JobName\":\"a/b\u00e9\U0001F600\",") + kUnits)},
      {"a member given twice", Doc(R"("header":{"JobName":"a","JobName":"b"})"),
       Written(R"("JobName":"b",)" + QByteArray(kUnits))},
      {"a list given twice", Doc(R"("header":{},"groups":["a"],"groups":["b"])"),
       Written(kUnits, "", R"("b")", "", "b|")},
      {"a wrong member given again rightly",
       Doc(R"("header":{"JobName":1,"City":"c","JobName":"b"},"devices":[{"NeuronID":2,"NeuronID":"A",)"
           R"("airBalance":[],"airBalance":{"outlets":{},"FanConfig":"x","outlets":[],"FanConfig":1}}],)"
           R"("header":{"JobName":"c"},"water":{},"water":[])"),
       Written(R"("JobName":"c",)" + QByteArray(kUnits),
               Device(R"("NeuronID":"A")", R"("ManufacturerID":0,"FanConfig":1,"InletSize":10)"))},
      {"a wrong member given again wrongly", Doc(R"("header":{"JobName":1,"City":2,"JobName":"b"})"),
       Refused(R"(header.City: expected a text)")},
      {"codes written as other numbers",
       Doc(R"("header":{"SIAirflowUnits":2.0},"devices":[{"NeuronID":"1",)"
           R"("airBalance":{"FanConfig":1e0,"InletSize":-0,"ManufacturerID":-5.000}}])"),
       Written(R"("EnglishUnits":true,"SIUnits":false,"SIAirflowUnits":2)",
               Device(R"("NeuronID":"1")", R"("ManufacturerID":-5,"FanConfig":1,"InletSize":0)"))},
      {"the largest codes",
       Doc(R"("header":{"SIAirflowUnits":9223372036854775807},"devices":[{"NeuronID":"1",)"
           R"("airBalance":{"FanConfig":-9223372036854775808}}])"),
       Written(R"("EnglishUnits":true,"SIUnits":false,"SIAirflowUnits":9223372036854775807)",
               Device(R"("NeuronID":"1")", R"("ManufacturerID":0,"FanConfig":-9223372036854775808,"InletSize":10)"))},
      {"a byte-order mark", "\xEF\xBB\xBF" + Doc(R"("header":{})"), Written(kUnits)},
      {"white space everywhere", " \n{ \"format\" :\t\"PalixAWB job\" ,\r\n\"version\":1 , \"header\" : { } } \n",
       Written(kUnits)},
      {"a control character", Doc("\"header\":{\"JobName\":\"a\x01\"}"),
       Written(R"("JobName":"a\u0001",)" + QByteArray(kUnits))},
      {"an escape JSON does not name", Doc(R"("header":{"JobName":"\x41"})"),
       Written(R"("JobName":"x41",)" + QByteArray(kUnits))},
      {"groups named by devices only",
       Doc(R"("header":{},"devices":[{"NeuronID":"1","GroupName":"B"},)"
           R"({"NeuronID":"2","GroupName":"A"},{"NeuronID":"3","GroupName":"B"}],)"
           R"("groups":["C"])"),
       Written(kUnits,
               Device(R"("NeuronID":"1","GroupName":"B")") + "," + Device(R"("NeuronID":"2","GroupName":"A")") + "," +
                   Device(R"("NeuronID":"3","GroupName":"B")"),
               R"("C","B","A")", "", "C|B|A|")},
      // What the reader refuses, and where.
      {"no header", Doc(R"("devices":[])"), Refused(R"(header: expected an object)")},
      {"a header not an object", Doc(R"("header":[])"), Refused(R"(header: expected an object)")},
      {"a text of another kind", Doc(R"("header":{"JobName":1})"), Refused(R"(header.JobName: expected a text)")},
      {"a flag as a text", Doc(R"("header":{"EnglishUnits":"true"})"),
       Refused(R"(header.EnglishUnits: expected true or false)")},
      {"a code not whole", Doc(R"("header":{"SIAirflowUnits":1.5})"),
       Refused(R"(header.SIAirflowUnits: expected a whole number)")},
      {"a code too large", Doc(R"("header":{"SIAirflowUnits":123456789012345678901})"),
       Refused(R"(header.SIAirflowUnits: expected a whole number)")},
      {"a code as a text", Doc(R"("header":{},"devices":[{"NeuronID":"1","airBalance":{"InletSize":"3"}}])"),
       Refused(R"(devices[0].airBalance.InletSize: expected a whole number)")},
      {"a null text", Doc(R"("header":{},"devices":[{"NeuronID":null}])"),
       Refused(R"(devices[0].NeuronID: expected a text)")},
      {"no Neuron ID", Doc(R"("header":{},"devices":[{"DeviceName":"x"}])"),
       Refused(R"(devices[0].NeuronID: missing)")},
      {"a device twice", Doc(R"("header":{},"devices":[{"NeuronID":"A"},{"NeuronID":"B"},{"NeuronID":"A"}])"),
       Refused(R"(devices[2].NeuronID: the device A is listed twice)")},
      {"a device not an object", Doc(R"("header":{},"devices":[{"NeuronID":"A"},"B"])"),
       Refused(R"(devices[1]: expected an object)")},
      {"devices not a list", Doc(R"("header":{},"devices":{})"), Refused(R"(devices: expected a list)")},
      {"a device's group not a text", Doc(R"("header":{},"devices":[{"NeuronID":"A","GroupName":true}])"),
       Refused(R"(devices[0].GroupName: expected a text)")},
      {"a device's flag not a flag", Doc(R"("header":{},"devices":[{"NeuronID":"A","IsVAV":1}])"),
       Refused(R"(devices[0].IsVAV: expected true or false)")},
      {"a device's program ID not a text", Doc(R"("header":{},"devices":[{"NeuronID":"A","ProgramID":[]}])"),
       Refused(R"(devices[0].ProgramID: expected a text)")},
      {"air balance not an object", Doc(R"("header":{},"devices":[{"NeuronID":"A","airBalance":"x"}])"),
       Refused(R"(devices[0].airBalance: expected an object)")},
      {"an air-balance text not a text",
       Doc(R"("header":{},"devices":[{"NeuronID":"A","airBalance":{"FlowGain":1.05}}])"),
       Refused(R"(devices[0].airBalance.FlowGain: expected a text)")},
      {"primary air not an object", Doc(R"("header":{},"devices":[{"NeuronID":"A","airBalance":{"primaryAir":1}}])"),
       Refused(R"(devices[0].airBalance.primaryAir: expected an object)")},
      {"a primary-air text not a text",
       Doc(R"("header":{},"devices":[{"NeuronID":"A","airBalance":{"primaryAir":{"MaxDP":false}}}])"),
       Refused(R"(devices[0].airBalance.primaryAir.MaxDP: expected a text)")},
      {"outlets not a list", Doc(R"("header":{},"devices":[{"NeuronID":"A","airBalance":{"outlets":{}}}])"),
       Refused(R"(devices[0].airBalance.outlets: expected a list)")},
      {"an outlet not an object", Doc(R"("header":{},"devices":[{"NeuronID":"A","airBalance":{"outlets":[{},2]}}])"),
       Refused(R"(devices[0].airBalance.outlets[1]: expected an object)")},
      {"an outlet's type not whole",
       Doc(R"("header":{},"devices":[{"NeuronID":"A","airBalance":{"outlets":[{"OutletType":0.5}]}}])"),
       Refused(R"(devices[0].airBalance.outlets[0].OutletType: expected a whole number)")},
      {"an outlet's text not a text",
       Doc(R"("header":{},"devices":[{"NeuronID":"A","airBalance":{"outlets":[{},{"KFactor":2.5}]}}])"),
       Refused(R"(devices[0].airBalance.outlets[1].KFactor: expected a text)")},
      {"too many outlets", manyOutlets, Refused(R"(devices[0].airBalance.outlets: too many outlets)")},
      {"a group not a text", Doc(R"("header":{},"groups":["a",1])"), Refused(R"(groups[1]: expected a text)")},
      {"groups not a list", Doc(R"("header":{},"groups":"a")"), Refused(R"(groups: expected a list)")},
      {"water not a list", Doc(R"("header":{},"water":{})"), Refused(R"(water: expected a list)")},
      {"a valve not an object", Doc(R"("header":{},"water":[[]])"), Refused(R"(water[0]: expected an object)")},
      {"a valve's text not a text", Doc(R"("header":{},"water":[{"Size":2}])"),
       Refused(R"(water[0].Size: expected a text)")},
      {"too many valves", manyValves, Refused(R"(water: too many valves)")},
      {"a later version", R"({"format":"PalixAWB job","version":2,"header":{}})",
       Refused(R"(version: written by a later version of the program (2; this one reads 1))")},
      {"version 1.5", R"({"format":"PalixAWB job","version":1.5,"header":{}})",
       Refused(R"(version: expected a whole number from 1 to 1000000)")},
      {"version 0", R"({"format":"PalixAWB job","version":0,"header":{}})",
       Refused(R"(version: expected a whole number from 1 to 1000000)")},
      {"version as a text", R"({"format":"PalixAWB job","version":"1","header":{}})",
       Refused(R"(version: expected a whole number from 1 to 1000000)")},
      {"no version", R"({"format":"PalixAWB job","header":{}})", Refused(R"(version: missing)")},
      {"another format", R"({"format":"PalixAWB job journal","version":1,"header":{}})",
       Refused(R"(format: not a balancing job file)")},
      {"no format", R"({"version":1,"header":{}})", Refused(R"(format: not a balancing job file)")},
      {"the first of several faults as the file is read",
       Doc(R"("water":[{"Size":2}],"devices":[{"NeuronID":"A","airBalance":{"outlets":[{"MaxDP":1}],"FanConfig":"2"},)"
           R"("DeviceName":3},{"NeuronID":"A"}],"groups":[1],"header":{"SIUnits":0,"Technician":1})"),
       Refused(R"(header.Technician: expected a text)")},
      {"a device's fault before the air balance's",
       Doc(R"("header":{},"devices":[{"airBalance":{"FlowGain":1},"GroupName":2,"NeuronID":"A"}])"),
       Refused(R"(devices[0].GroupName: expected a text)")},
      {"a later version whatever it holds", R"({"header":{"JobName":1},"version":2,"format":"PalixAWB job"})",
       Refused(R"(version: written by a later version of the program (2; this one reads 1))")},
      {"another format whatever it holds", R"({"header":7,"version":"x","format":"x"})",
       Refused(R"(format: not a balancing job file)")},
      {"a document not JSON after a fault", Doc(R"("header":{"JobName":1},"devices":[}])"),
       Refused(R"(line 1, column 73: object is missing after a comma)")},
      // Documents that are not JSON, each fault where the JSON reader places it.
      {"garbage after the document", Doc(R"("header":{})") + "x",
       Refused(R"(line 1, column 50: garbage at the end of the document)")},
      {"cut short", own.left(own.size() / 2), Refused(R"(line 1, column 347: unterminated string)")},
      {"cut short in a number", R"({"format":"PalixAWB job","version":1)",
       Refused(R"(line 1, column 37: invalid termination by number)")},
      {"cut short after a name", R"({"format")", Refused(R"(line 1, column 10: unterminated string)")},
      {"cut short after a colon", R"({"format": )", Refused(R"(line 1, column 12: unterminated object)")},
      {"cut short in a list", "{\"x\":[1,\n", Refused(R"(line 2, column 1: unterminated array)")},
      {"cut short in a literal", R"({"x":[tru)", Refused(R"(line 1, column 8: illegal value)")},
      {"cut short in a text", R"({"x":"abc)", Refused(R"(line 1, column 10: unterminated string)")},
      {"a text ending the document", R"({"x":"abc")", Refused(R"(line 1, column 11: unterminated string)")},
      {"cut short in an escape", R"({"x":"\u00)", Refused(R"(line 1, column 9: invalid escape sequence)")},
      {"a misspelt literal", "{\n  \"x\": [nul]\n}", Refused(R"(line 2, column 13: illegal value)")},
      {"a missing colon", "{\n\"format\" \"PalixAWB job\"}", Refused(R"(line 2, column 11: missing name separator)")},
      {"a missing comma in an object", R"({"format":"PalixAWB job" "version":1})",
       Refused(R"(line 1, column 27: unterminated object)")},
      {"a missing comma in a list", R"({"x":[1 2]})", Refused(R"(line 1, column 10: missing value separator)")},
      {"a comma before the end of an object", R"({"x":1,})",
       Refused(R"(line 1, column 9: object is missing after a comma)")},
      {"a comma before the end of a list", R"({"x":[1,]})",
       Refused(R"(line 1, column 10: object is missing after a comma)")},
      {"a comma for a value", R"({"x":,})", Refused(R"(line 1, column 7: illegal value)")},
      {"a name not a text", R"({x:1})", Refused(R"(line 1, column 3: unterminated object)")},
      {"not UTF-8", Doc("\"header\":{\"JobName\":\"\xC0\xAF\"}"), Refused(R"(line 1, column 59: invalid UTF8 string)")},
      {"a surrogate in UTF-8", Doc("\"header\":{\"JobName\":\"\xED\xA0\x80\"}"),
       Refused(R"(line 1, column 59: invalid UTF8 string)")},
      {"UTF-8 after an escape", Doc("\"header\":{\"JobName\":\"\\n\xFF\"}"),
       Refused(R"(line 1, column 61: invalid UTF8 string)")},
      {"a bad hex escape", Doc(R"("header":{"JobName":"\u12G4"})"),
       Refused(R"(line 1, column 63: invalid escape sequence)")},
      {"a leading zero", Doc(R"("header":{"x":01})"), Refused(R"(line 1, column 54: unterminated object)")},
      {"a plus sign", Doc(R"("header":{"x":+1})"), Refused(R"(line 1, column 52: illegal number)")},
      {"a bare minus", Doc(R"("header":{"x":-})"), Refused(R"(line 1, column 53: illegal number)")},
      {"a fraction without digits", Doc(R"("header":{"x":1.})"), Written(kUnits)},
      {"a point first", Doc(R"("header":{"x":.5})"), Written(kUnits)},
      {"an exponent without digits", Doc(R"("header":{"x":1e})"), Refused(R"(line 1, column 54: illegal number)")},
      {"a number too large", Doc(R"("header":{"x":1e999})"), Refused(R"(line 1, column 57: illegal number)")},
      {"deep nesting", Doc(("\"header\":{\"x\":" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}").constData()),
       Refused(R"(line 1, column 1075: too deeply nested document)")},
      {"nesting at the limit",
       Doc(("\"header\":{\"x\":" + QByteArray(1022, '[') + QByteArray(1022, ']') + "}").constData()), Written(kUnits)},
      {"nesting past the limit",
       Doc(("\"header\":{\"x\":" + QByteArray(1023, '[') + QByteArray(1023, ']') + "}").constData()),
       Refused(R"(line 1, column 1075: too deeply nested document)")},
      {"not an object", "[1,{\"a\":[]}]", Refused(R"(document: expected an object)")},
      {"a list not JSON", "[1,{\"a\":[}]", Refused(R"(line 1, column 11: object is missing after a comma)")},
      {"a text for a document", "\"x\"", Refused(R"(line 1, column 2: illegal value)")},
      {"empty", "", Refused(R"(line 1, column 1: illegal value)")},
      {"white space only", " \n ", Refused(R"(line 2, column 2: illegal value)")},
      {"a byte-order mark only", "\xEF\xBB\xBF", Refused(R"(line 1, column 2: illegal value)")},
  };
  // Every case runs even after one fails, and the trace names the failing case.
  for (const auto& [what, bytes, expected] : cases) {
    SCOPED_TRACE(what);
    // The comparison is on std::string so gtest prints both texts in full on a mismatch.
    EXPECT_EQ(Outcome(bytes).toStdString(), expected.toStdString());
  }
}

TEST(JobFileReading, TextsAreSavedAsTheyWereReadLoneSurrogatesToo) {
  // Three kinds of lone surrogates: a high one followed by plain text, a low one at the end, and a
  // high one after a complete pair.
  const QByteArray bytes = Doc(R"("header":{"JobName":"\ud800abc"},"devices":[{"NeuronID":"1","DeviceName":"x\udc00",)"
                               R"("airBalance":{"outlets":[{"Location":"\ud83d\ude00\ud83d"}]}}])");
  Job job(QStringLiteral("jobs"));
  ReadJobFile(bytes, "t.awb", job);
  // The lone surrogate is kept as a single UTF-16 unit rather than replaced or dropped.
  EXPECT_EQ(job.Header()->JobName(), QString(QChar(0xD800)) + "abc");
  const auto device = job.Devices()->Item("1");
  EXPECT_EQ(device->DeviceName(), "x" + QString(QChar(0xDC00)));
  const QString location = device->AirBalanceData()->Outlets()->Item(1)->Location();
  // The complete pair decodes to one character, while the trailing high surrogate stays alone.
  EXPECT_EQ(location, QStringLiteral("\U0001F600") + QChar(0xD83D));

  const QByteArray written = WriteJobFile(job);
  EXPECT_TRUE(written.contains(R"("\ud800abc")")) << written.constData();
  Job again(QStringLiteral("jobs"));
  ReadJobFile(written, "t.awb", again);
  EXPECT_EQ(again.Header()->JobName(), job.Header()->JobName());
  EXPECT_EQ(again.Devices()->Item("1")->DeviceName(), device->DeviceName());
  EXPECT_EQ(again.Devices()->Item("1")->AirBalanceData()->Outlets()->Item(1)->Location(), location);
  // Reading the written bytes and writing again gives identical bytes, so the round trip is
  // stable.
  EXPECT_EQ(WriteJobFile(again), written);

  // A journal record, as the device found is appended.
  Job folded(QStringLiteral("jobs"));
  // The journal is a header line naming file "d" followed by one record of the device. Folding it
  // must carry the lone surrogate through the journal path as well, and folded counts the records
  // applied.
  const JournalFold fold = FoldJobJournal(WriteJournalHeader("d") + WriteJournalRecord(*device), "d", folded);
  EXPECT_EQ(fold.folded, 1);
  EXPECT_EQ(folded.Devices()->Item("1")->DeviceName(), device->DeviceName());
}

TEST(JobFileReading, AJournalsLinesAreReadAsTheFileIsAndCountAsGivenLast) {
  // The first line of a journal, naming the file "d" that each fold below is asked about.
  const QByteArray head = R"({"format":"PalixAWB job journal","version":1,"file":"d"})";
  struct Case {
    const char* what;
    QByteArray journal;
    // For example, "1 1 [] a" means the journal belongs to "d", one record was folded, no line was
    // damaged, and the device is named "a".
    QString expected;  // this file or not, records folded, damaged lines; the device's name
  };
  const std::vector<Case> cases{
      {"a record", head + "\n" + R"({"NeuronID":"1","DeviceName":"a"})" + "\n", "1 1 [] a"},
      {"a member given twice", head + "\n" + R"({"NeuronID":"1","DeviceName":1,"DeviceName":"b"})" + "\n", "1 1 [] b"},
      {"escaped names", head + "\n" + R"({"Neuron\u0049D":"1","DeviceName":"c\u00e9"})" + "\n", "1 1 [] c\u00e9"},
      {"no Neuron ID, a wrong kind, not an object, more after it",
       head + "\n" + R"({"DeviceName":"a"})" + "\n" + R"({"NeuronID":"1","IsVAV":"yes"})" + "\n[]\n" +
           R"({"NeuronID":"1"} x)" + "\n",
       "1 0 [2,3,4,5] "},
      {"the first line's version given again wrongly",
       R"({"format":"PalixAWB job journal","version":1,"version":"1","file":"d"})"
       "\n",
       "0 0 [1] "},
      {"the first line's file given again",
       R"({"format":"PalixAWB job journal","version":1,"file":"d","file":"e"})"
       "\n" +
           QByteArray(R"({"NeuronID":"1"})") + "\n",
       "0 0 [] "},
      {"a first line not JSON", head.left(20) + "\n" + R"({"NeuronID":"1"})" + "\n", "0 0 [1] "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(QStringLiteral("jobs"));
    const JournalFold fold = FoldJobJournal(c.journal, "d", job);
    QStringList damaged;
    // The damaged line numbers are joined with commas, giving "[]" when none are damaged.
    for (int line : fold.damaged) damaged << QString::number(line);
    // The device may be absent when nothing was folded, and then the expected name is empty.
    const auto device = job.Devices()->Item("1");
    EXPECT_EQ(QStringLiteral("%1 %2 [%3] %4")
                  .arg(fold.ofThisFile)
                  .arg(fold.folded)
                  .arg(damaged.join(','), device ? device->DeviceName() : QString()),
              c.expected);
  }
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
  // The file must be longer than 128 KiB, so a passing header read cannot have come from reading
  // the whole file.
  ASSERT_GT(bytes.size(), 128 * 1024);
  // The header from the start: its end is enough, less is not.
  const qsizetype headerEnds = bytes.indexOf("},\"devices\"") + 1;
  ASSERT_GT(headerEnds, 0);
  // One byte short of the header's closing brace, no header can be read.
  EXPECT_EQ(ReadJobFileHeader(bytes.left(headerEnds - 1), "Big.awb", false), nullptr);
  ASSERT_NE(ReadJobFileHeader(bytes.left(headerEnds), "Big.awb", false), nullptr);
  EXPECT_EQ(ReadJobFileHeader(bytes.left(headerEnds), "Big.awb", false)->Technician(), "Ann");

  // Another program's order: the header after the devices, the format last.
  QByteArray late = bytes;
  // Everything up to and including the header's closing brace: the format, the version and the
  // header.
  const QByteArray head = late.mid(0, headerEnds);  // {"format":..,"version":1,"header":{...}
  // The ten bytes ,"devices" after the header are skipped, and the document is restarted with the
  // devices as its first member.
  late = "{\"devices\"" + late.mid(headerEnds + 10);
  // Drops the final byte. This must be the document's closing brace, since the equal outcomes
  // below require the rebuilt document to be valid JSON.
  late.chop(1);
  // The header moves after the groups and water, followed by the version and the format last.
  late += "," + head.mid(head.indexOf("\"header\"")) + ",\"version\":1,\"format\":\"PalixAWB job\"}";
  WriteAll(QDir(folder).filePath("Late.awb"), late);
  // Both orders must read to the same job, group order included.
  ASSERT_EQ(Outcome(late), Outcome(bytes));
  QString whyNot;
  // The header reader must now read past every device to find the header and the format, and it
  // tells why in whyNot when it gives nothing.
  const auto header = JobStore::Global().ReadJobHeader("Late", folder, &whyNot);
  ASSERT_NE(header, nullptr) << whyNot.toStdString();
  EXPECT_EQ(header->JobName(), "Big");
  EXPECT_EQ(header->Technician(), "Ann");
  // Refused after the devices: told as the whole file's reader tells it.
  late.replace("\"version\":1,", "\"version\":3,");
  WriteAll(QDir(folder).filePath("Late.awb"), late);
  EXPECT_EQ(JobStore::Global().ReadJobHeader("Late", folder, &whyNot), nullptr);
  // The reason carries the file name and the same text the whole-file reader gives for a later
  // version.
  EXPECT_EQ(whyNot, "Late.awb: version: written by a later version of the program (3; this one reads 1)");
}

}  // namespace
