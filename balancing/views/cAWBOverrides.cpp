/*
 * Runs the Overrides tab: a group combo, a grid of devices with a tick column, and a combo of
 * three override kinds whose indexes 0, 1 and 2 stand for air, water and fan. Choosing a group
 * lists its online devices, each with its live air, water and fan states fetched one by one
 * through GetAWBActiveDevice, with messages pumped between steps. A generation counter, m_lList,
 * lets a newer listing or Term end one still running. Overrides and releases go to the ticked
 * devices; the group is then listed again and the resulting states are announced. The bound
 * controls are kept apart from the working ones, so Init can bind again after Term.
 */
#include "balancing/views/cAWBOverrides.h"

#include "balancing/core/MMain.h"
#include "balancing/core/cAWBDevice.h"
#include "common/MCommonCEAPI.h"
#include "common/windows/accessible_names.h"
#include "common/windows/announcement.h"
#include "common/windows/event_boundary.h"
#include "outside/jobs/job_model.h"
#include "platform/clock.h"
#include "platform/controls/flex_grid.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QSignalBlocker>

using MMain::OverrideState;

namespace {

// The device grid's columns.
constexpr long kColNeuronID = 0;
// Holds the text kTrue or kFalse, and a row counts as ticked only when the text is exactly kTrue.
constexpr long kColTick = 1;
constexpr long kColName = 2;  // then the air, water and fan states

const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// The refusal of a drive percentage the boxes cannot take (title N, text
// N + 1 with "|" the text), the one the device model gives.
constexpr long kPercentRefused = 3094;
// The caption of the button that releases every device of the job.
constexpr long kReleaseAllCaption = 972;

// The status text of a state; a drive to a percent shows the percent.
QString StateText(OverrideState eState, const QString& sPercent) {
  QString text = MMain::GetOverrideStateText(eState);
  // The state text carries a '|' where the percent goes, so a drive to 75 percent shows 75 in that
  // place.
  if (eState == OverrideState::AirDrivePercent) text.replace(QLatin1Char('|'), sPercent);
  return text;
}

}  // namespace

cAWBOverrides::cAWBOverrides(QComboBox* cboGroups, controls::FlexGrid* fgDevices, QComboBox* cboOverrides)
    : m_cboGroupsBound(cboGroups), m_fgDevicesBound(fgDevices), m_cboOverridesBound(cboOverrides) {}

cAWBOverrides::~cAWBOverrides() { Disconnect(); }

