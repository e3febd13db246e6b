// The event boundary: handlers get the signal's arguments they take, and an
// error nobody caught is reported once and ends the program.
#include "common/windows/event_boundary.h"

#include "platform/boundary.h"
#include "platform/error.h"
#include "platform/event.h"
#include "platform/testing/scripted_boxes.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using common::boundary::Connect;

TEST(EventBoundary, HandlersTakeTheFirstArgumentsOfTheSignal) {
  QTreeWidget tree;
  auto* a = new QTreeWidgetItem(&tree, {"a"});
  auto* b = new QTreeWidgetItem(&tree, {"b"});
  QStringList seen;
  Connect(&tree, &QTreeWidget::currentItemChanged, &tree, [&](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    seen << current->text(0) + "/" + (previous ? previous->text(0) : "-");
  });
  Connect(&tree, &QTreeWidget::currentItemChanged, &tree, [&](QTreeWidgetItem* current) { seen << current->text(0); });
  Connect(&tree, &QTreeWidget::currentItemChanged, &tree, [&] { seen << "*"; });
  tree.setCurrentItem(a);
  tree.setCurrentItem(b);
  EXPECT_EQ(seen, (QStringList{"a/-", "a", "*", "b/a", "b", "*"}));
}

TEST(EventBoundary, AnUncaughtErrorIsReportedAndEndsTheProgramOnce) {
  QStringList log;
  platform::boundary::SetUnhandledErrorEnd({[&](const platform::Error& e) {
                                              log << platform::ErrorText(e);
                                              // A handler that runs while the report is up is not run.
                                              EXPECT_FALSE(common::boundary::Run([&] { log << "nested"; }));
                                            },
                                            [&] { log << "end"; }});
  EXPECT_TRUE(common::boundary::Run([&] { log << "ran"; }));
  EXPECT_FALSE(common::boundary::Run([] { platform::Raise(platform::err::PathFileAccess); }));
  EXPECT_FALSE(common::boundary::Run([] { throw std::runtime_error("broken"); }));
  EXPECT_EQ(log, (QStringList{"ran", "Error 75: Path/File access error", "end", "Error 0: broken", "end"}));
}

// A handler subscribed to one of the project's own events runs inside the
// boundary: it changes the event's arguments as any listener does, and its
// error is reported and ends the program without going back into the code
// that raised the event, whose other listeners still run.
TEST(EventBoundary, ASubscribedHandlersErrorIsReportedAndNeverReachesTheRaiser) {
  QStringList log;
  platform::boundary::SetUnhandledErrorEnd(
      {[&](const platform::Error& e) { log << platform::ErrorText(e); }, [&] { log << "end"; }});
  platform::Event<QString&> changed;
  auto first = common::boundary::Subscribe(changed, [&](QString& text) { text += " seen"; });
  auto failing =
      common::boundary::Subscribe(changed, [&](QString&) { platform::Raise(platform::err::PathFileAccess); });
  auto last = changed.subscribe([&](QString& text) { log << "then " + text; });
  QString text = "text";
  EXPECT_NO_THROW(changed.raise(text));
  EXPECT_EQ(log, (QStringList{"Error 75: Path/File access error", "end", "then text seen"}));
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
}

TEST(EventBoundary, WithoutTheProgramsReportTheStandardReportShows) {
  int ended = 0;
  platform::boundary::SetUnhandledErrorEnd({nullptr, [&] { ++ended; }});
  platform::testing::ScriptedBoxes boxes;
  boxes.expect("", "Error 53: File not found").icon(platform::mb::Critical);
  EXPECT_FALSE(common::boundary::Run([] { platform::Raise(platform::err::FileNotFound); }));
  EXPECT_EQ(ended, 1);
}

}  // namespace
