// The one naming rule: how a caption is spoken, and the check that finds
// the controls that break it.
#include "common/windows/accessible_names.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

  save->setAccessibleName("&Save");
  combo->setAccessibleName("Kind:");
  EXPECT_EQ(NameRuleBreaches(&window),
            (QStringList{"txtFolder: no accessible name", "cboKind: \"Kind:\" ends with \":\"",
                         "cmdSave: \"&Save\" keeps an access-key \"&\"", "cmdBrowse: no accessible name"}));

  common::names::NameByLabel(edit, label);
  combo->setAccessibleName("Kind");
  common::names::NameButtons({save});
  browse->setAccessibleName("Browse for the folder");
  EXPECT_EQ(NameRuleBreaches(&window), QStringList());
  EXPECT_EQ(edit->accessibleName(), "Folder");

  save->setAccessibleName("Keep");
  EXPECT_EQ(NameRuleBreaches(&window), QStringList{"cmdSave: \"Keep\" is not its caption \"Save\""});
}

}  // namespace
