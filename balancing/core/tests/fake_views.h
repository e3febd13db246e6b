#pragma once
// Fake views of the balancing tool for the application manager's tests: a
// main window that holds the manager as the real one does, a scripted
// welcome dialog and create-job dialog, and a fixture with a temporary data
// folder in which saved jobs are opened. The tests see the manager only as
// its views do: what it tells them and what it answers their events.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_strings.h"
#include "balancing/core/awb_views_water.h"
#include "balancing/core/awb_views_overrides.h"
#include "balancing/core/awb_views_groups.h"
#include "balancing/core/awb_views_link.h"
#include "balancing/core/cAWBAppMgr.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/registry_helper.h"
#include "outside/jobs/job_model.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace awbtest {

using helpers::RegistryHelper;

// The main window: holds the manager as the real one does and releases it
// when it unloads.
class FakeMain : public IAWBMain {
 public:
  void setMainTabEnabled(AWBMainTab tab, bool on) override { enabled.emplace_back(tab, on); }
  void setShowMainTab(AWBMainTab tab) override {
    shown.push_back(tab);
    long t = static_cast<long>(tab);
    AWBLoadMainTab.raise(t);
  }
  void EnableForOnlineVAV(bool online, bool vav) override { onlineVAV.emplace_back(online, vav); }
  bool isVisible() const override { return true; }
  void Repaint() override {}
  void RestartAWBMainApp() override { calls << "RestartAWBMainApp"; }
  void setBusy(bool busy) override { calls << QStringLiteral("setBusy(%1)").arg(busy); }
  void setEnabled(bool on) override { calls << QStringLiteral("setEnabled(%1)").arg(on); }
  void GroupButtonEnable(long index, bool on) override {
    calls << QStringLiteral("GroupButtonEnable(%1,%2)").arg(index).arg(on);
  }
  void setAssignedCaption(const QString& caption) override { assignedCaption = caption; }
  void setDeleteGroupEnabled(bool on) override { deleteGroupEnabled = on; }
  long SelectedGroupIndex() const override { return selectedGroup.isEmpty() ? -1 : 0; }
  QString SelectedGroupText() const override { return selectedGroup; }
  void UpdateOverrideOptions(long type) override { calls << QStringLiteral("UpdateOverrideOptions(%1)").arg(type); }
  void UpdateOverrideControls() override { calls << "UpdateOverrideControls"; }
  void setWaterValvesQuantity(long n) override { waterValves = n; }
  void setVAVTabData(bool vav, bool online, jobs::AirflowUnits units, const QString& flowUnits,
                     const std::shared_ptr<cAWBDevice>& device) override {
    calls << QStringLiteral("setVAVTabData(%1,%2,%3,%4)").arg(vav).arg(online).arg(jobs::Number(units)).arg(flowUnits);
    vavDevice = device;
  }
  void UpdateDesignAirFlow(const QString& design, const QString& percent) override {
    calls << QStringLiteral("UpdateDesignAirFlow(%1,%2)").arg(design, percent);
  }
  void setShowResultsGrid(bool on) override { calls << QStringLiteral("setShowResultsGrid(%1)").arg(on); }
  void Unload() override {
    ++unloads;
    if (mgr) mgr->TermAWBApp();
    mgr.reset();
  }

  std::shared_ptr<cAWBAppMgr> mgr;
  int unloads = 0;
  std::vector<std::pair<AWBMainTab, bool>> enabled;
  std::vector<AWBMainTab> shown;
  std::vector<std::pair<bool, bool>> onlineVAV;
  QStringList calls;  // the later members' calls, in order
  QString assignedCaption;
  bool deleteGroupEnabled = false;
  QString selectedGroup;
  long waterValves = -1;
  std::shared_ptr<cAWBDevice> vavDevice;
};

// A tree that records what the manager asks of it; its selected node is of
// the given type.
class FakeTree : public IAWBTree {
 public:
  struct Added {
    bool active, vav;
    QString deviceId, neuronId, name, group;
    bool groupOnly;
  };
  explicit FakeTree(AWBNodeType t = AWBNodeType::Root) : type(t) {}
  void Init(const QString& site) override {
    inits.push_back(site);
    added.clear();
  }
  void AddDeviceToTree(bool active, bool vav, const QString& deviceId, const QString& neuronId, const QString& name,
                       const QString& group, bool groupOnly) override {
    added.push_back({active, vav, deviceId, neuronId, name, group, groupOnly});
  }
  void ResetGroup(const QString& group, bool remove) override { resets.emplace_back(group, remove); }
  AWBNodeType SelectedNodeType(bool& online) const override {
    online = selectedOnline;
    return type;
  }
  QString SelectedNodeText() const override { return selectedText; }
  void ToggleLiveDeviceComm(bool comm, const QString& neuronId) override { toggles.emplace_back(comm, neuronId); }
  void Term() override { ++terms; }

