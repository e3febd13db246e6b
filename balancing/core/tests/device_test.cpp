// cAWBDevice over the simulated network's VAV boxes and over a saved job's
// devices: classification, the VAV test, reading the box's points and
// writing setpoints and calibration, read back from the box.
#include "balancing/core/cAWBDevice.h"
#include "balancing/core/tests/core_fixture.h"
#include "outside/lonsim/vav_box.h"

#include <functional>

using namespace jobs;

using linksvc::NetworkVariable;

using namespace awbtest;

using MMain::Number;
using MMain::OverrideState;
namespace vav = lonsim::vav;

namespace {

class DeviceTest : public CoreTest {
 protected:
  cAWBDevice bind(const char* neuronId, std::shared_ptr<cAWBUnits> units = nullptr) {
    cAWBDevice d;
    d.setUnitConverter(units ? units : UnitsFor(JobIn(false)));
    d.setOnlineDevice(live(neuronId));
    return d;
  }
  QByteArray& cp(const char* neuronId, int scope, int type) {
    auto& d = sim(neuronId);
    return d.configProperties[vav::FindConfigProperty(d, scope, type)].value;
  }
  QByteArray nv(const char* neuronId, int at) { return sim(neuronId).networkVariables[at].value; }
};

}  // namespace

// The default box is a two-point-calibration VAV box. Its flows are read in L/s unless the bound
// units are inch-pound; the same raw points are then shown in cfm.
TEST_F(DeviceTest, LiveBoxGivesEveryProperty) {
  cAWBDevice d = bind(kBox);
  bool two = false;
  EXPECT_TRUE(d.OnlineDevIsVAV(two));
  EXPECT_TRUE(two);
  EXPECT_TRUE(d.OnlineVAVRequires2PtCalibration());
  EXPECT_EQ(d.DisplayName(), "Room 101");
  EXPECT_EQ(d.NeuronID(), kBox);
  EXPECT_EQ(d.ProgramID(), kMakerProgramId);
  bool valid = false;
  struct Flow {
    const char* what;
    double value;
  } flows[] = {{"min", d.VAVMinFlow(valid)},
               {"max", d.VAVMaxFlow(valid)},
               {"min heat", d.VAVMinHeatFlow(valid)},
               {"max heat", d.VAVMaxHeatFlow(valid)},
               {"nominal", d.VAVNominalFlow(valid)},
               {"box", d.VAVCurrentAirFlow(valid)},
               {"in force", d.VAVAirflowSetpoint(valid)}};
  // The minimum flow, the box's current flow and the setpoint in force are all 100, because the
  // simulated box runs at its minimum.
  const double want[] = {100, 400, 150, 300, 425, 100, 100};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(flows[i].value, want[i]) << flows[i].what;
  EXPECT_TRUE(valid);
  EXPECT_DOUBLE_EQ(d.VAVFlowGain(valid), 1.0);
  EXPECT_DOUBLE_EQ(d.VAVFlowOffset(valid), 0.0);
  // The damper at the box's minimum: actual flow (1.1 x raw + 5 %) over the full-open flow (1.2 x nominal).
  const double raw = 100.0 / 425 * 100;
  EXPECT_EQ(d.VAVAirValvePos(valid), std::round((1.1 * raw + 5) * 425 / 100 / (1.2 * 425) * 100));
  EXPECT_EQ(d.VAVFanConfig(), 2);
  EXPECT_TRUE(d.VAVIsSeriesBox());
  EXPECT_EQ(d.VAVInletSize(), 3);  // K 1.065, nominal 425
  EXPECT_EQ(d.VAVBoxType(), 1);

  // In an inch-pound job the flows are cfm.
  cAWBDevice ip = bind(kBox, UnitsFor(JobIn(true)));
  // 1 cfm is 0.471947443 L/s, so 400 L/s is shown as about 847.55 cfm.
  EXPECT_NEAR(ip.VAVMaxFlow(valid), 400 / 0.471947443, 1e-6);
}

