// Loading network descriptions, the user's copy and write-back.
#include "outside/lonsim/description.h"
#include "outside/lonsim/network.h"
#include "outside/lonsim/tests/fixture.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace lonsim;
using lonsim::fixture::ReadFile;
using lonsim::fixture::TinyDescription;
using lonsim::fixture::WriteFile;

namespace {

QString LoadError(const QByteArray& bytes) {
  try {
    Network::FromBytes(bytes, QStringLiteral("site.json"));
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), 321);
    return e.description();
  }
  return QStringLiteral("(loaded)");
}

QByteArray Replace(const char* from, const char* to) { return TinyDescription().replace(from, to); }

// Runs a test with PALIX_NETWORK set (or unset) and restores it.
class ScopedNetworkEnv {
 public:
  explicit ScopedNetworkEnv(const QString& value) : old_(qgetenv("PALIX_NETWORK")) {
    if (value.isEmpty()) qunsetenv("PALIX_NETWORK");
    else qputenv("PALIX_NETWORK", value.toLocal8Bit());
  }
  ~ScopedNetworkEnv() {
    if (old_.isEmpty()) qunsetenv("PALIX_NETWORK");
    else qputenv("PALIX_NETWORK", old_);
  }

 private:
  QByteArray old_;
};

}  // namespace

TEST(Description, DemoSiteHasTheDevicesTheToolsExpect) {
  auto net = Network::OpenFile(Network::DemoDescriptionPath());
  EXPECT_EQ(net->channel().type, "FT-10");
  EXPECT_EQ(net->channel().bitRate, 78125);
  QStringList names;
  for (const auto& ni : net->interfaces()) names << ni.name;
  EXPECT_EQ(names, (QStringList{"LON1", "LON2", "PIPE"}));
  EXPECT_GE(net->devices().size(), 12);

  int makers = 0, withHost = 0, silent = 0, applicationless = 0, unconfigured = 0, offline = 0, others = 0, locked = 0;
  QSet<QString> models;
  for (const Device* d : net->devices()) {
    if (d->isMakers()) {
      ++makers;
      models.insert(d->model);
    } else {
      ++others;
    }
    withHost += d->host.has_value();
    locked += d->host && d->host->locked;
    silent += !d->answers;
    applicationless += d->mode == 3;
    unconfigured += d->mode == 2;
    offline += d->mode == 4 && d->subMode == 1;
  }
  EXPECT_EQ(models.size(), 2);
  EXPECT_GE(makers, 10);
  EXPECT_GE(withHost, 2);
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(silent, 1);
  EXPECT_EQ(applicationless, 1);
  EXPECT_EQ(unconfigured, 1);
  EXPECT_EQ(offline, 1);
  EXPECT_EQ(others, 1);
}

TEST(Description, MalformedJsonNamesFileLineAndColumn) {
  EXPECT_TRUE(LoadError("{\n  \"channel\": {},\n  oops\n}").startsWith("site.json: line 3, column "))
      << LoadError("{\n  \"channel\": {},\n  oops\n}").toStdString();
  const QByteArray whole = TinyDescription();
  EXPECT_TRUE(LoadError(whole.left(whole.size() / 2)).startsWith("site.json: line "));
  EXPECT_TRUE(LoadError("").startsWith("site.json: line 1, column 1:"));
  EXPECT_EQ(LoadError("[1, 2]"), "site.json: expected a network description (a JSON object), found an array");
}

