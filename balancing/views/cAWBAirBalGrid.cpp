/*
 * Drives an input grid the technician edits and a results grid that mirrors it, for one box: three
 * header rows, then its outlets, a Sensor row, a Total row when it has two or more outlets, and a
 * Primary row for a series box. InitAirBalanceGrids binds the grids, subscribes to the input
 * grid's edit events and builds the headers; UpdateBoxConfig then sets the m_l*Row fields that the
 * other methods read. The Init*Data methods write cells into both grids. Edits are checked against
 * ranges in saved-job units, then copied, summed and passed on through the raised events. Term
 * lets go of the grids and the converter.
 */
#include "balancing/views/cAWBAirBalGrid.h"

#include "balancing/core/MMain.h"
#include "balancing/core/cAWBUnits.h"
#include "balancing/views/caption_fit.h"
#include "common/MCommonCEAPI.h"
#include "common/windows/announcement.h"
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
using enum AirBalColumn;
using MMain::Number;

constexpr long kCols = 16;
// Data rows start at row 3, so a plain box's first outlet and a series box's Primary row both sit
// on row 3.
constexpr long kHeaderRows = 3;
// Back colour of the Sensor row's cells from OutletType on.
constexpr long kLightGreen = 0x80FF80;
// A round outlet 10 across gives 10 * 10 / 4 * 3.141592 = 78.5398 before the division by 144 or
// 100.
constexpr double kPi = 3.141592;  // the area rule's own value of pi
// The reading columns: initial and calibrated flow at max and at min. The Sensor row takes these
// readings, and UpdateGridVisible shows or hides these columns.
constexpr AirBalColumn kReadingCols[] = {MaxInitial, MaxCalibrated, MinInitial, MinCalibrated};
// Columns summed into the Total row: design and readings at max and min. Velocity and DP are not
// summed.
constexpr AirBalColumn kTotalCols[] = {MaxDesign, MaxInitial, MaxCalibrated, MinDesign, MinInitial, MinCalibrated};

AirBalColumn ColumnOf(long col) { return static_cast<AirBalColumn>(col); }

// False for text that is not a number as the grid shows it.
bool ReadNumber(const QString& text, double& value) { return MCommonCEAPI::ReadDisplayNumber(text, value); }
// Blank or non-numeric cells count as 0, so sums pass over them.
double NumberOr0(const QString& text) {
  double value = 0;
  return ReadNumber(text, value) ? value : 0;
}

// Bounds are inclusive; a value converted from other units that lands a
// rounding step beyond a bound (1000 fpm is 304.8 m/min) is on it.
bool InRange(double value, double low, double high) {
  // For high 304.8 the slack is about 3.05e-7, so 304.8000001 still passes; below 1 the slack
  // stays 1e-9.
  const double slack = 1e-9 * std::max(1.0, std::abs(high));
  return value >= low - slack && value <= high + slack;
}

// The whole number of a text (halves to the even neighbour), -1 for no number.
long WholeOrMinus1(const QString& text) {
  double value = 0;
  // -1 marks a blank or non-numeric reading, and InitCalibration passes it on as such.
  if (!ReadNumber(text, value)) return -1;
  return static_cast<long>(std::nearbyint(value));
}

}  // namespace

// The grids handed in stay in m_fgBound and become live only in InitAirBalanceGrids. Either
// pointer may be null, and each use checks for that.
cAWBAirBalGrid::cAWBAirBalGrid(FlexGrid* fgInputGrid, FlexGrid* fgResultsGrid)
    : m_fgBound{fgInputGrid, fgResultsGrid} {}

cAWBAirBalGrid::~cAWBAirBalGrid() = default;

// Lets go of the three edit subscriptions and empties the live pair, while m_fgBound keeps the
// grids for the next Init.
void cAWBAirBalGrid::DropGrids() {
  m_fgInputBeforeEdit.reset();
  m_fgInputValidateEdit.reset();
  m_fgInputAfterEdit.reset();
  m_fgGrids = {};
}