TEST_F(DeviceTest, VavTestNeedsTheMakerAndEveryPoint) {
  // Without the unit status variable the box is no VAV box.
  auto& noStatus = sim(kBox);
  // Only the default box loses the variable, so its case turns false while the other boxes keep
  // what the simulation gives them.
  noStatus.networkVariables.removeAt(vav::FindNetworkVariable(noStatus, vav::code::UnitStatus));
  struct Case {
    const char* neuronId;
    bool vav;
  } cases[] = {{kBox, false}, {kForeignBox, false}, {kNvBox, true}, {kPlain, false}};
  for (const Case& c : cases) {
    cAWBDevice d = bind(c.neuronId);
    // The out-flag starts opposite to the expected answer, so the check proves that OnlineDevIsVAV
    // wrote it on both the true and the false path.
    bool two = !c.vav;
    EXPECT_EQ(d.OnlineDevIsVAV(two), c.vav) << c.neuronId;
    EXPECT_EQ(two, c.vav) << c.neuronId;
    EXPECT_EQ(d.IsVAV(), c.vav) << c.neuronId;
  }
  // A device with no live binding also answers false and clears the flag.
  cAWBDevice unbound;
  bool two = true;
  EXPECT_FALSE(unbound.OnlineDevIsVAV(two));
  EXPECT_FALSE(two);
}

TEST_F(DeviceTest, OffsetOfAnotherMakersBoxIsNotRead) {
  // The offset is stored in the foreign box's scope-4 type-30 property. It is read only while the
  // box carries the maker's program ID.
  cp(kForeignBox, 4, 30) = vav::Percent(2.5);
  sim(kForeignBox).programId = kMakerProgramId;  // as the maker's box it is read ...
  EXPECT_DOUBLE_EQ(
      [&] {
        bool v;
        return bind(kForeignBox).VAVFlowOffset(v);
      }(),
      2.5);
  sim(kForeignBox).programId = "9123456202030410";  // ... under another maker's ID the box is no VAV box at all
  bool v = false;
  EXPECT_DOUBLE_EQ(bind(kForeignBox).VAVFlowOffset(v), 0.0);
  // The maker's box without the offset property (it offers the offset as a
  // configuration variable, which the binding does not read) gets offset 0.
  cAWBDevice d = bind(kNvBox);
  // The setter changes only the object's held value. Rebinding reloads from the box, which has no
  // offset property, so the held 7 becomes 0.
  d.setVAVFlowOffset(v = true, 7);
  EXPECT_DOUBLE_EQ(d.VAVFlowOffset(v), 7);
  d.setOnlineDevice(live(kNvBox));
  EXPECT_DOUBLE_EQ(d.VAVFlowOffset(v), 0);
}

TEST_F(DeviceTest, PointCodesOfBothSelfDocumentationForms) {
  struct Case {
    const char* selfDoc;
    long code;
  } cases[] = {{"@1|16;Air override", 16},
               {"@1|52", 52},
               {"@2|10|x;y", 10},
               {"@1|17;not a member", 0},
               {"@1|abc;x", 0},
               {"@1", 0},
               {"&1,0,0,51,1;Max", 51},
               {"&1,0,0,17", 17},
               {"&1,0,4,30", 430},
               {"&1,0,4,31", 0},
               {"&1,0,6,7", 607},
               {"&1,0,6,4", 604},
               {"&1,0,5,4", 0},
               {"&1,0", 0},
               {"&1,0,,51", 0},
               {"&1,0,x,51", 0},
               {"&1,0,0,5x", 0},
               {"plain text", 0},
               {"", 0}};
  // One network variable is made per case, in case order, so the variable at index i is checked
  // against case i.
  QJsonArray nvs;
  for (const Case& c : cases) nvs.append(Nv(c.selfDoc, "00"));
  QJsonArray devices = Devices();
  devices.append(QJsonObject{{"neuronId", "0B0000000009"}, {"programId", kMakerProgramId}, {"networkVariables", nvs}});
  network_ = UseNetwork(devices);
  const auto list = live("0B0000000009")->NetworkVariables();
  for (int i = 0; i < list->Count(); ++i)
    EXPECT_EQ(Number(cAWBDevice::GetPointTypeCode(list->Item(i).get())), cases[i].code) << cases[i].selfDoc;
  // A null variable gives code 0 and does not fail.
  EXPECT_EQ(Number(cAWBDevice::GetPointTypeCode(static_cast<const NetworkVariable*>(nullptr))), 0);

  // Properties by scope and type.
  const auto cps = live(kBox)->ConfigProperties();
  QList<long> codes;
  for (const auto& p : *cps) codes << Number(cAWBDevice::GetPointTypeCode(p.get()));
  // The codes come out in the box's property order. Scope 0 gives the type itself, and scopes 4
  // and 6 give scope x 100 + type (4,30 becomes 430).
  EXPECT_EQ(codes, (QList<long>{17, 51, 37, 54, 55, 57, 67, 430, 604, 607}));
}

