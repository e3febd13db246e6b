/*
 * Builds three radio options for the airflow unit and OK and Cancel buttons, at a fixed size, with
 * OK as the default button and the first option checked. Init clears the flag and checks the
 * option of the given code. OK sets the flag and hides; Cancel, Esc and the close box clear it and
 * hide. OKClicked returns the index of the checked option as the code.
 */
#include "balancing/views/fDlgAirFlowUnits.h"

#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/accessible_names.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"

#include <QPushButton>
#include <QRadioButton>

namespace {
using common::windows::Create;
}  // namespace

fDlgAirFlowUnits::fDlgAirFlowUnits(QWidget* parent) : QDialog(parent) {
  const common::windows::DialogOpening opening(this, "fDlgAirFlowUnits", "335:Select Airflow Units");
  const char* options[] = {"336:liters per second (l/s)", "337:cubic meters per second (m3/s)",
                           "338:cubic meters per minute (m3/min)"};
  const char* optionNames[] = {"optAirFlowUnits0", "optAirFlowUnits1", "optAirFlowUnits2"};
  // The options are stacked 360 twips apart, starting at 240, so they sit at y 240, 600 and 960.
  for (int i = 0; i < 3; ++i)
    optAirFlowUnits[i] = Create<QRadioButton>(this, optionNames[i], {240, 240.0 + 360 * i, 3600, 255}, options[i]);
  OKButton = Create<QPushButton>(this, "OKButton", {4080, 240, 1095, 375}, "110:OK");
  CancelButton = Create<QPushButton>(this, "CancelButton", {4080, 720, 1095, 375}, "111:Cancel");
  setFixedSize(twips::ToPixelsX(5400), twips::ToPixelsY(1500));

  MMain::LocalizeFormCaption(this);
  MMain::LocalizeForm(this);
  common::names::NameButtons({optAirFlowUnits[0], optAirFlowUnits[1], optAirFlowUnits[2], OKButton, CancelButton});
  common::boundary::Connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
  common::boundary::Connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
  common::windows::SetTabOrder({optAirFlowUnits[0], optAirFlowUnits[1], optAirFlowUnits[2], OKButton, CancelButton});
  OKButton->setDefault(true);
  optAirFlowUnits[0]->setChecked(true);
}

void fDlgAirFlowUnits::Init(long eCurrentUnits) {
  m_bOK = false;
  // A code such as -1 or 5 falls outside 0 to 2 and selects index 0.
  const long index = eCurrentUnits >= 0 && eCurrentUnits <= 2 ? eCurrentUnits : 0;
  optAirFlowUnits[static_cast<size_t>(index)]->setChecked(true);
}

bool fDlgAirFlowUnits::OKClicked(long& eNewUnits) const {
  eNewUnits = -1;
  if (!m_bOK) return false;
  // The radio buttons share one parent and are mutually exclusive, so one checked index is found;
  // the constructor and Init each check one.
  for (size_t i = 0; i < optAirFlowUnits.size(); ++i)
    if (optAirFlowUnits[i]->isChecked()) eNewUnits = static_cast<long>(i);
  return true;
}

void fDlgAirFlowUnits::OKButton_Click() {
  m_bOK = true;
  hide();
}

void fDlgAirFlowUnits::CancelButton_Click() {
  m_bOK = false;
  hide();
}

void fDlgAirFlowUnits::reject() {
  common::boundary::Run([this] { CancelButton_Click(); });
}
