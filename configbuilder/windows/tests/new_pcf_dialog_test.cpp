// The new-file dialog over a shared templates folder made in the test, a
// plug-in catalogue of the test's own and a current folder the test answers.
#include "common/startup.h"
#include "common/windows/event_boundary.h"
#include "configbuilder/windows/cfrmNewPCFDlg.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/tests/list_keys.h"
#include "configbuilder/windows/tests/dialog_fixture.h"
#include "configbuilder/workspace/cPIManagerCB.h"
#include "outside/plugins/plugin_catalog.h"
#include "outside/plugins/tests/pcf_files.h"
#include "outside/plugins/vav_configuration.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/help.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/widgets/real_modal.h"
#include "platform/testing/widgets/scripted_modals.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

using platform::testing::ScriptedBoxes;
using platform::testing::ScriptedModals;
using pluginstest::Header;
using pluginstest::WritePcf;

namespace {

// SetUp's catalogue pairs these IDs with rows. The list test shows three rows: kSensor drops for
// lack of a plug-in and kUnknown for lack of a catalogue entry.
const QByteArray kCooling = "99F3A75202030410";  // "PVC-100 VAV Controller"
const QByteArray kReheat = "99F3A75205030420";   // "pvc-100 vav controller": the same but for case
const QByteArray kFanCoil = "99F3A75209030430";  // "Fan/Coil Unit", listed only as <ID>.old.pcft
const QByteArray kSensor = "99F3A7520A030440";   // no plug-in
const QByteArray kUnknown = "99F3A7520B030450";  // not in the catalogue

// The template body is pluginstest's header for the ID, a PalixVAV line and a comment with the ID.
// Comparing a created file's contents with it identifies which template was copied.
QByteArray Template(const QByteArray& progID) { return Header(progID) + "\nPalixVAV 1\n# " + progID + "\n"; }

QByteArray ReadAll(const QString& path) { return pluginstest::ReadAll(path); }

// Each test gets its own catalogue and its own current folder. open() wires the dialog's two query
// signals to the fixture's fields.
class NewPCFDialog : public dialogtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    const QString own = platform::testing::MakeTempFolder("catalog");
    WritePcf(own + "/catalog.json", R"({"format": 1, "plugIns": [{"id": "PalixVAV"}], "programs": [
      {"programId": "99F3A75202030410", "deviceType": "PVC-100 VAV Controller", "firmwareRev": "2.10",
       "plugIn": "PalixVAV", "items": {"Model": "PVC-100"}},
      {"programId": "99F3A75205030420", "deviceType": "pvc-100 vav controller", "firmwareRev": "3.20",
       "plugIn": "PalixVAV", "items": {"Model": "PVC-200H"}},
      {"programId": "99F3A75209030430", "deviceType": "Fan/Coil Unit", "firmwareRev": "1.00", "plugIn": "PalixVAV"},
      {"programId": "99F3A7520A030440", "deviceType": "Sensor", "firmwareRev": "1.00"}]})");
    // The list takes device type, firmware rev, plug-in and items such as Model from this file,
    // keyed by program ID. The Sensor entry names no plugIn.
    plugins::UseCatalogFile(own + "/catalog.json");
    // The folder that the GetCurrentFolder handler reports, fresh for each test, so created files
    // can be checked in isolation.
    current_ = platform::testing::MakeTempFolder("current");
  }

  // The shared folder with every kind of file the list must sort out.
  void writeTemplates() {
    // Only the files named exactly <ID>.pcft (in any case of the extension) or <ID>.old.pcft are
    // meant to be listed. The copy, lower-case ID, .pcf and broken files are decoys the list must
    // skip.
    const QString f = makeConfigsFolder();
    WritePcf(f + "/" + kCooling + ".pcft", Template(kCooling));
    WritePcf(f + "/" + kReheat + ".PCFT", Template(kReheat));
    WritePcf(f + "/" + kFanCoil + ".old.pcft", Template(kFanCoil));
    WritePcf(f + "/" + kSensor + ".pcft", Template(kSensor));
    WritePcf(f + "/" + kUnknown + ".pcft", Template(kUnknown));
    WritePcf(f + "/Copy of " + kCooling + ".pcft", Template(kCooling));             // name is not the program ID
    WritePcf(f + "/" + QString(kCooling).toLower() + ".pcft", Template(kCooling));  // nor in another case
    WritePcf(f + "/" + kCooling + ".pcf", Template(kCooling));                      // no template
    WritePcf(f + "/broken.pcft", "Palix");
  }

  // A dialog wired as the main window wires it, shown (and so loaded).
  std::unique_ptr<cfrmNewPCFDlg> open() {
    auto dlg = std::make_unique<cfrmNewPCFDlg>();
    // DirectConnection runs the handler inside the emit, so the out-parameter is filled before the
    // dialog reads it. A queued call would not fill it in time.
    QObject::connect(
        dlg.get(), &cfrmNewPCFDlg::GetCurrentFolder, dlg.get(), [this](QString& s) { s = current_; },
        Qt::DirectConnection);
    QObject::connect(
        dlg.get(), &cfrmNewPCFDlg::GetPIManager, dlg.get(),
        [this](cPIManagerCB*& o) {
          // managerAsked_ counts requests. With givePIManager_ false the answer is null, which
          // gives the case without a plug-in manager.
          ++managerAsked_;
          o = givePIManager_ ? &pim_ : nullptr;
        },
        Qt::DirectConnection);
    dlg->show();
    return dlg;
  }

  // Row, Column and Headers read cell and header texts. They assume every cell has an item.
  static QStringList Row(const cfrmNewPCFDlg& dlg, int r) {
    QStringList cells;
    for (int c = 0; c < dlg.fgNewList->columnCount(); ++c) cells << dlg.fgNewList->item(r, c)->text();
    return cells;
  }
  static QStringList Column(const cfrmNewPCFDlg& dlg, int c) {
    QStringList cells;
    for (int r = 0; r < dlg.fgNewList->rowCount(); ++r) cells << dlg.fgNewList->item(r, c)->text();
    return cells;
  }
  static QStringList Headers(const cfrmNewPCFDlg& dlg) {
    QStringList headers;
    for (int c = 0; c < dlg.fgNewList->columnCount(); ++c) headers << dlg.fgNewList->horizontalHeaderItem(c)->text();
    return headers;
  }
  // The sort mark is kept as header-item data at Qt::UserRole + 1: SortUp, SortDn or empty.
  static QString Mark(const cfrmNewPCFDlg& dlg, int c) {
    return dlg.fgNewList->horizontalHeaderItem(c)->data(Qt::UserRole + 1).toString();
  }
  // Clicks the centre of the row's column-0 cell in viewport coordinates, as a user would, so the
  // selection handlers run.
  static void ClickRow(cfrmNewPCFDlg& dlg, int r) {
    const QRect cell = dlg.fgNewList->visualItemRect(dlg.fgNewList->item(r, 0));
    QTest::mouseClick(dlg.fgNewList->viewport(), Qt::LeftButton, {}, cell.center());
  }
  static void ClickHeader(cfrmNewPCFDlg& dlg, int c) {
    QHeaderView* header = dlg.fgNewList->horizontalHeader();
    // Clicks 10 pixels into the section at half the header height, so the section itself is hit
    // and not its border.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + 10, header->height() / 2));
  }

  QString current_;
  cPIManagerCB pim_;
  // When false, GetPIManager answers null.
  bool givePIManager_ = true;
  // How often the dialog asked for the plug-in manager; loading the list asks once.
  int managerAsked_ = 0;
};