TEST_F(DeviceTest, InletTableAndFanConfigurationBytes) {
  struct Inlet {
    const char* digits;
    int nominal;
    long size;
  } inlets[] = {{"0988", 106, 0},  {"0988", 107, 10}, {"0852", 425, 3},  {"0852", 944, 5},
                {"0852", 1416, 6}, {"0852", 1888, 7}, {"0852", 426, 10}, {"0853", 425, 10},
                {"0A00", 165, 1},  {"08E8", 1038, 8}, {"08E8", 3776, 9}};
  // Each case rewrites the K-factor bytes and the nominal flow. A size is given only for an exact
  // pair: "0852" with 425 gives 3, but with 426 it gives 10.
  for (const Inlet& c : inlets) {
    cp(kBox, 6, 7) = QByteArray::fromHex(QByteArray("0000000000") + c.digits);
    cp(kBox, 0, 57) = vav::Flow(c.nominal);
    cAWBDevice d = bind(kBox);
    EXPECT_EQ(d.VAVInletSize(), c.size) << c.digits << " " << c.nominal;
    // Size 10 is the no-match result, and only then is the box type 0.
    EXPECT_EQ(d.VAVBoxType(), c.size == 10 ? 0 : 1);
  }
  // A K-factor met before the nominal flow is decided against the flow held before (0 here).
  cp(kBox, 6, 7) = QByteArray::fromHex("00000000000988");
  cp(kBox, 0, 57) = vav::Flow(106);
  auto& box = sim(kBox);
  // Moving the K-factor property to index 0 makes the device meet it before the nominal flow. It
  // is then matched against the flow held so far, 0, and finds no size.
  box.configProperties.move(vav::FindConfigProperty(box, 6, 7), 0);
  EXPECT_EQ(bind(kBox).VAVInletSize(), 10);

  struct Fan {
    char byte;
    long config;
  } fans[] = {{5, 2}, {6, 0}, {7, 1}, {4, 0}, {1, 2}, {3, 1}};
  for (const Fan& f : fans) {
    // Only byte 4 of the scope-6 type-4 property decides the fan configuration. Each case binds
    // anew so that the byte is read again.
    cp(kBox, 6, 4)[4] = f.byte;
    EXPECT_EQ(bind(kBox).VAVFanConfig(), f.config) << int(f.byte);
  }
}

TEST_F(DeviceTest, FlowsOutsideTheRangeAreInvalidAndUnconverted) {
  auto units = UnitsFor(JobIn(true));
  struct Case {
    int raw;
    bool valid;
    double shown;
  } cases[] = {{10000, true, 10000 / 0.471947443},
               {10001, false, 10001},
               {0x8000, false, 0x8000},
               {0xFFFF, false, 0xFFFF},
               {0, true, 0}};
  // Raw flows above 10000 mark the value invalid and come back unconverted. This includes 0x8000
  // and 0xFFFF. Zero and 10000 are valid and are converted to cfm.
  for (const Case& c : cases) {
    cp(kBox, 0, 51) = vav::Flow(c.raw);
    bool valid = !c.valid;
    EXPECT_NEAR(bind(kBox, units).VAVMaxFlow(valid), c.shown, 1e-6) << c.raw;
    EXPECT_EQ(valid, c.valid) << c.raw;
  }
  // A setter given a display value that converts to 10001 reports it and stores it.
  cAWBDevice d = bind(kBox, UnitsFor(JobIn(false)));
  bool valid = true;
  // In an SI job 10001 needs no conversion. The setter flags it as invalid, but the getter still
  // returns the stored 10001.
  d.setVAVMaxFlow(valid, 10001);
  EXPECT_FALSE(valid);
  EXPECT_EQ(d.VAVMaxFlow(valid), 10001);
}