  AWBNodeType type;
  bool selectedOnline = true;
  QString selectedText;
  int terms = 0;
  QStringList inits;
  std::vector<Added> added;
  std::vector<std::pair<QString, bool>> resets;
  std::vector<std::pair<bool, QString>> toggles;
};

// A water-valve grid that keeps its rows as texts (row k: valve k's six
// texts) and records what the manager asks of it.
class FakeWaterGrid : public IAWBWaterGrid {
 public:
  long InitWaterGrid(long n, const std::shared_ptr<cAWBUnits>& units, const QString& size, const QString& flow,
                     const QString& pressure) override {
    calls << QStringLiteral("InitWaterGrid(%1,%2,%3,%4)").arg(n).arg(size, flow, pressure);
    if (n < 1) return 2;
    hasUnits = units != nullptr;
    rows.assign(static_cast<size_t>(n), QStringList(6, QString()));
    return 0;
  }
  void UpdateValveQty(long n) override {
    calls << QStringLiteral("UpdateValveQty(%1)").arg(n);
    rows.resize(static_cast<size_t>(n), QStringList(6, QString()));
  }
  long ValveQuantity() const override { return static_cast<long>(rows.size()); }
  void InitValveData(short i, const QString& location, const QString& size, const QString& setting,
                     const QString& design, const QString& pressure, const QString& actual) override {
    rows.at(static_cast<size_t>(i) - 1) = QStringList{location, size, setting, design, pressure, actual};
  }
  void Term() override {
    ++terms;
    rows.clear();
  }
  // The technician's edit of one cell, as the grid reports it.
  void Edit(short valve, long column, const QString& text) {
    rows.at(static_cast<size_t>(valve) - 1)[static_cast<int>(column) - 1] = text;
    UpdateDeviceValve.raise(valve, column, text);
  }

  QStringList calls;
  std::vector<QStringList> rows;
  bool hasUnits = false;
  int terms = 0;
};

// The Overrides tab's manager: records what the manager asks of it; Init
// answers initResult.
class FakeOverrides : public IAWBOverrides {
 public:
  long Init(const std::shared_ptr<jobs::Job>& job) override {
    calls << "Init";
    this->job = job;
    return initResult;
  }
  void UpdateGroupList() override { calls << "UpdateGroupList"; }
  void SetCurrentGroup(const QString& name) override { calls << QStringLiteral("SetCurrentGroup(%1)").arg(name); }
  QString GetAirOverrideString(const std::shared_ptr<linksvc::LinkDevice>&) override { return QString(); }
  void CheckAllDevices() override { calls << "CheckAllDevices"; }
  void UncheckAllDevices() override { calls << "UncheckAllDevices"; }
  void OverrideDevices(MMain::OverrideState state, const QString& percent) override {
    calls << QStringLiteral("OverrideDevices(%1,%2)").arg(MMain::Number(state)).arg(percent);
  }
  void ReleaseDeviceOverrides(long type) override { calls << QStringLiteral("ReleaseDeviceOverrides(%1)").arg(type); }
  void ReleaseAll() override { calls << "ReleaseAll"; }
  void Term() override { calls << "Term"; }

  long initResult = 0;
  QStringList calls;
  std::shared_ptr<jobs::Job> job;
};

// Makes the views' factory give FakeOverrides; made holds the latest one.
inline void UseFakeOverrides(std::shared_ptr<FakeOverrides>& made, long initResult = 0) {
  AWBViews views = CurrentAWBViews();
  views.createOverrides = [&made, initResult](IAWBMain&) {
    made = std::make_shared<FakeOverrides>();
    made->initResult = initResult;
    return made;
  };
  SetAWBViews(std::move(views));
}

