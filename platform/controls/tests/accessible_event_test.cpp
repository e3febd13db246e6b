// What of Qt's own widgets' events reaches a screen reader: nothing about a
// window not shown but an object's hiding or going, and no table model
// change (the layer has applied it already).
#include "platform/controls/accessible_event.h"
#include "platform/controls/tree_view.h"

#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(AccessibleEvent, QtsEventsAboutAWindowNotShownStayAwayFromTheReader) {
  // Every program's events pass the filter on their way to the layer.
  const QAccessible::UpdateHandler filter = QAccessible::installUpdateHandler(nullptr);
  QAccessible::installUpdateHandler(filter);
  EXPECT_NE(filter, nullptr);

  QWidget window;
  auto* label = new QLabel("Step 1:", &window);
  auto* tree = new controls::TreeView(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(label);
  layout->addWidget(tree);
  tree->Add("", "kRoot", "North Wing");
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(tree)->child(0);
  ASSERT_NE(node, nullptr);

  const auto reaches = [&](QAccessible::Event type) {
    QAccessibleEvent aboutLabel(label, type);
    QAccessibleEvent aboutNode(node, type);
    const bool heard = controls::ReachesReader(aboutLabel);
    EXPECT_EQ(controls::ReachesReader(aboutNode), heard) << type;
    return heard;
  };
  const QAccessible::Event kinds[] = {QAccessible::NameChanged, QAccessible::DescriptionChanged, QAccessible::Focus,
                                      QAccessible::ObjectShow};
  for (QAccessible::Event type : kinds) EXPECT_FALSE(reaches(type)) << "not yet shown: " << type;
  for (QAccessible::Event type : {QAccessible::ObjectHide, QAccessible::ObjectDestroyed})
    EXPECT_TRUE(reaches(type)) << "going: " << type;

  window.show();
  for (QAccessible::Event type : kinds) EXPECT_TRUE(reaches(type)) << "shown: " << type;
  QAccessibleTableModelChangeEvent model(tree, QAccessibleTableModelChangeEvent::RowsInserted);
  EXPECT_FALSE(controls::ReachesReader(model));

  window.hide();
  for (QAccessible::Event type : kinds) EXPECT_FALSE(reaches(type)) << "hidden again: " << type;
  // An event about no widget at all (the application) goes on.
  QAccessibleEvent aboutApp(qApp, QAccessible::NameChanged);
  EXPECT_TRUE(controls::ReachesReader(aboutApp));
}

}  // namespace