long cAWBAirBalGrid::InitAirBalanceGrids(const std::shared_ptr<cAWBUnits>& oUnitConverter, bool bIsSeriesBox,
                                         long lNumberOfOutlets, jobs::AirflowUnits eJobUnits, const QString& sFlowLbl,
                                         const QString& sSizeDimLbl, const QString& sSizeAreaLbl,
                                         const QString& sVelocityLbl, const QString& sDPLbl) {
  m_eJobUnits = eJobUnits;
  // Only a cfm job counts as inch-pound. CalcOutletArea divides by 144 then and by 100 otherwise.
  m_bInchPound = eJobUnits == jobs::AirflowUnits::Cfm;
  // Order matters: BuildGridHeaders reads index 0 as flow, 1 as size, 2 as area, 3 as velocity and
  // 4 as DP.
  m_sUnitLabels = {sFlowLbl, sSizeDimLbl, sSizeAreaLbl, sVelocityLbl, sDPLbl};
  m_oUnits = oUnitConverter;
  DropGrids();
  if (lNumberOfOutlets < 0) return 1;  // the grids are let go, untouched

  m_fgGrids = m_fgBound;
  // Only the input grid takes edits. The results grid gets its text copied from it.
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
    // Types 1 to 9, each followed by '|', make up the OutletType drop-down; CalcOutletArea
    // compares cells against these same display names.
    for (long type = 1; type <= 9; ++type)
      types += (m_oUnits ? m_oUnits->FormatOutletTypeForDisplay(type) : QString()) + QLatin1Char('|');
    input->setColComboList(Number(OutletType), types);
    // A mask 32 characters long, the same 32-character limit that fgInput_ValidateEdit checks for
    // Location.
    input->setColEditMask(Number(Location), QString(32, QLatin1Char('a')));
  }
  return UpdateBoxConfig(bIsSeriesBox, lNumberOfOutlets);
}

void cAWBAirBalGrid::BuildGridHeaders(FlexGrid& grid) {
  // Both designs: sixteen columns, the first one fixed (and hidden).
  if (grid.Cols() != kCols) grid.setCols(kCols);
  if (grid.FixedCols() != 1) grid.setFixedCols(1);
  grid.setMergeCells(5);
  // The four identity columns merge down through the header rows, so each title shows once.
  for (AirBalColumn col : {No, Location, OutletType, KFactor}) grid.setMergeCol(Number(col), true);
  grid.setRows(kHeaderRows);

  const QString no = MMain::LoadResText(2021), location = MMain::LoadResText(2022), type = MMain::LoadResText(2023);
  const QString size = MMain::LoadResText(2024), kFactor = MMain::LoadResText(2030);
  const QString maxFlow = MMain::LoadResText(2032), minFlow = MMain::LoadResText(2033);
  const QString dp = MMain::LoadResText(2035), design = MMain::LoadResText(2036);
  const QString initial = MMain::LoadResText(2037), calibrated = MMain::LoadResText(2038);
  const QString& flow = m_sUnitLabels[0];
  // Row 0 repeats each group title over its columns so the merged row joins them, row 1 holds the
  // column titles and row 2 the unit labels.
  const QStringList rows[kHeaderRows] = {
      {no, location, type, size, size, size, kFactor, maxFlow, maxFlow, maxFlow, maxFlow, maxFlow, minFlow, minFlow,
       minFlow, minFlow},
      {no, location, type, MMain::LoadResText(2025), MMain::LoadResText(2026), MMain::LoadResText(2027), kFactor,
       MMain::LoadResText(2034), dp, design, initial, calibrated, dp, design, initial, calibrated},
      {no, location, type, m_sUnitLabels[1], m_sUnitLabels[1], m_sUnitLabels[2], kFactor, m_sUnitLabels[3],
       m_sUnitLabels[4], flow, flow, flow, m_sUnitLabels[4], flow, flow, flow},
  };
  for (long r = 0; r < kHeaderRows; ++r) {
    // AddItem inserts row r and pushes the old row r down to r + 1, which RemoveItem then drops,
    // so the grid keeps three rows.
    grid.AddItem(rows[r].join(QLatin1Char('\t')), r);
    grid.RemoveItem(r + 1);
  }
  grid.setMergeRow(0, true);
  grid.setFixedRows(kHeaderRows);
  // Formats come from the job's airflow units; by the units tests an m3/s job gets "#,##0.000" in
  // its flow columns.
  for (long col = Number(Length); col < kCols; ++col)
    grid.setColFormat(col, m_oUnits ? m_oUnits->GetGridDisplayFormat(true, m_eJobUnits, col) : QString());
  awbviews::WidenColumnsToHeaders(grid);
}

