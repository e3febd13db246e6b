// The plug-in manager over the built-in plug-in services, with a main window
// that records what is added to and removed from its workspace frame.
#include "configbuilder/workspace/cPIManagerCB.h"
#include "configbuilder/workspace/tests/cb_fixture.h"
#include "outside/plugins/tests/pcf_files.h"
#include "outside/plugins/vav_plugin.h"

#include <gtest/gtest.h>

using namespace pluginstest;

namespace {

// Records each plug-in info handed to the workspace and ignores the second argument.
class FakeWorkspace : public plugins::WorkspaceControl {
 public:
  void AttachPlugIn(const std::shared_ptr<const plugins::PlugInInfo>& info, const void*) override {
    attached.push_back(info);
  }
  std::vector<std::shared_ptr<const plugins::PlugInInfo>> attached;
};

class FakeWindow : public PIWorkspaceWindow {
 public:
  std::optional<plugins::WorkspaceControl*> AddControl(const QString& className, const QString& name) override {
    // The request is logged before failAdd is checked, so a refused add still shows in the log.
    log << "add " + className + " " + name;
    if (failAdd) return std::nullopt;
    // Each successful add replaces the workspace from the previous add.
    workspace = std::make_unique<FakeWorkspace>();
    return workspace.get();
  }
  void SetControlVisible(const QString& name, bool bVisible) override {
    log << QStringLiteral("visible %1 %2").arg(name).arg(bVisible);
  }
  void RemoveControl(const QString& name) override { log << "remove " + name; }

  QStringList log;
  bool failAdd = false;
  std::unique_ptr<FakeWorkspace> workspace;
};

class PIManager : public cbtest::CBTest {
 protected:
  void SetUp() override {
    CBTest::SetUp();
    folder_ = platform::testing::MakeTempFolder("pim");
    // Four programs. Two use PalixVAV. One names Retired, a plug-in listed in the catalogue but
    // not built in. One names no plug-in at all.
    writeCatalog(R"({"format": 1,
      "plugIns": [{"id": "PalixVAV", "helpFile": "vav.chm"}, {"id": "Retired"}],
      "programs": [
        {"programId": "99F3A75202030410", "deviceType": "PVC-100 VAV Controller", "firmwareRev": "2.10",
         "displayName": "PVC-100", "plugIn": "PalixVAV", "items": {"Model": "PVC-100"}},
        {"programId": "99F3A75205030420", "displayName": "PVC-200H", "plugIn": "PalixVAV", "items": {"Model": "PVC-200H"}},
        {"programId": "99F3A75209030499", "deviceType": "Old box", "plugIn": "Retired"},
        {"programId": "99F3A75209030497", "deviceType": "Sensor"}]})");
    // Records the file name of every selection event the manager raises.
    events_ = pim_.PCFSelectionChangedEvent.subscribe([this](const QString& f) { raised_ << f; });
  }
  void writeCatalog(const QByteArray& text) {
    WritePcf(folder_ + "/catalog.json", text);
    // Points the plug-in services at this catalogue file, so a later call replaces what they know.
    plugins::UseCatalogFile(folder_ + "/catalog.json");
  }
  QString pcf(const QString& name, const QByteArray& progID) {
    return WritePcf(folder_ + "/" + name, Header(progID) + "\nPalixVAV 1\n");
  }
  plugins::vav::VavPlugIn* vav() {
    // Null when there is no current device plug-in or it is not a VavPlugIn.
    return dynamic_cast<plugins::vav::VavPlugIn*>(pim_.PIServer()->CurrentDevicePlugIn().get());
  }

  QString folder_;
  cPIManagerCB pim_;
  FakeWindow frm_;
  QStringList raised_;
  platform::Subscription events_;
};

TEST_F(PIManager, ProgramInformationIsAskedOnceAndAnUnknownIdStaysUnknown) {
  EXPECT_EQ(pim_.GetDeviceType("99F3A75202030410"), "PVC-100 VAV Controller");
  EXPECT_EQ(pim_.GetFirmwareRev("99F3A75202030410"), "2.10");
  // An ID the catalogue lacks gives an empty device type.
  EXPECT_EQ(pim_.GetDeviceType("99F3A75201010101"), "");
  // The services learn both IDs later; the manager keeps its answers.
  writeCatalog(R"({"format": 1, "programs": [
      {"programId": "99F3A75202030410", "deviceType": "Renamed"},
      {"programId": "99F3A75201010101", "deviceType": "New box"}]})");
  EXPECT_EQ(pim_.GetDeviceType("99F3A75202030410"), "PVC-100 VAV Controller");
  // The ID first asked while unknown stays unknown after the catalogue learns it, just as the
  // known ID keeps its first device type.
  EXPECT_EQ(pim_.GetPIDInfo("99F3A75201010101"), nullptr);
  EXPECT_EQ(pim_.GetFirmwareRev("99F3A75201010101"), "");
  // An empty ID is no key and asks every time without harm.
  EXPECT_EQ(pim_.GetPIDInfo(""), nullptr);
  EXPECT_EQ(pim_.GetPIDInfo(""), nullptr);
}