// Of the nine files written only three become rows. The test also pins the title, labels, help
// context 1, the default columns and the layout.
TEST_F(NewPCFDialog, ListsTheUsableTemplatesWithTheDefaultColumnsSorted) {
  writeTemplates();
  auto dlg = open();
  EXPECT_EQ(dlg->windowTitle(), "New Palix Configuration File");
  EXPECT_EQ(dlg->Label1->text(), "&Select a device configuration template:");
  EXPECT_EQ(dlg->chkLaunchConfig->accessibleName(), "Launch plug-in Configuration editor");
  EXPECT_EQ(platform::HelpContextID(dlg.get()), 1);
  EXPECT_EQ(managerAsked_, 1);
  EXPECT_EQ(Headers(*dlg), QStringList({"Device Type", "Rev", "Program ID"}));
  ASSERT_EQ(dlg->fgNewList->rowCount(), 3);
  // Column 0 ascending; rows equal but for case ordered by program ID.
  EXPECT_EQ(Row(*dlg, 0), QStringList({"Fan/Coil Unit", "1.00", "99F3A7-5209-0304-30"}));
  // Program IDs are shown in dashed 6-4-4-2 groups, so 99F3A75202030410 appears as
  // 99F3A7-5202-0304-10.
  EXPECT_EQ(Row(*dlg, 1), QStringList({"PVC-100 VAV Controller", "2.10", "99F3A7-5202-0304-10"}));
  EXPECT_EQ(Row(*dlg, 2), QStringList({"pvc-100 vav controller", "3.20", "99F3A7-5205-0304-20"}));
  EXPECT_EQ(Mark(*dlg, 0), "SortUp");
  // By default the Rev column is 960 twips wide.
  EXPECT_EQ(twips::FromPixelsX(dlg->fgNewList->columnWidth(1)), 960);

  // Nothing selected, also once the list has the focus: OK stays disabled
  // whatever is typed.
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  // Focus makes row 0 current but chooses nothing. SelectedRow counts chosen rows from 1, so 0
  // here means none, while clicking row 1 later gives 2.
  QApplication::sendEvent(dlg->fgNewList, &focusIn);
  EXPECT_EQ(dlg->fgNewList->currentRow(), 0);  // current, not chosen
  EXPECT_EQ(dlg->SelectedRow(), 0);
  EXPECT_EQ(dlg->txtFilename->text(), "");
  QTest::keyClicks(dlg->txtFilename, "abc");
  EXPECT_FALSE(dlg->cmdOK->isEnabled());

  // The layout: list over the name box over the buttons, Help at the right.
  EXPECT_LT(dlg->fgNewList->geometry().bottom(), dlg->lblFilename->y());
  EXPECT_LT(dlg->lblFilename->geometry().bottom(), dlg->txtFilename->y());
  EXPECT_LT(dlg->txtFilename->geometry().bottom(), dlg->cmdOK->y());
  EXPECT_LT(dlg->cmdOK->geometry().right(), dlg->cmdCancel->x());
  EXPECT_LT(dlg->cmdCancel->geometry().right(), dlg->cmdHelp->x());
  EXPECT_LT(dlg->cmdHelp->geometry().right(), dlg->width());
  EXPECT_EQ(dlg->chkLaunchConfig->geometry().center().y(), dlg->cmdOK->geometry().center().y());
  // The row is chosen only so the saved screenshot shows a selection.
  ClickRow(*dlg, 1);
  EXPECT_TRUE(dlg->grab().save(ShotFolder() + "/cfrmNewPCFDlg.png"));
}