TEST(Description, WrongKindsOfValuesAreNamedByTheirPath) {
  struct Case {
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {Replace(R"("neuronId": "0A0000000002")", R"("neuronId": 12)"),
       "site.json: devices[1].neuronId: expected a text, found a number"},
      {Replace(R"("neuronId": "0A0000000002")", R"("neuronId": "0A00")"),
       "site.json: devices[1].neuronId: expected 12 hexadecimal digits, found \"0A00\""},
      {Replace(R"("neuronId": "0A0000000003")", R"("neuronId": "0A0000000001")"),
       "site.json: devices[2].neuronId: 0A0000000001 is used by another device as well"},
      {Replace(R"("deviceId": "00000002")", R"("deviceId": "2")"),
       "site.json: devices[1].deviceId: expected 8 characters, found \"2\""},
      {Replace(R"("answers": false)", R"("answers": false, "mode": 5)"),
       "site.json: devices[2].mode: expected 2, 3, 4, 6 or 15, found 5"},
      {Replace(R"("answers": false)", R"("answers": "no")"),
       "site.json: devices[2].answers: expected true or false, found a text"},
      {Replace(R"("value": "0032")", R"("value": "0G32")"),
       "site.json: devices[0].configProperties[0].value: expected hexadecimal bytes (two digits a byte), found "
       "\"0G32\""},
      {Replace(R"("nominalFlow": 500)", R"("nominalFlow": 50.5)"),
       "site.json: devices[1].vav.nominalFlow: expected a whole number, found 50.5"},
      {Replace(R"("hostCode": 3)", R"("hostCode": 70000)"),
       "site.json: devices[1].host.hostCode: 70000 is out of range (0 to 65535)"},
      {Replace(R"("answers": false)", R"("faults": {"stopsAnswering": {"step": "Dance"}})"),
       "site.json: devices[2].faults.stopsAnswering.step: \"Dance\" is not a download step"},
      {Replace(R"({"type": "FT-10"})", R"({"type": "Carrier pigeon"})"),
       "site.json: channel.type: \"Carrier pigeon\" is not a known channel type; give its bitRate"},
      {Replace(R"("interfaces": [ {"name": "LON1", "localNeuronId": "0A00000000FF"} ],)", ""),
       "site.json: interfaces: missing"},
      {Replace(R"("devices": [)", R"("devices": {"x": [)").replace("]\n}", "]}\n}"),
       "site.json: devices: expected an array, found an object"},
  };
  for (const Case& c : cases) EXPECT_TRUE(LoadError(c.bytes).startsWith(c.message)) << LoadError(c.bytes).toStdString();
}

TEST(Description, ArbitraryBytesNeverCrashTheLoader) {
  const QByteArray good = TinyDescription();
  for (int cut = 0; cut < good.size(); cut += 7) {
    QByteArray b = good;
    b[cut] = static_cast<char>(b[cut] ^ 0x5A);
    try {
      Network::FromBytes(b);
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 321);
    }
  }
}

TEST(Description, UserCopyIsMadeOnceAndTheSourceNeverChanges) {
  const QString dir = platform::testing::MakeTempFolder("copy");
  const QString source = dir + "/site.json";
  WriteFile(source, TinyDescription());
  ScopedNetworkEnv env(source);
  ASSERT_EQ(Network::SourceDescriptionPath(), source);

  const QString copy = Network::EnsureUserCopy(source);
  EXPECT_EQ(copy, Network::UserCopyPath(source));
  EXPECT_TRUE(copy.startsWith(qEnvironmentVariable("XDG_DATA_HOME") + "/palix/networks/site-"));
  EXPECT_EQ(ReadFile(copy), TinyDescription());

  platform::ScopedVirtualClock clock;
  {
    auto net = Network::OpenDefault();
    EXPECT_EQ(net->filePath(), copy);
    net->writeNetworkVariable(fixture::kPlain, 0, QByteArray::fromHex("07"));
  }
  EXPECT_EQ(ReadFile(source), TinyDescription());
  EXPECT_NE(ReadFile(copy), TinyDescription());
  // A second start keeps the copy with its state.
  EXPECT_EQ(Network::EnsureUserCopy(source), copy);
  EXPECT_EQ(Network::OpenDefault()->findDevice(fixture::kPlain)->networkVariables[0].value, QByteArray::fromHex("07"));

  // The demo's copy has its own fixed place; the demo itself stays as built.
  ScopedNetworkEnv none({});
  const QByteArray demo = ReadFile(Network::DemoDescriptionPath());
  EXPECT_EQ(Network::SourceDescriptionPath(), Network::DemoDescriptionPath());
  auto demoNet = Network::OpenDefault();
  EXPECT_EQ(demoNet->filePath(), qEnvironmentVariable("XDG_DATA_HOME") + "/palix/network.json");
  demoNet->removeFromLink(demoNet->devices().first()->neuronId);
  EXPECT_EQ(ReadFile(Network::DemoDescriptionPath()), demo);
  EXPECT_FALSE(Network::OpenFile(demoNet->filePath())->devices().first()->onLink);
}