long cAWBAirBalGrid::UpdateBoxConfig(bool bIsSeriesBox, long lNewOutletQty) {
  // A change is reported only once a type is known, so the first call never reports one.
  m_bBoxTypeChanged = m_bSeriesKnown && bIsSeriesBox != m_bIsSeriesBox;
  m_bSeriesKnown = true;
  m_bIsSeriesBox = bIsSeriesBox;

  // Example with 3 outlets: a plain box puts outlets on rows 3 to 5, Total on 6 and Sensor on 7,
  // for 8 rows. A series box puts Primary on 3, Sensor on 4, outlets on 5 to 7 and Total on 8, for
  // 9 rows. With one outlet there is no Total row.
  const long n = lNewOutletQty;
  const long oldRows = m_lRowCount;
  m_lPrimaryRow = bIsSeriesBox ? 3 : -1;
  // With no outlets only the row fields change. LayoutGridRows is not called, so the grids keep
  // their current rows.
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
  // Totals are summed afresh when the layout shrank. With one outlet that is when the old layout
  // had two or more: a plain box with 2 outlets has 7 rows, which is above 6.
  if (n >= 2) m_bRecalcTotals = m_lRowCount < oldRows;
  else m_bRecalcTotals = oldRows > (bIsSeriesBox ? 7 : 6);
  LayoutGridRows();
  return 0;
}

void cAWBAirBalGrid::LayoutGridRows() {
  // Raised before the rows are rebuilt, and only when the box changed between series and plain.
  if (m_bBoxTypeChanged) ResetAllDataColumns.raise();
  for (FlexGrid* grid : m_fgGrids) {
    if (!grid) continue;
    // Cutting back to the header rows first empties every data row, so the grid grows again from
    // blank rows.
    grid->setRows(kHeaderRows);
    grid->setRows(m_lRowCount);
    // Numbers the outlets 1 to n in the No column.
    for (long r = m_lFirstOutletRow; r >= 0 && r <= m_lLastOutletRow; ++r)
      grid->setTextMatrix(r, Number(No), QString::number(r - m_lFirstOutletRow + 1));
    grid->setTextMatrix(m_lSensorRow, Number(Location), MMain::LoadResText(2041));
    if (m_lTotalRow >= 0) grid->setTextMatrix(m_lTotalRow, Number(Location), MMain::LoadResText(2040));
    if (m_lPrimaryRow >= 0) {
      grid->setTextMatrix(m_lPrimaryRow, Number(Location), MMain::LoadResText(2042));
      for (long c = Number(OutletType); c <= Number(KFactor); ++c)
        grid->setCellBackColor(m_lPrimaryRow, c, controls::color::GrayText);
    }
    for (long c = Number(OutletType); c < kCols; ++c) grid->setCellBackColor(m_lSensorRow, c, kLightGreen);
    // In the Total row only the airflow columns keep the window colour; the other cells go grey.
    if (m_lTotalRow >= 0) {
      for (long c = Number(OutletType); c < kCols; ++c)
        grid->setCellBackColor(m_lTotalRow, c,
                               IsAirflowColumn(ColumnOf(c)) ? controls::color::WindowBackground
                                                            : controls::color::GrayText);
    }
  }
}

// Row validity follows the input grid alone, so this is false until Init binds an input grid.
bool cAWBAirBalGrid::HasRow(long lRow) const {
  const FlexGrid* input = m_fgGrids[0];
  return lRow >= kHeaderRows && input && lRow < input->Rows();
}

QString cAWBAirBalGrid::InputText(long lRow, AirBalColumn eColumn) const {
  return HasRow(lRow) ? m_fgGrids[0]->TextMatrix(lRow, Number(eColumn)) : QString();
}

void cAWBAirBalGrid::SetBoth(long lRow, long lCol, const QString& sText) {
  for (FlexGrid* grid : m_fgGrids)
    if (grid && lRow >= kHeaderRows && lRow < grid->Rows()) grid->setTextMatrix(lRow, lCol, sText);
}

void cAWBAirBalGrid::UpdateSensorRow(AirBalColumn eOutletData, const QString& sDisplayValue) {
  SetBoth(m_lSensorRow, Number(eOutletData), sDisplayValue);
  // The reading taken is heard as its row shows it ("Sensor 466"); a cell
  // emptied says nothing.
  FlexGrid* input = m_fgGrids[0];
  // The spoken text is the row's Location cell (column 1), then the value.
  if (input && !sDisplayValue.isEmpty() && m_lSensorRow >= kHeaderRows && m_lSensorRow < input->Rows())
    common::speech::Announce(input, input->TextMatrix(m_lSensorRow, 1) + QLatin1Char(' ') + sDisplayValue);
}

