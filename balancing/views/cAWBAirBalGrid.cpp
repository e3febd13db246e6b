#include "balancing/views/cAWBAirBalGrid.h"

#include "balancing/core/MMain.h"
#include "balancing/core/cAWBUnits.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/fAirBalance.h"
#include "common/MCommonCEAPI.h"
#include "common/windows/event_boundary.h"
#include "outside/jobs/units_helper.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/ole_color.h"
#include "platform/error.h"
#include "platform/format.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

using controls::FlexGrid;

constexpr long kCols = 16;
constexpr long kHeaderRows = 3;
constexpr long kLightGreen = 0x80FF80;
constexpr double kPi = 3.141592;  // the area rule's own value of pi
constexpr long kReadingCols[] = {10, 11, 14, 15};
constexpr long kTotalCols[] = {9, 10, 11, 13, 14, 15};

bool IsFlowCol(long col) { return (col >= 9 && col <= 11) || (col >= 13 && col <= 15); }
bool IsReadingCol(long col) { return col == 10 || col == 11 || col == 14 || col == 15; }

bool ReadNumber(const QString& text, double& value) { return MCommonCEAPI::ReadDisplayNumber(text, value); }
double NumberOr0(const QString& text) {
  double value = 0;
  return ReadNumber(text, value) ? value : 0;
}

// Bounds are inclusive; a value converted from other units that lands a
// rounding step beyond a bound (1000 fpm is 304.8 m/min) is on it.
bool InRange(double value, double low, double high) {
  const double slack = 1e-9 * std::max(1.0, std::abs(high));
  return value >= low - slack && value <= high + slack;
}

// The whole number of a text (halves to the even neighbour), -1 for no number.
long WholeOrMinus1(const QString& text) {
  double value = 0;
  if (!ReadNumber(text, value)) return -1;
  return static_cast<long>(std::nearbyint(value));
}

}  // namespace

cAWBAirBalGrid::cAWBAirBalGrid(FlexGrid* fgInputGrid, FlexGrid* fgResultsGrid)
    : m_fgBound{fgInputGrid, fgResultsGrid} {}

cAWBAirBalGrid::~cAWBAirBalGrid() = default;

std::shared_ptr<IAWBAirBalGrid> cAWBAirBalGrid::Bound(IAWBMain& main, IAirBalance& window) {
  auto* airBalance = dynamic_cast<fAirBalance*>(&window);
  auto* mainWindow = dynamic_cast<fAWBMain*>(fAWBMain::WidgetOf(main));
  return std::make_shared<cAWBAirBalGrid>(airBalance ? airBalance->fgABInput : nullptr,
                                          mainWindow ? mainWindow->fgABResults : nullptr);
}

void cAWBAirBalGrid::DropGrids() {
  m_fgInputBeforeEdit.reset();
  m_fgInputValidateEdit.reset();
  m_fgInputAfterEdit.reset();
  m_fgGrids = {};
}

long cAWBAirBalGrid::InitAirBalanceGrids(const std::shared_ptr<cAWBUnits>& oUnitConverter, bool bIsSeriesBox,
                                         long lNumberOfOutlets, long eJobUnits, const QString& sFlowLbl,
                                         const QString& sSizeDimLbl, const QString& sSizeAreaLbl,
                                         const QString& sVelocityLbl, const QString& sDPLbl) {
  m_eJobUnits = eJobUnits;
  m_bInchPound = eJobUnits == 0;
  m_sUnitLabels = {sFlowLbl, sSizeDimLbl, sSizeAreaLbl, sVelocityLbl, sDPLbl};
  m_oUnits = oUnitConverter;
  DropGrids();
  if (lNumberOfOutlets < 0) return 1;  // the grids are let go, untouched

  m_fgGrids = m_fgBound;
  if (FlexGrid* input = m_fgGrids[0]) {
    using common::boundary::Subscribe;
    m_fgInputBeforeEdit = Subscribe(input->BeforeEdit,
                                    [this](long Row, long Col, bool& Cancel) { fgInput_BeforeEdit(Row, Col, Cancel); });
    m_fgInputValidateEdit = Subscribe(input->ValidateEdit, [this](long Row, long Col, bool& Cancel) {
      fgInput_ValidateEdit(Row, Col, Cancel);
    });
    m_fgInputAfterEdit = Subscribe(input->AfterEdit, [this](long Row, long Col) { fgInput_AfterEdit(Row, Col); });
  }
  for (FlexGrid* grid : m_fgGrids)
    if (grid) BuildGridHeaders(*grid);
  if (FlexGrid* input = m_fgGrids[0]) {
    QString types;
    for (long type = 1; type <= 9; ++type)
      types += (m_oUnits ? m_oUnits->FormatOutletTypeForDisplay(type) : QString()) + QLatin1Char('|');
    input->setColComboList(2, types);
    input->setColEditMask(1, QString(32, QLatin1Char('a')));
  }
  return UpdateBoxConfig(bIsSeriesBox, lNumberOfOutlets);
}

