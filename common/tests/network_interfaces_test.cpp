// The interfaces an interface box offers.
#include "common/network_interfaces.h"

#include <gtest/gtest.h>

namespace {

// Only the exact upper-case "PIPE" is dropped. The picked index counts positions in the offered
// list, not the installed one: LON2 is 1 once PIPE is gone. Matching the configured name is
// case-sensitive, and the result is -1 when that name is not offered, including when it is PIPE
// itself.
TEST(OfferInterfaces, LeavesOutThePipeAndPicksTheConfiguredOneExactly) {
  struct Case {
    QStringList installed;
    QString configured;
    QStringList offered;
    int picked;
  };
  const Case cases[] = {
      {{"LON1", "PIPE", "LON2"}, "LON2", {"LON1", "LON2"}, 1},
      {{"PIPE", "LON1"}, "LON1", {"LON1"}, 0},
      {{"LON1", "LON2"}, "lon2", {"LON1", "LON2"}, -1},                 // case counts
      {{"LON1", "pipe", "Pipe"}, "pipe", {"LON1", "pipe", "Pipe"}, 1},  // only "PIPE" is left out
      {{"LON1", "LON2"}, "PIPE", {"LON1", "LON2"}, -1},
      {{"PIPE"}, "PIPE", {}, -1},
      {{}, "LON1", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.installed.join(",") + " / " + c.configured).toStdString());
    // Recording every index the callback receives checks that each installed name is read exactly
    // once and in order, which also holds for an empty list.
    QList<int> asked;
    const common::InterfaceOffer offer = common::OfferInterfaces(
        static_cast<int>(c.installed.size()),
        [&](int i) {
          asked << i;
          return c.installed.at(i);
        },
        c.configured);
    EXPECT_EQ(offer.names, c.offered);
    EXPECT_EQ(offer.configured, c.picked);
    QList<int> inOrder;
    for (int i = 0; i < c.installed.size(); ++i) inOrder << i;
    EXPECT_EQ(asked, inOrder);  // each item once, in the list's order
  }
}

}  // namespace