void cAWBAirBalGrid::InitPrimaryData(const QString& sMaxAFVel, const QString& sMaxAFDP, const QString& sMaxAFDesign,
                                     const QString& sMaxAFInit, const QString& sMaxAFCal, const QString& sMinAFDP,
                                     const QString& sMinAFDesign, const QString& sMinAFInit, const QString& sMinAFCal) {
  if (m_lPrimaryRow < 0 || !HasRow(m_lPrimaryRow)) return;
  SetBoth(m_lPrimaryRow, Number(Location), MMain::LoadResText(2042));
  const QString values[] = {sMaxAFVel, sMaxAFDP,     sMaxAFDesign, sMaxAFInit, sMaxAFCal,
                            sMinAFDP,  sMinAFDesign, sMinAFInit,   sMinAFCal};
  // Nine consecutive columns from MaxVelocity: velocity, DP, design, initial and calibrated at
  // max, then DP, design, initial and calibrated at min.
  for (long i = 0; i < 9; ++i) SetBoth(m_lPrimaryRow, Number(MaxVelocity) + i, values[i]);
  // -1 decides again, from the data, which reading columns show.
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
  // iIndex counts from 1, so index 1 of a series box lands on row 5.
  if (m_lFirstOutletRow < 0 || row < m_lFirstOutletRow || row > m_lLastOutletRow)
    platform::Raise(platform::err::SubscriptOutOfRange);
  const QString values[] = {sLocation, sType,     sLength,      sWidth,       sArea,
                            sKFactor,  sMaxAFVel, sMaxAFDP,     sMaxAFDesign, sMaxAFInit,
                            sMaxAFCal, sMinAFDP,  sMinAFDesign, sMinAFInit,   sMinAFCal};
  // Fifteen consecutive columns, from Location to MinCalibrated.
  for (long i = 0; i < 15; ++i) SetBoth(row, Number(Location) + i, values[i]);
  UpdateGridVisible(-1, false);
}

void cAWBAirBalGrid::InitVAVTotalData(const QString& sMaxAFDesign, const QString& sMinAFDesign,
                                      const QString& sMaxAFHoodInit, const QString& sMaxAFHoodCal,
                                      const QString& sMinAFHoodInit, const QString& sMinAFHoodCal,
                                      const QString& sMaxAFSensInit, const QString& sMaxAFSensCal,
                                      const QString& sMinAFSensInit, const QString& sMinAFSensCal) {
  // After the layout shrank, the column sums replace the totals passed in, and the sensor values
  // passed in are not written.
  if (m_bRecalcTotals) {
    RecalcColumnTotals();
  } else {
    if (m_lTotalRow >= 0) {
      const AirBalColumn cols[] = {MaxDesign, MinDesign, MaxInitial, MaxCalibrated, MinInitial, MinCalibrated};
      const QString values[] = {sMaxAFDesign,  sMinAFDesign,   sMaxAFHoodInit,
                                sMaxAFHoodCal, sMinAFHoodInit, sMinAFHoodCal};
      for (int i = 0; i < 6; ++i) SetBoth(m_lTotalRow, Number(cols[i]), values[i]);
    }
    const QString sensors[] = {sMaxAFSensInit, sMaxAFSensCal, sMinAFSensInit, sMinAFSensCal};
    for (int i = 0; i < 4; ++i) SetBoth(m_lSensorRow, Number(kReadingCols[i]), sensors[i]);
  }
  UpdateCalibrationActions.raise();
}

// A reading column counts as having data while the input grid shows it.
bool cAWBAirBalGrid::GridColHasData(AirBalColumn eColumn) const {
  const FlexGrid* input = m_fgGrids[0];
  return input && !input->ColHidden(Number(eColumn));
}

void cAWBAirBalGrid::ClearGridCol(AirBalColumn eColumn, bool bHideColumn) {
  const long col = Number(eColumn);
  for (FlexGrid* grid : m_fgGrids) {
    if (!grid) continue;
    // Starts below the header rows, so the titles stay.
    for (long r = kHeaderRows; r < grid->Rows(); ++r) grid->setTextMatrix(r, col, QString());
    grid->setColHidden(col, bHideColumn);
  }
  UpdateCalibrationActions.raise();
}

