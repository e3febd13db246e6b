// What of Qt's own widgets' events reaches a screen reader: nothing about a
// window not shown but an object's hiding or going, and no table model
// change (the layer has applied it already); a progress bar's value as it
// stands, its ends once it stayed at one, once every few seconds between.
#include "platform/clock.h"
#include "platform/controls/accessible_event.h"
#include "platform/controls/tree_view.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCoreApplication>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTest>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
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

// The filter steps aside while it passes an event on to the layer, and is
// back for the next one.
TEST(AccessibleEvent, TheFilterIsStillInstalledAfterItPassesAnEventOn) {
  const QAccessible::UpdateHandler filter = QAccessible::installUpdateHandler(nullptr);
  QAccessible::installUpdateHandler(filter);
  ASSERT_NE(filter, nullptr);
  QWidget window;
  window.show();
  QAccessibleEvent event(&window, QAccessible::NameChanged);
  ASSERT_TRUE(controls::ReachesReader(event));
  filter(&event);
  const QAccessible::UpdateHandler after = QAccessible::installUpdateHandler(nullptr);
  QAccessible::installUpdateHandler(after);
  EXPECT_EQ(after, filter);
}

// An event the controls send names only a child its object's interface can
// give: the layer reads the child it names from the interface, and a scroll
// area's (the interface Qt gives a view that has none of its own) reads past
// the end of its children, which ended the wizard where a reader listened.
TEST(AccessibleEvent, AnEventNamingAChildItsObjectCannotGiveIsNotSent) {
  QWidget window;
  auto* area = new QAbstractScrollArea(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(area);
  window.show();
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(area);
  ASSERT_NE(face, nullptr);
  const int children = face->childCount();
  ASSERT_GT(children, 0);

  QList<int> sent;
  // The object itself: -1 (an event made from an item's interface keeps its id there, below 0).
  controls::SetAccessibleEventListener([&](QAccessibleEvent& event) { sent << std::max(event.child(), -1); });
  for (const int child : {-1, 0, children - 1, children, children + 13}) {
    QAccessibleEvent focus(area, QAccessible::Focus);
    if (child >= 0) focus.setChild(child);
    controls::SendAccessibleEvent(focus);
  }
  // About an item of its own, not of an object's: sent.
  QAccessibleEvent aboutItem(face->child(0), QAccessible::NameChanged);
  controls::SendAccessibleEvent(aboutItem);
  controls::SetAccessibleEventListener(nullptr);
  EXPECT_EQ(sent, (QList<int>{-1, 0, children - 1, -1}));
}

// A download's bar steps every second or so, fills at once as it prepares a
// step and starts again at 0 for the step. A reader asks a bar for its value
// as it comes to the event and speaks a full bar whenever it hears one: it
// said "100 percent" before any transfer. The layer tells a bar's value
// itself, as the bar holds it: an end once the bar has stood at it (read
// until then as told last), a value between at most once every few seconds,
// never twice in a row.
TEST(AccessibleEvent, AProgressBarTellsTheValueItStandsAtAnEndOnlyOnceItStayed) {
  platform::ScopedVirtualClock clock;
  QWidget window;
  auto* bar = new QProgressBar(&window);
  auto* slider = new QSlider(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(bar);
  layout->addWidget(slider);
  bar->setRange(0, 100);
  slider->setRange(0, 100);
  window.show();
  QWidget hidden;
  auto* unseen = new QProgressBar(&hidden);
  unseen->setRange(0, 100);

  struct Told {
    std::int64_t atMs;
    int value;
    int holds;  // what the bar holds as it is told
    bool operator==(const Told&) const = default;
  };
  QList<Told> told;
  const std::int64_t start = clock->elapsedMs();
  controls::SetQtAccessibleEventListener([&](QAccessibleEvent& event) {
    if (event.type() != QAccessible::ValueChanged) return;
    auto* which = qobject_cast<QProgressBar*>(event.object());
    ASSERT_EQ(which, bar) << "a bar out of sight told its value";
    told << Told{clock->elapsedMs() - start, static_cast<QAccessibleValueChangeEvent&>(event).value().toInt(),
                 which->value()};
  });
  // Qt's own event of each change, as it sends it where a reader listens.
  const auto set = [&](QProgressBar* which, int value) {
    which->setValue(value);
    QAccessibleValueChangeEvent event(which, value);
    EXPECT_FALSE(controls::ReachesReader(event)) << "Qt's own event of " << value;
  };
  // What a reader reads of the bar as it asks.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->valueInterface(), nullptr);
  const auto expectReads = [&](int value, std::int64_t atMs) {
    EXPECT_EQ(face->valueInterface()->currentValue().toInt(), value) << "at " << atMs << " ms";
    EXPECT_EQ(face->text(QAccessible::Value), QString("%1%").arg(value)) << "at " << atMs << " ms";
  };
  struct Step {
    std::int64_t atMs;
    QList<int> values;  // set one after the other in one turn of the event loop
    int reads;          // what a reader reads then
  };
  const Step steps[] = {
      {0, {5}, 5},            // the first: told at the next turn
      {500, {10}, 10},        // within the interval
      {1000, {15}, 15},       // told as the interval ends, as the bar holds it then
      {2500, {100, 20}, 20},  // filled and set back at once: only 20, as the interval ends
      {4500, {100}, 20},      // full for a second: read as told last
      {5500, {0}, 20},        // and empty for half of one
      {6000, {25}, 25},       // neither end is told: 25
      {8000, {0}, 25},        // empty and staying: told once it stayed
      {11000, {100}, 0},      // full and staying: told once it stayed
      {14000, {50}, 50},      // within the interval,
      {14500, {100}, 100},    // and back at the value told: nothing more
  };
  for (const Step& step : steps) {
    clock->RunFor(start + step.atMs - clock->elapsedMs());
    const qsizetype before = told.size();
    for (const int value : step.values) set(bar, value);
    EXPECT_EQ(told.size(), before) << "told in the turn it was set, at " << step.atMs << " ms";
    expectReads(step.reads, step.atMs);
    set(unseen, step.values.last());
    // Another widget's value goes on at once.
    slider->setValue(step.values.last());
    QAccessibleValueChangeEvent slid(slider, step.values.last());
    EXPECT_TRUE(controls::ReachesReader(slid)) << "slider at " << step.values.last();
  }
  clock->RunFor(30000);
  expectReads(100, 30000);
  controls::SetQtAccessibleEventListener(nullptr);
  const QList<Told> expected = {{0, 5, 5},      {2000, 15, 15}, {4000, 20, 20},
                                {6000, 25, 25}, {10000, 0, 0},  {13000, 100, 100}};
  EXPECT_EQ(told.size(), expected.size());
  for (qsizetype i = 0; i < std::min(told.size(), expected.size()); ++i)
    EXPECT_EQ(told[i], expected[i]) << i << ": told " << told[i].value << " at " << told[i].atMs << " ms (holding "
                                    << told[i].holds << "), expected " << expected[i].value << " at "
                                    << expected[i].atMs << " ms";
}

// An object of the accessibility bridge's class that is not on the reader's
// bus cannot be taken over: its calls wait for the event loop with the
// program's own, and no sleep runs them; the virtual clock's sleep answers
// nothing either. (Over a real bus: reader_bus_test.cpp.)
class AtSpiAdaptor : public QObject {
  Q_OBJECT
};

TEST(AccessibleEvent, ASleepRunsNothingOfABridgeItCouldNotTakeOver) {
  controls::AnswerReaderWhileSleeping();
  AtSpiAdaptor bus;
  QObject program;
  int answered = 0;
  int ran = 0;
  const auto ask = [&] {
    QMetaObject::invokeMethod(
        &bus, [&] { ++answered; }, Qt::QueuedConnection);
  };
  ask();  // the first call goes by the event loop, and the watcher sees it
  QCoreApplication::processEvents();
  ASSERT_EQ(answered, 1);

  ask();
  QMetaObject::invokeMethod(
      &program, [&] { ++ran; }, Qt::QueuedConnection);
  {
    platform::ScopedVirtualClock clock;
    platform::Sleep(1000);
  }
  platform::RealClock().sleep(15);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(ran, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(answered, 2);
  EXPECT_EQ(ran, 1);
}

// Qt tells a change of the enabled state from each widget's own change
// event; here that moment is caught for each widget of a window enabled
// and disabled as one, and for a control enabled alone afterwards.
class EnabledStateHeard : public QObject {
 public:
  QStringList heard;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) {
      QAccessible::State enabled;
      enabled.disabled = true;
      QAccessibleStateChangeEvent change(watched, enabled);
      if (controls::ReachesReader(change)) heard << watched->objectName();
    }
    return false;
  }
};

TEST(AccessibleEvent, AWindowEnabledAsOneTellsItsOwnChangeAloneAndAControlsOwnChangeStillTells) {
  QWidget window;
  window.setObjectName("window");
  auto* frame = new QWidget(&window);
  frame->setObjectName("frame");
  auto* label = new QLabel("Step 1:", frame);
  label->setObjectName("label");
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(frame);
  window.show();
  EnabledStateHeard states;
  for (QObject* o : {static_cast<QObject*>(&window), static_cast<QObject*>(frame), static_cast<QObject*>(label)})
    o->installEventFilter(&states);

  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    states.heard.clear();
    controls::SetEnabledAsOne(&window, enabled);
    EXPECT_EQ(label->isEnabled(), enabled);
    EXPECT_EQ(states.heard, QStringList{"window"});
  }
  // A control's own change, and any change made apart from the call, is told.
  states.heard.clear();
  label->setEnabled(false);
  frame->setEnabled(false);
  EXPECT_EQ(states.heard, (QStringList{"label", "frame"}));
}

