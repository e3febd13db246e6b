#pragma once
// What the balancing core drives of the Groups tab: the manager of the
// tab's group combo and its two device lists (the devices in no group and
// the members of the chosen group), made bound to the main window's
// controls. Moving devices between the lists changes the lists alone; only
// CreateNewGroup and SaveGroup change the job, and the core saves it.
#include "balancing/core/awb_views.h"
#include "platform/event.h"

#include <QString>
#include <memory>

namespace jobs {
class Job;
}  // namespace jobs

class IAWBGroups : public IAWBViewManager {
 public:
  // Lists the job's groups in the combo and raises the button states; False
  // without a job or when the lists cannot be read.
  virtual bool Init(const std::shared_ptr<jobs::Job>& oJob) = 0;
  // Selects the group (exact name; "" selects none) and refills both lists.
  virtual void UpdateViewForGroup(const QString& sSelectGroup) = 0;
  // Move the selected or all devices into the group's list, or out of it.
  virtual void AddToGroup() = 0;
  virtual void AddAllToGroup() = 0;
  virtual void RemoveFromGroup() = 0;
  virtual void RemoveAllFromGroup() = 0;
  // Asks the technician for a name no group has yet, adds the group to the
  // job and the combo (not selected) and returns its name; "" when cancelled.
  virtual QString CreateNewGroup() = 0;
  // Writes the membership shown into the chosen group and returns its name
  // ("" with no group chosen: nothing is written).
  virtual QString SaveGroup() = 0;

  // 1: whether Save Group, Add >>, Add All >>, << Remove and << Remove All can act now.
  platform::Event<bool&, bool&, bool&, bool&, bool&> EnableGroupActions;
  // 2: the group now shown ("" none).
  platform::Event<QString&> SelectedGroupChanged;
  // 3: declared for the design's event list; never raised.
  platform::Event<> SaveCurrentJob;
};
