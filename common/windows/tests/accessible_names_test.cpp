// The one naming rule: how a caption is spoken, and the check that finds
// the controls that break it.
#include "common/windows/accessible_names.h"
#include "common/windows/announcement.h"
#include "common/windows/controls.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/test_env.h"

#include <algorithm>
#include <QAccessible>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QVBoxLayout>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <utility>

namespace {

using common::names::NameRuleBreaches;
using common::names::PlainCaption;

TEST(AccessibleNames, ACaptionIsSpokenWithoutAccessKeysOrATrailingColon) {
  const std::pair<const char*, const char*> cases[] = {
      {"&Save", "Save"},
      {"Salt && Pepper", "Salt & Pepper"},
      {"Domain ID (hex):", "Domain ID (hex)"},
      {"&Start-up folder: ", "Start-up folder"},
      {"Time: 10:30", "Time: 10:30"},
      {"", ""},
  };
  for (const auto& [caption, spoken] : cases) EXPECT_EQ(PlainCaption(caption), spoken) << caption;
}

TEST(AccessibleNames, TheCheckNamesEveryControlThatBreaksTheRule) {
  QDialog window;
  auto* label = new QLabel("&Folder:", &window);
  auto* edit = new QLineEdit(&window);
  edit->setObjectName("txtFolder");
  auto* combo = new QComboBox(&window);
  combo->setObjectName("cboKind");
  combo->setEditable(true);
  auto* save = new QPushButton("&Save", &window);
  save->setObjectName("cmdSave");
  auto* browse = new QPushButton("...", &window);
  browse->setObjectName("cmdBrowse");
  auto* hidden = new QPushButton(&window);
  hidden->setObjectName("cmdTemplate");
  hidden->hide();

  // A control that takes the focus, whatever its kind.
  auto* notes = new QPlainTextEdit(&window);
  notes->setObjectName("txtNotes");

  save->setAccessibleName("&Save");
  combo->setAccessibleName("Kind:");
  EXPECT_EQ(NameRuleBreaches(&window),
            (QStringList{"txtFolder: no accessible name", "cboKind: \"Kind:\" ends with \":\"",
                         "cboKind (its part): no accessible name", "cmdSave: \"&Save\" keeps an access-key \"&\"",
                         "cmdBrowse: no accessible name", "txtNotes: no accessible name"}));

  common::names::NameByLabel(edit, label);
  // The box's text, which a screen reader finds beside the box, is named with it.
  common::names::Name(combo, "cboKind", "Kind:");
  EXPECT_EQ(combo->lineEdit()->accessibleName(), "Kind");
  common::names::NameButtons({save});
  notes->setAccessibleName("Notes");
  browse->setAccessibleName("Browse for the folder");
  EXPECT_EQ(NameRuleBreaches(&window), QStringList());
  EXPECT_EQ(edit->accessibleName(), "Folder");

  save->setAccessibleName("Keep");
  EXPECT_EQ(NameRuleBreaches(&window), QStringList{"cmdSave: \"Keep\" is not its caption \"Save\""});

  // A caption wrapped to its place is spoken in one line.
  save->setText("&Save the Con\nfiguration");
  save->setAccessibleName("Save the Configuration");
  EXPECT_EQ(NameRuleBreaches(&window), QStringList());
}

// Two controls in sight together are never spoken alike; controls of pages
// that never show together may be.
TEST(AccessibleNames, TheCheckFindsTwoControlsInSightThatShareAName) {
  QDialog window;
  auto* pages = new QTabWidget(&window);
  common::names::Name(pages, "tabPages", "Pages");
  EXPECT_EQ(pages->tabBar()->accessibleName(), "Pages");
  QPushButton* pageCancel[2];
  for (int i : {0, 1}) {
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("Page %1").arg(i));
    pageCancel[i] = new QPushButton("&Cancel", page);
    pageCancel[i]->setObjectName(QStringLiteral("cmdPageCancel%1").arg(i));
    common::names::NameButtons({pageCancel[i]});
  }
  auto* cancel = new QPushButton("Cancel", &window);
  cancel->setObjectName("cmdCancel");
  common::names::NameButtons({cancel});
  EXPECT_EQ(NameRuleBreaches(&window), QStringList{"cmdCancel: \"Cancel\" is also the name of cmdPageCancel0"});
  // Names that differ only in letter case sound alike.
  auto* first = new QLineEdit(&window);
  first->setObjectName("txtFirst");
  first->setAccessibleName("Box name");
  auto* second = new QLineEdit(&window);
  second->setObjectName("txtSecond");
  second->setAccessibleName("Box Name");
  EXPECT_EQ(NameRuleBreaches(&window), (QStringList{"cmdCancel: \"Cancel\" is also the name of cmdPageCancel0",
                                                    "txtSecond: \"Box Name\" is also the name of txtFirst"}));
  delete second;