// An error nobody catches in OK (here the owner cannot say its current
// folder), raised inside the dialog's own loop: it is reported as an
// unhandled error and ends the program.
TEST_F(NewPCFDialog, AnErrorInOKIsReportedAndEndsTheProgram) {
  writeTemplates();
  int ended = 0;
  // The reporter is kept but the end action only counts, so the test process survives the
  // simulated end.
  platform::boundary::SetUnhandledErrorEnd({platform::boundary::ReportUnhandledError, [&] { ++ended; }});
  cfrmNewPCFDlg dlg;
  QObject::connect(
      &dlg, &cfrmNewPCFDlg::GetCurrentFolder, &dlg,
      [](QString&) { platform::Raise(platform::err::PathNotFound, "Path not found: the current folder is gone"); },
      Qt::DirectConnection);
  QObject::connect(
      &dlg, &cfrmNewPCFDlg::GetPIManager, &dlg, [this](cPIManagerCB*& o) { o = &pim_; }, Qt::DirectConnection);
  // RealModalLoop runs the dialog's own modal loop and hands the dialog to then() once it is up.
  // The OK click and the error it raises therefore happen inside that loop.
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* dialog) {
    auto* d = qobject_cast<cfrmNewPCFDlg*>(dialog);
    ASSERT_NE(d, nullptr);
    ASSERT_GT(d->fgNewList->rowCount(), 0);
    ClickRow(*d, 0);
    platform::testing::PostClick(dialog, "cmdOK");
  });
  ScriptedBoxes boxes;
  // The report box has an empty title, the error number and text, and the critical icon.
  boxes.expect("", "Error 76: Path not found: the current folder is gone").icon(platform::mb::Critical);
  platform::ShowModal(&dlg);
  EXPECT_EQ(ended, 1);
  // Exit status 1 confirms the end went through the unhandled-error path.
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
}

// With no configs folder the manager is not even asked, and the list keeps its three default
// columns with no rows. With a folder but no manager the list is empty, and OK stays disabled even
// with a name typed.
TEST_F(NewPCFDialog, WithoutFolderOrPlugInManagerTheListIsEmpty) {
  {
    auto dlg = open();  // no shared folder
    EXPECT_EQ(managerAsked_, 0);
    EXPECT_EQ(dlg->fgNewList->rowCount(), 0);
    EXPECT_EQ(dlg->fgNewList->columnCount(), 3);
  }
  writeTemplates();
  givePIManager_ = false;
  auto dlg = open();
  EXPECT_EQ(managerAsked_, 1);
  EXPECT_EQ(dlg->fgNewList->rowCount(), 0);
  QTest::keyClicks(dlg->txtFilename, "abc");
  EXPECT_FALSE(dlg->cmdOK->isEnabled());
}

