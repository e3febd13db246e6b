// The main window's Water tab: the number of valves, applied with its rules
// (1 to 300; fewer valves than before only when the technician agrees), and
// the water-valve grid that the grid manager fills.
#include "balancing/core/MMain.h"
#include "balancing/views/caption_fit.h"
#include "balancing/views/fAWBMain.h"
#include "common/MCommonCEAPI.h"
#include "common/windows/accessible_names.h"
#include "common/windows/announcement.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "platform/controls/flex_grid.h"
#include "platform/msgbox.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {
using common::windows::Create;

constexpr long kMinValves = 1;
constexpr long kMaxValves = 300;

// The valve grid's design: column widths in twips, the titles of row 0 and
// the unit labels of row 1 (0: an empty cell).
constexpr long kWaterColWidth[] = {555, 2670, 840, 840, 840, 840, 840};
constexpr int kWaterTitle[] = {2021, 2022, 2050, 2051, 2052, 2053, 2054};
constexpr int kWaterUnits[] = {0, 0, 138, 0, 134, 135, 134};

// The valve count the box shows: a job without valves starts at one, the
// fewest that Apply takes.
QString ValveCountText(long lValveCount) { return QString::number(std::max(lValveCount, kMinValves)); }
}  // namespace

void fAWBMain::BuildWaterTab() {
  fraTabWater = Create<QGroupBox>(fraTab[4], "fraTabWater", {0, 0, 8250, 6135}, "920:Water Balancing");
  lblWater[0] = Create<QLabel>(fraTabWater, "lblWater0", {240, 360, 7425, 255},
                               "921:Define the number of valves in system and enter flow balancing information.");
  lblWater[1] = Create<QLabel>(fraTabWater, "lblWater1", {480, 810, 1815, 255}, "922:Number of Valves:");
  txtValves = Create<QLineEdit>(fraTabWater, "txtValves", {2400, 765, 555, 285});
  cmdWaterApply3 = Create<QPushButton>(fraTabWater, "cmdWaterApply3", {3060, 735, 855, 375}, "522:Apply");
  fgWater = Create<controls::FlexGrid>(fraTabWater, "fgWater", {480, 1320, 7485, 4095});
  fgWater->setCols(7);
  fgWater->setRows(2);
  fgWater->setFixedRows(2);
  fgWater->setFixedCols(1);
  for (long c = 0; c < 7; ++c) {
    fgWater->setColWidth(c, kWaterColWidth[c]);
    if (c >= 1) fgWater->setFixedAlignment(c, Qt::AlignCenter);
  }
  txtValves->setText(ValveCountText(m_lValveCount));
}

void fAWBMain::ConnectWaterTab() {
  common::boundary::Connect(cmdWaterApply3, &QPushButton::clicked, this, [this] { cmdWaterApply_Click(3); });
}

void fAWBMain::LayoutWaterTab() {
  for (long c = 0; c < 7; ++c) {
    fgWater->setTextMatrix(0, c, MMain::LoadResText(kWaterTitle[c]));
    fgWater->setTextMatrix(1, c, kWaterUnits[c] ? MMain::LoadResText(kWaterUnits[c]) : QString());
  }
  awbviews::WidenColumnsToHeaders(*fgWater);
  common::names::NameButtons({cmdWaterApply3});
  common::names::NameByLabel(txtValves, lblWater[1]);
  common::names::Name(fgWater, QStringLiteral("fgWater"), QStringLiteral("Water valves"));
}

void fAWBMain::setWaterValvesQuantity(long lNewValue) {
  BuildLaterTabs();
  m_lValveCount = lNewValue;
  txtValves->setText(ValveCountText(lNewValue));
}

void fAWBMain::cmdWaterApply_Click(int Index) {
  (void)Index;  // the only button of its kind
  double value = 0;
  // Halves go to the even neighbour: 2.5 is 2, 3.5 is 4.
  const double rounded = MCommonCEAPI::ReadDisplayNumber(txtValves->text(), value) ? std::nearbyint(value) : 0;
  if (rounded < kMinValves || rounded > kMaxValves) {
    MMain::ShowResMessage(3010, QString(), 0);
    return;
  }
  long n = static_cast<long>(rounded);
  if (n < m_lValveCount && MMain::ShowResMessage(3012, QString(),
                                                 platform::mb::YesNo + platform::mb::Exclamation +
                                                     platform::mb::DefaultButton2) != platform::mr::Yes) {
    txtValves->setText(ValveCountText(m_lValveCount));
    txtValves->setFocus();
    txtValves->selectAll();
    return;
  }
  m_lValveCount = n;
  m_view->StartWaterBalance.raise(n);
  // Heard as the count box reads now ("Number of Valves 12").
  common::speech::Announce(this,
                           common::names::PlainCaption(lblWater[1]->text()) + QLatin1Char(' ') + txtValves->text());
}