  // A name that says where the button is tells the two apart.
  pageCancel[0]->setAccessibleName("Cancel Page 0");
  EXPECT_EQ(NameRuleBreaches(&window), QStringList());
  pages->setCurrentIndex(1);
  EXPECT_EQ(NameRuleBreaches(&window), QStringList{"cmdCancel: \"Cancel\" is also the name of cmdPageCancel1"});
}

// A page out of sight is still part of the window: its controls are walked
// (shown or not), while a control hidden on its own is not.
TEST(AccessibleNames, TheCheckWalksTheControlsOfAPageOutOfSight) {
  QDialog window;
  auto* pages = new QTabWidget(&window);
  common::names::Name(pages, "tabPages", "Pages");
  auto* first = new QWidget;
  auto* second = new QWidget;
  pages->addTab(first, "First");
  pages->addTab(second, "Second");
  auto* unnamed = new QLineEdit(second);
  unnamed->setObjectName("txtOnSecondPage");
  auto* hidden = new QLineEdit(first);
  hidden->setObjectName("txtHiddenItself");
  hidden->hide();
  for (const bool shown : {false, true}) {
    if (shown) window.show();
    ASSERT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(NameRuleBreaches(&window), QStringList{"txtOnSecondPage: no accessible name"}) << shown;
  }
}

// A text left in its "NNN:text" form, wherever the window shows one, is a
// string-table entry the program lacks.
TEST(AccessibleNames, TheCheckFindsEveryTextStillInItsNumberedForm) {
  QDialog window;
  window.setWindowTitle("715:Enter Group Name");
  auto* label = new QLabel("Time: 10:30", &window);
  label->setObjectName("lblTime");
  auto* pages = new QTabWidget(&window);
  common::names::Name(pages, "tabPages", "Pages");
  auto* page = new QWidget;
  pages->addTab(new QWidget, "Settings");
  pages->addTab(page, "3301:Notes");
  auto* note = new QLabel("3118:Job Note", page);  // on the page out of sight
  note->setObjectName("lblJobNote");
  auto* frame = new QGroupBox("&412:Outlets", &window);
  frame->setObjectName("fraOutlets");
  auto* ok = new QPushButton("1509:OK", &window);
  ok->setObjectName("cmdOkay");
  ok->setAccessibleName("OK");
  auto* list = new QTreeWidget(&window);
  list->setObjectName("lvwJobs");
  list->setAccessibleName("Jobs");
  list->setHeaderLabels({"Name", "717:Modified"});
  auto* hidden = new QLabel("900:Hidden itself", &window);
  hidden->hide();
  EXPECT_EQ(NameRuleBreaches(&window),
            (QStringList{"cmdOkay: \"OK\" is not its caption \"1509:OK\"",
                         "the window's title: shows \"715:Enter Group Name\", a text the string table lacks",
                         "tabPages tab 1: shows \"3301:Notes\", a text the string table lacks",
                         "lblJobNote: shows \"3118:Job Note\", a text the string table lacks",
                         "fraOutlets: shows \"&412:Outlets\", a text the string table lacks",
                         "cmdOkay: shows \"1509:OK\", a text the string table lacks",
                         "lvwJobs header 1: shows \"717:Modified\", a text the string table lacks"}));
}