void cAWBAirBalGrid::BuildGridHeaders(FlexGrid& grid) {
  // Both designs: sixteen columns, the first one fixed (and hidden).
  if (grid.Cols() != kCols) grid.setCols(kCols);
  if (grid.FixedCols() != 1) grid.setFixedCols(1);
  grid.setMergeCells(5);
  for (long col : {0, 1, 2, 6}) grid.setMergeCol(col, true);
  grid.setRows(kHeaderRows);

  const QString no = MMain::LoadResText(2021), location = MMain::LoadResText(2022), type = MMain::LoadResText(2023);
  const QString size = MMain::LoadResText(2024), kFactor = MMain::LoadResText(2030);
  const QString maxFlow = MMain::LoadResText(2032), minFlow = MMain::LoadResText(2033);
  const QString dp = MMain::LoadResText(2035), design = MMain::LoadResText(2036);
  const QString initial = MMain::LoadResText(2037), calibrated = MMain::LoadResText(2038);
  const QString& flow = m_sUnitLabels[0];
  const QStringList rows[kHeaderRows] = {
      {no, location, type, size, size, size, kFactor, maxFlow, maxFlow, maxFlow, maxFlow, maxFlow, minFlow, minFlow,
       minFlow, minFlow},
      {no, location, type, MMain::LoadResText(2025), MMain::LoadResText(2026), MMain::LoadResText(2027), kFactor,
       MMain::LoadResText(2034), dp, design, initial, calibrated, dp, design, initial, calibrated},
      {no, location, type, m_sUnitLabels[1], m_sUnitLabels[1], m_sUnitLabels[2], kFactor, m_sUnitLabels[3],
       m_sUnitLabels[4], flow, flow, flow, m_sUnitLabels[4], flow, flow, flow},
  };
  for (long r = 0; r < kHeaderRows; ++r) {
    grid.AddItem(rows[r].join(QLatin1Char('\t')), r);
    grid.RemoveItem(r + 1);
  }
  grid.setMergeRow(0, true);
  grid.setFixedRows(kHeaderRows);
  for (long col = 3; col < kCols; ++col)
    grid.setColFormat(col, m_oUnits ? m_oUnits->GetGridDisplayFormat(true, m_eJobUnits, col) : QString());
}

long cAWBAirBalGrid::UpdateBoxConfig(bool bIsSeriesBox, long lNewOutletQty) {
  m_bBoxTypeChanged = m_bSeriesKnown && bIsSeriesBox != m_bIsSeriesBox;
  m_bSeriesKnown = true;
  m_bIsSeriesBox = bIsSeriesBox;

  const long n = lNewOutletQty;
  const long oldRows = m_lRowCount;
  m_lPrimaryRow = bIsSeriesBox ? 3 : -1;
  if (n <= 0) {
    m_lRowCount = bIsSeriesBox ? 5 : 3;
    m_lFirstOutletRow = m_lLastOutletRow = m_lTotalRow = -1;
    m_lSensorRow = bIsSeriesBox ? 4 : -1;
    m_bRecalcTotals = false;
    return 0;
  }
  if (bIsSeriesBox) {
    m_lSensorRow = 4;
    m_lFirstOutletRow = 5;
    m_lLastOutletRow = n + 4;
    m_lTotalRow = n >= 2 ? n + 5 : -1;
    m_lRowCount = n >= 2 ? n + 6 : 6;
  } else {
    m_lFirstOutletRow = 3;
    m_lLastOutletRow = n + 2;
    m_lTotalRow = n >= 2 ? n + 3 : -1;
    m_lSensorRow = n >= 2 ? n + 4 : 4;
    m_lRowCount = n >= 2 ? n + 5 : 5;
  }
  if (n >= 2) m_bRecalcTotals = m_lRowCount < oldRows;
  else m_bRecalcTotals = oldRows > (bIsSeriesBox ? 7 : 6);
  LayoutGridRows();
  return 0;
}

