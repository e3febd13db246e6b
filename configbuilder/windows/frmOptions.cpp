/*
 * Builds the options dialog with its controls laid out in twips, fills them from the settings
 * store and writes them back on OK once the folder is checked. The constructor ends in Form_Load,
 * which localizes the captions and loads the settings and the saved window place. The destructor
 * runs Form_Unload, which saves the place only after a load, and only once. The help context
 * follows the current tab and is set again before each help display. The event filter selects the
 * folder box's text whenever the box gets focus.
 */
#include "configbuilder/windows/frmOptions.h"

#include "common/windows/accessible_names.h"
#include "common/windows/context_help.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "configbuilder/windows/dialog_places.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/modHTMLHelp.h"
#include "configbuilder/windows/place_adapters.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modBrowse.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/msgbox.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

using twips::kButtonHeight;
using twips::kButtonWidth;
using twips::Place;

}  // namespace

frmOptions::frmOptions(QWidget* owner) : QDialog(owner) {
  const common::windows::DialogOpening opening(this, "frmOptions");

  // The hidden label only carries the window's caption, which LoadSettings copies to the title
  // after localizing.
  lblCaption = new QLabel(QStringLiteral("1500: Options"), this);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  lblCaption->hide();

  tabOptions = new QTabWidget(this);
  common::names::Name(tabOptions, QStringLiteral("tabOptions"), QStringLiteral("Options tabs"));
  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("tabOptionsGeneral"));
  auto* units = new QWidget;
  units->setObjectName(QStringLiteral("tabOptionsUnits"));
  tabOptions->addTab(general, QStringLiteral("1501:&General"));
  tabOptions->addTab(units, QStringLiteral("1502:&Units"));
  common::names::NameTabPages(tabOptions);
  Place(tabOptions, 90, 90, 7170, 5100);

  using common::windows::Create;
  lblStartup = Create<QLabel>(general, "lblStartup", {240, 240, 6435, 255}, "1503:&Start-up folder: ");
  txtStartupFolder = Create<QLineEdit>(general, "txtStartupFolder", {240, 510, 6435, 315});
  txtStartupFolder->installEventFilter(this);
  lblStartup->setBuddy(txtStartupFolder);
  cmdBrowse = Create<QPushButton>(general, "cmdBrowse", {6720, 510, 315, 315}, "...");
  // The button shows only "...": it is named by what it starts.
  cmdBrowse->setAccessibleName(QStringLiteral("Browse for the start-up folder"));

  Frame1 = Create<QGroupBox>(general, "Frame1", {240, 1080, 6795, 1500}, "1504:Address bar format options");
  const char* captions[3] = {"1507:Display &full path", "1506:Display &relative path",
                             "1505:Display folder &name only"};
  // Index 0 is full path, 1 relative path and 2 folder name only, and the index is the stored
  // format. (2 - i) * 360 puts index 2 at 360 and index 0 at 1080.
  for (int i = 0; i < 3; ++i) {
    optFormat[i] = new QRadioButton(QLatin1String(captions[i]), common::windows::PlainAreaOf(Frame1));
    optFormat[i]->setObjectName(QStringLiteral("optFormat%1").arg(i));
    // Top to bottom: folder name only, relative path, full path.
    Place(optFormat[i], 240, 360 + (2 - i) * 360, 6300, 300);
  }

  chkHideWarning = Create<QCheckBox>(general, "chkHideWarning", {240, 2820, 6795, 300},
                                     "1508:Hide file association warning dialog?");

  // The buttons sit 120 twips below the tab widget's bottom edge at 90 + 5100.
  const double buttonTop = 90 + 5100 + 120;
  // Help sits 90 twips inside the right edge, and Cancel and OK follow to its left with 120 twips
  // between each.
  const double helpLeft = 7350 - 90 - kButtonWidth;
  const auto at = [&](double left) { return twips::Rect{left, buttonTop, kButtonWidth, kButtonHeight}; };
  cmdOkay = Create<QPushButton>(this, "cmdOkay", at(helpLeft - 2 * (120 + kButtonWidth)), "1509:OK");
  cmdOkay->setDefault(true);
  cmdCancel = Create<QPushButton>(this, "cmdCancel", at(helpLeft - 120 - kButtonWidth), "1510:Cancel");
  cmdHelp = Create<QPushButton>(this, "cmdHelp", at(helpLeft), "1511:&Help");
  setFixedSize(twips::ToPixelsX(7350), twips::ToPixelsY(5745));

  // The radio buttons are listed from 2 to 0 so that Tab moves through them top to bottom.
  common::windows::SetTabOrder({tabOptions, txtStartupFolder, cmdBrowse, optFormat[2], optFormat[1], optFormat[0],
                                chkHideWarning, cmdOkay, cmdCancel, cmdHelp});

  common::boundary::Connect(cmdOkay, &QPushButton::clicked, this, [this] { cmdOkay_Click(); });
  common::boundary::Connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  common::boundary::Connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  common::boundary::Connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
  common::boundary::Connect(tabOptions, &QTabWidget::currentChanged, this, [this] { SetHelpContext(); });
  // F1 reaches the window from whichever control has the focus.
  common::help::OnF1(this, [this] { Form_KeyDown(F1Key); });

  Form_Load();
}