QString Heard(QObject* control, QAccessible::Text what = QAccessible::Name) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
  return face ? face->text(what) : QStringLiteral("(no interface)");
}

// A value named by its caption and more, and a text in a frame named by the
// frame's caption, are each said twice; a control named by its caption alone
// is not.
TEST(AccessibleNames, TheCheckFindsANameThatRepeatsTheCaptionThatLabelsIt) {
  QDialog window;
  auto* results = new QGroupBox("Air Balance Results", &window);
  auto* caption = new QLabel("Airflow (Sensor):", results);
  auto* value = new QLabel("466", results);
  auto* empty = new QLabel(results);
  auto* nameLabel = new QLabel("&Name:", &window);
  auto* name = new QLineEdit(&window);
  name->setObjectName("txtName");
  nameLabel->setBuddy(name);
  name->setAccessibleName("Name");
  value->setObjectName("lblValue");
  empty->setObjectName("lblEmpty");
  caption->setBuddy(value);
  value->setAccessibleName("Airflow (Sensor) 466 cfm");
  EXPECT_EQ(
      NameRuleBreaches(&window),
      (QStringList{"lblValue: \"Airflow (Sensor) 466 cfm\" repeats the caption \"Airflow (Sensor)\" that labels it",
                   "lblEmpty: \"Air Balance Results\" repeats the caption \"Air Balance Results\" that labels "
                   "it"}));

  value->setAccessibleName(QString());
  common::names::NameFrames(&window);
  common::names::ReadWithCaption(value, caption);
  EXPECT_EQ(NameRuleBreaches(&window), QStringList());
  name->setAccessibleName("Name of the job");
  EXPECT_EQ(NameRuleBreaches(&window),
            QStringList{"txtName: \"Name of the job\" repeats the caption \"Name\" that labels it"});
}

// A frame's caption is heard once: as the frame, when the focus enters it.
// Its options stand on a plain area, so the frame is not also their group's
// label; a grid that is the frame's one control goes by the frame.
TEST(AccessibleNames, AFrameIsHeardOnceNeitherAsItsOptionsGroupNorAsItsOneGridsName) {
  using common::windows::Create;
  QDialog window;
  auto* units = Create<QGroupBox>(&window, "fraUnits", {0, 0, 6000, 1000}, "Select Job Units");
  auto* change = Create<QPushButton>(units, "cmdChange", {4440, 240, 1200, 375}, "Change");  // made before the options
  change->setAccessibleName("Change");
  auto* inchPound = Create<QRadioButton>(units, "optUnits0", {240, 300, 1500, 255}, "Inch-Pound");
  auto* metric = Create<QRadioButton>(units, "optUnits1", {1800, 300, 2400, 255}, "International System");
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(inchPound);
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->relations(QAccessible::Label).isEmpty());
  QWidget* area = inchPound->parentWidget();
  EXPECT_EQ(area, metric->parentWidget());  // one choice, as before
  EXPECT_EQ(area->parentWidget(), units);
  EXPECT_EQ(Heard(area), QString());
  units->resize(700, 90);
  window.show();
  EXPECT_EQ(area->geometry(), units->rect());
  EXPECT_EQ(inchPound->mapTo(units, QPoint()), QPoint(twips::ToPixelsX(240), twips::ToPixelsY(300)));
  EXPECT_EQ(units->childAt(change->geometry().center()), change);  // the area does not cover it

  auto* results = new QGroupBox("Air Balance Results", &window);
  auto* grid = new QTableWidget(2, 2, results);
  grid->setObjectName("fgABResults");
  new QLabel("Design Airflow:", results);
  inchPound->setAccessibleName("Inch-Pound");
  metric->setAccessibleName("International System");
  common::names::NameFrames(&window);
  EXPECT_EQ(NameRuleBreaches(&window), QStringList());
  auto* start = new QPushButton("Start", results);
  start->setObjectName("cmdStart");
  start->setAccessibleName("Start");
  EXPECT_EQ(NameRuleBreaches(&window), QStringList{"fgABResults: no accessible name"});
}

