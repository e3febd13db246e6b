#pragma once
// The Overrides tab's manager as the application manager drives it: made
// bound to the main window's group combo, device grid and override-kind
// combo, it lists a group's live devices with their air, water and fan
// override states and overrides or releases the ticked ones. It reaches each
// live device through GetAWBActiveDevice, which the application manager
// answers.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_views.h"
#include "platform/event.h"

#include <QString>
#include <memory>

namespace jobs {
class Job;
}  // namespace jobs
namespace linksvc {
class LinkDevice;
}  // namespace linksvc

class IAWBOverrides : public IAWBViewManager {
 public:
  // Holds the open job and fills the combos (override kind 0 chosen, which
  // raises DisplayOverrideOptions(0)); 0 when ready, -1 when the job or a
  // control is missing or anything failed.
  virtual long Init(const std::shared_ptr<jobs::Job>& oCurrentJob) = 0;
  // The group combo anew (All VAV Boxes, Other Equipment, the job's groups),
  // none chosen; the device list emptied.
  virtual void UpdateGroupList() = 0;
  // Chooses that group (exact name), which lists its devices; "" chooses none.
  virtual void SetCurrentGroup(const QString& sGroupName) = 0;
  // The air override text of a live device ("NA" when it has no air override).
  virtual QString GetAirOverrideString(const std::shared_ptr<linksvc::LinkDevice>& PKDevice) = 0;
  virtual void CheckAllDevices() = 0;
  virtual void UncheckAllDevices() = 0;
  // The state to every ticked device (sAirPercent for a drive to a percent),
  // then the list again.
  virtual void OverrideDevices(MMain::OverrideState eOverrideState, const QString& sAirPercent) = 0;
  // Releases one kind (0 air, 1 water, 2 fan) on the ticked devices.
  virtual void ReleaseDeviceOverrides(long eOverrideType) = 0;
  // Releases air, water and fan on every device of the job.
  virtual void ReleaseAll() = 0;

  platform::Event<bool> LengthyProcess;                                              // 1 bStarting
  platform::Event<long&> DisplayOverrideOptions;                                     // 2 eNewType
  platform::Event<> UpdateOverrideControls;                                          // 3
  platform::Event<const QString&, std::shared_ptr<cAWBDevice>&> GetAWBActiveDevice;  // 4 sNeuronID, oDevice
  platform::Event<> LostDeviceCommBeforeOverride;                                    // 5
  platform::Event<> LostDeviceCommListingDevices;                                    // 6
  // A device this manager sent an override (not a release) to, by Neuron ID.
  platform::Event<const QString&> DeviceOverridden;
};