frmOptions::~frmOptions() { Form_Unload(); }

bool frmOptions::UpdatedEngUnits() const { return false; }

void frmOptions::Form_Load() {
  // A failure part way keeps whatever was filled, and the place, help context and loaded_ are
  // still set.
  try {
    LoadSettings();
  } catch (...) {
    // What was filled stays.
  }
  dialogs::LoadPlace(m_oWinPos, this, QStringLiteral("OptionsWindowPos"));
  SetHelpContext();
  // Lets Form_Unload save the place only for a dialog that was loaded.
  loaded_ = true;
}

void frmOptions::LoadSettings() {
  modMain::LocalizeForm(this);
  setWindowTitle(lblCaption->text());
  dialogs::NameButtons({optFormat[0], optFormat[1], optFormat[2], chkHideWarning, cmdOkay, cmdCancel, cmdHelp});
  dialogs::NameByLabel(txtStartupFolder, lblStartup);
  // Without a settings store the fields stay empty and no format button is checked.
  if (!modMain::g_oRegistry) return;
  txtStartupFolder->setText(modMain::g_oRegistry->StartupFolder());
  const long format = modMain::g_oRegistry->AddressBarFormat();
  // A stored format outside 0 to 2 checks the full-path button.
  optFormat[format >= 0 && format <= 2 ? format : 0]->setChecked(true);
  chkHideWarning->setChecked(modMain::g_oRegistry->HideAssociationWarning());
}

void frmOptions::SetHelpContext() {
  modHTMLHelp::SetHelpContextID(this, tabOptions->currentIndex() == 1 ? UnitsHelpContext : GeneralHelpContext);
}

void frmOptions::Form_KeyDown(int KeyCode) {
  if (KeyCode != F1Key) return;
  SetHelpContext();
  modHTMLHelp::ShowFormHelp(this);
}

void frmOptions::cmdHelp_Click() {
  SetHelpContext();
  modHTMLHelp::ShowFormHelp(this);
}

void frmOptions::cmdBrowse_Click() {
  try {
    const QString folder = modBrowse::BrowseForFolder(this, modMain::LoadResText(1520), txtStartupFolder->text(), false,
                                                      false, false, false);
    // An empty result keeps the text already in the box.
    if (!folder.isEmpty()) txtStartupFolder->setText(folder);
  } catch (...) {
    // The text stays.
  }
}

void frmOptions::cmdOkay_Click() {
  const QString entered = txtStartupFolder->text();
  const QFileInfo folder(entered);
  // For an empty entry or one that is not a folder, the first tab is shown, the box gets focus and
  // a critical message appears. The dialog stays open and nothing is stored.
  if (entered.isEmpty() || !folder.isDir()) {
    tabOptions->setCurrentIndex(0);
    txtStartupFolder->setFocus();
    platform::MsgBox(modMain::LoadResText(5051), platform::mb::OKOnly + platform::mb::Critical,
                     modMain::LoadResText(5050), QString(), 0, this);
    return;
  }
  if (modMain::g_oRegistry) {
    // Stored as an absolute path, so a relative entry is resolved against the current directory.
    modMain::g_oRegistry->setStartupFolder(QDir(folder.absoluteFilePath()).absolutePath());
    long format = 0;
    // The last checked button wins, and with none checked the format is 0.
    for (int i = 0; i < 3; ++i)
      if (optFormat[i]->isChecked()) format = i;
    modMain::g_oRegistry->setAddressBarFormat(format);
    modMain::g_oRegistry->setHideAssociationWarning(chkHideWarning->isChecked());
  }
  accept();
}

void frmOptions::cmdCancel_Click() { reject(); }

bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
  // The base class's result is returned, so the focus event still reaches the box.
  const bool handled = QDialog::eventFilter(watched, event);
  if (watched == txtStartupFolder && event->type() == QEvent::FocusIn)
    (void)common::boundary::Run([this] { txtStartupFolder_GotFocus(); });
  return handled;
}

void frmOptions::txtStartupFolder_GotFocus() { txtStartupFolder->selectAll(); }

void frmOptions::Form_Unload() {
  if (!loaded_) return;
  loaded_ = false;
  dialogs::SavePlace(m_oWinPos, this);
}