// A Groups tab manager that records what the manager asks of it (in
// calls), answers CreateNewGroup and SaveGroup as scripted and, on
// SaveGroup, makes the scripted devices the group's members in the job,
// and no others.
class FakeGroups : public IAWBGroups {
 public:
  bool Init(const std::shared_ptr<jobs::Job>& job) override {
    job_ = job;
    calls << "Init";
    return job != nullptr;
  }
  void Term() override { calls << "Term"; }
  void UpdateViewForGroup(const QString& name) override { calls << "UpdateViewForGroup(" + name + ")"; }
  void AddToGroup() override { calls << "AddToGroup"; }
  void AddAllToGroup() override { calls << "AddAllToGroup"; }
  void RemoveFromGroup() override { calls << "RemoveFromGroup"; }
  void RemoveAllFromGroup() override { calls << "RemoveAllFromGroup"; }
  QString CreateNewGroup() override {
    calls << "CreateNewGroup";
    if (createFails) platform::Raise(platform::err::InvalidProcedureCall);
    if (!createAs.isEmpty() && job_) job_->Groups()->Add(createAs);
    return createAs;
  }
  QString SaveGroup() override {
    calls << "SaveGroup";
    const auto group = job_ && !saveAs.isEmpty() ? job_->Groups()->Item(saveAs) : nullptr;
    if (group) {
      for (const auto& device : group->Devices())
        if (!members.contains(device->NeuronID())) group->RemoveDevice(device->NeuronID());
      for (const QString& id : members)
        if (job_->Devices()->Item(id)) group->AddDevice(job_->Devices()->Item(id));
    }
    return saveAs;
  }

  QStringList calls;
  QString createAs;  // the name the technician gives ("" cancels)
  bool createFails = false;
  QString saveAs;       // the group shown
  QStringList members;  // the Neuron IDs in its list when saved

 private:
  std::shared_ptr<jobs::Job> job_;
};

// The discovery wait window: records what the manager asks of it; Cancel()
// is the technician's click on its Cancel button.
class FakeWait : public IDlgFindingEquipment {
 public:
  void Show(IAWBMain&) override { calls << "Show"; }
  void setBusy(bool busy) override { calls << QStringLiteral("setBusy(%1)").arg(busy); }
  void CancelWait() override {
    calls << "CancelWait";
    WaitEnded.raise();
  }
  void Unload() override { calls << "Unload"; }
  void Cancel() { CancelDiscovery.raise(); }
  QStringList calls;
};

// The network-interface error dialog: each show runs the next answer
// (True for Retry) after its action, e.g. choosing an interface.
class FakeNIError : public IDlgNIError {
 public:
  struct Answer {
    std::function<void()> before;
    bool retry = false;
  };
  explicit FakeNIError(std::deque<Answer>& answers, int& shows) : answers_(answers), shows_(shows) {}
  void InitLink(const std::shared_ptr<linksvc::LinkManager>& link) override { linked_ = link != nullptr; }
  void ShowModal() override {
    ++shows_;
    EXPECT_TRUE(linked_);
    if (answers_.empty()) return;
    const Answer a = answers_.front();
    answers_.pop_front();
    if (a.before) a.before();
    retry_ = a.retry;
  }
  bool m_RetryClicked() const override { return retry_; }

 private:
  std::deque<Answer>& answers_;
  int& shows_;
  bool linked_ = false;
  bool retry_ = false;
};

// What the technician does in one pass of the welcome dialog.
struct WelcomePass {
  bool ok = false;
  QString name;             // with ok: the job to open, empty to create
  QStringList deleteFirst;  // confirmed deletions while it is open
  QString createAs;         // the create dialog's name; empty cancels it
};

inline WelcomePass Open(const QString& name, QStringList deleteFirst = {}) { return {true, name, deleteFirst, {}}; }
inline WelcomePass Create(const QString& as) { return {true, {}, {}, as}; }
inline WelcomePass Quit() { return {false, {}, {}, {}}; }

struct Script {
  std::deque<WelcomePass> passes;
  std::vector<QStringList> listsShown;  // every list handed to a dialog
  int welcomesMade = 0;
  int createsMade = 0;
};

class FakeWelcome : public IWelcome {
 public:
  explicit FakeWelcome(Script& s) : s_(s) {}
  void setJobListData(const JobHeaderList& headers) override {
    QStringList names;
    for (const auto& h : headers) names << h->JobName();
    s_.listsShown.push_back(names);
  }
  Flow ShowModal(IAWBMain&) override {
    pass_ = s_.passes.front();
    s_.passes.pop_front();
    for (QString name : pass_.deleteFirst) DeleteJobFromDisk.raise(name);
    return Flow::GoOn;
  }
  bool OKClicked(QString& name) const override {
    name = pass_.ok ? pass_.name : QString();
    return pass_.ok;
  }
  void Unload() override {}
  const WelcomePass& pass() const { return pass_; }