TEST_F(PIManager, TheWorkspaceIsAddedOnTheFirstFeatureReusedAndRemovedWithTheSelection) {
  const QString a = pcf("a.pcf", kCooling);
  // Selecting a file loads its plug-in and clears the workspace first, but adds no control yet.
  pim_.PCFSelectionChanged(a, &frm_);
  EXPECT_EQ(raised_, QStringList{a});
  EXPECT_TRUE(pim_.HasReadyPlugIn());
  EXPECT_EQ(pim_.WorkspaceID(), "PalixVAV.Workspace");
  // The VAV plug-in offers two features.
  EXPECT_EQ(pim_.PIServer()->Features()->Count(), 2);
  EXPECT_EQ(pim_.PIServer()->CurrentDevicePlugIn()->HelpFile(), "vav.chm");
  EXPECT_EQ(frm_.log, QStringList{"remove ctlWorkspace"});  // the clearing before the load
  frm_.log.clear();

  pim_.RunPIFeature(plugins::vav::VavPlugIn::EditValues, &frm_);
  // The first feature adds a control named ctlWorkspace, of the class given by WorkspaceID, shows
  // it, and then attaches the current plug-in to it.
  EXPECT_EQ(frm_.log, (QStringList{"add PalixVAV.Workspace ctlWorkspace", "visible ctlWorkspace 1"}));
  ASSERT_EQ(frm_.workspace->attached.size(), 1u);
  EXPECT_EQ(frm_.workspace->attached[0], pim_.PIServer()->CurrentPlugIn());
  // The caption ends with the display name of the file's program entry.
  EXPECT_EQ(pim_.PIServer()->WorkspaceCaption(), "Palix Configuration Builder - PVC-100");
  EXPECT_EQ(vav()->currentFeature(), plugins::vav::VavPlugIn::EditValues);
  EXPECT_EQ(vav()->path(), a);

  // A second feature, and the same file again: nothing reloads.
  frm_.log.clear();
  pim_.RunPIFeature(plugins::vav::VavPlugIn::Summary, &frm_);
  pim_.PCFSelectionChanged(a, &frm_);
  // Running another feature, or selecting the same file again, neither adds, shows nor removes a
  // control.
  EXPECT_TRUE(frm_.log.isEmpty()) << frm_.log.join(", ").toStdString();
  EXPECT_EQ(frm_.workspace->attached.size(), 1u);
  EXPECT_EQ(vav()->currentFeature(), plugins::vav::VavPlugIn::Summary);
  // The selection event is raised even when nothing reloads.
  EXPECT_EQ(raised_, (QStringList{a, a}));

  // Another file takes the workspace away.
  const QString b = pcf("b.pcf", kReheat);
  pim_.PCFSelectionChanged(b, &frm_);
  // Selecting a new file removes the control, keeps a ready plug-in, and takes that file's program
  // information.
  EXPECT_EQ(frm_.log, QStringList{"remove ctlWorkspace"});
  EXPECT_FALSE(pim_.HasWorkspace());
  EXPECT_TRUE(pim_.HasReadyPlugIn());
  EXPECT_EQ(vav()->programIdInfo().DisplayName(), "PVC-200H");

  // No selection clears everything.
  pim_.PCFSelectionChanged("", &frm_);
  // An empty selection leaves no plug-in and no workspace ID, and is still raised.
  EXPECT_FALSE(pim_.HasReadyPlugIn());
  EXPECT_EQ(pim_.WorkspaceID(), "");
  EXPECT_EQ(raised_.last(), "");
}

