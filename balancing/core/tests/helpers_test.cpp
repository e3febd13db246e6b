// The balancing helpers: override texts, the string loader, the message
// convention, the calibration fit, the flow-gain codec and the Query Status probe.
#include "balancing/core/MMain.h"
#include "balancing/core/tests/core_fixture.h"
#include "common/MCommonCEAPI.h"
#include "platform/strings.h"

using linksvc::LinkDevice;

using namespace awbtest;

using HelpersTest = CoreTest;

// The table gives the expected text for each override state code from 0 to 12, in order. Several
// codes share a text: 5 and 6 repeat the drive open and close texts, and 9 to 11 all read "Auto".
// So the loop checks by index, not by distinct text.
TEST_F(HelpersTest, OverrideStateTexts) {
  const char* texts[] = {
      "Drive to | %", "Drive Open", "Drive Close", "Drive Minimum", "Drive Maximum", "Drive Open", "Drive Close",
      "Off",          "On",         "Auto",        "Auto",          "Auto",          "NA"};
  // Each code is built as OverrideState{state} from a plain long, so every value the table holds
  // is covered, and the streamed state names the index that failed.
  for (long state = 0; state <= 12; ++state)
    EXPECT_EQ(MMain::GetOverrideStateText(MMain::OverrideState{state}), texts[state]) << state;
  // Code 13 is one past the table. It gets no fallback text: GetOverrideStateText throws
  // platform::Error.
  EXPECT_THROW(MMain::GetOverrideStateText(MMain::OverrideState{13}), platform::Error);
  // Number gives the underlying code. FanNormal is 11, the code whose text in the table above is
  // "Auto".
  EXPECT_EQ(MMain::Number(MMain::OverrideState::FanNormal), 11);
  EXPECT_EQ(testing::PrintToString(MMain::OverrideState::NotKnown), "12");  // codes print as their numbers
  EXPECT_EQ(testing::PrintToString(MMain::CalibrationResult::MinAboveMax), "6");
}

TEST_F(HelpersTest, StringLoaderReportsAMissingEntryInItsText) {
  // Entry 114 holds the text "---" itself. An id with no entry, such as 4242, gives a text that
  // names the id instead of an empty one, so a missing string shows on screen.
  EXPECT_EQ(MMain::LoadResText(114), "---");
  EXPECT_EQ(MMain::LoadResText(4242), "Internal Error: 326, Loading String Resource #4242");
}

// ShowResMessage takes its title from entry n and, when the text argument is empty, its text from
// entry n+1. A non-empty text argument takes the place of entry n+1, and the third argument is the
// box's style.
TEST_F(HelpersTest, MessageTakesTitleNAndTextNPlusOneUnlessGivenOne) {
  // Each expect on boxes_ queues one box that the next call must show, with the given title, text,
  // buttons, icon and answer. The answer is what ShowResMessage returns.
  boxes_
      .expect("Calibration Calculation Error",
              "The Flow Gain and Flow Offset cannot be calculated with an invalid Nominal Flow.")
      .buttons(platform::mb::OKOnly)
      .icon(0)
      .answer(platform::mr::OK);
  // With style 0 the box has only an OK button and icon 0, as the expectation above states.
  EXPECT_EQ(MMain::ShowResMessage(3064, "", 0), platform::mr::OK);
  boxes_.expect("Calibration Calculation Error", "my own text")
      .buttons(platform::mb::YesNo)
      .defaultButton(2)
      .answer(platform::mr::No);
  // Style 308 gives Yes and No buttons with the second as default, and the scripted No comes back
  // as the result.
  EXPECT_EQ(MMain::ShowResMessage(3064, "my own text", 308), platform::mr::No);
  // No title entry: no box, 0. No text entry: an empty text.
  EXPECT_EQ(MMain::ShowResMessage(4242, "", 0), 0);
  // Entry 990 exists and reads "NA", but 991 does not, so the box shows that title with an empty
  // text.
  boxes_.expect("NA", "").answer(platform::mr::OK);  // no entry 991
  EXPECT_EQ(MMain::ShowResMessage(990, "", 0), platform::mr::OK);
}