TEST_F(DeviceTest, SetpointsAreWrittenAndReadBackFromTheBox) {
  auto units = UnitsFor(JobIn(true));
  cAWBDevice d = bind(kBox, units);
  bool valid = false;
  // Setters take display units (cfm here). The download converts them to L/s and rounds: 800 cfm
  // is 377.56, stored as 378.
  d.setVAVMinFlow(valid, 300);  // cfm
  d.setVAVMaxFlow(valid, 800);
  d.setVAVMinHeatFlow(valid, 400);
  d.setVAVMaxHeatFlow(valid, 600);
  ASSERT_TRUE(d.DownloadSetpoints());
  // After the download the simulated box's properties hold the rounded L/s values. A fresh binding
  // then reads 378 back and shows it in cfm.
  EXPECT_EQ(cp(kBox, 0, 54), vav::Flow(142));  // 300 cfm = 141.58 L/s
  EXPECT_EQ(cp(kBox, 0, 51), vav::Flow(378));
  EXPECT_EQ(cp(kBox, 0, 55), vav::Flow(189));
  EXPECT_EQ(cp(kBox, 0, 37), vav::Flow(283));
  cAWBDevice again = bind(kBox, units);
  EXPECT_NEAR(again.VAVMaxFlow(valid), 378 / 0.471947443, 1e-6);

  // -1 keeps its low 16 bits.
  cAWBDevice raw = bind(kBox, UnitsFor(JobIn(false)));
  // -1 is out of range but is still stored, as its low 16 bits, FFFF.
  raw.setVAVMinFlow(valid, -1);
  ASSERT_TRUE(raw.DownloadSetpoints());
  EXPECT_EQ(cp(kBox, 0, 54), QByteArray::fromHex("FFFF"));

  // Offered as configuration variables, they are written there (no commit).
  cAWBDevice nvBox = bind(kNvBox);
  nvBox.setVAVMaxFlow(valid, 350);
  ASSERT_TRUE(nvBox.DownloadSetpoints());
  EXPECT_EQ(nv(kNvBox, 0), vav::Flow(350));
  EXPECT_EQ(nv(kNvBox, 2), vav::Flow(0));  // the minimum, never read from the variables, is written as held

  // A device with none of the four points writes and commits nothing.
  network_->clearTrace();
  EXPECT_FALSE(bind(kPlain).DownloadSetpoints());
  EXPECT_TRUE(network_->traceOf("WriteCP").isEmpty());
  EXPECT_TRUE(network_->traceOf("WriteNV").isEmpty());
}