// NewPCFData.xml in the configs folder replaces the default columns. Each DataItem gives a header,
// a catalogue item, an alignment, a width in twips and, with PID Yes, the column that holds the
// program ID.
TEST_F(NewPCFDialog, TheColumnFileGivesTheColumnsAndAnUnusableOneTheDefaults) {
  writeTemplates();
  WritePcf(configs_ + "/NewPCFData.xml", R"(<?xml version="1.0"?>
<NewPCFData>
  <DataItem PID="No" Alignment="c" Width="1500 twips"><ColumnHeader>Model</ColumnHeader><ItemName>Model</ItemName></DataItem>
  <DataItem PID="Yes" Alignment="C" Width="2000"><ColumnHeader>ID</ColumnHeader><ItemName>ProgramID</ItemName></DataItem>
  <DataItem PID="No" Alignment="R" Width="none"><ColumnHeader>Firmware</ColumnHeader><ItemName>FirmRev</ItemName></DataItem>
  <DataItem PID="No" Alignment="L" Width="900"><ColumnHeader>Unknown</ColumnHeader><ItemName>NoSuchItem</ItemName></DataItem>
</NewPCFData>)");
  {
    auto dlg = open();
    EXPECT_EQ(Headers(*dlg), QStringList({"Model", "ID", "Firmware", "Unknown"}));
    // Sorted by model, an empty cell first; the program-ID column formatted.
    EXPECT_EQ(Column(*dlg, 0), QStringList({"", "PVC-100", "PVC-200H"}));
    EXPECT_EQ(Column(*dlg, 1), QStringList({"99F3A7-5209-0304-30", "99F3A7-5202-0304-10", "99F3A7-5205-0304-20"}));
    // NoSuchItem is not in the catalogue, so its column exists but every cell is empty.
    EXPECT_EQ(Column(*dlg, 3), QStringList({"", "", ""}));
    const auto alignment = [&](int c) {
      return dlg->fgNewList->item(0, c)->textAlignment() & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(0), Qt::AlignLeft);  // "c" is not "C"
    EXPECT_EQ(alignment(1), Qt::AlignHCenter);
    EXPECT_EQ(alignment(2), Qt::AlignRight);
    // "1500 twips" is read as 1500; the tolerance of one pixel's twips absorbs rounding.
    EXPECT_NEAR(twips::FromPixelsX(dlg->fgNewList->columnWidth(0)), 1500, twips::PerPixelX());
    EXPECT_NEAR(twips::FromPixelsX(dlg->fgNewList->columnWidth(2)), 600, twips::PerPixelX());  // no number: raised
    // The program ID taken at OK is the marked column's.
    dlg->fgNewList->setCurrentCell(1, 0);
    EXPECT_EQ(dlg->SelectedProgramID(), "99F3A7-5202-0304-10");
    EXPECT_EQ(dlg->txtFilename->text(), "NewPVC-100Config.pcf");
  }
  // A malformed file, or one that breaks a rule, is ignored as a whole.
  for (const QByteArray& xml : {QByteArray("<NewPCFData><DataItem PID=\"Yes\""),
                                QByteArray("<NewPCFData><DataItem PID=\"Yes\" Alignment=\"L\"><ColumnHeader>A"
                                           "</ColumnHeader><ItemName>ProgramID</ItemName></DataItem></NewPCFData>")}) {
    // The first text is cut off mid-element. The second is well-formed yet still rejected, and
    // either way the three default columns and rows come back.
    WritePcf(configs_ + "/NewPCFData.xml", xml);
    auto dlg = open();
    EXPECT_EQ(Headers(*dlg), QStringList({"Device Type", "Rev", "Program ID"})) << xml.toStdString();
    EXPECT_EQ(dlg->fgNewList->rowCount(), 3);
  }
}

TEST_F(NewPCFDialog, TabShiftTabAndCtrlTabLeaveTheTemplateList) {
  writeTemplates();
  auto dlg = open();
  // The dialog has to be the active window for QApplication::focusWidget to follow the key
  // presses.
  QApplication::setActiveWindow(dlg.get());
  ASSERT_GT(dlg->fgNewList->rowCount(), 1);
  // Each key in kLeaveKeys must move focus out of the list. Forward keys land on txtFilename; the
  // others only have to leave.
  for (const auto& k : listkeys::kLeaveKeys) {
    dlg->fgNewList->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), dlg->fgNewList);
    QTest::keyClick(dlg->fgNewList, k.key, k.mods);
    if (k.forward) {
      EXPECT_EQ(QApplication::focusWidget(), dlg->txtFilename) << k.mods.toInt();
    } else {
      EXPECT_NE(QApplication::focusWidget(), dlg->fgNewList) << k.mods.toInt();
    }
  }
}

