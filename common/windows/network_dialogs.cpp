/*
 * Builds two network dialogs from twip placements and localises them on load. The interface error
 * dialog lists interfaces from the link manager or, without one, from the registry's driver
 * subkeys. It records which button hid it and writes the combo's text to the LonTalk settings
 * once, on unload. The settings dialog pairs the interface combo with a domain id whose length is
 * picked by option buttons; each option limits, cuts or disables the hex box. A key filter
 * uppercases or drops characters, and OK checks the length before it stores both values.
 */
#include "common/windows/network_dialogs.h"

#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/accessible_names.h"
#include "common/windows/context_help.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "common/windows/interface_combo.h"
#include "common/windows/twips.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/lonworks_drivers.h"
#include "outside/helpers/registry_helper.h"
#include "outside/link/link_manager.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

using helpers::LonTalkSettings;
using helpers::RegistryHelper;
using linksvc::LinkManager;
using linksvc::NetworkInterfaceList;

namespace common::windows {

namespace {

// The design captions replaced by the program's string table; no tool tips.
void Localize(QWidget* dialog, const std::function<void()>& useStringTable) {
  if (useStringTable) useStringTable();
  MMain::LocalizeFormCaption(dialog);
  MMain::LocalizeForm(dialog);
  MMain::ClearToolTips(dialog);
}

// With no help hook in the design, the Help button does nothing.
void ShowHelp(const std::function<void(QWidget*)>& showHelp, QWidget* dialog) {
  if (showHelp) showHelp(dialog);
}

}  // namespace

// --- The network-interface error dialog ----------------------------------------

NetworkInterfaceErrorDialog::NetworkInterfaceErrorDialog(const char* objectName, Design design, QWidget* owner)
    : QDialog(owner), design_(std::move(design)) {
  // The opening must live until the constructor ends: its destructor applies the Enter rule to the
  // buttons made below.
  const DialogOpening opening(this, objectName, QStringLiteral("740:Network Interface Error"));
  lblNIError = Create<QLabel>(this, "lblNIError", {120, 120, 5520, 1215},
                              QStringLiteral("741:Palix is unable to locate the network interface needed for "
                                             "communicating with devices.  Click the Help button and follow the "
                                             "instructions to re-establish network communications.  To change "
                                             "your network interface, select from the options below."));
  lblNIError->setWordWrap(true);
  lblNIError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  cboNetworkInterface = Create<QComboBox>(this, "cboNetworkInterface", {120, 1440, 5520, 315});
  cboNetworkInterface->setEditable(true);
  names::Name(cboNetworkInterface, "cboNetworkInterface", QStringLiteral("Network interface"));
  // The three buttons share one row in twips; Retry, index 1, stands leftmost, then Close (0) and
  // Help (2).
  constexpr double kTop = 1935;
  cmdNIError[1] = Create<QPushButton>(this, "cmdNIError1", {2310, kTop, twips::kButtonWidth, twips::kButtonHeight},
                                      QStringLiteral("742:Retry"));
  cmdNIError[0] = Create<QPushButton>(this, "cmdNIError0", {3427, kTop, twips::kButtonWidth, twips::kButtonHeight},
                                      QStringLiteral("113:Close"));
  cmdNIError[2] = Create<QPushButton>(this, "cmdNIError2", {4545, kTop, twips::kButtonWidth, twips::kButtonHeight},
                                      QStringLiteral("112:Help"));
  // Each button passes its array index to cmdNIError_Click: 0 and 1 hide the dialog, and 2 shows
  // help.
  for (int i : {0, 1, 2})
    boundary::Connect(cmdNIError[i], &QPushButton::clicked, this, [this, i] { cmdNIError_Click(i); });
  // Retry is the default, so Enter with no button focused retries.
  cmdNIError[1]->setDefault(true);
  SetTabOrder({cboNetworkInterface, cmdNIError[1], cmdNIError[0], cmdNIError[2]});
  // 5760 by 2430 twips, fixed, so the twip placements above stay inside the dialog.
  setFixedSize(twips::ToPixelsX(5760), twips::ToPixelsY(2430));
}

NetworkInterfaceErrorDialog::~NetworkInterfaceErrorDialog() {
  // Unload runs once through unloaded_, so if the owner already called it, this call does nothing.
  try {
    Unload();
  } catch (const platform::Error&) {
    // A dialog going away cannot report; Unload called by its owner does.
  }
}

// Without a link, Form_Load falls back to the registry list, or raises when the design says it
// fails.
void NetworkInterfaceErrorDialog::InitLink(const std::shared_ptr<LinkManager>& oLink) { link_ = oLink; }

void NetworkInterfaceErrorDialog::Form_Load() {
  // Loading runs once: a second ShowModal neither refills the combo nor resets lastButton_.
  if (loaded_) return;
  loaded_ = true;
  help::SetHelpContextID(this, HelpContext);
  Localize(this, design_.useStringTable);
  names::NameButtons({cmdNIError[0], cmdNIError[1], cmdNIError[2]});
  // -1 means no button was pressed. Esc goes through Close and sets 0, while reject only hides and
  // leaves the value as it was.
  lastButton_ = -1;
  configured_ = LonTalkSettings().NetworkInterface();
  if (!link_) {
    // Under WithoutLink::Fails the load raises ObjectNotSet before anything is filled; otherwise
    // the registry's list stands in for the link's.
    if (design_.withoutLink == WithoutLink::Fails) platform::Raise(platform::err::ObjectNotSet);
    FillInterfacesFromRegistry();
    FinishInterfaceCombo(*cboNetworkInterface);
    return;
  }
  auto list = link_->NetworkInterfaces();
  // A missing list counts as zero interfaces.
  const int count = list ? list->Count() : 0;
  // The list is asked for again for every item.
  FillInterfaceCombo(*cboNetworkInterface,
                     OfferInterfaces(
                         count, [this](int i) { return link_->NetworkInterfaces()->Item(i)->Name(); }, configured_));
}

void NetworkInterfaceErrorDialog::FillInterfacesFromRegistry() {
  cboNetworkInterface->clear();
  RegistryHelper registry;
  long disposition = 0;
  long error = 0;
  // Opens the drivers key under HKEY_LOCAL_MACHINE; its subkey names become the combo's entries.
  registry.CreateKey(QString::fromLatin1(helpers::kDriversKey), RegistryHelper::HKEY_LOCAL_MACHINE, 0,
                     RegistryHelper::KEY_ALL, disposition, error);
  long done = 0;
  // Subkeys are read by index until EnumSubKey sets done nonzero; nothing else bounds the loop.
  for (long i = 0;; ++i) {
    QString name;
    registry.EnumSubKey(i, name, done);
    if (done != 0) break;
    cboNetworkInterface->addItem(name);
    // A subkey matches when its first four characters equal the configured name, as "ab12-x"
    // matches "ab12". The edit text then shows the configured name, not the subkey.
    if (name.left(4) == configured_) cboNetworkInterface->setEditText(configured_);
  }
}

void NetworkInterfaceErrorDialog::ShowModal() {
  // Loading happens here, not in the constructor, so InitLink must come before ShowModal for the
  // link's list to be used.
  Form_Load();
  platform::ShowModal(this);
}

void NetworkInterfaceErrorDialog::cmdNIError_Click(int index) {
  lastButton_ = index;
  // Close and Retry both just hide; only the index left in lastButton_ differs.
  if (index == 0 || index == 1) hide();
  else if (index == 2) ShowHelp(design_.showHelp, this);
}

void NetworkInterfaceErrorDialog::reject() { hide(); }

void NetworkInterfaceErrorDialog::keyPressEvent(QKeyEvent* event) {
  // Esc becomes a click on Close, so it records index 0, unlike reject.
  if (event->key() == Qt::Key_Escape) {
    cmdNIError[0]->click();  // Close is the cancel button
    return;
  }
  QDialog::keyPressEvent(event);
}

void NetworkInterfaceErrorDialog::Unload() {
  // Runs once; the destructor's later call returns here at once.
  if (unloaded_) return;
  unloaded_ = true;
  // The combo is editable, so its current text is what gets stored, whether typed or picked.
  const QString chosen = cboNetworkInterface->currentText();
  // With no interface listed there is nothing to choose: the configured one stays.
  if (chosen.isEmpty()) return;
  LonTalkSettings().setNetworkInterface(chosen);
}

// --- The network settings dialog -----------------------------------------------

NetworkSettingsDialog::NetworkSettingsDialog(const char* objectName, Design design, QWidget* owner)
    : QDialog(owner), design_(std::move(design)) {
  // As in the error dialog, the opening's destructor applies the Enter rule at the end of the
  // constructor, after the buttons exist.
  const DialogOpening opening(this, objectName, QStringLiteral("2600:Network Settings"));
  lblAdvanced = Create<QLabel>(this, "lblAdvanced", {120, 120, 5160, 255}, QStringLiteral("2640:Network Interface"));
  cboNetworkInterface = Create<QComboBox>(this, "cboNetworkInterface", {120, 390, 5160, 315});
  cboNetworkInterface->setEditable(true);

  fraDiscovery = Create<QGroupBox>(this, "fraDiscovery", {120, 840, 5160, 1215}, QStringLiteral("168:Discovery DSN"));
  // The lengths and the id stand on a plain area that fills the frame: a
  // control placed in a frame itself is labelled by the frame, and a screen
  // reader would say the frame's caption once as the focus enters the frame
  // and again as the lengths' group. The captions stay in the frame, which
  // a reader then tells by its caption (a frame holding nothing but one
  // area, it passes over).
  QWidget* area = PlainAreaOf(fraDiscovery);
  lblDomainLength =
      Create<QLabel>(fraDiscovery, "lblDomainLength", {120, 345, 1560, 255}, QStringLiteral("2660:Domain Length:"));
  double left = 1680;
  // One option per offered length, 720 twips apart from 1680. Each is keyed in optDomainLength by
  // its byte count, not its position: option 3 allows 6 hex characters.
  for (int index : kDomainLengths) {
    const QByteArray name = "optDomainLength" + QByteArray::number(index);
    auto* option = Create<QRadioButton>(area, name.constData(), {left, 315, 660, 315}, QString::number(index));
    optDomainLength[index] = option;
    left += 720;
    boundary::Connect(option, &QRadioButton::clicked, this, [this, index] { optDomainLength_Click(index); });
  }
  lblDomain = Create<QLabel>(fraDiscovery, "lblDomain", {120, 765, 1560, 255}, QStringLiteral("2670:Domain ID (hex):"));
  txtDomain = Create<QLineEdit>(area, "txtDomain", {1680, 735, 3300, 315});
  // The dialog's eventFilter sees txtDomain's key presses before the box does.
  txtDomain->installEventFilter(this);

  constexpr double kTop = 2220;
  constexpr double kWidth = twips::kButtonWidth;
  constexpr double kHeight = twips::kButtonHeight;
  cmdDefaults = Create<QPushButton>(this, "cmdDefaults", {120, kTop, kWidth, kHeight}, QStringLiteral("2695:Defaults"));
  cmdOK = Create<QPushButton>(this, "cmdOK", {1950, kTop, kWidth, kHeight}, QStringLiteral("150:OK"));
  cmdCancel = Create<QPushButton>(this, "cmdCancel", {3067, kTop, kWidth, kHeight}, QStringLiteral("151:Cancel"));
  cmdHelp = Create<QPushButton>(this, "cmdHelp", {4185, kTop, kWidth, kHeight}, QStringLiteral("152:&Help"));
  // OK is the default: it takes Enter when no button has the focus.
  cmdOK->setDefault(true);
  boundary::Connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  boundary::Connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  boundary::Connect(cmdDefaults, &QPushButton::clicked, this, [this] { cmdDefaults_Click(); });
  boundary::Connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  // All four options are in the chain, but tabStopOnCheckedLength leaves only one of them as a tab
  // stop.
  SetTabOrder({cboNetworkInterface, optDomainLength[0], optDomainLength[1], optDomainLength[3], optDomainLength[6],
               txtDomain, cmdDefaults, cmdOK, cmdCancel, cmdHelp});
  setFixedSize(twips::ToPixelsX(5400), twips::ToPixelsY(2715));

  // Unlike the error dialog, this one loads in its constructor, so every hook in the design must
  // be set when it is built.
  Form_Load();
}

NetworkSettingsDialog::~NetworkSettingsDialog() = default;

std::optional<int> NetworkSettingsDialog::StoredLengthOption(int idLength, StoredIdLength rule) {
  // idLength counts hex characters, and two make one byte, so 7 characters give 3.5.
  const double bytes = idLength / 2.0;
  if (rule == StoredIdLength::HalfToEven) {
    // Half to even: 7 characters give 4, 5 give 2, and neither is offered, so nullopt; 6 give 3; 1
    // gives 0; 13 give 6.
    const int index = static_cast<int>(std::nearbyint(bytes));  // the default rounding: half to even
    for (int length : kDomainLengths)
      if (length == index) return index;
    return std::nullopt;
  }
  // 0, 2, 6 and 12 characters are the offered lengths; any other length
  // picks the nearest one (the longer of two equally near).
  int best = kDomainLengths[0];
  // With <= a later, longer length wins a tie: 9 characters are 4.5 bytes, equally near 3 and 6,
  // so 6 is chosen.
  for (int length : kDomainLengths)
    if (std::abs(length - bytes) <= std::abs(best - bytes)) best = length;
  return best;
}

void NetworkSettingsDialog::Form_Load() {
  if (!design_.icon.isNull()) setWindowIcon(design_.icon);
  help::SetHelpContextID(this, HelpContext);
  Localize(this, design_.useStringTable);
  names::NameButtons({cmdDefaults, cmdOK, cmdCancel, cmdHelp});
  names::NameByLabel(cboNetworkInterface, lblAdvanced);
  names::NameByLabel(txtDomain, lblDomain);
  // Each option's name joins the plain length caption with its own number, such as the caption
  // followed by " 3".
  for (auto& [length, option] : optDomainLength)
    option->setAccessibleName(names::PlainCaption(lblDomainLength->text()) + " " + option->text());

  LonTalkSettings settings;
  const QString configured = settings.NetworkInterface();
  const QString domain = settings.DomainID();
  txtDomain->setText(domain);
  const int length = static_cast<int>(domain.size());
  const std::optional<int> option = StoredLengthOption(length, design_.storedIdLength);
  // Under HalfToEven the rounded option is selected even when the id does not fit it, and its
  // click handler then cuts the text: 13 characters select 6 and keep 12. Under the other rule
  // only an exact fit is selected, as 6 characters select 3.
  if (option && (length == 2 * *option || design_.storedIdLength == StoredIdLength::HalfToEven)) {
    selectLength(*option);
  } else {
    // A stored id of a length the dialog does not offer is shown as it stands.
    if (option) optDomainLength[*option]->setChecked(true);
    // The box allows the longer of the nearest option's length and the stored id, so nothing
    // stored is cut. With 9 characters near option 6 it allows 12; with 14 characters, also near
    // 6, it allows 14.
    txtDomain->setMaxLength(std::max(option ? 2 * *option : 0, length));
    txtDomain->setEnabled(true);
    tabStopOnCheckedLength();
  }

  std::shared_ptr<NetworkInterfaceList> list;
  // A link manager that throws while listing is treated like having no list.
  try {
    if (design_.linkManager)
      if (auto link = design_.linkManager()) list = link->NetworkInterfaces();
  } catch (const platform::Error&) {
    list.reset();
  }
  // Without a list, the configured name is shown alone and the combo is disabled.
  if (!list) {
    ShowConfiguredInterfaceOnly(*cboNetworkInterface, configured);
    return;
  }
  // The list is fetched once, and each name is read from it by index.
  FillInterfaceCombo(*cboNetworkInterface,
                     OfferInterfaces(
                         list->Count(), [&list](int i) { return list->Item(i)->Name(); }, configured));
}

// Checking an option by code emits no clicked signal, so the click handler is called directly to
// size and enable the box.
void NetworkSettingsDialog::selectLength(int index) {
  optDomainLength[index]->setChecked(true);
  tabStopOnCheckedLength();
  optDomainLength_Click(index);
}

void NetworkSettingsDialog::tabStopOnCheckedLength() {
  // An option that takes the focus becomes the stop itself (Qt's rule for
  // exclusive options); one set by code is made it here.
  const bool anyChecked = std::any_of(optDomainLength.begin(), optDomainLength.end(),
                                      [](const auto& entry) { return entry.second->isChecked(); });
  for (auto& [length, option] : optDomainLength) {
    // With none checked, the first offered length holds the tab stop.
    const bool stop = anyChecked ? option->isChecked() : length == kDomainLengths[0];
    const int policy = option->focusPolicy();
    option->setFocusPolicy(Qt::FocusPolicy(stop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
  }
}

void NetworkSettingsDialog::optDomainLength_Click(int index) {
  // Option n allows 2n hex characters and cuts any longer text: picking 1 turns "A1B2" into "A1".
  txtDomain->setMaxLength(std::max(2 * index, 0));
  txtDomain->setText(txtDomain->text().left(2 * index));
  QPalette palette = txtDomain->palette();
  // Length 0 empties and disables the box and paints its base in the window colour; any other
  // length enables it and restores the normal base colour.
  if (index == 0) {
    txtDomain->clear();
    txtDomain->setEnabled(false);
    palette.setColor(QPalette::Base, QWidget::palette().color(QPalette::Window));
  } else {
    txtDomain->setEnabled(true);
    palette.setColor(QPalette::Base, QWidget::palette().color(QPalette::Base));
  }
  txtDomain->setPalette(palette);
}

// Returns the character to type, or 0 to drop it. Backspace, carriage return, digits and A-F pass
// as they are; a-f come back uppercased by subtracting 32, as 'b' 98 becomes 'B' 66.
int NetworkSettingsDialog::FilterDomainKey(int keyAscii) {
  if (keyAscii == 8 || keyAscii == 13) return keyAscii;
  if (keyAscii >= '0' && keyAscii <= '9') return keyAscii;
  if (keyAscii >= 'A' && keyAscii <= 'F') return keyAscii;
  if (keyAscii >= 'a' && keyAscii <= 'f') return keyAscii - 32;
  return 0;
}

// Only txtDomain's key presses are filtered here; a key the handler takes stops, and anything else
// goes on to QDialog.
bool NetworkSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtDomain && event->type() == QEvent::KeyPress) {
    bool taken = false;
    boundary::Run([&] { taken = txtDomain_KeyPress(*static_cast<QKeyEvent*>(event)); });
    if (taken) return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool NetworkSettingsDialog::txtDomain_KeyPress(const QKeyEvent& key) {
  // Tab and Esc belong to the dialog (focus, the Cancel button), not to the box.
  if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab || key.key() == Qt::Key_Escape) return false;
  const QString text = key.text();
  // Keys that type no single character, such as the arrows, reach the box unchanged.
  if (text.size() != 1) return false;
  const int code = text.at(0).unicode();
  // Only keys that type a character (not Delete, not the editing keys).
  if (code == 127 || code == 8 || code == 13 || code == 10) return false;
  const int passed = FilterDomainKey(code);
  // 0 swallows the key, and an unchanged code lets the box type it itself.
  if (passed == 0) return true;
  if (passed == code) return false;
  // A changed code, such as an uppercased letter, is typed here in place of the key, and the
  // original key is swallowed.
  txtDomain->insert(QString(QChar(passed)));
  return true;
}

bool NetworkSettingsDialog::ValidateDomain() {
  // The checked option's length, or 0 with none checked, sets how many hex characters are
  // required.
  int length = 0;
  for (int index : kDomainLengths) {
    if (optDomainLength[index]->isChecked()) {
      length = index;
      break;
    }
  }
  // A single digit gets a leading zero before the check, so "7" becomes "07" and passes option 1;
  // the padding stays in the box even when the check fails.
  if (txtDomain->text().size() == 1) txtDomain->setText("0" + txtDomain->text());
  return txtDomain->text().size() == 2 * length;
}

void NetworkSettingsDialog::cmdOK_Click() {
  // On an invalid entry nothing is stored, and the dialog stays open behind the message.
  if (!ValidateDomain()) {
    platform::MsgBox(QStringLiteral("Invalid DSN entry."), platform::mb::OKOnly + platform::mb::Exclamation,
                     QStringLiteral("Entry Invalid"), QString(), 0, this);
    return;
  }
  LonTalkSettings settings;
  const QString domain = txtDomain->text();
  QString chosen = cboNetworkInterface->currentText();
  // With no interface to choose from, the stored one stays.
  if (chosen.isEmpty()) chosen = settings.NetworkInterface();
  // Both values are written when either one changed.
  if (domain != settings.DomainID() || chosen != settings.NetworkInterface()) {
    settings.setNetworkInterface(chosen);
    settings.setDomainID(domain);
  }
  hide();
}

void NetworkSettingsDialog::cmdCancel_Click() { hide(); }

void NetworkSettingsDialog::cmdDefaults_Click() {
  // Length 0 means no domain id; its click handler already empties and disables the box.
  selectLength(0);
  txtDomain->clear();
}

void NetworkSettingsDialog::cmdHelp_Click() { ShowHelp(design_.showHelp, this); }

}  // namespace common::windows
