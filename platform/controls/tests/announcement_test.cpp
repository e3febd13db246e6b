// A window's notices are there for a reader that comes to them late, even
// once the window has gone.
#include "platform/controls/accessible_event.h"
#include "platform/controls/announcement.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The notices shown, by the layer's id: what a reader asks for their text.
struct NoticesShown {
  std::vector<QAccessible::Id> ids;
  NoticesShown() {
    controls::SetAccessibleEventListener([this](QAccessibleEvent& event) {
      QAccessibleInterface* face = event.accessibleInterface();
      if (event.type() == QAccessible::ObjectShow && face && face->role() == QAccessible::Notification)
        ids.push_back(QAccessible::uniqueId(face));
    });
  }
  ~NoticesShown() { controls::SetAccessibleEventListener(nullptr); }
  NoticesShown(const NoticesShown&) = delete;
  NoticesShown& operator=(const NoticesShown&) = delete;
};

TEST(Announcement, TheNoticesOfAWindowThatGoesAreReadFromTheWindowThatStays) {
  auto main = std::make_unique<QMainWindow>();
  main->show();
  auto* progress = new QDialog;  // opened over no window, as a progress window may be
  NoticesShown shown;
  controls::speech::Announce(progress, "Said before the window shows");  // heard by nobody
  EXPECT_TRUE(shown.ids.empty());
  progress->show();
  const QStringList said{"Copying file \"A.pcf\" ...", "Copying file \"B.pcf\" ... OK."};
  for (const QString& text : said) controls::speech::Announce(progress, text);
  ASSERT_EQ(shown.ids.size(), 2U);

  delete progress;  // the work ended before a reader came to its notices
  for (std::size_t i = 0; i < shown.ids.size(); ++i) {
    QAccessibleInterface* notice = QAccessible::accessibleInterface(shown.ids[i]);
    ASSERT_NE(notice, nullptr) << i;
    EXPECT_TRUE(notice->isValid());
    EXPECT_EQ(notice->text(QAccessible::Name), said[static_cast<qsizetype>(i)]);
    ASSERT_NE(notice->parent(), nullptr);
    EXPECT_EQ(notice->parent()->role(), QAccessible::StatusBar);
    EXPECT_EQ(notice->window(), main->windowHandle());
    // Told as the application's, not as a move into the window.
    EXPECT_EQ(notice->parent()->parent(), QAccessible::queryAccessibleInterface(qApp));
  }
  // They are the window's like its own, and go with it once no window stays.
  EXPECT_EQ(main->findChildren<QObject*>("palixAnnouncer").size(), 1);
  main.reset();
  for (QAccessible::Id id : shown.ids) EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

}  // namespace
