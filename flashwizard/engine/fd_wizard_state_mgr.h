#pragma once
// What the engine uses of the wizard state manager. The wizard implements it.
#include <QString>
#include <memory>

class CFDStateMgr;
namespace flashsvc {
class DeviceCollection;
}

class IFDWizardStateMgr {
 public:
  virtual ~IFDWizardStateMgr() = default;
  // From here on the wizard state manager hears the program state manager.
  virtual void Init(const std::shared_ptr<CFDStateMgr>& oFDStateMgr) = 0;
  // Adds a line to the wizard's status list.
  virtual void AddWizardStatusLine(const QString& sLine) = 0;
  // Unticks every ticked target whose device is not in oDevices.
  virtual void UncheckTargetsNotIn(const std::shared_ptr<flashsvc::DeviceCollection>& oDevices) = 0;
  // The status text of one device as the target page reads it ("Applicationless", ...).
  virtual QString ReadDeviceStatus(const QString& sDeviceID, const QString& sModel) = 0;
  // Switches the download page's buttons: 0 while a download runs, 1 when it has finished.
  virtual void MorphStep5Buttons(int eStep5Morph) = 0;
  // Set when a download met a network server that is not permanent (Back then stays off).
  virtual void setPalixServerFound(bool bFound) = 0;
};
