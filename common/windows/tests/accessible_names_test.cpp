// The one naming rule: how a caption is spoken, and the check that finds
// the controls that break it.
#include "common/windows/accessible_names.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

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

}  // namespace
