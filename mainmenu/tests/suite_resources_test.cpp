// The menu's picture source.
#include "outside/helpers/suite_resources.h"
#include "platform/error.h"

#include <QImage>
#include <gtest/gtest.h>

using helpers::SuiteResources;

namespace {

// Button pictures are numbered 201 + 10 * tool, followed by the pressed and disabled ones; tool 4
// uses 241, 242 and 243. Tool 3 is left out.
TEST(SuiteResources, GivesThePanelAndThreePicturesForEachToolButton) {
  const SuiteResources resources;
  EXPECT_FALSE(resources.GetPicture(101, SuiteResources::kPanelKind).isNull());
  for (int tool : {0, 1, 2, 4, 5, 6}) {
    SCOPED_TRACE(tool);
    const QImage picture = resources.GetPicture(10 * tool + 201, SuiteResources::kButtonKind).toImage();
    const QImage pressed = resources.GetPicture(10 * tool + 202, SuiteResources::kButtonKind).toImage();
    const QImage disabled = resources.GetPicture(10 * tool + 203, SuiteResources::kButtonKind).toImage();
    EXPECT_EQ(picture.size(), QSize(32, 32));
    EXPECT_NE(picture, pressed);
    EXPECT_NE(picture, disabled);
    // This compares against another tool's normal picture: 211 for tool 0 and 201 for every other
    // tool.
    EXPECT_NE(picture, resources.GetPicture(tool == 0 ? 211 : 201, SuiteResources::kButtonKind).toImage());
  }
}

TEST(SuiteResources, UnknownPicturesRaise326) {
  const SuiteResources resources;
  // These are a panel id asked for as a button (101, 1), a button id asked for as a panel (201,
  // 0), tool 3 (231), a fourth picture (204), and ids just outside the ranges (102, 200, 271).
  const std::pair<int, qint16> unknown[] = {{102, 0}, {101, 1}, {201, 0}, {231, 1}, {204, 1}, {200, 1}, {271, 1}};
  for (const auto& [id, kind] : unknown) {
    try {
      resources.GetPicture(id, kind);
      ADD_FAILURE() << id << " kind " << kind << " gave a picture";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 326);
      // The message names the id that was asked for, e.g. "Resource with identifier '204' not
      // found".
      EXPECT_EQ(e.description(), QStringLiteral("Resource with identifier '%1' not found").arg(id));
    }
  }
}

}  // namespace
