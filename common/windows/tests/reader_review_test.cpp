// A screen reader's review of a window with the shared combo boxes, asked
// over a real accessibility bus at a scale factor of 1 and of 2: the line a
// review says first is the focused box's, read by its choice with what
// stands beside it. A box's choice had no place on the screen, so the review
// read the box by its name ("File name: File name Browse..."), and an
// editable box was read by its name too.
#include "platform/testing/widgets/reviewed_peer.h"

#include <QByteArray>
#include <QString>
#include <string>
#include <gtest/gtest.h>

namespace {

class ComboReviewTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    QString why;
    switch (peer_.start(PALIX_WINDOWS_READER_PEER, GetParam(), "combo review test", &why)) {
      case platform::testing::ReaderDesktop::Started::Skipped: GTEST_SKIP() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Failed: FAIL() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Yes: break;
    }
    window_ = QString::fromLatin1(peer_.ready().split(' ').value(2));
  }

  platform::testing::ReviewedPeer peer_;
  QString window_;
};

TEST_P(ComboReviewTest, TheReviewStartsAtTheFocusedBoxWithItsChoice) {
  struct Case {
    const char* what;
    const char* zone;
    const char* line;
  };
  for (const Case& c :
       {Case{"file", "PVC100-210", "File name: PVC100-210 Browse..."}, Case{"interface", "LON1", "LON1"}}) {
    SCOPED_TRACE(c.what);
    const platform::testing::Review review = peer_.reviewAfter(QByteArray("focus ") + c.what, "focus", window_);
    EXPECT_TRUE(review.focusFound) << "the review starts at its first line, " << review.line.toStdString();
    EXPECT_EQ(review.zone.toStdString(), c.zone);
    EXPECT_EQ(review.line.toStdString(), c.line);
  }
}

INSTANTIATE_TEST_SUITE_P(AtScale, ComboReviewTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Scale" + std::to_string(info.param);
                         });

}  // namespace
