/*
 * Fills, finishes or freezes a network-interface combo box. FillInterfaceCombo always ends in
 * FinishInterfaceCombo, which settles the shown entry and whether the combo is enabled.
 */
#include "common/windows/interface_combo.h"

#include <QComboBox>

namespace common {

void FillInterfaceCombo(QComboBox& combo, const InterfaceOffer& offer) {
  combo.clear();
  combo.addItems(offer.names);
  if (offer.configured >= 0) combo.setCurrentIndex(offer.configured);
  FinishInterfaceCombo(combo);
}

void FinishInterfaceCombo(QComboBox& combo) {
  if (combo.currentText().isEmpty() && combo.count() > 0) combo.setCurrentIndex(0);
  // A single entry leaves the combo disabled: there is nothing to choose.
  combo.setEnabled(combo.count() > 1);
}

void ShowConfiguredInterfaceOnly(QComboBox& combo, const QString& configured) {
  if (combo.isEditable()) {
    combo.setEditText(configured);
  } else {
    combo.clear();
    combo.addItem(configured);
  }
  combo.setEnabled(false);
}

}  // namespace common