// Tabbed to, the list names its current template (Space, which chooses it,
// is then heard as the current row selected).
TEST_F(NewPCFDialog, TheTemplateListNamesItsCurrentTemplateAsTheKeyboardComes) {
  writeTemplates();
  auto dlg = open();
  QApplication::setActiveWindow(dlg.get());
  dlg->txtFilename->setFocus();
  // Records accessibility focus announcements. The last must be the current row's column-0 text
  // once the list gains focus backwards.
  platform::testing::AccessibleEvents events;
  dlg->fgNewList->setFocus(Qt::BacktabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_GE(dlg->fgNewList->currentRow(), 0);
  EXPECT_EQ(events.focused().value(events.focused().size() - 1),
            dlg->fgNewList->item(dlg->fgNewList->currentRow(), 0)->text());
  EXPECT_EQ(dlg->SelectedRow(), 0);
  QTest::keyClick(dlg->fgNewList, Qt::Key_Space);
  // Space chooses the current row, so SelectedRow, counted from 1, becomes currentRow + 1.
  EXPECT_EQ(dlg->SelectedRow(), dlg->fgNewList->currentRow() + 1);
}

TEST_F(NewPCFDialog, SelectingProposesANameUntilAKeyIsPressed) {
  writeTemplates();
  auto dlg = open();
  // Row 1 is the PVC-100 row, chosen as SelectedRow 2. The name box gets New + device type +
  // Config.pcf, and OK enables.
  ClickRow(*dlg, 1);
  EXPECT_EQ(dlg->SelectedRow(), 2);
  EXPECT_EQ(dlg->txtFilename->text(), "NewPVC-100 VAV ControllerConfig.pcf");
  EXPECT_TRUE(dlg->cmdOK->isEnabled());
  // A device type with "/" in it is proposed without it.
  ClickRow(*dlg, 0);
  // While the name is untouched, choosing another row replaces the proposal, here with the "/" of
  // Fan/Coil Unit removed.
  EXPECT_EQ(dlg->txtFilename->text(), "NewFanCoil UnitConfig.pcf");
  EXPECT_EQ(dlg->fgNewList->selectedItems().size(), 3);  // one row

  // A refused key is dropped, but from then on the name is the technician's.
  dlg->txtFilename->setFocus();
  dlg->txtFilename->end(false);
  // The refused "/" leaves the text unchanged, but the key still counts as editing. Choosing row 2
  // afterwards keeps the name, while the program ID follows the new row.
  QTest::keyClick(dlg->txtFilename, '/');
  EXPECT_EQ(dlg->txtFilename->text(), "NewFanCoil UnitConfig.pcf");
  ClickRow(*dlg, 2);
  EXPECT_EQ(dlg->txtFilename->text(), "NewFanCoil UnitConfig.pcf");
  EXPECT_EQ(dlg->SelectedProgramID(), "99F3A7-5205-0304-20");

  dlg->txtFilename->clear();
  QTest::keyClicks(dlg->txtFilename, "a\\b:c*d?e<f>g|h\"i/j");
  EXPECT_EQ(dlg->txtFilename->text(), "abcdefghij");
  dlg->txtFilename->selectAll();
  QTest::keyClicks(dlg->txtFilename, "   ");
  EXPECT_FALSE(dlg->cmdOK->isEnabled());  // blanks only
  // A pasted name with a character a file name cannot hold is refused whole.
  dlg->txtFilename->setText("abc");
  dlg->txtFilename->selectAll();
  // insert replaces the selection with "../x". Since it holds "/", the whole paste is rejected and
  // abc stays.
  dlg->txtFilename->insert("../x");
  EXPECT_EQ(dlg->txtFilename->text(), "abc");
}

// A name without an extension gets .pcf. .PCF in upper case is kept as typed, and any other
// extension gets .pcf appended.
TEST_F(NewPCFDialog, OKCreatesTheFileFromTheSelectedTemplate) {
  writeTemplates();
  const struct {
    const char* typed;
    const char* created;
  } names[] = {{"abc", "abc.pcf"}, {"abc.PCF", "abc.PCF"}, {"abc.txt", "abc.txt.pcf"}};
  for (const auto& n : names) {
    ScriptedModals modals;
    auto dlg = open();
    // Hidden so that ShowModal opens it and the scripted handler can show and drive it.
    dlg->hide();
    modals.onNext([&](QWidget* w) {
      auto* d = qobject_cast<cfrmNewPCFDlg*>(w);
      d->show();
      ClickRow(*d, 2);
      QTest::mouseClick(d->chkLaunchConfig, Qt::LeftButton);
      d->txtFilename->setFocus();
      d->txtFilename->selectAll();
      QTest::keyClicks(d->txtFilename, n.typed);
      QTest::keyClick(d->txtFilename, Qt::Key_Return);  // OK is the default button
      EXPECT_FALSE(d->isVisible());
      EXPECT_EQ(d->txtFilename->text(), n.created);
      // The handler reports the dialog's own result, Accepted after OK.
      return d->result();
    });
    EXPECT_EQ(platform::ShowModal(dlg.get()), QDialog::Accepted);
    EXPECT_EQ(dlg->Filename(), current_ + "/" + n.created);
    EXPECT_TRUE(dlg->ShowConfig());
    // Row 2 after the default sort is the reheat template, and the new file is a byte copy of it.
    EXPECT_EQ(ReadAll(dlg->Filename()), Template(kReheat)) << n.typed;
    dlg.reset();
    // The ticked box is stored as ShowNewConfig. It is reset so the next pass opens unticked and
    // its click ticks it again.
    EXPECT_TRUE(modMain::g_oRegistry->ShowNewConfig());
    modMain::g_oRegistry->setShowNewConfig(false);
  }
}

// Four cases cross read-only with the answer. The question's text is resource 5212 for a read-only
// target and 5211 otherwise, with the path filled in, and its default is the second button.
TEST_F(NewPCFDialog, AnExistingFileIsReplacedOnlyAfterYes) {
  writeTemplates();
  const QString target = current_ + "/Box.pcf";
  const struct {
    bool readOnly;
    int answer;
  } cases[] = {{false, platform::mr::No},
               {true, platform::mr::No},
               {false, platform::mr::Yes},
               {true, platform::mr::Yes}};
  for (const auto& c : cases) {
    WritePcf(target, "the technician's file");
    // Read-only is made by dropping WriteOwner. Write permission is restored at the end of the
    // pass so the next WritePcf can write.
    QFile::setPermissions(target, c.readOnly ? QFile::ReadOwner : QFile::ReadOwner | QFile::WriteOwner);
    auto dlg = open();
    ClickRow(*dlg, 1);
    // "Box" gets .pcf appended and so names the existing target.
    dlg->txtFilename->setText("Box");
    ScriptedBoxes boxes;
    const QString text = modMain::ReplaceTextToken(modMain::LoadResText(c.readOnly ? 5212 : 5211), target);
    boxes.expect("File Already Exists", text)
        .buttons(platform::mb::YesNo)
        .icon(platform::mb::Question)
        .defaultButton(2)
        .answer(c.answer);
    dlg->cmdOK->click();
    // On Yes the template replaces the file and leaves it writable. On No the dialog stays with
    // focus in the name box and the file untouched.
    if (c.answer == platform::mr::Yes) {
      EXPECT_FALSE(dlg->isVisible());
      EXPECT_EQ(dlg->Filename(), target);
      EXPECT_EQ(ReadAll(target), Template(kCooling));
      EXPECT_TRUE(QFile::permissions(target) & QFile::WriteOwner);
    } else {
      EXPECT_TRUE(dlg->isVisible());
      EXPECT_EQ(dlg->Filename(), "");
      EXPECT_EQ(dlg->focusWidget(), dlg->txtFilename);
      EXPECT_EQ(ReadAll(target), "the technician's file");
    }
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  }
  // Confirms that 5212 is the read-only variant of the question.
  EXPECT_TRUE(QString(modMain::LoadResText(5212)).startsWith("A read-only file with the name you entered"));
}

// Escape and the close button on the overwrite question answer No, with
// either button focused: the file stays byte for byte as it was.
TEST_F(NewPCFDialog, EscapeOrTheCloseButtonOnTheOverwriteQuestionKeepsTheFile) {
  writeTemplates();
  const QString target = current_ + "/VAV-101.pcf";
  // The contents differ from every template, so any overwrite would show.
  const QByteArray original = Template(kReheat) + "the technician's settings\n";
  WritePcf(target, original);
  for (const bool escape : {true, false}) {
    for (const QMessageBox::StandardButton focused : {QMessageBox::No, QMessageBox::Yes}) {
      SCOPED_TRACE(testing::Message() << (escape ? "Escape" : "close button") << ", focus on " << focused);
      auto dlg = open();
      ClickRow(*dlg, 1);
      dlg->txtFilename->setText("VAV-101");
      // RealBoxes lets the handler act on the QMessageBox actually shown, so Escape and close go
      // through Qt's own handling.
      platform::testing::RealBoxes boxes;
      boxes.then([&](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "File Already Exists");
        box->button(focused)->setFocus();
        if (escape) QTest::keyClick(box, Qt::Key_Escape);
        else box->close();
      });
      dlg->cmdOK->click();
      // Exactly one question is shown, the dialog stays open with no file name, and the file is
      // unchanged.
      EXPECT_EQ(boxes.shown().size(), 1);
      EXPECT_TRUE(dlg->isVisible());
      EXPECT_EQ(dlg->Filename(), "");
      EXPECT_EQ(ReadAll(target), original);
    }
  }
}