TEST_F(PIManager, FilesWithoutAReadyPlugInLeaveNoWorkspaceButRaiseTheEvent) {
  // Five ways of having no ready plug-in: no header, an ID not in the catalogue, a known ID with
  // no plug-in, a plug-in that is not built in, and a missing file.
  const QString noHeader = WritePcf(folder_ + "/plain.pcf", QByteArray(300, 'x'));  // version 0
  const QString unknown = pcf("unknown.pcf", "99F3A75201010101");                   // not in the catalogue
  const QString noPlugIn = pcf("sensor.pcf", "99F3A75209030497");                   // known, no plug-in
  const QString failing = pcf("old.pcf", "99F3A75209030499");                       // plug-in not built in
  const QString missing = folder_ + "/gone.pcf";
  for (const QString& file : {noHeader, unknown, noPlugIn, failing, missing}) {
    // Each kind of failure starts from a ready plug-in, so the test also proves that the failure
    // clears it.
    pim_.PCFSelectionChanged(pcf("ok.pcf", kCooling), &frm_);
    ASSERT_TRUE(pim_.HasReadyPlugIn());
    raised_.clear();
    pim_.PCFSelectionChanged(file, &frm_);
    EXPECT_EQ(raised_, QStringList{file});
    EXPECT_FALSE(pim_.HasReadyPlugIn()) << file.toStdString();
    EXPECT_EQ(pim_.WorkspaceID(), "") << file.toStdString();
    // With no ready plug-in, a feature request adds no workspace.
    pim_.RunPIFeature(1, &frm_);
    EXPECT_FALSE(pim_.HasWorkspace()) << file.toStdString();
  }
  // The catalogue entry is still answered for the program whose plug-in failed.
  EXPECT_EQ(pim_.GetDeviceType("99F3A75209030499"), "Old box");
  // The plug-in that failed to load left no features behind.
  EXPECT_EQ(pim_.PIServer()->Features(), nullptr);
}

TEST_F(PIManager, AFeatureNeedsAFileThePlugInCanOpenAndRunsWithoutAWorkspaceControl) {
  const QString a = pcf("a.pcf", kCooling);
  pim_.PCFSelectionChanged(a, &frm_);
  // The file changed behind the manager's back into another device's.
  WritePcf(a, Header("99F3A75209030497") + "\n");
  frm_.log.clear();
  // Before running, the feature checks the file again. It now belongs to the sensor program, so no
  // control is added and no feature runs.
  pim_.RunPIFeature(plugins::vav::VavPlugIn::EditValues, &frm_);
  EXPECT_TRUE(frm_.log.isEmpty());
  EXPECT_EQ(vav()->currentFeature(), plugins::vav::VavPlugIn::None);

  const QString b = pcf("b.pcf", kCooling);
  pim_.PCFSelectionChanged(b, &frm_);
  frm_.failAdd = true;
  // When the window refuses the control, there is no workspace, yet the feature still runs.
  pim_.RunPIFeature(plugins::vav::VavPlugIn::Summary, &frm_);
  EXPECT_FALSE(pim_.HasWorkspace());
  EXPECT_EQ(vav()->currentFeature(), plugins::vav::VavPlugIn::Summary);
  // Without a window the feature runs all the same.
  pim_.RunPIFeature(plugins::vav::VavPlugIn::EditValues, nullptr);
  EXPECT_EQ(vav()->currentFeature(), plugins::vav::VavPlugIn::EditValues);
}

TEST_F(PIManager, OnlyTheFirstWorkspaceOfferCounts) {
  const QString a = pcf("a.pcf", kCooling);
  pim_.PCFSelectionChanged(a, &frm_);
  pim_.PIServer()->WorkspaceAvailable.raise(QStringLiteral("Other.Workspace"));
  // A second offer while a workspace ID is set is ignored.
  EXPECT_EQ(pim_.WorkspaceID(), "PalixVAV.Workspace");
  pim_.ClearWorkspace(nullptr);
  pim_.PIServer()->WorkspaceAvailable.raise(QStringLiteral("Other.Workspace"));
  // After the workspace is cleared, the next offer sets the ID.
  EXPECT_EQ(pim_.WorkspaceID(), "Other.Workspace");
}

// Names that differ only in letter case are two files: the one selected is
// the one the plug-in edits.
TEST_F(PIManager, ASiblingWhoseNameDiffersOnlyInCaseIsAnotherFile) {
  const QString room = pcf("Room.pcf", kCooling);
  const QString upper = pcf("ROOM.pcf", kReheat);
  pim_.PCFSelectionChanged(room, &frm_);
  pim_.RunPIFeature(plugins::vav::VavPlugIn::EditValues, &frm_);
  ASSERT_NE(vav(), nullptr);
  EXPECT_EQ(vav()->path(), room);
  frm_.log.clear();
  // The second file holds another program, so selecting it counts as a new file and removes the
  // control.
  pim_.PCFSelectionChanged(upper, &frm_);
  EXPECT_EQ(frm_.log, QStringList{"remove ctlWorkspace"});
  pim_.RunPIFeature(plugins::vav::VavPlugIn::EditValues, &frm_);
  ASSERT_NE(vav(), nullptr);
  // The plug-in edits the upper-case file and takes that file's program information.
  EXPECT_EQ(vav()->path(), upper);
  EXPECT_EQ(vav()->programIdInfo().DisplayName(), "PVC-200H");
}

}  // namespace