void cAWBAirBalGrid::LayoutGridRows() {
  if (m_bBoxTypeChanged) ResetAllDataColumns.raise();
  for (FlexGrid* grid : m_fgGrids) {
    if (!grid) continue;
    grid->setRows(kHeaderRows);
    grid->setRows(m_lRowCount);
    for (long r = m_lFirstOutletRow; r >= 0 && r <= m_lLastOutletRow; ++r)
      grid->setTextMatrix(r, 0, QString::number(r - m_lFirstOutletRow + 1));
    grid->setTextMatrix(m_lSensorRow, 1, MMain::LoadResText(2041));
    if (m_lTotalRow >= 0) grid->setTextMatrix(m_lTotalRow, 1, MMain::LoadResText(2040));
    if (m_lPrimaryRow >= 0) {
      grid->setTextMatrix(m_lPrimaryRow, 1, MMain::LoadResText(2042));
      for (long c = 2; c <= 6; ++c) grid->setCellBackColor(m_lPrimaryRow, c, controls::color::GrayText);
    }
    for (long c = 2; c < kCols; ++c) grid->setCellBackColor(m_lSensorRow, c, kLightGreen);
    if (m_lTotalRow >= 0) {
      for (long c = 2; c < kCols; ++c)
        grid->setCellBackColor(m_lTotalRow, c,
                               IsFlowCol(c) ? controls::color::WindowBackground : controls::color::GrayText);
    }
  }
}

bool cAWBAirBalGrid::HasRow(long lRow) const {
  const FlexGrid* input = m_fgGrids[0];
  return lRow >= kHeaderRows && input && lRow < input->Rows();
}

QString cAWBAirBalGrid::InputText(long lRow, long lCol) const {
  return HasRow(lRow) ? m_fgGrids[0]->TextMatrix(lRow, lCol) : QString();
}

void cAWBAirBalGrid::SetBoth(long lRow, long lCol, const QString& sText) {
  for (FlexGrid* grid : m_fgGrids)
    if (grid && lRow >= kHeaderRows && lRow < grid->Rows()) grid->setTextMatrix(lRow, lCol, sText);
}

void cAWBAirBalGrid::UpdateSensorRow(long eOutletData, const QString& sDisplayValue) {
  SetBoth(m_lSensorRow, eOutletData, sDisplayValue);
}

void cAWBAirBalGrid::InitPrimaryData(const QString& sMaxAFVel, const QString& sMaxAFDP, const QString& sMaxAFDesign,
                                     const QString& sMaxAFInit, const QString& sMaxAFCal, const QString& sMinAFDP,
                                     const QString& sMinAFDesign, const QString& sMinAFInit, const QString& sMinAFCal) {
  if (m_lPrimaryRow < 0 || !HasRow(m_lPrimaryRow)) return;
  SetBoth(m_lPrimaryRow, 1, MMain::LoadResText(2042));
  const QString values[] = {sMaxAFVel, sMaxAFDP,     sMaxAFDesign, sMaxAFInit, sMaxAFCal,
                            sMinAFDP,  sMinAFDesign, sMinAFInit,   sMinAFCal};
  for (long i = 0; i < 9; ++i) SetBoth(m_lPrimaryRow, 7 + i, values[i]);
  UpdateGridVisible(-1, false);
}

