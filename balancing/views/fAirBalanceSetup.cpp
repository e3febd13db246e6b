/*
 * Shows a box's fan configuration, manufacturer and inlet size as read-only choices and lets the
 * technician edit its outlet count. Init fills the controls and copies the values into members.
 * The OK button commits the on-screen choices back into those members, asking before it changes a
 * stored fan configuration or outlet count, and hides the window only when the outlet count is
 * accepted. The caller then reads the members and the OK flag through OKClicked, so Init must come
 * before ShowModal and OKClicked after it.
 */
#include "balancing/views/fAirBalanceSetup.h"

#include "balancing/views/window_place.h"

#include "balancing/core/MMain.h"
#include "balancing/views/ModHelp.h"
#include "balancing/views/fAWBMain.h"
#include "common/MCommonCEAPI.h"
#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/accessible_names.h"
#include "common/windows/context_help.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "common/windows/twips.h"
#include "outside/jobs/units_helper.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

namespace {

using common::windows::Create;

// Resource message numbers passed to MMain::ShowResMessage.
constexpr int kFanChanged = 3080;
constexpr int kOutletsChanged = 3014;
constexpr int kOutletsOutOfRange = 3018;
// Yes/No with No as the default button, so pressing Enter at a question keeps the stored value.
constexpr int kAskYesNo = platform::mb::YesNo + platform::mb::Exclamation + platform::mb::DefaultButton2;
constexpr long kInletSizes = 11;
constexpr long kMinOutlets = 1;

// The whole value of a number in the outlet box (exact halves to the even neighbour).
bool OutletCount(const QString& sText, long& n) {
  double value = 0;
  if (!MCommonCEAPI::ReadDisplayNumber(sText, value)) return false;
  // Under the default rounding mode "2.5" gives 2, "3.5" gives 4 and "2.4" gives 2.
  n = static_cast<long>(std::nearbyint(value));
  return true;
}

// The outlet count the box shows: a box without stored outlets starts at one,
// the fewest that OK takes.
QString OutletText(long lNumOutlets) { return QString::number(std::max(lNumOutlets, kMinOutlets)); }

}  // namespace

fAirBalanceSetup::fAirBalanceSetup() {
  // Control rectangles below are in twips, positioned relative to their parent frame or the
  // window.
  const common::windows::DialogOpening opening(this, "fAirBalanceSetup", "400:Air Balancing Setup");

  fra[2] = Create<QGroupBox>(this, "fra2", {120, 120, 4680, 615}, "420:Fan Configuration");
  const char* fans[] = {"423:No Fan", "421:Parallel", "422:Series"};
  const char* fanNames[] = {"optFanConfig0", "optFanConfig1", "optFanConfig2"};
  for (int i = 0; i < 3; ++i)
    optFanConfig[i] = Create<QRadioButton>(fra[2], fanNames[i], {240.0 + 1500 * i, 270, 1380, 255}, fans[i]);
  fra[0] = Create<QGroupBox>(this, "fra0", {120, 855, 4680, 1095}, "401:Box Manufacturer and Inlet Information");
  optBoxMfr[0] = Create<QRadioButton>(fra[0], "optBoxMfr0", {240, 270, 1380, 255}, "403:Generic");
  optBoxMfr[1] = Create<QRadioButton>(fra[0], "optBoxMfr1", {1740, 270, 2800, 255}, "402:Holmak Corrand");
  lblInlet = Create<QLabel>(fra[0], "lblInlet", {240, 690, 1380, 255}, "404:Inlet Size:");
  cboInlet = Create<QComboBox>(fra[0], "cboInlet", {1740, 630, 2700, 315});
  fra[1] = Create<QGroupBox>(this, "fra1", {120, 2070, 4680, 675}, "410:Outlet Configuration");
  lblOutlets = Create<QLabel>(fra[1], "lblOutlets", {240, 300, 2400, 255}, "411:Number of Outlets");
  txtOutlets = Create<QLineEdit>(fra[1], "txtOutlets", {2760, 240, 600, 315});
  txtOutlets->setMaxLength(2);
  const char* buttons[] = {"110:OK", "111:Cancel", "112:Help"};
  const char* buttonNames[] = {"cmdOKCancelHelp0", "cmdOKCancelHelp1", "cmdOKCancelHelp2"};
  for (int i = 0; i < 3; ++i)
    cmdOKCancelHelp[i] = Create<QPushButton>(this, buttonNames[i], {1215.0 + 1215 * i, 2925, 1095, 375}, buttons[i]);
  // The box's own data is shown, not chosen here.
  fra[2]->setEnabled(false);
  fra[0]->setEnabled(false);

  common::help::SetHelpContextID(this, kHelpContext);
  common::help::OnF1(this, [this] { ModHelp::ShowFormHelp(this); });
  MMain::LocalizeFormCaption(this);
  MMain::LocalizeForm(this);
  MMain::ClearToolTips(this);
  // Read after the caption is localized, so each Init appends the device name to the localized
  // title rather than to an earlier device name.
  m_sBaseCaption = windowTitle();
  common::names::NameButtons({optFanConfig[0], optFanConfig[1], optFanConfig[2], optBoxMfr[0], optBoxMfr[1],
                              cmdOKCancelHelp[0], cmdOKCancelHelp[1], cmdOKCancelHelp[2]});
  common::names::NameByLabel(cboInlet, lblInlet);
  common::names::NameFrames(this);
  common::names::NameByLabel(txtOutlets, lblOutlets);
  setFixedSize(twips::ToPixelsX(4920), twips::ToPixelsY(3420));

  for (int i = 0; i < 3; ++i)
    common::boundary::Connect(cmdOKCancelHelp[i], &QPushButton::clicked, this, [this, i] { cmdOKCancelHelp_Click(i); });
  common::boundary::Connect(txtOutlets, &QLineEdit::textChanged, this, [this] { txtOutlets_Change(); });
  common::windows::SetTabOrder({optFanConfig[0], optFanConfig[1], optFanConfig[2], optBoxMfr[0], optBoxMfr[1], cboInlet,
                                txtOutlets, cmdOKCancelHelp[0], cmdOKCancelHelp[1], cmdOKCancelHelp[2]});
  cmdOKCancelHelp[0]->setDefault(true);
}