TEST(Description, ABrokenDescriptionLeavesEveryFileAsItWas) {
  const QString dir = platform::testing::MakeTempFolder("broken");
  const QString source = dir + "/broken.json";
  WriteFile(source, "{ \"interfaces\": [ ");
  try {
    Network::EnsureUserCopy(source);
    FAIL() << "loaded";
  } catch (const platform::Error& e) {
    EXPECT_TRUE(e.description().startsWith(source + ": line 1, column 19:")) << e.description().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(Network::UserCopyPath(source)));

  const QString copy = dir + "/copy.json";
  const QByteArray bad = Replace(R"("answers": false)", R"("answers": 0)");
  WriteFile(copy, bad);
  EXPECT_THROW(Network::OpenFile(copy), platform::Error);
  EXPECT_EQ(ReadFile(copy), bad);
}

TEST(Description, WriteBackIsSeenByAFreshNetworkAndKeepsOtherProgramsChanges) {
  platform::ScopedVirtualClock clock;
  const QString path = platform::testing::MakeTempFolder("wb") + "/net.json";
  QByteArray withExtra = TinyDescription();
  withExtra.replace("\"channel\"", "\"site\": \"Test site\", \"channel\"");
  WriteFile(path, withExtra);

  auto first = Network::OpenFile(path);
  auto second = Network::OpenFile(path);  // another program on the same copy
  first->writeConfigProperty(fixture::kPlain, 0, QByteArray::fromHex("0099"));
  second->setModeState(fixture::kBox, 4, 1);

  auto fresh = Network::OpenFile(path);
  EXPECT_EQ(fresh->findDevice(fixture::kPlain)->configProperties[0].value, QByteArray::fromHex("0099"));
  EXPECT_EQ(fresh->findDevice(fixture::kBox)->subMode, 1);
  EXPECT_EQ(QJsonDocument::fromJson(ReadFile(path)).object().value("site").toString(), "Test site");
  // No temporary file is left; the lock file stays, so every writer meets on it.
  QStringList leftovers = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
  EXPECT_EQ(leftovers, QStringList({"net.json", "net.json.lock"}));

  // A network from bytes has no file and writes nothing.
  auto memory = fixture::Tiny();
  EXPECT_TRUE(memory->filePath().isEmpty());
  EXPECT_FALSE(memory->writeBack());
}

TEST(Description, TwoProgramsOnOneCopyEachKeepTheOthersChangesToTheSameDevice) {
  using fixture::kBox;
  platform::ScopedVirtualClock clock;
  const QString path = platform::testing::MakeTempFolder("two-programs") + "/net.json";
  WriteFile(path, TinyDescription());
  auto tool = Network::OpenFile(path);    // the balancing tool, open all along
  auto wizard = Network::OpenFile(path);  // the wizard, started beside it
  const int maxFlow = 1, minFlow = 3;     // two of the box's standard points

  // The wizard downloads the box and adds it back.
  wizard->removeFromLink(kBox);
  const QByteArray image(3000, '\x5A');
  auto t = wizard->beginNeuronTransfer(kBox, "PVC200H_0777.nxe", "99F3A75205030420", "7.77", image.size(),
                                       Network::Checksum(image));
  for (qsizetype at = 0; at < image.size(); at += Network::kNeuronBlockBytes)
    ASSERT_EQ(t->sendBlock(image.mid(at, Network::kNeuronBlockBytes)), ImageTransfer::Result::Ok);
  ASSERT_EQ(t->finish(), ImageTransfer::Result::Ok);
  clock->RunFor(wizard->findDevice(kBox)->resetMs);
  const QString newId = wizard->addToLink(kBox);

  // The tool, which loaded the box at 3.10, then writes one value to it.
  tool->writeConfigProperty(kBox, minFlow, QByteArray::fromHex("0078"));
  {
    auto file = Network::OpenFile(path);
    const Device* box = file->findDevice(kBox);
    EXPECT_EQ(box->firmwareRevision, "7.77");
    EXPECT_EQ(box->deviceId, newId);
    EXPECT_EQ(box->image.size, image.size());
    EXPECT_TRUE(box->onLink);
    EXPECT_EQ(box->configProperties[minFlow].value, QByteArray::fromHex("0078"));
    EXPECT_EQ(box->configProperties[maxFlow].value, QByteArray::fromHex("01F4")) << "the download's default";
  }
  // The tool's own view took what it read, so nothing of it is written back old later.
  const Device* seen = tool->findDevice(kBox);
  EXPECT_EQ(seen->firmwareRevision, "7.77");
  EXPECT_EQ(tool->findDeviceById(newId), seen);
  EXPECT_EQ(seen->configProperties[maxFlow].value, QByteArray::fromHex("01F4"));

  // Both change the same members: the later write wins for those members
  // only, even where it sets the value this program last saw.
  wizard->setModeState(kBox, 4, 1);
  wizard->writeConfigProperties(kBox, {{minFlow, QByteArray::fromHex("0082")}, {maxFlow, QByteArray::fromHex("0190")}});
  tool->setModeState(kBox, 4, 0);
  tool->writeConfigProperty(kBox, minFlow, QByteArray::fromHex("0078"));
  {
    auto file = Network::OpenFile(path);
    const Device* box = file->findDevice(kBox);
    EXPECT_EQ(box->subMode, 0);
    EXPECT_EQ(box->configProperties[minFlow].value, QByteArray::fromHex("0078"));
    EXPECT_EQ(box->configProperties[maxFlow].value, QByteArray::fromHex("0190"));
    EXPECT_EQ(box->firmwareRevision, "7.77");
  }
}