// OK fails in four ways after the list was built: a template present only as .old.pcft, a template
// deleted after listing, a removed current folder and an empty current folder. Each must report
// message 5002 naming the file with the error number and text, keep the dialog open and create
// nothing.
TEST_F(NewPCFDialog, NothingCreatedIsNeverReportedAsSuccess) {
  writeTemplates();
  struct Case {
    const char* what;
    int row;                         // 0 the fan-coil unit (only its .old template), 1 the cooling box
    std::function<void()> before;    // after the list was built, before OK
    std::function<QString()> named;  // the file the message names
    long error;
  };
  const Case cases[] = {
      {"only <ID>.old.pcft", 0, [] {}, [this] { return configs_ + "/" + kFanCoil + ".pcft"; },
       platform::err::FileNotFound},
      {"the template vanished", 1,
       [this] {
         QFile::remove(configs_ + "/" + kCooling + ".pcft");
         // The lower-case copy goes too, so no file with the ID in either case remains.
         QFile::remove(configs_ + "/" + QString(kCooling).toLower() + ".pcft");
       },
       [this] { return configs_ + "/" + kCooling + ".pcft"; }, platform::err::FileNotFound},
      {"the current folder is gone", 2, [this] { QDir(current_).removeRecursively(); },
       [this] { return current_ + "/x.pcf"; }, platform::err::FileNotFound},
      {"no current folder", 2, [this] { current_.clear(); }, [] { return QString("x.pcf"); },
       platform::err::PathNotFound},
  };
  const QString folder = current_;
  for (const Case& c : cases) {
    // Each pass restores current_, its folder and the cooling template, since earlier cases
    // removed them.
    current_ = folder;
    QDir().mkpath(current_);
    if (!QFile::exists(configs_ + "/" + kCooling + ".pcft"))
      WritePcf(configs_ + "/" + kCooling + ".pcft", Template(kCooling));
    auto dlg = open();
    ClickRow(*dlg, c.row);
    dlg->txtFilename->setText("x");
    c.before();
    ScriptedBoxes boxes;
    // The expected message is built from the same error number and standard text the dialog
    // reports.
    const platform::Error e(c.error, platform::StandardText(c.error));
    boxes.expect("New Palix Configuration File", modMain::LoadMsg(5002, c.named(), e.number(), e.description()))
        .buttons(platform::mb::OKOnly)
        .icon(platform::mb::Critical);
    dlg->cmdOK->click();
    EXPECT_TRUE(dlg->isVisible()) << c.what;
    EXPECT_EQ(dlg->Filename(), "") << c.what;
    EXPECT_FALSE(QFile::exists(folder + "/x.pcf")) << c.what;
    // remaining() 0 means the expected box was actually shown.
    EXPECT_EQ(boxes.remaining(), 0) << c.what;
  }
}