TEST_F(DeviceTest, CalibrationIsWrittenAndReadBackAndWrappedValuesAreRefused) {
  cAWBDevice d = bind(kBox);
  // The gain is stored x 2000 and the offset x 200. 1.05 gives 2100 (0834), and -2.5 gives -500,
  // held in two's complement as FE0C.
  ASSERT_TRUE(d.DownloadCalibration("1.05", "-2.5"));
  EXPECT_EQ(cp(kBox, 0, 67), QByteArray::fromHex("0834"));
  EXPECT_EQ(cp(kBox, 4, 30), QByteArray::fromHex("FE0C"));
  bool valid = false;
  cAWBDevice again = bind(kBox);
  // 2100 / 2000 reads back as 1.05, within single-precision error.
  EXPECT_NEAR(again.VAVFlowGain(valid), 1.05, 1e-6);
  EXPECT_DOUBLE_EQ(again.VAVFlowOffset(valid), -2.5);  // a negative offset reads back as written
  // The offset the box holds: its nearest step of 0.005 %.
  for (const auto& [sent, held] : {std::pair{-1.4537, -1.455}, {4.941, 4.94}, {-2.5, -2.5}, {0.0024, 0.0}})
    EXPECT_DOUBLE_EQ(cAWBDevice::HeldFlowOffset(sent), held) << sent;

  struct Refused {
    const char* gain;
    const char* offset;
    const char* text;
  } refused[] = {
      {"-1", "0",
       "The flow gain -1 cannot be stored in the device, which holds flow gains from 0.000 to 32.767.\nThe calibration "
       "values were not written."},
      {"32.768", "0",
       "The flow gain 32.768 cannot be stored in the device, which holds flow gains from 0.000 to 32.767.\nThe "
       "calibration values were not written."},
      {"1", "150",
       "The flow offset 150 cannot be stored in the device, which holds flow offsets from -163.840 to 100.000.\nThe "
       "calibration values were not written."},
      {"1", "-170",
       "The flow offset -170 cannot be stored in the device, which holds flow offsets from -163.840 to 100.000.\nThe "
       "calibration values were not written."},
      // Just past the limits, as the encoders round them (x 2000 and x 200 in single precision).
      {"32.767749", "0",
       "The flow gain 32.767749 cannot be stored in the device, which holds flow gains from 0.000 to 32.767.\nThe "
       "calibration values were not written."},
      {"1", "100.003",
       "The flow offset 100.003 cannot be stored in the device, which holds flow offsets from -163.840 to "
       "100.000.\nThe "
       "calibration values were not written."},
      {"1", "-163.843",
       "The flow offset -163.843 cannot be stored in the device, which holds flow offsets from -163.840 to "
       "100.000.\nThe calibration values were not written."},
  };
  // Each refusal shows one scripted exclamation box, writes no property and leaves the held gain
  // and offset at 1.05 and -2.5.
  for (const Refused& r : refused) {
    network_->clearTrace();
    boxes_.expect("Calibration Download Error", r.text).icon(platform::mb::Exclamation).answer(platform::mr::OK);
    EXPECT_FALSE(d.DownloadCalibration(r.gain, r.offset)) << r.gain << " " << r.offset;
    EXPECT_TRUE(network_->traceOf("WriteCP").isEmpty());
    EXPECT_DOUBLE_EQ(d.VAVFlowGain(valid), 1.05);  // the object keeps what it held
    EXPECT_DOUBLE_EQ(d.VAVFlowOffset(valid), -2.5);
  }
  // The box still holds the gain from the first successful download.
  EXPECT_EQ(cp(kBox, 0, 67), QByteArray::fromHex("0834"));
  struct Limit {
    const char* gain;
    const char* offset;
    const char* gainBytes;
    const char* offsetBytes;
  } limits[] = {{"32.7675", "100", "FFFF", "4E20"},       // the limits themselves are written
                {"32.76774", "-163.84", "FFFF", "8000"},  // ... and what rounds to them
                {"0", "100.002", "0000", "4E20"}};
  // Worked: 32.7675 x 2000 = 65535 (FFFF), 100 x 200 = 20000 (4E20) and -163.84 x 200 = -32768
  // (8000). 100.002 gives 20000.4, which rounds to 4E20 and is written, while 100.003 gives
  // 20000.6, which is refused.
  for (const Limit& l : limits) {
    ASSERT_TRUE(d.DownloadCalibration(l.gain, l.offset)) << l.gain << " " << l.offset;
    EXPECT_EQ(cp(kBox, 0, 67).toHex().toUpper(), l.gainBytes);
    EXPECT_EQ(cp(kBox, 4, 30).toHex().toUpper(), l.offsetBytes);
  }
}

TEST_F(DeviceTest, DeviceThatStopsAnswering) {
  cAWBDevice d = bind(kBox);
  // The first binding was made while the box answered. Only afterwards does it stop, so the
  // setpoint download fails on the network.
  network_->setAnswering(kBox, false);
  EXPECT_THROW(d.DownloadSetpoints(),
               platform::Error);  // the variables cannot be taken: the failure reaches the caller
  bool two = true;
  // A box that does not answer is reported as no VAV box instead of raising.
  EXPECT_FALSE(d.OnlineDevIsVAV(two));
  cAWBDevice silent = bind(kBox);
  EXPECT_FALSE(silent.IsVAV());
  // Unable to read its location, the device is named by its Neuron ID in dashed pairs.
  EXPECT_EQ(silent.DisplayName(), "0B-00-00-00-00-01");
  OverrideState air{0}, water{0}, fan{0};
  QString percent;
  EXPECT_FALSE(silent.DeviceOverrideStates(air, water, fan, percent));
  // All override states are set to 12 when the states cannot be read. The air state is checked
  // here.
  EXPECT_EQ(Number(air), 12);
  QString p = "50";
  silent.setDeviceOverrideValue(p, OverrideState::AirDrivePercent);  // never fails
  EXPECT_THROW(silent.VAVAirOverrideStatus(percent), platform::Error);
}

TEST_F(DeviceTest, DeviceWithoutLocationIsNamedByItsNeuronId) {
  // A device without the location property is named by its Neuron ID, as is one whose 31-byte
  // location is all zero.
  EXPECT_EQ(bind(kPlain).DisplayName(), "0B-00-00-00-00-04");
  cp(kBox, 0, 17) = QByteArray(31, '\0');
  EXPECT_EQ(bind(kBox).DisplayName(), "0B-00-00-00-00-01");
}