 private:
  Script& s_;
  WelcomePass pass_;
};

class FakeCreateJob : public ICreateJob {
 public:
  explicit FakeCreateJob(std::shared_ptr<FakeWelcome>& last) : last_(last) {}
  void setNewJobObject(const std::shared_ptr<jobs::JobHeader>& header) override { header_ = header; }
  Flow ShowModal(IAWBMain&) override {
    if (!last_->pass().createAs.isEmpty()) header_->setJobName(last_->pass().createAs);
    return Flow::GoOn;
  }
  bool OKClicked() const override { return !last_->pass().createAs.isEmpty(); }
  void Unload() override {}

 private:
  std::shared_ptr<FakeWelcome>& last_;
  std::shared_ptr<jobs::JobHeader> header_;
};

class AppMgrFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    awb::UseAWBStringTable();
    RegistryHelper::WriteString(RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix", "DataFolder", data_);
    AWBViews views;
    views.createWelcome = [this] {
      ++script_.welcomesMade;
      last_ = std::make_shared<FakeWelcome>(script_);
      return last_;
    };
    views.createCreateJob = [this] {
      ++script_.createsMade;
      return std::make_shared<FakeCreateJob>(last_);
    };
    views.createGroups = [this](IAWBMain&) {
      groups_.push_back(std::make_shared<FakeGroups>());
      return groups_.back();
    };
    SetAWBViews(std::move(views));
    main_->mgr = cAWBAppMgr::Create();
    weak_ = main_->mgr;
  }
  // The window's unload ends the manager's work and lets it go.
  void TearDown() override {
    if (main_->mgr) main_->Unload();
  }
  QString jobs() const { return QDir(data_).filePath("Palix AWB"); }
  void writeJob(const QString& name) const {
    QDir().mkpath(jobs());
    QFile f(QDir(jobs()).filePath(name + ".awb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(R"({"format":"PalixAWB job","version":1,"header":{"JobName":"%1"}})").arg(name).toUtf8());
  }
  bool run(std::deque<WelcomePass> passes) {
    script_.passes = std::move(passes);
    auto mgr = main_->mgr;
    EXPECT_TRUE(mgr->InitAWBApp(main_));
    mgr.reset();  // from here only the window holds it
    return weak_.lock() ? weak_.lock()->RunAWBApp() : false;
  }

  // The link's views: each tree load gets a new fake wait window and tree
  // (the latest kept here) and the network-interface dialog its answers.
  void UseLinkViews() {
    helpers::LonTalkSettings().setNetworkInterface("LON1");
    helpers::LonTalkSettings().setDomainID("");
    AWBViews views = CurrentAWBViews();
    views.createFindingEquipment = [this] {
      waits_.push_back(std::make_shared<FakeWait>());
      return waits_.back();
    };
    views.createTree = [this](IAWBMain&) {
      trees_.push_back(std::make_shared<FakeTree>());
      return trees_.back();
    };
    views.createNIError = [this] { return std::make_shared<FakeNIError>(niAnswers_, niShows_); };
    SetAWBViews(std::move(views));
  }
  // The main window's tree load of the open job (with the link's views, on
  // the current network), run until discovery has ended: the manager then
  // holds trees_.back() and the live link.
  void loadTree(bool initial = true) {
    main_->AWBLoadDeviceTree.raise(initial);
    ASSERT_FALSE(waits_.empty());
    const auto wait = waits_.back();
    EXPECT_TRUE(clock_->RunUntil([&] { return wait->calls.contains("Unload"); }, 600000));
  }

  platform::ScopedVirtualClock clock_;  // made first, gone last
  std::vector<std::shared_ptr<FakeWait>> waits_;
  std::vector<std::shared_ptr<FakeTree>> trees_;
  std::deque<FakeNIError::Answer> niAnswers_;
  int niShows_ = 0;

  QString data_ = platform::testing::MakeTempFolder("data");
  platform::testing::ScriptedBoxes boxes_;
  Script script_;
  std::shared_ptr<FakeWelcome> last_;
  std::shared_ptr<FakeMain> main_ = std::make_shared<FakeMain>();
  std::weak_ptr<cAWBAppMgr> weak_;
  std::vector<std::shared_ptr<FakeGroups>> groups_;  // every Groups tab manager made, in order
};

}  // namespace awbtest