TEST(AccessibleNames, EachTabPageIsHeardByItsTabAsItShowsNow) {
  QDialog window;
  window.setWindowTitle("Options");
  auto* tabs = new QTabWidget(&window);
  auto* general = new QWidget;
  tabs->addTab(general, "1501:&General");
  QAccessible::queryAccessibleInterface(general);  // the platform's interface is made by now
  common::names::NameTabPages(tabs);
  auto* units = new QWidget;
  tabs->addTab(units, "&Units");
  tabs->setTabText(0, "&General");
  EXPECT_EQ(Heard(general), "General");
  EXPECT_EQ(Heard(units), "Units");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(units)->role(), QAccessible::PageTab);
  // The holders of the pages say nothing before a page's name, the tab
  // widget's own name neither.
  common::names::Name(tabs, "tabOptions", "Options tabs");
  for (QWidget* holder : {static_cast<QWidget*>(tabs), general->parentWidget()}) {
    EXPECT_EQ(Heard(holder), "") << holder->metaObject()->className();
    EXPECT_NE(QAccessible::queryAccessibleInterface(holder)->role(), QAccessible::LayeredPane);
  }
}

// A bar of more tabs than it has room for shows its scroll arrows: Tab and
// Shift+Tab go from the tab list to the controls beside it, never onto an arrow.
TEST(AccessibleNames, TheTabBarsScrollArrowsAreNoTabStops) {
  QDialog window;
  auto* before = new QPushButton("Before", &window);
  auto* tabs = new QTabWidget(&window);
  for (const char* caption : {"General", "Units", "Air Balance", "Water", "Overrides", "Groups"}) {
    auto* page = new QWidget;
    new QPushButton(caption, page);
    tabs->addTab(page, caption);
  }
  common::names::NameTabPages(tabs);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(before);
  layout->addWidget(tabs);
  window.resize(160, 200);
  window.show();
  QApplication::setActiveWindow(&window);
  const QList<QToolButton*> arrows = tabs->tabBar()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(arrows.size(), 2);
  ASSERT_TRUE(std::any_of(arrows.begin(), arrows.end(), [](const QToolButton* arrow) { return arrow->isVisible(); }))
      << "the bar has room for every tab";
  for (const QToolButton* arrow : arrows)
    EXPECT_EQ(arrow->focusPolicy(), Qt::NoFocus) << qPrintable(arrow->objectName());

  tabs->tabBar()->setFocus();
  QTest::keyClick(tabs->tabBar(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), before);
  tabs->tabBar()->setFocus();
  QTest::keyClick(tabs->tabBar(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), tabs->currentWidget()->findChild<QPushButton*>());
}