// The expected numbers follow gain = hood span / sensor span and offset = hoodHigh - gain *
// ucmHigh, as a percentage of nominal. For 250, 200, 1100, 1000 and nominal 1000: gain = 850 / 800
// = 1.0625, and offset = (1100 - 1062.5) / 1000 * 100 = 3.75. With no minimum point the gain is
// hoodHigh / ucmHigh and the offset is 0.
TEST_F(HelpersTest, CalibrationFitAndEveryOutcome) {
  // Results: 0 ok, 1 arithmetic failure, 2 no nominal flow, 3 maximum sensor
  // reading 0, 4 minimum sensor reading 0, 5 readings equal, 6 minimum above maximum.
  struct Case {
    // A reading of -1 marks a point that was not taken; nominal is the flow the offset is scaled
    // against.
    long hoodLow, ucmLow, hoodHigh, ucmHigh, nominal;
    // The failure codes show the order of the checks. With everything 0, the nominal check (2)
    // wins. A maximum reading of 0 (3) comes before a minimum of 0 (4). A maximum of -1 against a
    // positive minimum counts as minimum above maximum (6), while -1 against -1 counts as equal
    // readings (5).
    long code;
    double gain, offset;
  } cases[] = {
      {-1, -1, 550, 500, 1000, 0, 1.1, 0},        // one point
      {300, 200, 1000, 900, 1000, 0, 1.0, 10.0},  // two points
      {250, 200, 1100, 1000, 1000, 0, 1.0625, 3.75},
      {-1, 200, 550, 500, 1000, 0, 1.1, 0},  // no hood reading at minimum: one point
      // The offset is a percentage of the nominal flow.
      {150, 100, 500, 450, 500, 0, 1.0, 10.0},
      {150, 100, 500, 450, 2000, 0, 1.0, 2.5},
      {150, 100, 600, 500, 425, 0, 1.125, 3750.0 / 425},
      {150, 100, 600, 500, 1000, 0, 1.125, 3.75},
      {-1, -1, 550, 500, 425, 0, 1.1, 0},
      {0, 0, 0, 0, 0, 2, 0, 0},  // the order of the checks decides
      {300, 0, 1000, 0, 1000, 3, 0, 0},
      {300, 0, 1000, 900, 1000, 4, 0, 0},
      {300, 200, 1000, -1, 1000, 6, 0, 0},  // maximum not taken, minimum positive
      {300, 0, 1000, -1, 1000, 4, 0, 0},
      {-1, -1, 1000, -1, 1000, 5, 0, 0},
      {300, 950, 1000, 900, 1000, 6, 0, 0},
      {300, 900, 1000, 900, 1000, 5, 0, 0},
      // readings so close that the sensor ratio is 1 in single precision: the fit divides by 0
      {300, 100000000, 1000, 100000001, 1000, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hoodLow << " " << c.ucmLow << " " << c.hoodHigh << " " << c.ucmHigh << " "
                                    << c.nominal);
    // Gain and offset start at -9, so the check proves they are written on every path: each
    // failing case expects 0 for both.
    double gain = -9, offset = -9;
    MMain::CalibrationResult code{-9};
    // The return value must be true exactly when the expected code is 0.
    EXPECT_EQ(MMain::CalcFlowCalibration(c.hoodLow, c.ucmLow, c.hoodHigh, c.ucmHigh, c.nominal, gain, offset, code),
              c.code == 0);
    EXPECT_EQ(MMain::Number(code), c.code);
    // The gain tolerance grows with the gain, so large gains are compared at the same relative
    // precision; the offset uses a fixed 1e-6.
    EXPECT_NEAR(gain, c.gain, 1e-6 * std::max(1.0, std::abs(c.gain)));
    EXPECT_NEAR(offset, c.offset, 1e-6);
  }
}

// Decoding divides the 16-bit word by 2000. 07D0 is 2000 and gives 1, and 0835 is 2101 and gives
// 1.0505. With the flag false, FFFF reads as 65535 / 2000 = 32.7675, not as a negative value.
TEST_F(HelpersTest, FlowGainAtTwoThousandAUnit) {
  struct Decode {
    const char* hex;
    const char* text;
  } decodes[] = {{"07D0", "1"}, {"0001", "0.0005"}, {"FFFF", "32.7675"}, {"0835", "1.0505"}, {"0000", "0"}};
  for (const Decode& d : decodes) EXPECT_EQ(MMain::HexToScaledValue(d.hex, false), d.text) << d.hex;
  struct Encode {
    const char* value;
    const char* hex;
  } encodes[] = {{"1", "07D0"}, {"1.5", "0BB8"}, {"-1", "F830"}, {"1.0625", "084D"}, {"32.768", "0000"}, {"", "0000"}};
  // Encoding multiplies by 2000 and keeps the low 16 bits. 1.0625 gives 2125 = 084D; -1 gives
  // 65536 - 2000 = F830; 32.768 gives 65536, which wraps to 0000. An empty text also gives 0000.
  for (const Encode& e : encodes) EXPECT_EQ(MMain::ScaledValueToHex(e.value), e.hex) << e.value;
}

