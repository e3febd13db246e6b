/*
 * Checks two download-record types. DownloadDevice decides which of the seven download steps are
 * required, and how a failure in each step is rated, from the image kind, whether the device is
 * applicationless and the host code. DeviceCollection keeps records keyed by Neuron ID in the
 * order they were added and refuses bad keys.
 */
#include "outside/flash/download_records.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace flashsvc;

TEST(DownloadDevice, StepsFollowTheImageKindAndTheDevice) {
  struct Case {
    int kind;
    bool applicationless;
    QString hostCode;
    const char* required;  // steps 1..7
    const char* status;    // StepStatus of steps 1..7
  };
  // Each string reads left to right as steps 1 to 7. For example, kind 2 with host code 3 gives
  // "1101101": steps 1, 2, 4, 5 and 7 are required, and steps 3 and 6 are not.
  const Case cases[] = {
      // A failed Neuron transfer (step 3) ends the download: 1.
      {1, false, "", "1111001", "1313003"},  {1, true, "", "0111000", "0313000"},
      {2, false, "3", "1101101", "1203303"}, {2, false, "-1", "0101100", "0203300"},
      {2, true, "-1", "0101100", "0203300"}, {3, false, "3", "1111101", "1313303"},
      {3, true, "-1", "0111100", "0313300"},
  };
  for (const Case& c : cases) {
    // Only kind 2 passes true as the fourth argument, and every case uses the same program ID.
    DownloadDevice d("X.nxe", c.kind, "99F3A75202030410", c.kind == 2, c.applicationless, c.hostCode);
    QString required, status;
    for (int number = 1; number <= 7; ++number) {
      const auto step = static_cast<DownloadStep>(number);
      required += d.StepRequired(step) ? '1' : '0';
      status += QString::number(toInt(d.StepStatus(step)));
    }
    EXPECT_EQ(required, c.required) << "kind " << c.kind << " applicationless " << c.applicationless;
    EXPECT_EQ(status, c.status) << "kind " << c.kind << " applicationless " << c.applicationless;
    // Values just outside 1..7 are cast to DownloadStep and must never count as required.
    EXPECT_FALSE(d.StepRequired(static_cast<DownloadStep>(0)));
    EXPECT_FALSE(d.StepRequired(static_cast<DownloadStep>(8)));
  }
}

TEST(DeviceCollection, KeyedByNeuronIdInOrder) {
  DeviceCollection c;
  auto a = std::make_shared<DownloadDeviceInfo>();
  a->setNeuronID("05C1A2000101");
  auto b = std::make_shared<DownloadDeviceInfo>();
  b->setNeuronID("05C1A2000102");
  c.Add("05C1A2000102", b);
  c.Add("05C1A2000101", a);
  EXPECT_EQ(c.Count(), 2);
  // Lookup by key ignores letter case, so the lower-case key finds the record added under upper
  // case. At follows insertion order, so index 0 is b, the first one added.
  EXPECT_EQ(c.Item("05c1a2000101"), a);
  EXPECT_EQ(c.At(0), b);
  // An unknown key, a second Add under an existing key and location index 2 each raise
  // platform::Error, while index 1 can be set and read back.
  EXPECT_THROW(c.Item("05C1A2000199"), platform::Error);
  EXPECT_THROW(c.Add("05C1A2000101", a), platform::Error);
  EXPECT_THROW(a->Location(2), platform::Error);
  a->setLocation(1, "Room 9");
  EXPECT_EQ(a->Location(1), "Room 9");
}