long cAWBOverrides::Init(const std::shared_ptr<jobs::Job>& oCurrentJob) {
  try {
    m_oJob = oCurrentJob;
    if (!m_oJob) return -1;
    // The working pointers come from the controls given at construction. Term clears only the
    // working ones, so a later Init can bind again.
    m_cboGrp = m_cboGroupsBound;
    if (!m_cboGrp) return -1;
    m_fgDevs = m_fgDevicesBound;
    if (!m_fgDevs) return -1;
    m_cboOvr = m_cboOverridesBound;
    if (!m_cboOvr) return -1;
    Connect();

    UpdateGroupList();
    // Only the tick column can be changed, in place.
    m_fgDevs->setEditable(true);
    // Leaves only the first row until a group is chosen.
    m_fgDevs->setRows(1);
    {
      const QSignalBlocker quiet(m_cboOvr);
      m_cboOvr->clear();
      m_cboOvr->insertItem(0, MMain::LoadResText(936));
      m_cboOvr->insertItem(1, MMain::LoadResText(937));
      m_cboOvr->insertItem(2, MMain::LoadResText(940));
      m_cboOvr->setCurrentIndex(0);
    }
    // The combo's activated signal comes only from the technician, so the first kind is passed to
    // the owner by calling the handler here.
    m_cboOvr_Click();
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

void cAWBOverrides::Connect() {
  Disconnect();
  // Bound to activated, so choices made in code never run these handlers, and SetCurrentGroup
  // calls the group handler itself.
  m_connections.push_back(common::boundary::Connect(m_cboGrp.data(), &QComboBox::activated, m_cboGrp.data(),
                                                    [this](int) { m_cboGrp_Click(); }));
  m_connections.push_back(common::boundary::Connect(m_cboOvr.data(), &QComboBox::activated, m_cboOvr.data(),
                                                    [this](int) { m_cboOvr_Click(); }));
  // Only the tick can be edited; every change of a cell may change what the
  // override frame offers.
  m_gridEvents.push_back(common::boundary::Subscribe(m_fgDevs->BeforeEdit, [](long, long Col, bool& Cancel) {
    if (Col != kColTick) Cancel = true;
  }));
  m_gridEvents.push_back(
      common::boundary::Subscribe(m_fgDevs->CellChanged, [this](long, long) { UpdateOverrideControls.raise(); }));
}

void cAWBOverrides::Disconnect() {
  for (const auto& connection : m_connections) QObject::disconnect(connection);
  m_connections.clear();
  m_gridEvents.clear();
}

void cAWBOverrides::UpdateGroupList() {
  if (!m_cboGrp || !m_oJob) return;
  {
    const QSignalBlocker quiet(m_cboGrp);
    m_cboGrp->clear();
    m_cboGrp->addItem(MMain::LoadResText(712));
    m_cboGrp->addItem(MMain::LoadResText(713));
    for (const auto& group : *m_oJob->Groups()) m_cboGrp->addItem(group->Name());
    m_cboGrp->setCurrentIndex(-1);
  }
  ++m_lList;  // a list still being filled ends
  if (m_fgDevs) m_fgDevs->setRows(m_fgDevs->FixedRows());
  UpdateOverrideControls.raise();
}

void cAWBOverrides::SetCurrentGroup(const QString& sGroupName) {
  if (!m_cboGrp) return;
  const int previous = m_cboGrp->currentIndex();
  int index = -1;
  if (!sGroupName.isEmpty()) {
    for (int i = 0; i < m_cboGrp->count() && index < 0; ++i)
      if (m_cboGrp->itemText(i) == sGroupName) index = i;
    if (index < 0) return;  // no such entry: nothing changes
  }
  {
    const QSignalBlocker quiet(m_cboGrp);
    m_cboGrp->setCurrentIndex(index);
  }
  // The list is redone only when a group was or now is chosen, so clearing an already empty choice
  // does nothing. For example, previous index 3 and an empty name give index -1 and a listing that
  // leaves the grid empty.
  if (index >= 0 || previous >= 0) m_cboGrp_Click();
}

QString cAWBOverrides::GetAirOverrideString(const std::shared_ptr<linksvc::LinkDevice>& PKDevice) {
  // The link device is wrapped in a temporary cAWBDevice only to read its states. Just the air
  // state's text is returned, with its percent.
  cAWBDevice device;
  device.setOnlineDevice(PKDevice);
  OverrideState eAir = OverrideState::NotKnown;
  OverrideState eWater = OverrideState::NotKnown;
  OverrideState eFan = OverrideState::NotKnown;
  QString sPercent;
  device.DeviceOverrideStates(eAir, eWater, eFan, sPercent);
  return StateText(eAir, sPercent);
}

void cAWBOverrides::m_cboGrp_Click() {
  const auto self = weak_from_this().lock();  // a pumped message may let this manager go
  LengthyProcess.raise(true);
  ListGroupDevices();
  UpdateOverrideControls.raise();
  LengthyProcess.raise(false);
}

void cAWBOverrides::m_cboOvr_Click() {
  if (!m_cboOvr) return;
  long eNewType = m_cboOvr->currentIndex();
  DisplayOverrideOptions.raise(eNewType);
}

void cAWBOverrides::ListGroupDevices() {
  // Numbered before any check, so even a listing that stops at once ends any older one still
  // running.
  const std::uint64_t lList = ++m_lList;
  if (!m_fgDevs || !m_cboGrp || !m_oJob) return;
  m_fgDevs->setRows(m_fgDevs->FixedRows());
  const QString sGroup = m_cboGrp->currentIndex() >= 0 ? m_cboGrp->currentText() : QString();
  if (sGroup.isEmpty()) return;

  jobs::JobDeviceCollection devices;
  // The two fixed entries are recognised by their text, so a job group with the same name as one
  // of them is listed as that entry.
  if (sGroup == MMain::LoadResText(712)) {
    devices = m_oJob->Devices()->VAVDevices();
  } else if (sGroup == MMain::LoadResText(713)) {
    devices = m_oJob->Devices()->OtherDevices();
  } else {
    for (const auto& device : *m_oJob->Devices())
      if (device->GroupName() == sGroup) devices.push_back(device);
  }
  for (const auto& device : devices) {
    // Offline devices are never listed, so they cannot be ticked or overridden.
    if (!device->IsOnline()) continue;
    // A false return means this listing was overtaken, and it stops without touching the grid
    // again.
    if (!AddDeviceRow(device->NeuronID(), device->DisplayName(), lList)) return;
  }
}

bool cAWBOverrides::AddDeviceRow(const QString& sNeuronID, const QString& sName, std::uint64_t lList) {
  // Overtaken when another listing or Term has moved the counter on, or when the grid has gone.
  const auto overtaken = [&] { return lList != m_lList || !m_fgDevs; };
  // Messages are pumped around each slow step so the window stays usable. The check after each one
  // stops a listing that those messages overtook.
  platform::DoEvents();
  if (overtaken()) return false;
  const auto device = ActiveDevice(sNeuronID);
  platform::DoEvents();
  if (overtaken()) return false;
  // A device that cannot be reached is reported and left out, and listing goes on with the next
  // one unless it was overtaken meanwhile.
  if (!device) {
    LostDeviceCommListingDevices.raise();
    return !overtaken();
  }
  OverrideState eAir = OverrideState::NotKnown;
  OverrideState eWater = OverrideState::NotKnown;
  OverrideState eFan = OverrideState::NotKnown;
  QString sPercent;
  device->DeviceOverrideStates(eAir, eWater, eFan, sPercent);
  platform::DoEvents();
  if (overtaken()) return false;
  // New rows start ticked, and only the air state carries a percent.
  const QStringList cells{
      sNeuronID, kTrue, sName, StateText(eAir, sPercent), StateText(eWater, QString()), StateText(eFan, QString())};
  platform::DoEvents();
  if (overtaken()) return false;
  m_fgDevs->AddItem(cells.join(QLatin1Char('\t')));
  return true;
}

std::shared_ptr<cAWBDevice> cAWBOverrides::ActiveDevice(const QString& sNeuronID) {
  // A fresh device is handed to the GetAWBActiveDevice handlers to fill for the Neuron ID. Callers
  // treat a null result as a device not reached.
  auto device = std::make_shared<cAWBDevice>();
  GetAWBActiveDevice.raise(sNeuronID, device);
  return device;
}

void cAWBOverrides::SetAllTicks(bool bTicked) {
  if (!m_fgDevs) return;
  for (long row = m_fgDevs->FixedRows(); row < m_fgDevs->Rows(); ++row)
    m_fgDevs->setTextMatrix(row, kColTick, bTicked ? kTrue : kFalse);
}

void cAWBOverrides::CheckAllDevices() { SetAllTicks(true); }

void cAWBOverrides::UncheckAllDevices() { SetAllTicks(false); }

QStringList cAWBOverrides::TickedDevices() const {
  QStringList ticked;
  if (!m_fgDevs) return ticked;
  for (long row = m_fgDevs->FixedRows(); row < m_fgDevs->Rows(); ++row)
    if (m_fgDevs->TextMatrix(row, kColTick) == kTrue) ticked << m_fgDevs->TextMatrix(row, kColNeuronID);
  return ticked;
}

bool cAWBOverrides::SendToTicked(OverrideState eState, const QString& sPercent) {
  // The ticked devices are taken before any device is asked for, so a
  // message handled meanwhile cannot change which devices get the state.
  bool bAllAnswered = true;
  for (const QString& sNeuronID : TickedDevices()) {
    const auto device = ActiveDevice(sNeuronID);
    if (!device) {
      bAllAnswered = false;
      continue;
    }
    QString percent = sPercent;
    // setDeviceOverrideValue takes the text by reference, so each device gets its own copy of the
    // percent and a change made for one cannot reach the next.
    device->setDeviceOverrideValue(percent, eState);
    // Only a state other than the three normal ones is raised as an override of the device.
    if (eState != OverrideState::AirNormal && eState != OverrideState::WaterNormal &&
        eState != OverrideState::FanNormal)
      DeviceOverridden.raise(sNeuronID);
  }
  // False when any ticked device could not be reached, while the reachable ones still get the
  // state.
  return bAllAnswered;
}

void cAWBOverrides::OverrideDevices(OverrideState eOverrideState, const QString& sAirPercent) {
  QString sPercent = sAirPercent;
  if (eOverrideState == OverrideState::AirDrivePercent) {
    // Checked once, before any device is driven.
    double dPercent = 0;
    // The percent must read as a number from 0 to 100 inclusive. For example, 50 and 100 pass,
    // while 120 and text that is not a number are refused and no device is driven.
    if (!MCommonCEAPI::ReadDisplayNumber(sAirPercent, dPercent) || dPercent < 0 || dPercent > 100) {
      MMain::ShowResMessage(kPercentRefused,
                            MMain::LoadResText(kPercentRefused + 1).replace(QLatin1Char('|'), sAirPercent),
                            platform::mb::OKOnly + platform::mb::Exclamation);
      return;
    }
  }
  // Keeps this manager alive while the raised events and pumped messages run.
  const auto self = weak_from_this().lock();
  LengthyProcess.raise(true);
  // Taken before the new listing, which ticks every row again, so the announcement covers exactly
  // the devices sent to.
  const QStringList sent = TickedDevices();
  if (!SendToTicked(eOverrideState, sPercent)) LostDeviceCommBeforeOverride.raise();
  ListGroupDevices();
  LengthyProcess.raise(false);
  // The states announced are those of the kind chosen in the override combo.
  AnnounceStates(sent, m_cboOvr ? m_cboOvr->currentIndex() : -1);
}

void cAWBOverrides::ReleaseDeviceOverrides(long eOverrideType) {
  OverrideState eState = OverrideState::NotKnown;
  // Indexes 0, 1 and 2 of the override combo become the air, water and fan release.
  switch (eOverrideType) {
    case 0: eState = OverrideState::AirNormal; break;
    case 1: eState = OverrideState::WaterNormal; break;
    case 2: eState = OverrideState::FanNormal; break;
    default: return;  // no such kind: nothing is released
  }
  const auto self = weak_from_this().lock();
  LengthyProcess.raise(true);
  const QStringList sent = TickedDevices();
  if (!SendToTicked(eState, QString())) LostDeviceCommBeforeOverride.raise();
  ListGroupDevices();
  LengthyProcess.raise(false);
  AnnounceStates(sent, eOverrideType);
}

// Each device as its row reads after the relisting ("VAV-A Drive Maximum"),
// all in one announcement.
void cAWBOverrides::AnnounceStates(const QStringList& sNeuronIDs, long eOverrideType) const {
  if (!m_fgDevs || eOverrideType < 0 || eOverrideType > 2) return;
  // The air, water and fan columns follow the name, so kind 1 (water) reads column 2 + 1 + 1 = 4.
  // Devices missing from the new listing, such as ones gone offline, are left out.
  const long lColState = kColName + 1 + eOverrideType;
  QStringList heard;
  for (long row = m_fgDevs->FixedRows(); row < m_fgDevs->Rows(); ++row)
    if (sNeuronIDs.contains(m_fgDevs->TextMatrix(row, kColNeuronID)))
      heard << m_fgDevs->TextMatrix(row, kColName) + QLatin1Char(' ') + m_fgDevs->TextMatrix(row, lColState);
  common::speech::Announce(m_fgDevs, heard.join(QStringLiteral(", ")));
}

void cAWBOverrides::ReleaseAll() {
  if (!m_oJob) return;
  const auto self = weak_from_this().lock();
  LengthyProcess.raise(true);
  bool bLost = false;
  QStringList released;
  // The job's devices as they are now: handling one may let messages run.
  const jobs::JobDeviceCollection devices(m_oJob->Devices()->begin(), m_oJob->Devices()->end());
  for (const auto& jobDevice : devices) {
    const auto device = ActiveDevice(jobDevice->NeuronID());
    if (!device) {
      bLost = true;
      continue;
    }
    // Every kind is released on each reachable device of the job, whether ticked or listed or not.
    for (OverrideState eState : {OverrideState::AirNormal, OverrideState::WaterNormal, OverrideState::FanNormal}) {
      QString sPercent;
      device->setDeviceOverrideValue(sPercent, eState);
    }
    released << jobDevice->DisplayName();
  }
  // One message after the loop, however many devices were not reached.
  if (bLost) platform::MsgBox(QStringLiteral("Only released the devices that are online!"), platform::mb::OKOnly);
  ListGroupDevices();
  LengthyProcess.raise(false);
  // Heard with the devices released, listed or not ("Release All VAV-A, VAV-C").
  if (m_fgDevs && !released.isEmpty())
    common::speech::Announce(m_fgDevs, common::names::PlainCaption(MMain::LoadResText(kReleaseAllCaption)) +
                                           QLatin1Char(' ') + released.join(QStringLiteral(", ")));
}

void cAWBOverrides::Term() {
  Disconnect();
  // Ends any listing still running.
  ++m_lList;
  m_oJob.reset();
  for (QComboBox* combo : {m_cboGrp.data(), m_cboOvr.data()}) {
    if (!combo) continue;
    const QSignalBlocker quiet(combo);
    combo->clear();
  }
  m_cboGrp.clear();
  m_cboOvr.clear();
  if (m_fgDevs) m_fgDevs->setRows(m_fgDevs->FixedRows());
  m_fgDevs.clear();
}
