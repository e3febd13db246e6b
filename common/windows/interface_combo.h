#pragma once
// Fills a dialog's network-interface combo box from an interface offer
// (common/network_interfaces.h).
#include "common/network_interfaces.h"

class QComboBox;

namespace common {

// Replaces the combo's entries with the offer's names and shows the
// configured interface, else the first entry; then FinishInterfaceCombo.
void FillInterfaceCombo(QComboBox& combo, const InterfaceOffer& offer);

// Shows the first entry when the combo shows no text yet, and enables the
// combo only when it holds more than one entry.
void FinishInterfaceCombo(QComboBox& combo);

// Where no interface list can be had: the configured name as the combo's
// text, the combo disabled.
void ShowConfiguredInterfaceOnly(QComboBox& combo, const QString& configured);

}  // namespace common