TEST(AccessibleNames, AScreenReaderHearsABoxByItsLabelAValueWithItsCaptionAndAFrameByItsOwnCaption) {
  QDialog window;
  auto* status = new QGroupBox("Current Status", &window);
  auto* calibration = new QGroupBox("Calibration Values", status);
  auto* caption = new QLabel("Flow Gain:", calibration);
  auto* gain = new QLabel(calibration);
  auto* units = new QLabel("%", calibration);
  auto* label = new QLabel("Select Group:", &window);
  auto* groups = new QComboBox(&window);
  groups->addItems({"North", "South"});
  groups->setCurrentIndex(0);  // the platform has made its interface for the box by now
  // Left to the platform, the inner frame and the empty value take the
  // outer frame's caption.
  EXPECT_EQ(Heard(calibration), "Current Status");
  EXPECT_EQ(Heard(gain), "Calibration Values");

  common::names::NameFrames(&window);
  common::names::ReadWithCaption(gain, caption);
  EXPECT_EQ(Heard(calibration), "Calibration Values");
  EXPECT_EQ(Heard(status), "Current Status");
  // The value is heard by what it shows alone; its caption labels it, and
  // the caption and units beside it are read on their own.
  EXPECT_EQ(Heard(gain), "");
  gain->setText("1.100");
  EXPECT_EQ(Heard(gain), "1.100");
  EXPECT_EQ(Heard(units), "%");
  QAccessibleInterface* value = QAccessible::queryAccessibleInterface(gain);
  const auto labels = value->relations(QAccessible::Label);
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [caption](const auto& rel) { return rel.first && rel.first->object() == caption; }));
  const auto labelled = QAccessible::queryAccessibleInterface(caption)->relations(QAccessible::Labelled);
  ASSERT_EQ(labelled.size(), 1);
  EXPECT_EQ(labelled[0].first->object(), gain);

  common::names::NameByLabel(groups, label);
  groups->setCurrentIndex(1);
  EXPECT_EQ(Heard(groups), "Select Group");
  EXPECT_EQ(Heard(groups, QAccessible::Value), "South");
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(groups);
  EXPECT_EQ(box->role(), QAccessible::ComboBox);
  ASSERT_EQ(box->childCount(), 1);
  EXPECT_EQ(box->child(0)->object(), groups->view());
  EXPECT_EQ(box->indexOfChild(box->child(0)), 0);
  EXPECT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
  EXPECT_TRUE(box->state().expandable);
  EXPECT_FALSE(box->state().expanded);
}

// A text box's line as a screen reader reads it as the focus comes (Orca):
// the runs of attributes from the start, joined, and the text they span.
QString LineReadByRuns(QAccessibleTextInterface* text) {
  int first = -1;
  int last = 0;
  for (int offset = 0; offset < text->characterCount();) {
    int start = 0;
    int end = 0;
    text->attributes(offset, &start, &end);
    if (first < 0) first = std::max(start, offset);
    last = end;
    offset = std::max(end, offset + 1);
  }
  return first < 0 ? QString() : text->text(first, last);
}

// A text box named by its label is read whole: the platform's own box gives
// each character an empty run, and a reader heard a box without its last
// character ("63" for 636), a one-character value not at all.
TEST(AccessibleNames, ATextBoxNamedByItsLabelIsReadWholeAsAReaderReadsItsLine) {
  QDialog window;
  auto* label = new QLabel("Number of Outlets", &window);
  auto* outlets = new QLineEdit(&window);
  QAccessible::queryAccessibleInterface(outlets);  // the platform's interface is made by now
  common::names::NameByLabel(outlets, label);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(outlets);
  ASSERT_TRUE(face && face->textInterface() && face->editableTextInterface());
  for (const char* value : {"1", "636", "12-17-2026", ""}) {
    outlets->setText(value);
    EXPECT_EQ(LineReadByRuns(face->textInterface()), value);
    EXPECT_EQ(face->text(QAccessible::Value), value);
  }
  // Otherwise the platform's box: its name, role and state, its caret and
  // selection, and edits asked for by a reader.
  EXPECT_EQ(face->text(QAccessible::Name), "Number of Outlets");
  EXPECT_EQ(face->role(), QAccessible::EditableText);
  EXPECT_TRUE(face->state().editable);
  outlets->setText("12");
  outlets->setSelection(0, 2);
  int start = -1;
  int end = -1;
  face->textInterface()->selection(0, &start, &end);
  EXPECT_EQ(std::pair(start, end), std::pair(0, 2));
  EXPECT_EQ(face->textInterface()->cursorPosition(), 2);
  face->editableTextInterface()->insertText(2, "3");
  face->editableTextInterface()->replaceText(0, 1, "9");
  EXPECT_EQ(outlets->text(), "923");
  face->editableTextInterface()->deleteText(1, 3);
  EXPECT_EQ(outlets->text(), "9");
  outlets->setEchoMode(QLineEdit::Password);
  EXPECT_NE(face->textInterface()->text(0, 1), "9");
  EXPECT_TRUE(face->state().passwordEdit);
  outlets->setReadOnly(true);
  face->editableTextInterface()->insertText(0, "1");
  EXPECT_EQ(outlets->text(), "9");
  EXPECT_TRUE(face->state().readOnly);
}