// Clicking the sorted column reverses it, while clicking another column sorts it ascending and
// clears the old mark. The chosen template follows its row through each re-sort, and the next
// dialog reuses the last sort.
TEST_F(NewPCFDialog, HeaderClicksSortAndTheSelectedTemplateStaysTheOneTaken) {
  writeTemplates();
  {
    auto dlg = open();
    ClickRow(*dlg, 2);  // the reheat box, last in ascending order
    ASSERT_EQ(dlg->SelectedProgramID(), "99F3A7-5205-0304-20");
    ClickHeader(*dlg, 0);
    EXPECT_EQ(Column(*dlg, 2), QStringList({"99F3A7-5205-0304-20", "99F3A7-5202-0304-10", "99F3A7-5209-0304-30"}));
    EXPECT_EQ(Mark(*dlg, 0), "SortDn");
    // After the descending sort the reheat row comes first: SelectedRow 1 counts from 1, and
    // selectedItems' row 0 counts from 0.
    EXPECT_EQ(dlg->SelectedRow(), 1);
    EXPECT_EQ(dlg->fgNewList->selectedItems().first()->row(), 0);
    ClickHeader(*dlg, 1);  // another column: ascending
    EXPECT_EQ(Column(*dlg, 1), QStringList({"1.00", "2.10", "3.20"}));
    EXPECT_EQ(Mark(*dlg, 1), "SortUp");
    EXPECT_EQ(Mark(*dlg, 0), "");
    EXPECT_EQ(dlg->SelectedProgramID(), "99F3A7-5205-0304-20");
    dlg->txtFilename->setText("Sorted");
    dlg->cmdOK->click();
    EXPECT_EQ(ReadAll(dlg->Filename()), Template(kReheat));
  }
  // The next opening sorts as the last one left it.
  auto dlg = open();
  EXPECT_EQ(Column(*dlg, 1), QStringList({"1.00", "2.10", "3.20"}));
  EXPECT_EQ(Mark(*dlg, 1), "SortUp");
}

// Cancel creates nothing and leaves Filename empty, yet the tick of chkLaunchConfig and the moved
// position persist. The position is kept in the registry as twips "x,y" and the tick as
// ShowNewConfig, which the next dialog opens with.
TEST_F(NewPCFDialog, CancelCreatesNothingAndKeepsTheCheckBox) {
  writeTemplates();
  platform::ClearHelpRequests();
  auto dlg = open();
  EXPECT_FALSE(dlg->chkLaunchConfig->isChecked());
  ClickRow(*dlg, 1);
  QTest::mouseClick(dlg->chkLaunchConfig, Qt::LeftButton);
  {
    platform::testing::ScriptedBoxes boxes;
    // With no help file, Help shows a box saying so for context 1, and the request is still
    // recorded.
    ExpectNoHelpFile(boxes, 1);
    dlg->cmdHelp->click();
  }
  ASSERT_EQ(platform::HelpRequests().size(), 1);
  EXPECT_EQ(platform::HelpRequests()[0].context, 1);
  dlg->move(40, 60);  // the technician moves it
  dlg->cmdCancel->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->Filename(), "");
  dlg.reset();
  EXPECT_TRUE(QDir(current_).isEmpty());
  EXPECT_TRUE(modMain::g_oRegistry->ShowNewConfig());
  EXPECT_EQ(modMain::g_oRegistry->NewPCFWindowPos(),
            QString("%1,%2").arg(twips::FromPixelsX(40)).arg(twips::FromPixelsY(60)));
  dlg = open();
  EXPECT_TRUE(dlg->chkLaunchConfig->isChecked());
  dlg->close();  // the close box
  EXPECT_EQ(dlg->Filename(), "");
}

TEST_F(NewPCFDialog, TheDemoSitesTemplatesAreListed) {
  // An empty catalogue path drops the test's own catalogue before the demo templates are copied
  // from the program folder.
  plugins::UseCatalogFile("");
  makeConfigsFolder();
  const QDir demo(platform::ProgramFolder() + "/demo/templates");
  for (const QString& name : demo.entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(demo.filePath(name), configs_ + "/" + name));
  auto dlg = open();
  EXPECT_EQ(Headers(*dlg), QStringList({"Device Type", "Rev", "Model", "Program ID"}));
  ASSERT_EQ(dlg->fgNewList->rowCount(), 2);
  EXPECT_EQ(Row(*dlg, 0), QStringList({"PVC-100 VAV Controller", "2.10", "PVC-100", "99F3A7-5202-0304-10"}));
  EXPECT_EQ(Row(*dlg, 1), QStringList({"PVC-200H VAV Controller", "3.20", "PVC-200H", "99F3A7-5205-0304-20"}));
  // A file made from a demo template opens in the plug-in with its model's
  // defaults.
  ClickRow(*dlg, 1);
  dlg->cmdOK->click();
  // With no name typed, OK uses the proposal New + device type + Config.pcf.
  ASSERT_EQ(dlg->Filename(), current_ + "/NewPVC-200H VAV ControllerConfig.pcf");
  const auto* model = plugins::vav::Model::Find("PVC-200H");
  ASSERT_NE(model, nullptr);
  const auto config = plugins::vav::Configuration::Read(dlg->Filename(), *model);
  EXPECT_FALSE(config.modified());
}

}  // namespace