// When ReadingColumnOf maps eAction to a column, only that column is shown or hidden. -1 hides
// each reading column that has no text. Any other value only widens and scrolls.
void cAWBAirBalGrid::UpdateGridVisible(long eAction, bool bIsVisible) {
  for (FlexGrid* grid : m_fgGrids) {
    if (!grid) continue;
    if (const auto column = ReadingColumnOf(eAction)) {
      grid->setColHidden(Number(*column), !bIsVisible);
      if (bIsVisible) grid->ShowCell(0, Number(*column));
    } else if (eAction == -1) {
      for (AirBalColumn column : kReadingCols) {
        const long c = Number(column);
        bool hasData = false;
        // Scans from the first data row to the last outlet row. That includes a series box's
        // Primary and Sensor rows, but not a plain box's Total and Sensor rows, which come after
        // the outlets. With no outlets the last row is -1, so every reading column hides.
        for (long r = kHeaderRows; r <= m_lLastOutletRow && r < grid->Rows() && !hasData; ++r)
          hasData = !grid->TextMatrix(r, c).isEmpty();
        grid->setColHidden(c, !hasData);
      }
    }
    awbviews::WidenColumnsToHeaders(*grid);  // a reading column shown shows its headers whole
    // Scrolls to the rightmost reading column still shown.
    for (long c = Number(MinCalibrated); c >= Number(MaxInitial); --c) {
      if (!grid->ColHidden(c)) {
        grid->ShowCell(0, c);
        break;
      }
    }
  }
}

void cAWBAirBalGrid::InitCalibration() {
  // The hood reading is taken from a series box's Primary row, otherwise from the Total row, or
  // from the only outlet's row when there is no Total.
  const long hoodRow = m_bIsSeriesBox ? m_lPrimaryRow : (m_lTotalRow >= 0 ? m_lTotalRow : m_lFirstOutletRow);
  const long UCMValLow = WholeOrMinus1(InputText(m_lSensorRow, MinInitial));
  const long HoodValLow = WholeOrMinus1(InputText(hoodRow, MinInitial));
  const long UCMValHigh = WholeOrMinus1(InputText(m_lSensorRow, MaxInitial));
  const long HoodValHigh = WholeOrMinus1(InputText(hoodRow, MaxInitial));
  // Arguments go in the order hood low, hood high, sensor low, sensor high.
  CalibrateWithValues.raise(HoodValLow, HoodValHigh, UCMValLow, UCMValHigh);
}

bool cAWBAirBalGrid::CalibrationReady(bool& bTwoPoint) const {
  bool maxComplete = false;
  bool minComplete = false;
  if (m_bIsSeriesBox) {
    maxComplete = !InputText(m_lPrimaryRow, MaxInitial).isEmpty();
    minComplete = !InputText(m_lPrimaryRow, MinInitial).isEmpty();
  } else if (m_lFirstOutletRow >= 0) {
    // A plain box needs a max initial reading in the Total row, if it has one, and in every outlet
    // row. A plain box with no outlets reports neither.
    maxComplete = m_lTotalRow < 0 || !InputText(m_lTotalRow, MaxInitial).isEmpty();
    minComplete = true;
    for (long r = m_lFirstOutletRow; r <= m_lLastOutletRow; ++r) {
      maxComplete = maxComplete && !InputText(r, MaxInitial).isEmpty();
      minComplete = minComplete && !InputText(r, MinInitial).isEmpty();
    }
  }
  bTwoPoint = maxComplete && minComplete;
  return maxComplete;
}

void cAWBAirBalGrid::CalculateDesignAirFlow(QString& sDesignFlow, QString& sPercentOfDesignFlow) const {
  // Resource text 114 stands for both results when there is no design row or no percentage can be
  // worked out.
  sDesignFlow = MMain::LoadResText(114);
  sPercentOfDesignFlow = sDesignFlow;
  const long designRow = m_lTotalRow >= 0 ? m_lTotalRow : m_lFirstOutletRow;
  if (!HasRow(designRow)) return;
  sDesignFlow = InputText(designRow, MaxDesign);
  double design = 0;
  double sensor = 0;
  // Sensor calibrated max 466 against a design of 500 gives 93.2.
  if (ReadNumber(sDesignFlow, design) && ReadNumber(InputText(m_lSensorRow, MaxCalibrated), sensor) && design != 0)
    sPercentOfDesignFlow = platform::Format(sensor / design * 100, QStringLiteral("##0.0"), true);
}