// A tab brought forward enabled (the balancing tool's Equipment tab as the
// tree moves onto a box) tells its page's change alone, not each control's.
TEST(AccessibleEvent, ATabEnabledAsOneTellsItsPagesChangeAlone) {
  QTabWidget tabs;
  auto* first = new QWidget;
  auto* page = new QWidget;
  page->setObjectName("page");
  auto* label = new QLabel("Unit Name", page);
  label->setObjectName("label");
  tabs.addTab(first, "Groups");
  tabs.addTab(page, "Equipment");
  tabs.show();
  EnabledStateHeard states;
  page->installEventFilter(&states);
  label->installEventFilter(&states);

  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    states.heard.clear();
    controls::SetTabEnabledAsOne(&tabs, 1, enabled);
    EXPECT_EQ(tabs.isTabEnabled(1), enabled);
    EXPECT_EQ(label->isEnabled(), enabled);
    EXPECT_EQ(states.heard, QStringList{"page"});
  }
  states.heard.clear();
  tabs.setTabEnabled(1, false);
  states.heard.sort();
  EXPECT_EQ(states.heard, (QStringList{"label", "page"}));
}

// While a step fills text boxes beside the control a reader follows, their
// texts' changes reach the reader only from the box with the focus.
// A character a full box refuses is echoed by a reader as its key goes
// down: the box then says what it holds, by its name. A key the box takes,
// one typed over a selection and one of a box with room say nothing.
TEST(AccessibleEvent, AKeyAFullBoxRefusesIsFollowedByWhatTheBoxHolds) {
  QWidget window;
  auto* tens = new QLineEdit(&window);
  tens->setAccessibleName("Tens");
  tens->setMaxLength(1);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(tens);
  window.show();
  QApplication::setActiveWindow(&window);
  tens->setFocus();
  ASSERT_TRUE(tens->hasFocus());
  QStringList told;
  controls::SetAccessibleEventListener([&told](QAccessibleEvent& event) {
    if (event.type() == QAccessible::ObjectShow && event.accessibleInterface())
      told << event.accessibleInterface()->text(QAccessible::Name);
  });
  QTest::keyClicks(tens, "45");
  EXPECT_EQ(tens->text(), "4");
  QTest::keyClick(tens, Qt::Key_Backspace);  // not a character: nothing
  QTest::keyClicks(tens, "5");
  tens->selectAll();
  QTest::keyClicks(tens, "6");  // typed over the selection
  QTest::keyClick(tens, Qt::Key_A, Qt::ControlModifier);
  controls::SetAccessibleEventListener(nullptr);
  EXPECT_EQ(tens->text(), "6");
  EXPECT_EQ(told, QStringList{"Tens 4"});
}

TEST(AccessibleEvent, WhileOnlyTheFocusTellsItsTextABoxWithoutTheFocusTellsNone) {
  QWidget window;
  auto* focused = new QLineEdit(&window);
  auto* other = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(focused);
  layout->addWidget(other);
  window.show();
  QApplication::setActiveWindow(&window);
  focused->setFocus();
  ASSERT_TRUE(focused->hasFocus());
  const auto reaches = [](QLineEdit* box) {
    QAccessibleTextUpdateEvent replaced(box, 0, QStringLiteral("212"), QStringLiteral("127"));
    QAccessibleTextCursorEvent caret(box, 3);
    const bool heard = controls::ReachesReader(replaced);
    EXPECT_EQ(controls::ReachesReader(caret), heard);
    return heard;
  };
  EXPECT_TRUE(reaches(other));
  {
    const controls::TextsOfTheFocusOnly quiet;
    EXPECT_FALSE(reaches(other));
    EXPECT_TRUE(reaches(focused));
    QAccessibleEvent named(other, QAccessible::NameChanged);
    EXPECT_TRUE(controls::ReachesReader(named));  // a name is not a text
  }
  EXPECT_TRUE(reaches(other));
}

}  // namespace

#include "accessible_event_test.moc"