namespace {

// Whatever the catalogue calls a program, only a template inside the
// templates folder is copied, every OK that creates nothing says why, and a
// link in the new file's place is asked about and replaced, never written
// through.
TEST_F(NewPCFDialog, OnlyATemplateOfTheFolderIsCopiedAndNeverThroughALink) {
  writeTemplates();
  // The program-ID cells come from a catalogue item the catalogue fills.
  WritePcf(configs_ + "/NewPCFData.xml", R"(<NewPCFData>
  <DataItem PID="Yes" Alignment="L" Width="2000"><ColumnHeader>ID</ColumnHeader><ItemName>Code</ItemName></DataItem>
</NewPCFData>)");
  const QString own = platform::testing::MakeTempFolder("catalog");
  WritePcf(own + "/catalog.json", R"({"format": 1, "plugIns": [{"id": "PalixVAV"}], "programs": [
      {"programId": "99F3A75202030410", "plugIn": "PalixVAV", "items": {"Code": "99F3A75202030410"}},
      {"programId": "99F3A75205030420", "plugIn": "PalixVAV", "items": {"Code": "../outside/x1234"}},
      {"programId": "99F3A7520A030440", "plugIn": "PalixVAV", "items": {"Code": "short"}}]})");
  plugins::UseCatalogFile(own + "/catalog.json");
  // A .pcft sits outside the templates folder at the path the bad Code leads to, so a refusal
  // shows that path was not followed.
  QDir().mkpath(configs_ + "/../outside");
  WritePcf(configs_ + "/../outside/x1234.pcft", "not one of the templates");
  // Finds the row whose ID, with dashes removed, equals id. The comma operator clicks it and
  // returns true.
  const auto select = [](cfrmNewPCFDlg& dlg, const QString& id) {
    const QStringList cells = Column(dlg, 0);
    for (int r = 0; r < cells.size(); ++r)
      if (QString(cells[r]).remove('-') == id) return ClickRow(dlg, r), true;
    ADD_FAILURE() << "no row " << id.toStdString() << " in " << cells.join(", ").toStdString();
    return false;
  };
  // Refused, with the reason: a file of that name exists outside the folder.
  const auto refused = [&](const QString& id, const QString& why) {
    auto dlg = open();
    if (!select(*dlg, id)) return;
    dlg->txtFilename->setText("x");
    ScriptedBoxes boxes;
    boxes
        .expect("New Palix Configuration File",
                "The template \"" + configs_ + "/" + id + ".pcft\" cannot be used to create the file.\n" + why)
        .icon(platform::mb::Exclamation);
    dlg->cmdOK->click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(QFile::exists(current_ + "/x.pcf"));
    EXPECT_EQ(boxes.remaining(), 0);
  };
  // The path-like and the short Code both get the same reason. The message names the template file
  // that Code would make inside configs_.
  for (const QString id : {"../outside/x1234", "short"})
    refused(id, "\"" + id +
                    "\" is not a program ID of 16 hexadecimal digits, so it names no template of the templates "
                    "folder.");

  // A link that leads nowhere holds the name: asked about, then replaced.
  const QString elsewhere = platform::testing::MakeTempFolder("elsewhere");
  // A symbolic link whose target does not exist takes the new file's name.
  ASSERT_TRUE(QFile::link(elsewhere + "/created.pcf", current_ + "/Linked.pcf"));
  auto dlg = open();
  ASSERT_TRUE(select(*dlg, kCooling));
  dlg->txtFilename->setText("Linked");
  ScriptedBoxes boxes;
  // (A link that leads nowhere reads as a read-only file.)
  boxes.expect("File Already Exists", modMain::ReplaceTextToken(modMain::LoadResText(5212), current_ + "/Linked.pcf"))
      .answer(platform::mr::Yes);
  dlg->cmdOK->click();
  EXPECT_FALSE(dlg->isVisible());
  // The link itself is replaced by a real file, and nothing appears where it pointed.
  EXPECT_FALSE(QFileInfo(current_ + "/Linked.pcf").isSymLink());
  EXPECT_EQ(ReadAll(current_ + "/Linked.pcf"), Template(kCooling));
  EXPECT_FALSE(QFile::exists(elsewhere + "/created.pcf"));

  // A template in the folder that is a link to a file outside it is listed
  // (it reads as a template) but refused, saying where it leads.
  WritePcf(elsewhere + "/kept.pcft", Template(kCooling));
  ASSERT_TRUE(QFile::remove(configs_ + "/" + kCooling + ".pcft"));
  ASSERT_TRUE(QFile::remove(configs_ + "/" + QString(kCooling).toLower() + ".pcft"));
  // The cooling template becomes a link to a file outside configs_. The refusal names both
  // canonical paths.
  ASSERT_TRUE(QFile::link(elsewhere + "/kept.pcft", configs_ + "/" + kCooling + ".pcft"));
  refused(kCooling, "It leads to \"" + QFileInfo(elsewhere + "/kept.pcft").canonicalFilePath() +
                        "\", outside the templates folder \"" + QFileInfo(configs_).canonicalFilePath() +
                        "\"; only a template kept in that folder is used.");
}

}  // namespace