void cAWBAirBalGrid::Term() {
  DropGrids();
  // After this Init finds no bound grids, so the manager stays without grids.
  m_fgBound = {};
  m_oUnits.reset();
}

// --- Editing the input grid ----------------------------------------------

void cAWBAirBalGrid::fgInput_BeforeEdit(long Row, long Col, bool& Cancel) {
  // The Sensor row can never be edited. The Total row's identity cells and a series box's Primary
  // row (row 3) Location and type are also locked. ToggleRefresh gets true even when the edit is
  // cancelled.
  if (Row == m_lSensorRow) Cancel = true;
  if (Row == m_lTotalRow && Col >= Number(Location) && Col <= Number(KFactor)) Cancel = true;
  if (m_bIsSeriesBox && Row == 3 && (Col == Number(Location) || Col == Number(OutletType))) Cancel = true;
  ToggleRefresh.raise(true);
}

void cAWBAirBalGrid::fgInput_ValidateEdit(long /*Row*/, long Col, bool& Cancel) {
  const QString text = m_fgGrids[0] ? m_fgGrids[0]->EditText() : QString();
  const AirBalColumn column = ColumnOf(Col);
  // Empty text, the No column and columns past MinCalibrated pass without a check.
  if (text.isEmpty() || column < Location || column > MinCalibrated) {
    ToggleRefresh.raise(true);
    return;
  }

  // The value in saved-job units of the column's category.
  const auto saved = [this, &text, column](double& value) {
    // Without a converter no saved value can be worked out, so ObjectNotSet is raised.
    if (!m_oUnits) platform::Raise(platform::err::ObjectNotSet);
    return jobs::UnitsHelper::ReadSavedNumber(m_oUnits->FormatValueForSavedJob(*CategoryOf(column), text), value);
  };
  double number = 0;
  const bool isNumber = ReadNumber(text, number);
  long messageId = 0;
  double value = 0;
  switch (column) {
    case Location:
      if (text.size() > 32) messageId = 3036;
      break;
    case OutletType: break;
    case Length:
    case Width:
      // Limits are in saved-job units. By the units tests 25.4 saved shows as 10 in., so 254 is
      // 100 in.
      if (!isNumber || !saved(value) || !InRange(value, 0, 254)) messageId = 3038;
      break;
    case Area:
      if (!isNumber || !saved(value) || !InRange(value, 0, 10)) messageId = 3040;
      break;
    case KFactor:
      // The K factor is checked as typed, with no conversion.
      if (!isNumber || !InRange(number, 0, 2)) messageId = 3042;
      break;
    case MaxVelocity:
      // Times 60 at most 304.8 means a saved value of at most 5.08, and by the tests' 2.54 to 500
      // fpm that is 1000 fpm.
      if (!isNumber || !saved(value) || !InRange(value * 60, 0, 304.8)) messageId = 3044;
      break;
    case MaxDP:
    case MinDP:
      // By the tests 249.082 saved is 1 in. w.g., so a limit of 500 saved is about 2 in. w.g.
      if (!isNumber || !saved(value) || !InRange(value / 1000, 0, 0.5)) messageId = 3082;
      break;
    default:
      if (!isNumber || !saved(value) || !InRange(value, 0, 10000)) messageId = 3046;
      break;
  }
  if (messageId == 0) {
    ToggleRefresh.raise(true);
    return;
  }
  // On a rejected value the refresh gets false, the message with that id shows, and Cancel turns
  // down the edit.
  ToggleRefresh.raise(false);
  (void)MMain::ShowResMessage(messageId, QString(), 0);
  Cancel = true;
}