// What an operation set goes to the file with that operation's write-back
// only: a later change of another member leaves what another program wrote
// since, a point or a top-level member alike.
TEST(Description, WhatAnOperationSetIsWrittenOnceAndNotAgainWithTheNextChange) {
  using fixture::kBox;
  platform::ScopedVirtualClock clock;
  const int minFlow = 3;  // one of the box's standard points
  const QByteArray toolMin = QByteArray::fromHex("0078"), wizardMin = QByteArray::fromHex("0082");
  struct Case {
    const char* what;
    std::function<void(Network&)> toolFirst, wizard, toolThen;
    std::function<void(const Device&)> check;
  };
  const Case cases[] = {
      {"a minimum flow, then the mode", [&](Network& n) { n.writeConfigProperty(kBox, minFlow, toolMin); },
       [&](Network& n) { n.writeConfigProperty(kBox, minFlow, wizardMin); },
       [](Network& n) { n.setModeState(kBox, 4, 1); },
       [&](const Device& box) {
         EXPECT_EQ(box.subMode, 1);
         EXPECT_EQ(box.configProperties[minFlow].value, wizardMin) << "the wizard's minimum";
       }},
      {"the mode, then a minimum flow", [](Network& n) { n.setModeState(kBox, 4, 1); },
       [](Network& n) { n.setModeState(kBox, 6, 0); },
       [&](Network& n) { n.writeConfigProperty(kBox, minFlow, toolMin); },
       [&](const Device& box) {
         EXPECT_EQ(box.mode, 6) << "the wizard's mode";
         EXPECT_EQ(box.subMode, 0);
         EXPECT_EQ(box.configProperties[minFlow].value, toolMin);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = platform::testing::MakeTempFolder("set-once") + "/net.json";
    WriteFile(path, TinyDescription());
    auto tool = Network::OpenFile(path);    // the balancing tool
    auto wizard = Network::OpenFile(path);  // the wizard, a second program on the same copy
    c.toolFirst(*tool);
    c.wizard(*wizard);
    c.toolThen(*tool);
    c.check(*Network::OpenFile(path)->findDevice(kBox));
  }
}

TEST(Description, AWriteBackKeepsDevicesAnotherProgramAddedOrRemovedAndTheFilesOwnForms) {
  using fixture::kBox;
  using fixture::kPlain;
  using fixture::kSilent;
  platform::ScopedVirtualClock clock;
  const QString path = platform::testing::MakeTempFolder("devices-elsewhere") + "/net.json";
  // The plain device's property in text form; the box's points made from its
  // VAV initial values.
  WriteFile(path, Replace(R"("value": "0032")", R"("text": "2", "size": 2)"));
  auto net = Network::OpenFile(path);
  const int boxVariables = net->findDevice(kBox)->networkVariables.size();
  ASSERT_GT(boxVariables, 0);

  // Another program takes the silent device out of the file and adds one of its own.
  QJsonObject top = QJsonDocument::fromJson(ReadFile(path)).object();
  QJsonArray devices = top.value("devices").toArray();
  QJsonObject added = devices[2].toObject();
  added["neuronId"] = "0A0000000009";
  added["deviceId"] = "00000009";
  devices[2] = added;
  top["devices"] = devices;
  WriteFile(path, QJsonDocument(top).toJson());

  net->writeConfigProperty(kPlain, 0, QByteArray::fromHex("0099"));
  net->writeConfigProperty(kBox, 1, QByteArray::fromHex("0180"));  // one point of the box
  net->save();
  {
    auto file = Network::OpenFile(path);
    EXPECT_EQ(file->findDevice(kPlain)->configProperties[0].value, QByteArray::fromHex("0099"));
    EXPECT_NE(file->findDevice("0A0000000009"), nullptr) << "the other program's device";
    EXPECT_EQ(file->findDevice(kSilent), nullptr) << "this program changed nothing in it";
    const Device* box = file->findDevice(kBox);
    EXPECT_EQ(box->configProperties[1].value, QByteArray::fromHex("0180"));
    EXPECT_EQ(box->networkVariables.size(), boxVariables) << "the box's variables stand beside its properties";
  }
  // A device taken out that this program then changes comes back whole.
  net->editDevice(kSilent)->name = "Quiet";
  net->save();
  auto file = Network::OpenFile(path);
  ASSERT_NE(file->findDevice(kSilent), nullptr);
  EXPECT_EQ(file->findDevice(kSilent)->name, "Quiet");
  EXPECT_EQ(file->findDevice(kSilent)->programId, "99F3A75202030410");
  EXPECT_NE(file->findDevice("0A0000000009"), nullptr);

  // A device this program puts on the network goes to the file whole with the next write-back.
  Device own = *net->findDevice(kPlain);
  own.neuronId = "0A000000000A";
  own.deviceId.clear();
  net->addDevice(own);
  net->save();
  ASSERT_NE(Network::OpenFile(path)->findDevice("0A000000000A"), nullptr);
  EXPECT_EQ(Network::OpenFile(path)->findDevice("0A000000000A")->name, "Plain");
}

// A device handed out to be changed (a test's fixture, the link's locations)
// may be changed again after a write-back: that change goes to the file too.
TEST(Description, AChangeThroughADeviceHeldAcrossWriteBacksIsWrittenBack) {
  platform::ScopedVirtualClock clock;
  const QString path = platform::testing::MakeTempFolder("held") + "/net.json";
  WriteFile(path, TinyDescription());
  auto net = Network::OpenFile(path);
  Device* plain = net->editDevice(fixture::kPlain);
  plain->name = "First";
  net->save(fixture::kPlain);
  plain->name = "Second";
  net->save();
  EXPECT_EQ(Network::OpenFile(path)->findDevice(fixture::kPlain)->name, "Second");
}

TEST(Description, AWriterThatDiedTakingTheLockDoesNotDelayTheWriteBack) {
  platform::ScopedVirtualClock clock;
  const QString path = platform::testing::MakeTempFolder("dead-writer") + "/net.json";
  WriteFile(path, TinyDescription());
  WriteFile(path + ".lock", QByteArray());  // what a writer killed while taking the lock leaves
  auto net = Network::OpenFile(path);

  QElapsedTimer real;
  real.start();
  net->setModeState(fixture::kBox, 4, 1);
  EXPECT_LT(real.elapsed(), 1000);
  EXPECT_EQ(Network::OpenFile(path)->findDevice(fixture::kBox)->subMode, 1);
}

// A write-back cut off (the program killed) leaves its temporary beside the
// copy (under the writer's first name, or one drawn when the first ones were
// taken): the next write-back, under the copy's lock, removes them.
TEST(Description, ATemporaryLeftByAWriteBackCutOffGoesWithTheNextOne) {
  platform::ScopedVirtualClock clock;
  const QString folder = platform::testing::MakeTempFolder("cut-off");
  const QString path = folder + "/net.json";
  WriteFile(path, TinyDescription());
  WriteFile(path + ".saving-000000", "cut off");
  WriteFile(path + ".saving-oEIXkX", "cut off");
  auto net = Network::OpenFile(path);
  net->setModeState(fixture::kBox, 4, 1);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"net.json", "net.json.lock"}));
}

