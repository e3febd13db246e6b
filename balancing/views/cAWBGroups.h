#pragma once
// The Groups tab's manager, bound to the main window's group combo and its
// two device lists: the devices in no group (fgUnassigned) and the members
// of the chosen group (fgAssigned). Each list row is a device's name and its
// Neuron ID (the hidden second column); the name is drawn in window-text
// colour for a device found live, in grey otherwise, and a moved row keeps
// its colour.
#include "balancing/core/awb_views_groups.h"
#include "outside/jobs/job_model.h"

#include <QMetaObject>
#include <QPointer>
#include <vector>

class QComboBox;
class QWidget;
namespace controls {
class FlexGrid;
}  // namespace controls

class cAWBGroups : public IAWBGroups {
 public:
  // Bound to the controls of the main window behind owner (the new-group
  // dialog shows over it).
  cAWBGroups(IAWBMain& owner, QComboBox* cboGroups, controls::FlexGrid* fgAllGrid, controls::FlexGrid* fgGroupGrid);
  ~cAWBGroups() override;
  cAWBGroups(const cAWBGroups&) = delete;
  cAWBGroups& operator=(const cAWBGroups&) = delete;

  bool Init(const std::shared_ptr<jobs::Job>& oJob) override;
  void Term() override;
  void UpdateViewForGroup(const QString& sSelectGroup) override;
  void AddToGroup() override { MoveGridRows(true, false); }
  void AddAllToGroup() override { MoveGridRows(true, true); }
  void RemoveFromGroup() override { MoveGridRows(false, false); }
  void RemoveAllFromGroup() override { MoveGridRows(false, true); }
  QString CreateNewGroup() override;
  QString SaveGroup() override;

 private:
  void FillGroupGrids();
  void RaiseGroupActionState();
  void MoveGridRows(bool bAdd, bool bAll);
  void AddRow(controls::FlexGrid* grid, const QString& sName, const QString& sNeuronID, bool bIsOnline);
  void Disconnect();
  void m_cboList_Click();
  void Grid_SelChange(controls::FlexGrid* changed);

  QPointer<QWidget> m_owner;  // the main window
  QPointer<QComboBox> m_cboList;
  QPointer<controls::FlexGrid> m_fgAll;
  QPointer<controls::FlexGrid> m_fgGroup;
  QMetaObject::Connection m_cboClick;
  std::vector<platform::Subscription> m_gridEvents;

  std::shared_ptr<jobs::Job> m_oJob;
  jobs::JobDeviceCollection m_VAVDevices;
  jobs::JobDeviceCollection m_OtherDevices;
  std::shared_ptr<jobs::JobGroup> m_oCurrentGroup;
  QString m_sCurrentGroup;
  bool m_bModified = false;
  int m_iQuiet = 0;  // selection changes made here, not by the technician
};