void cAWBAirBalGrid::fgInput_AfterEdit(long Row, long Col) {
  FlexGrid* input = m_fgGrids[0];
  FlexGrid* results = m_fgGrids[1];
  if (!input) return;
  const QString s = input->TextMatrix(Row, Col);
  const AirBalColumn column = ColumnOf(Col);

  // An edit in the Total row skips the per-row work. Only the part below passes the total on.
  if (Row != m_lTotalRow) {
    if (results && Row < results->Rows()) results->setTextMatrix(Row, Col, s);

    // Outlet number from the No column. An empty cell, as in the Primary row, gives 0.
    const short outlet = static_cast<short>(std::nearbyint(NumberOr0(input->TextMatrix(Row, Number(No)))));
    if (column >= OutletType && column <= Width) {
      const double area = CalcOutletArea(Row);
      // The area is written only when it comes out non-zero, so for other types the typed area
      // stays.
      if (area != 0) {
        const QString areaText = MCommonCEAPI::DoubleText(area);
        SetBoth(Row, Number(Area), areaText);
        UpdateVAVOutlet.raise(outlet, Area, areaText);
      }
    }
    if (IsAirflowColumn(column)) {
      double sum = 0;
      bool capture = false;
      if (Row != m_lPrimaryRow) {
        // With no Total row the edited value is the sum itself.
        if (m_lTotalRow < 0) {
          sum = NumberOr0(s);
        } else {
          sum = ColumnSum(column);
          input->setTextMatrix(m_lTotalRow, Col, sum == 0 ? QString() : MCommonCEAPI::DoubleText(sum));
        }
      }
      if (m_bIsSeriesBox) {
        capture = Row == m_lPrimaryRow;
      } else {
        double value = 0;
        const bool isNumber = ReadNumber(s, value);
        // A plain box passes the reading on when there is no Total, when the text is not a number,
        // or when the value equals the sum. Example: outlets 300 and blank give a sum of 300, so
        // it passes.
        capture = m_lTotalRow < 0 || !isNumber || value == sum;
      }
      if (IsReadingColumn(column)) {
        // The second argument is true for a plain box whose total is 0.
        if (capture) UpdateVAVSensorCell.raise(column, !m_bIsSeriesBox && sum == 0);
        UpdateCalibrationActions.raise();
      }
    }
    if (Row == m_lPrimaryRow) UpdateVAVPrimary.raise(column, s);
    else UpdateVAVOutlet.raise(outlet, column, s);
  }

  if (IsAirflowColumn(column)) {
    QString total;
    if (m_lTotalRow >= 0) {
      total = input->TextMatrix(m_lTotalRow, Col);
      if (results && m_lTotalRow < results->Rows()) results->setTextMatrix(m_lTotalRow, Col, total);
    } else {
      // Without a Total row the single outlet's value serves as the total.
      total = InputText(m_lFirstOutletRow, column);
    }
    UpdateVAVTotalCell.raise(column, total);
  }
}

double cAWBAirBalGrid::ColumnSum(AirBalColumn eColumn) const {
  double sum = 0;
  for (long r = m_lFirstOutletRow; r >= 0 && r <= m_lLastOutletRow; ++r) sum += NumberOr0(InputText(r, eColumn));
  return sum;
}

double cAWBAirBalGrid::CalcOutletArea(long lRow) const {
  const double L = NumberOr0(InputText(lRow, Length));
  const double W = NumberOr0(InputText(lRow, Width));
  if (L == 0 || !m_oUnits) return 0;
  const QString type = InputText(lRow, OutletType);
  double area = 0;
  // Type 6 uses L alone. Types 5 and 7 also need a non-zero W, otherwise the area is 0. Example:
  // type 6 with L 10 in an inch-pound job gives 78.5398 / 144 = 0.5454.
  if (type == m_oUnits->FormatOutletTypeForDisplay(6)) area = (L * L / 4) * kPi;
  else if (type == m_oUnits->FormatOutletTypeForDisplay(5)) area = W != 0 ? W * (kPi * L) / 4 : 0;
  else if (type == m_oUnits->FormatOutletTypeForDisplay(7)) area = W != 0 ? W * L : 0;
  if (area != 0) area /= m_bInchPound ? 144 : 100;
  return area;
}

void cAWBAirBalGrid::RecalcColumnTotals() {
  for (AirBalColumn col : kTotalCols) {
    const double sum = ColumnSum(col);
    const QString text = MCommonCEAPI::DoubleText(sum);
    // The Total cell is written only for a non-zero sum and an existing Total row. The event is
    // raised for each column even so.
    if (m_lTotalRow >= 0 && sum != 0 && m_fgGrids[0]) m_fgGrids[0]->setTextMatrix(m_lTotalRow, Number(col), text);
    UpdateVAVTotalCell.raise(col, text);
  }
}