TEST(Description, WrittenDescriptionLoadsBackTheSame) {
  auto net = fixture::Tiny();
  const QByteArray json = QJsonDocument(net->toJson()).toJson();
  auto again = Network::FromBytes(json);
  EXPECT_EQ(QJsonDocument(again->toJson()).toJson(), json);
  ASSERT_EQ(again->devices().size(), 3);
  EXPECT_EQ(again->findDevice(fixture::kBox)->configProperties.size(),
            net->findDevice(fixture::kBox)->configProperties.size());
  EXPECT_EQ(again->findDevice(fixture::kBox)->host->revisionA, "1.10");
}

TEST(Description, ADamagedUserCopyIsKeptAsideAndNeverOverwritten) {
  platform::ScopedVirtualClock clock;
  const QString folder = platform::testing::MakeTempFolder("damaged");
  const QString path = folder + "/net.json";
  WriteFile(path, TinyDescription());
  auto net = Network::OpenFile(path);
  // Damaged by someone else, within the same second: twice not JSON, once
  // JSON of another shape, which the loader would refuse after a merge.
  const QByteArray damage[] = {"{ \"devices\": [ first damage", "second damage", "{\"devices\": {\"third\": 3}}"};
  for (const QByteArray& bytes : damage) {
    WriteFile(path, bytes);
    net->setModeState(fixture::kBox, 4, 1);
  }
  QStringList kept;
  for (const QString& name : QDir(folder).entryList({"net.json.damaged-*"}, QDir::Files, QDir::Name))
    kept << QString::fromLatin1(ReadFile(folder + "/" + name));
  kept.sort();
  EXPECT_EQ(kept, QStringList({"second damage", "{ \"devices\": [ first damage", "{\"devices\": {\"third\": 3}}"}));
  // The copy itself is written anew from the network's state.
  EXPECT_EQ(Network::OpenFile(path)->findDevice(fixture::kBox)->subMode, 1);
}