TEST(AccessibleNames, ABoxIsHeardWithItsChoiceOnTheFocusAndAtEveryChange) {
  QDialog window;
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel("File name:", &window);
  auto* files = new QComboBox(&window);
  auto* other = new QPushButton("Browse...", &window);
  for (QWidget* w : std::initializer_list<QWidget*>{label, files, other}) layout->addWidget(w);
  files->addItems({"PVC100-210.dnl", "PVC100-211.dnl"});
  common::names::NameByLabel(files, label);
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  platform::testing::AccessibleEvents events;
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(files);
  // The reader reads the choice from the box's text.
  ASSERT_NE(box->textInterface(), nullptr);
  EXPECT_EQ(box->textInterface()->text(0, -1), "PVC100-210.dnl");
  EXPECT_EQ(box->textInterface()->characterCount(), 14);
  // Asked at the end of the choice, as a reader asks after a word move, it answers.
  int start = -1;
  int end = -1;
  EXPECT_EQ(box->textInterface()->textBeforeOffset(14, QAccessible::WordBoundary, &start, &end), "dnl");
  EXPECT_EQ(box->textInterface()->textAtOffset(14, QAccessible::LineBoundary, &start, &end), "PVC100-210.dnl");
  EXPECT_EQ(Heard(files), "File name");
  EXPECT_EQ(Heard(files, QAccessible::Value), "PVC100-210.dnl");

  // A change made while the technician is elsewhere is not announced; one made on the box is, once.
  other->setFocus();
  files->setCurrentIndex(1);
  files->setFocus();
  files->setCurrentIndex(0);
  EXPECT_EQ(events.announcements(), QStringList{"PVC100-210.dnl"});
  EXPECT_EQ(box->textInterface()->text(0, -1), "PVC100-210.dnl");

  // A box named by its caption is heard with its choice too.
  auto* groups = new QComboBox(&window);
  groups->addItem("North");
  layout->addWidget(groups);
  common::names::Name(groups, "cboGroups", "Group:");
  common::names::NameButtons({other});
  EXPECT_EQ(QAccessible::queryAccessibleInterface(groups)->textInterface()->text(0, -1), "North");
  EXPECT_TRUE(NameRuleBreaches(&window).isEmpty()) << NameRuleBreaches(&window).join("\n").toStdString();
}

TEST(Announcement, IsANoticeOfTheWindowsStatusBarSpokenOnceByItsText) {
  QDialog window;
  auto* button = new QPushButton("Save", &window);
  window.show();
  platform::testing::AccessibleEvents events;
  common::speech::Announce(button, "Group saved.");
  common::speech::Announce(button, "");
  common::speech::Announce(&window, "Group saved.");
  EXPECT_EQ(events.announcements(), (QStringList{"Group saved.", "Group saved."}));
  const auto shown = events.of(QAccessible::ObjectShow);
  ASSERT_EQ(shown.size(), 2);
  // A reader speaks a notice of a status bar by its text alone.
  EXPECT_EQ(shown.first().parentRole, QAccessible::StatusBar);
  EXPECT_TRUE(shown.first().object.isNull());
  EXPECT_EQ(window.findChildren<QObject*>("palixAnnouncer").size(), 1);
}

}  // namespace