void cAWBAirBalGrid::InitOutletData(short iIndex, const QString& sLocation, const QString& sType,
                                    const QString& sLength, const QString& sWidth, const QString& sArea,
                                    const QString& sKFactor, const QString& sMaxAFVel, const QString& sMaxAFDP,
                                    const QString& sMaxAFDesign, const QString& sMaxAFInit, const QString& sMaxAFCal,
                                    const QString& sMinAFDP, const QString& sMinAFDesign, const QString& sMinAFInit,
                                    const QString& sMinAFCal) {
  // Only an outlet of the layout: another index would land on a header or
  // the Sensor row.
  const long row = m_lFirstOutletRow + iIndex - 1;
  if (m_lFirstOutletRow < 0 || row < m_lFirstOutletRow || row > m_lLastOutletRow)
    platform::Raise(platform::err::SubscriptOutOfRange);
  const QString values[] = {sLocation, sType,     sLength,      sWidth,       sArea,
                            sKFactor,  sMaxAFVel, sMaxAFDP,     sMaxAFDesign, sMaxAFInit,
                            sMaxAFCal, sMinAFDP,  sMinAFDesign, sMinAFInit,   sMinAFCal};
  for (long i = 0; i < 15; ++i) SetBoth(row, 1 + i, values[i]);
  UpdateGridVisible(-1, false);
}

void cAWBAirBalGrid::InitVAVTotalData(const QString& sMaxAFDesign, const QString& sMinAFDesign,
                                      const QString& sMaxAFHoodInit, const QString& sMaxAFHoodCal,
                                      const QString& sMinAFHoodInit, const QString& sMinAFHoodCal,
                                      const QString& sMaxAFSensInit, const QString& sMaxAFSensCal,
                                      const QString& sMinAFSensInit, const QString& sMinAFSensCal) {
  if (m_bRecalcTotals) {
    RecalcColumnTotals();
  } else {
    if (m_lTotalRow >= 0) {
      const long cols[] = {9, 13, 10, 11, 14, 15};
      const QString values[] = {sMaxAFDesign,  sMinAFDesign,   sMaxAFHoodInit,
                                sMaxAFHoodCal, sMinAFHoodInit, sMinAFHoodCal};
      for (int i = 0; i < 6; ++i) SetBoth(m_lTotalRow, cols[i], values[i]);
    }
    const QString sensors[] = {sMaxAFSensInit, sMaxAFSensCal, sMinAFSensInit, sMinAFSensCal};
    for (int i = 0; i < 4; ++i) SetBoth(m_lSensorRow, kReadingCols[i], sensors[i]);
  }
  UpdateCalibrationActions.raise();
}

bool cAWBAirBalGrid::GridColHasData(long eColumn) const {
  const FlexGrid* input = m_fgGrids[0];
  return input && !input->ColHidden(eColumn);
}

void cAWBAirBalGrid::ClearGridCol(long eColumn, bool bHideColumn) {
  for (FlexGrid* grid : m_fgGrids) {
    if (!grid) continue;
    for (long r = kHeaderRows; r < grid->Rows(); ++r) grid->setTextMatrix(r, eColumn, QString());
    grid->setColHidden(eColumn, bHideColumn);
  }
  UpdateCalibrationActions.raise();
}

void cAWBAirBalGrid::UpdateGridVisible(long eAction, bool bIsVisible) {
  for (FlexGrid* grid : m_fgGrids) {
    if (!grid) continue;
    long col = -1;
    switch (eAction) {
      case 0: col = 10; break;
      case 1: col = 14; break;
      case 4: col = 11; break;
      case 5: col = 15; break;
      default: break;
    }
    if (col >= 0) {
      grid->setColHidden(col, !bIsVisible);
      if (bIsVisible) grid->ShowCell(0, col);
    } else if (eAction == -1) {
      for (long c : kReadingCols) {
        bool hasData = false;
        for (long r = kHeaderRows; r <= m_lLastOutletRow && r < grid->Rows() && !hasData; ++r)
          hasData = !grid->TextMatrix(r, c).isEmpty();
        grid->setColHidden(c, !hasData);
      }
    }
    for (long c = 15; c >= 10; --c) {
      if (!grid->ColHidden(c)) {
        grid->ShowCell(0, c);
        break;
      }
    }
  }
}

