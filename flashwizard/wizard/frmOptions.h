#pragma once
// The wizard's network settings dialog: the network interface and the
// discovery domain (length 0, 1, 3 or 6 bytes and the id in hexadecimal),
// kept in the shared LonTalk settings and stored only on OK. The interfaces
// come from the flash services' link manager.
#include "common/windows/network_dialogs.h"

class frmOptions : public common::windows::NetworkSettingsDialog {
  Q_OBJECT

 public:
  // Loads the dialog from the stored settings.
  explicit frmOptions(QWidget* owner = nullptr);
};