TEST_F(DeviceTest, SavedJobDeviceKeepsTheLiveValues) {
  Job job("unused");
  // The job device's name, fan configuration, inlet size and outlet count replace the live ones.
  // Values the job does not keep, such as the maximum flow, are still read from the live box.
  auto stored = job.Devices()->Add(kBox, kMakerProgramId, "Stored name", true, false);
  stored->AirBalanceData()->setFanConfig(1);
  stored->AirBalanceData()->setInletSize(5);
  stored->AirBalanceData()->Outlets()->setCount(4);
  cAWBDevice d = bind(kBox);
  // Binding the job device marks the object offline while keeping its live binding.
  d.setOfflineDevice(stored);
  EXPECT_FALSE(d.IsOnline());
  EXPECT_EQ(d.DisplayName(), "Stored name");
  bool valid = false;
  EXPECT_EQ(d.VAVOutletsQuantity(valid), 4);
  EXPECT_EQ(d.VAVFanConfig(), 1);
  EXPECT_EQ(d.VAVInletSize(), 5);
  EXPECT_EQ(d.VAVMaxFlow(valid), 400);  // read live, kept
  EXPECT_EQ(d.ProgramID(), kMakerProgramId);
  EXPECT_TRUE(d.VAVDeviceHasGridData());
  stored->AirBalanceData()->Outlets()->setCount(0);
  EXPECT_FALSE(d.VAVDeviceHasGridData());
  auto other = job.Devices()->Add(kPlain, "", "Plain", false, true);
  other->AirBalanceData()->Outlets()->setCount(2);
  // Rebinding to a job device that is no VAV box turns the object online again and drops grid
  // data. It keeps the outlet count taken from the earlier job device.
  d.setOfflineDevice(other);
  EXPECT_FALSE(d.VAVDeviceHasGridData());
  EXPECT_TRUE(d.IsOnline());
  EXPECT_EQ(d.VAVOutletsQuantity(valid), 4);  // a device that is no VAV box leaves them
}

TEST_F(DeviceTest, MissingBindingOrUnitsRaisesObjectNotSet) {
  Job job("unused");
  auto stored = job.Devices()->Add(kBox, kMakerProgramId, "Stored", true, false);
  struct Case {
    const char* what;
    std::function<void(cAWBDevice&)> use;
  } cases[] = {
      {"live binding to nothing", [](cAWBDevice& d) { d.setOnlineDevice(nullptr); }},
      {"job binding to nothing", [](cAWBDevice& d) { d.setOfflineDevice(nullptr); }},
      {"setpoints without a live device", [](cAWBDevice& d) { d.DownloadSetpoints(); }},
      {"calibration without a live device", [](cAWBDevice& d) { d.DownloadCalibration("1", "0"); }},
      {"grid data without a job device", [](cAWBDevice& d) { (void)d.VAVDeviceHasGridData(); }},
      {"air override text without a live device",
       [](cAWBDevice& d) {
         QString percent;
         d.VAVAirOverrideStatus(percent);
       }},
      {"flow getter without units",
       [](cAWBDevice& d) {
         bool valid = false;
         d.VAVMaxFlow(valid);
       }},
      {"flow setter without units",
       [](cAWBDevice& d) {
         bool valid = false;
         d.setVAVMinFlow(valid, 100);
       }},
  };
  // Each case uses a fresh object, so one case's binding cannot hide another case's error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cAWBDevice d;
    // The unit cases bind a job device first, so the binding check passes and the missing unit
    // converter is what raises.
    if (QByteArray(c.what).contains("units")) d.setOfflineDevice(stored);  // bound, but without units
    try {
      c.use(d);
      // Reached only if the call returned without raising.
      ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), platform::err::ObjectNotSet);
    }
  }
  // The override members that catch the device's errors treat it as one.
  cAWBDevice d;
  OverrideState air{0}, water{0}, fan{0};
  QString percent = "7";
  // Without any binding, the override members report false and set each state to 12. The setter
  // then returns quietly.
  EXPECT_FALSE(d.DeviceOverrideStates(air, water, fan, percent));
  EXPECT_EQ(Number(air), 12);
  EXPECT_EQ(Number(water), 12);
  EXPECT_EQ(Number(fan), 12);
  d.setDeviceOverrideValue(percent, OverrideState::AirMaximum);
  // A live binding to nothing leaves an online non-VAV object, as far as the binding came.
  EXPECT_THROW(d.setOnlineDevice(nullptr), platform::Error);
  EXPECT_TRUE(d.IsOnline());
  EXPECT_FALSE(d.IsVAV());
}
