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
};