TEST(Description, NumbersOfMembersItDoesNotModelAreWrittenBackAsReadOrRefusedWithTheirPlace) {
  platform::ScopedVirtualClock clock;
  const QString folder = platform::testing::MakeTempFolder("numbers");
  struct Case {
    const char* number;
    const char* refusal;  // nullptr: kept as read through a write-back
  } cases[] = {
      {"9223372036854775807", nullptr},
      {"-9223372036854775808", nullptr},
      {"1.5", nullptr},
      {"12345678901234567890", "net.json: line 1, column 12: the whole number 12345678901234567890 is out of range"},
      {"9223372036854775808", "net.json: line 1, column 12: the whole number 9223372036854775808 is out of range"},
      {"-9223372036854775809", "net.json: line 1, column 12: the whole number -9223372036854775809 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const QString path = folder + "/net.json";
    // A top-level member and a device's member, with a text that looks like a
    // number too large beside them (texts are never numbers).
    QByteArray bytes = TinyDescription();
    bytes.replace("{\n  \"channel\"",
                  QByteArray("{\"serial\": ") + c.number + ", \"note\": \"12345678901234567890\",\n  \"channel\"");
    bytes.replace(R"("name": "Box",)", QByteArray(R"("name": "Box", "asset": )") + c.number + ",");
    WriteFile(path, bytes);
    if (c.refusal) {
      try {
        Network::OpenFile(path);
        ADD_FAILURE() << "loaded";
      } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), 321);
        EXPECT_TRUE(e.description().startsWith(folder + "/" + c.refusal)) << e.description().toStdString();
      }
      EXPECT_EQ(ReadFile(path), bytes);
      continue;
    }
    const auto holds = [&](const QByteArray& file, const char* key) {
      const QRegularExpression member(
          QStringLiteral("\"%1\": %2[,\\s]").arg(key, QRegularExpression::escape(c.number)));
      return member.match(QString::fromLatin1(file)).hasMatch();
    };
    auto net = Network::OpenFile(path);
    net->setModeState(fixture::kBox, 4, 1);  // a write-back of one device
    const QByteArray merged = ReadFile(path);
    EXPECT_TRUE(holds(merged, "serial")) << merged.constData();
    EXPECT_TRUE(holds(merged, "asset")) << merged.constData();
    EXPECT_TRUE(merged.contains("\"note\": \"12345678901234567890\""));
    net->save();  // the whole network
    EXPECT_TRUE(holds(ReadFile(path), "serial"));
  }
}