void cAWBAirBalGrid::InitCalibration() {
  const long hoodRow = m_bIsSeriesBox ? m_lPrimaryRow : (m_lTotalRow >= 0 ? m_lTotalRow : m_lFirstOutletRow);
  const long UCMValLow = WholeOrMinus1(InputText(m_lSensorRow, 14));
  const long HoodValLow = WholeOrMinus1(InputText(hoodRow, 14));
  const long UCMValHigh = WholeOrMinus1(InputText(m_lSensorRow, 10));
  const long HoodValHigh = WholeOrMinus1(InputText(hoodRow, 10));
  CalibrateWithValues.raise(HoodValLow, HoodValHigh, UCMValLow, UCMValHigh);
}

bool cAWBAirBalGrid::CalibrationReady(bool& bTwoPoint) const {
  bool maxComplete = false;
  bool minComplete = false;
  if (m_bIsSeriesBox) {
    maxComplete = !InputText(m_lPrimaryRow, 10).isEmpty();
    minComplete = !InputText(m_lPrimaryRow, 14).isEmpty();
  } else if (m_lFirstOutletRow >= 0) {
    maxComplete = m_lTotalRow < 0 || !InputText(m_lTotalRow, 10).isEmpty();
    minComplete = true;
    for (long r = m_lFirstOutletRow; r <= m_lLastOutletRow; ++r) {
      maxComplete = maxComplete && !InputText(r, 10).isEmpty();
      minComplete = minComplete && !InputText(r, 14).isEmpty();
    }
  }
  bTwoPoint = maxComplete && minComplete;
  return maxComplete;
}

void cAWBAirBalGrid::CalculateDesignAirFlow(QString& sDesignFlow, QString& sPercentOfDesignFlow) const {
  sDesignFlow = MMain::LoadResText(114);
  sPercentOfDesignFlow = sDesignFlow;
  const long designRow = m_lTotalRow >= 0 ? m_lTotalRow : m_lFirstOutletRow;
  if (!HasRow(designRow)) return;
  sDesignFlow = InputText(designRow, 9);
  double design = 0;
  double sensor = 0;
  if (ReadNumber(sDesignFlow, design) && ReadNumber(InputText(m_lSensorRow, 11), sensor) && design != 0)
    sPercentOfDesignFlow = platform::Format(sensor / design * 100, QStringLiteral("##0.0"), true);
}

void cAWBAirBalGrid::Term() {
  DropGrids();
  m_fgBound = {};
  m_oUnits.reset();
}

// --- Editing the input grid ----------------------------------------------

void cAWBAirBalGrid::fgInput_BeforeEdit(long Row, long Col, bool& Cancel) {
  if (Row == m_lSensorRow) Cancel = true;
  if (Row == m_lTotalRow && Col >= 1 && Col <= 6) Cancel = true;
  if (m_bIsSeriesBox && Row == 3 && (Col == 1 || Col == 2)) Cancel = true;
  ToggleRefresh.raise(true);
}

void cAWBAirBalGrid::fgInput_ValidateEdit(long /*Row*/, long Col, bool& Cancel) {
  const QString text = m_fgGrids[0] ? m_fgGrids[0]->EditText() : QString();
  if (text.isEmpty() || Col < 1 || Col > 15) {
    ToggleRefresh.raise(true);
    return;
  }

  const auto saved = [this, &text](long category, double& value) {
    if (!m_oUnits) platform::Raise(platform::err::ObjectNotSet);
    return jobs::UnitsHelper::ReadSavedNumber(m_oUnits->FormatValueForSavedJob(category, text), value);
  };
  double number = 0;
  const bool isNumber = ReadNumber(text, number);
  long messageId = 0;
  double value = 0;
  switch (Col) {
    case 1:
      if (text.size() > 32) messageId = 3036;
      break;
    case 2: break;
    case 3:
    case 4:
      if (!isNumber || !saved(0, value) || !InRange(value, 0, 254)) messageId = 3038;
      break;
    case 5:
      if (!isNumber || !saved(3, value) || !InRange(value, 0, 10)) messageId = 3040;
      break;
    case 6:
      if (!isNumber || !InRange(number, 0, 2)) messageId = 3042;
      break;
    case 7:
      if (!isNumber || !saved(4, value) || !InRange(value * 60, 0, 304.8)) messageId = 3044;
      break;
    case 8:
    case 12:
      if (!isNumber || !saved(6, value) || !InRange(value / 1000, 0, 0.5)) messageId = 3082;
      break;
    default:
      if (!isNumber || !saved(5, value) || !InRange(value, 0, 10000)) messageId = 3046;
      break;
  }
  if (messageId == 0) {
    ToggleRefresh.raise(true);
    return;
  }
  ToggleRefresh.raise(false);
  (void)MMain::ShowResMessage(messageId, QString(), 0);
  Cancel = true;
}

