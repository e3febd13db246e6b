#pragma once
// The Overrides tab's manager: fills the main window's group combo, its
// override-kind combo and its device grid, lists the live devices of the
// chosen group with their air, water and fan override states (each one
// ticked), and applies an override to the ticked devices or releases it.
// Every live device comes from the application manager, through
// GetAWBActiveDevice.
#include "balancing/core/awb_views_overrides.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
namespace controls {
class FlexGrid;
}  // namespace controls

class cAWBOverrides : public IAWBOverrides, public std::enable_shared_from_this<cAWBOverrides> {
 public:
  // Bound to the group combo, the device grid and the override-kind combo
  // (any of them may be missing: Init then fails).
  cAWBOverrides(QComboBox* cboGroups, controls::FlexGrid* fgDevices, QComboBox* cboOverrides);
  ~cAWBOverrides() override;
  cAWBOverrides(const cAWBOverrides&) = delete;
  cAWBOverrides& operator=(const cAWBOverrides&) = delete;

  long Init(const std::shared_ptr<jobs::Job>& oCurrentJob) override;
  void UpdateGroupList() override;
  void SetCurrentGroup(const QString& sGroupName) override;
  QString GetAirOverrideString(const std::shared_ptr<linksvc::LinkDevice>& PKDevice) override;
  void CheckAllDevices() override;
  void UncheckAllDevices() override;
  // A drive to a percent is sent only with a percent the boxes can take (0
  // to 100, read as the technician's locale writes numbers); anything else
  // is refused with a message and nothing is sent.
  void OverrideDevices(MMain::OverrideState eOverrideState, const QString& sAirPercent) override;
  void ReleaseDeviceOverrides(long eOverrideType) override;
  void ReleaseAll() override;
  void Term() override;

 private:
  void Connect();
  void Disconnect();
  void m_cboGrp_Click();
  void m_cboOvr_Click();
  // Lists the devices of the group the combo shows. The list pumps messages
  // per device: a newer list started meanwhile (another group chosen) ends
  // this one, so the rows of two groups never mix.
  void ListGroupDevices();
  // False when the list was overtaken or the grid has gone.
  bool AddDeviceRow(const QString& sNeuronID, const QString& sName, std::uint64_t lList);
  // The Neuron IDs of the ticked rows, in row order.
  QStringList TickedDevices() const;
  // The state to each ticked device; True when every one answered.
  bool SendToTicked(MMain::OverrideState eState, const QString& sPercent);
  // Says, once, what the devices sent to show now in the column of the kind
  // (0 air, 1 water, 2 fan).
  void AnnounceStates(const QStringList& sNeuronIDs, long eOverrideType) const;
  std::shared_ptr<cAWBDevice> ActiveDevice(const QString& sNeuronID);
  void SetAllTicks(bool bTicked);

  std::shared_ptr<jobs::Job> m_oJob;
  QPointer<QComboBox> m_cboGrp;
  QPointer<controls::FlexGrid> m_fgDevs;
  QPointer<QComboBox> m_cboOvr;
  // The controls as bound (Init stores them; Term lets them go).
  QPointer<QComboBox> m_cboGroupsBound;
  QPointer<controls::FlexGrid> m_fgDevicesBound;
  QPointer<QComboBox> m_cboOverridesBound;
  std::vector<QMetaObject::Connection> m_connections;
  std::vector<platform::Subscription> m_gridEvents;
  std::uint64_t m_lList = 0;  // the latest list started
};
