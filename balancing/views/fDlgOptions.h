#pragma once
// The balancing tool's network settings dialog: the network interface and
// the discovery domain (length 0, 1, 3 or 6 bytes and the id in
// hexadecimal), kept in the shared LonTalk settings and stored only on OK.
// The interfaces come from the live link of the link services.
#include "common/windows/network_dialogs.h"

class fDlgOptions : public common::windows::NetworkSettingsDialog {
  Q_OBJECT

 public:
  // Loads the dialog from the stored settings.
  explicit fDlgOptions(QWidget* owner = nullptr);
};