TEST_F(HelpersTest, QueryStatusAsksTheDeviceAndReportsSilence) {
  // The trace is cleared so that traceOf sees only this call's QueryStatus.
  network_->clearTrace();
  EXPECT_TRUE(MMain::QueryDeviceStatus(live(kBox)));
  ASSERT_FALSE(network_->traceOf("QueryStatus", kBox).isEmpty());
  EXPECT_TRUE(network_->traceOf("QueryStatus", kBox).last().answered);

  // Once the box stops answering, QueryDeviceStatus waits out its time-out on the test clock and
  // returns false.
  network_->setAnswering(kBox, false);
  const auto before = clock_->elapsedMs();
  EXPECT_FALSE(MMain::QueryDeviceStatus(live(kBox)));
  EXPECT_GT(clock_->elapsedMs(), before);  // the time-out went by on the clock
  // A Neuron ID that does not convert sends nothing.
  network_->clearTrace();
  // The Neuron ID holds a character that is not a hex digit, so conversion fails before anything
  // goes on the network.
  EXPECT_FALSE(MMain::QueryDeviceStatus(std::make_shared<LinkDevice>(network_, "0B000000000G")));
  // A null device returns false without sending; the empty trace below covers both of these calls.
  EXPECT_FALSE(MMain::QueryDeviceStatus(nullptr));
  EXPECT_TRUE(network_->trace().isEmpty());
}

TEST_F(HelpersTest, BoxMakerNames) {
  // Maker codes 0 and 1 each map to a fixed text.
  EXPECT_EQ(MMain::GetManufacturerText(0), "Generic");
  EXPECT_EQ(MMain::GetManufacturerText(1), "Holmak Corrand");
}

// Texts are compared exactly, including leading spaces, doubled spaces and the "|" where a value
// is later put in.
TEST_F(HelpersTest, StringTableHoldsTheDesignsTextsAsTheyStand) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {103, "\\Palix.exe"},
      {112, "Help"},  // the window design's "&Help" accelerator is not part of the entry
      {140, "Airflow Units = "},
      {205, " to Open"},
      {722, " Assigned Equipment:"},
      {2021, "No."},
      {2038, "Calibrated"},
      {2054, "Actual Flow"},
      {3009,
       "You are deleting |.\nAll members will be removed and made available to other groups.\n\nAre you sure you want "
       "to delete this group?"},
      {3023,
       "The Job Name must be 80 characters or less with no special characters such as  \\ / : * ?  . < > \" ' | "},
      {3027,
       "You must enter a setpoint value in the following range:\n     0 - 21,186 cfm\n     0 - 10,000 L/s\n     0.000 "
       "- "
       "10.000 m3/s\n     0.0 - 600.0 m3/m"},
      {3032, "     Minimum Airflow setpoint must be <= Maximum Airflow setpoint"},
      {3077,
       "One or more devices on the link are no longer communicating. The lists of devices\nfor each group will contain "
       "only communicating devices.\n\nIf you correct the communication problem, click on the group name in the\n"
       "drop-down list to refresh the list of communicating devices for that group."},
      {3085, "You must enter an ECM Motor Setting between 0 and 9"},
      {3079,
       "Communication to this device has failed.\nAny device communication operations will cause this message to "
       "display.\n\nTo correct this problem and prevent this message from displaying, you can\n     1) Reconnect "
       "Device (NeuronID is |):\n          Correct the physical communication problem with the device and\n          "
       "click its name in the tree to refresh its views\n     2) Leave Device Offline:\n          Click the \"Open "
       "Another Job\" button on the main screen and\n          select this job's name to work with this device "
       "offline\n"},
  };
  // The streamed id names the entry that differs.
  for (const Case& c : cases) EXPECT_EQ(MMain::LoadResText(c.id), c.text) << c.id;
  // Every message of the design has its title and its text.
  for (int title : {3000, 3002, 3004, 3006, 3008, 3010, 3012, 3014, 3016, 3018, 3020, 3022, 3024,
                    3026, 3030, 3036, 3038, 3040, 3042, 3044, 3046, 3050, 3052, 3054, 3060, 3062,
                    3064, 3066, 3068, 3070, 3072, 3074, 3076, 3078, 3080, 3082, 3084}) {
    // Titles are even ids from 3000 to 3084, with gaps. Each one's text sits at title + 1, the
    // pair ShowResMessage reads.
    EXPECT_TRUE(platform::HasResString(title)) << title;
    EXPECT_TRUE(platform::HasResString(title + 1)) << title + 1;
  }
}