void cAWBAirBalGrid::fgInput_AfterEdit(long Row, long Col) {
  FlexGrid* input = m_fgGrids[0];
  FlexGrid* results = m_fgGrids[1];
  if (!input) return;
  const QString s = input->TextMatrix(Row, Col);

  if (Row != m_lTotalRow) {
    if (results && Row < results->Rows()) results->setTextMatrix(Row, Col, s);

    const short outlet = static_cast<short>(std::nearbyint(NumberOr0(input->TextMatrix(Row, 0))));
    if (Col >= 2 && Col <= 4) {
      const double area = CalcOutletArea(Row);
      if (area != 0) {
        const QString areaText = MCommonCEAPI::DoubleText(area);
        SetBoth(Row, 5, areaText);
        UpdateVAVOutlet.raise(outlet, 5L, areaText);
      }
    }
    if (IsFlowCol(Col)) {
      double sum = 0;
      bool capture = false;
      if (Row != m_lPrimaryRow) {
        if (m_lTotalRow < 0) {
          sum = NumberOr0(s);
        } else {
          sum = ColumnSum(Col);
          input->setTextMatrix(m_lTotalRow, Col, sum == 0 ? QString() : MCommonCEAPI::DoubleText(sum));
        }
      }
      if (m_bIsSeriesBox) {
        capture = Row == m_lPrimaryRow;
      } else {
        double value = 0;
        const bool isNumber = ReadNumber(s, value);
        capture = m_lTotalRow < 0 || !isNumber || value == sum;
      }
      if (IsReadingCol(Col)) {
        if (capture) UpdateVAVSensorCell.raise(Col, !m_bIsSeriesBox && sum == 0);
        UpdateCalibrationActions.raise();
      }
    }
    if (Row == m_lPrimaryRow) UpdateVAVPrimary.raise(Col, s);
    else UpdateVAVOutlet.raise(outlet, Col, s);
  }

  if (IsFlowCol(Col)) {
    QString total;
    if (m_lTotalRow >= 0) {
      total = input->TextMatrix(m_lTotalRow, Col);
      if (results && m_lTotalRow < results->Rows()) results->setTextMatrix(m_lTotalRow, Col, total);
    } else {
      total = InputText(m_lFirstOutletRow, Col);
    }
    UpdateVAVTotalCell.raise(Col, total);
  }
}

double cAWBAirBalGrid::ColumnSum(long lCol) const {
  double sum = 0;
  for (long r = m_lFirstOutletRow; r >= 0 && r <= m_lLastOutletRow; ++r) sum += NumberOr0(InputText(r, lCol));
  return sum;
}

double cAWBAirBalGrid::CalcOutletArea(long lRow) const {
  const double L = NumberOr0(InputText(lRow, 3));
  const double W = NumberOr0(InputText(lRow, 4));
  if (L == 0 || !m_oUnits) return 0;
  const QString type = InputText(lRow, 2);
  double area = 0;
  if (type == m_oUnits->FormatOutletTypeForDisplay(6)) area = (L * L / 4) * kPi;
  else if (type == m_oUnits->FormatOutletTypeForDisplay(5)) area = W != 0 ? W * (kPi * L) / 4 : 0;
  else if (type == m_oUnits->FormatOutletTypeForDisplay(7)) area = W != 0 ? W * L : 0;
  if (area != 0) area /= m_bInchPound ? 144 : 100;
  return area;
}

void cAWBAirBalGrid::RecalcColumnTotals() {
  for (long col : kTotalCols) {
    const double sum = ColumnSum(col);
    const QString text = MCommonCEAPI::DoubleText(sum);
    if (m_lTotalRow >= 0 && sum != 0 && m_fgGrids[0]) m_fgGrids[0]->setTextMatrix(m_lTotalRow, col, text);
    UpdateVAVTotalCell.raise(col, text);
  }
}