void fAirBalanceSetup::Init(const QString& sDeviceName, long eFanConfig, long lManufacturerID, long eInletSize,
                            long lNumOutlets) {
  // Both values index the radio-button arrays directly, so an out-of-range value raises an error
  // before any control changes.
  if (eFanConfig < 0 || eFanConfig >= static_cast<long>(optFanConfig.size()) || lManufacturerID < 0 ||
      lManufacturerID >= static_cast<long>(optBoxMfr.size()))
    platform::Raise(platform::err::SubscriptOutOfRange);
  setWindowTitle(m_sBaseCaption + QStringLiteral(" - ") + sDeviceName);
  // Cleared first so that calling Init again does not duplicate the inlet list.
  cboInlet->clear();
  const jobs::UnitsHelper names;
  for (long i = 0; i < kInletSizes; ++i) cboInlet->addItem(names.InletSizeName(i));
  optFanConfig[eFanConfig]->setChecked(true);
  optBoxMfr[lManufacturerID]->setChecked(true);
  cboInlet->setCurrentIndex(static_cast<int>(eInletSize));
  // A stored count of 0 is shown as 1, but m_lNumOutlets keeps 0, which OK reads as a box with no
  // outlets configured yet.
  txtOutlets->setText(OutletText(lNumOutlets));
  m_eFanConfig = eFanConfig;
  m_lManufacturerID = lManufacturerID;
  m_eInletSize = eInletSize;
  m_lNumOutlets = lNumOutlets;
}

bool fAirBalanceSetup::OKClicked(long& eFanConfig, long& lManufacturerID, long& eInletSize, long& lNumOutlets) const {
  eFanConfig = m_eFanConfig;
  lManufacturerID = m_lManufacturerID;
  eInletSize = m_eInletSize;
  lNumOutlets = m_lNumOutlets;
  // The out values are the members, so after Cancel they hold whatever Init or an earlier OK left
  // there.
  return m_bOKPressed;
}

bool fAirBalanceSetup::OutletTextAllowed(const QString& sText) {
  long n = 0;
  // Empty text and 0 pass here so the technician can clear the box and retype; OK still requires
  // at least kMinOutlets.
  return sText.isEmpty() || (OutletCount(sText, n) && n >= 0 && n <= kMaxOutlets);
}

void fAirBalanceSetup::txtOutlets_Change() {
  // Only beeps; the text stays as typed and is checked again on OK.
  if (!OutletTextAllowed(txtOutlets->text())) QApplication::beep();
}

void fAirBalanceSetup::cmdOKCancelHelp_Click(int Index) {
  switch (Index) {
    case 0: {
      long fan = 0;
      for (long i = 0; i < static_cast<long>(optFanConfig.size()); ++i)
        if (optFanConfig[i]->isChecked()) fan = i;
      // With no outlets stored the new fan choice is taken without asking; otherwise a change
      // needs Yes, and No puts the stored choice back on screen.
      if (m_lNumOutlets == 0) {
        m_eFanConfig = fan;
      } else if (fan != m_eFanConfig) {
        if (MMain::ShowResMessage(kFanChanged, QString(), kAskYesNo) == platform::mr::Yes) m_eFanConfig = fan;
        else optFanConfig[m_eFanConfig]->setChecked(true);
      }
      for (long i = 0; i < static_cast<long>(optBoxMfr.size()); ++i)
        if (optBoxMfr[i]->isChecked()) m_lManufacturerID = i;
      // These choices are stored even if the outlet check below fails, in which case the window
      // stays open.
      m_eInletSize = cboInlet->currentIndex();
      m_bOKPressed = AcceptOutlets();
      if (m_bOKPressed) hide();
      break;
    }
    case 1:
      m_bOKPressed = false;
      hide();
      break;
    case 2: ModHelp::ShowFormHelp(this); break;
    default: break;
  }
}

bool fAirBalanceSetup::AcceptOutlets() {
  long n = 0;
  const bool bNumber = OutletCount(txtOutlets->text(), n);
  // For example, "0", "x" or a value above kMaxOutlets shows the range message and restores the
  // stored count.
  if (!bNumber || n < kMinOutlets || n > kMaxOutlets) {
    MMain::ShowResMessage(kOutletsOutOfRange, QString(), platform::mb::OKOnly);
    txtOutlets->setText(OutletText(m_lNumOutlets));
    return false;
  }
  // An unchanged count is accepted without a question.
  if (n == m_lNumOutlets) return true;
  // Replacing an existing nonzero count needs Yes. A first count, when the stored value is 0, is
  // taken without asking.
  if (m_lNumOutlets != 0 && MMain::ShowResMessage(kOutletsChanged, QString(), kAskYesNo) != platform::mr::Yes) {
    txtOutlets->setText(OutletText(m_lNumOutlets));
    return false;
  }
  m_lNumOutlets = n;
  return true;
}

// Runs the window modally over the main window's widget and returns its result.
Flow fAirBalanceSetup::ShowModal(IAWBMain& owner) { return awbviews::ShowModalOver(*this, fAWBMain::WidgetOf(owner)); }
