// Filling a dialog's network-interface combo box.
#include "common/windows/interface_combo.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// Gathers every item text in index order, so one comparison checks both the entries and their
// order, and an empty combo gives an empty list.
QStringList Entries(const QComboBox& combo) {
  QStringList names;
  for (int i = 0; i < combo.count(); ++i) names << combo.itemText(i);
  return names;
}

TEST(InterfaceCombo, ShowsTheConfiguredInterfaceElseTheFirstAndIsEnabledOnlyWithAChoice) {
  struct Case {
    common::InterfaceOffer offer;
    QString text;
    bool enabled;
  };
  // The offer's number picks the entry shown and -1 falls back to the first entry; a single name
  // or none leaves the combo disabled, even when that one name is the configured one.
  const Case cases[] = {
      {{{"LON1", "LON2"}, 1}, "LON2", true},
      {{{"LON1", "LON2"}, -1}, "LON1", true},
      {{{"LON3"}, 0}, "LON3", false},
      {{{"LON3"}, -1}, "LON3", false},
      {{{}, -1}, "", false},
  };
  for (bool editable : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE((c.offer.names.join(",") + (editable ? " editable" : "")).toStdString());
      QComboBox combo;
      combo.setEditable(editable);
      // Stale entries with the second one selected show that a fill replaces the whole list and
      // does not keep the old selection.
      combo.addItems({"old entry", "another"});
      combo.setCurrentIndex(1);
      common::FillInterfaceCombo(combo, c.offer);
      EXPECT_EQ(Entries(combo), c.offer.names);
      EXPECT_EQ(combo.currentText(), c.text);
      EXPECT_EQ(combo.isEnabled(), c.enabled);
    }
  }
}

TEST(InterfaceCombo, WithoutAListTheConfiguredNameShowsDisabled) {
  for (bool editable : {true, false}) {
    SCOPED_TRACE(editable);
    QComboBox combo;
    combo.setEditable(editable);
    common::ShowConfiguredInterfaceOnly(combo, "LON7");
    EXPECT_EQ(combo.currentText(), "LON7");
    EXPECT_FALSE(combo.isEnabled());
  }
}

TEST(InterfaceCombo, FinishingAFillOfTheDialogsOwnSelectsTheFirstEntryWhenNoneShows) {
  QComboBox combo;
  combo.setEditable(true);
  combo.addItems({"LON1", "LON2"});
  // Emptying the edit text leaves nothing shown, which is the case where finishing selects entry 0
  // and enables the combo.
  combo.setEditText("");
  common::FinishInterfaceCombo(combo);
  EXPECT_EQ(combo.currentText(), "LON1");
  EXPECT_TRUE(combo.isEnabled());

  combo.setEditText("LON9");  // a name that is not listed stays
  common::FinishInterfaceCombo(combo);
  EXPECT_EQ(combo.currentText(), "LON9");
}

}  // namespace
