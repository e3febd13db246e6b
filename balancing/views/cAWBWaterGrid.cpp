/*
 * Manages the valve grid from setup through editing. InitWaterGrid binds the grid and subscribes
 * to its edit events, and when there are valves FormatWaterGrid sizes the rows, numbers them,
 * labels the units and sets the column formats. InitValveData then fills one row per valve, and
 * UpdateValveQty grows or shrinks the rows in place. These calls share m_lRowCount as the row
 * count with both header rows included, and the filling and resizing calls do nothing while no
 * grid is bound.
 */
#include "balancing/views/cAWBWaterGrid.h"

#include "balancing/core/cAWBUnits.h"
#include "balancing/views/caption_fit.h"
#include "common/MCommonCEAPI.h"
#include "common/windows/event_boundary.h"
#include "platform/controls/flex_grid.h"

#include <QApplication>

namespace {
constexpr long kHeaderRows = 2;
constexpr long kUnitsRow = 1;
}  // namespace

cAWBWaterGrid::cAWBWaterGrid(controls::FlexGrid* fgWaterGrid) : m_bound(fgWaterGrid) {}

cAWBWaterGrid::~cAWBWaterGrid() = default;

void cAWBWaterGrid::Term() {
  // Cutting the grid back to its fixed rows drops every valve row and keeps the headers.
  if (m_fg) m_fg->setRows(m_fg->FixedRows());
  m_fgEvents.clear();
  m_fg.clear();
  m_oUnits.reset();
}

long cAWBWaterGrid::InitWaterGrid(long lNumberOfValves, const std::shared_ptr<cAWBUnits>& oUnitConverter,
                                  const QString& sUnitsSize, const QString& sUnitsFlow, const QString& sUnitsPressure) {
  // Old subscriptions are dropped first, so a repeated InitWaterGrid never reports an edit twice.
  m_fgEvents.clear();
  m_fg = m_bound;
  m_oUnits = oUnitConverter;
  if (m_fg) {
    // The grid's edit events run inside Qt's event handling.
    m_fgEvents.push_back(common::boundary::Subscribe(m_fg->ValidateEdit, [this](long Row, long Col, bool& Cancel) {
      m_fg_ValidateEdit(Row, Col, Cancel);
    }));
    m_fgEvents.push_back(
        common::boundary::Subscribe(m_fg->AfterEdit, [this](long Row, long Col) { m_fg_AfterEdit(Row, Col); }));
    if (lNumberOfValves < 1) {
      // No valve rows yet, but the headers already speak the job's units.
      ShowUnitLabels(sUnitsSize, sUnitsFlow, sUnitsPressure);
      // With no valves the grid is unbound again at once, so later fills and resizes do nothing,
      // and m_lRowCount keeps its old value; this path returns 2, the others 0.
      m_fgEvents.clear();
      m_fg.clear();
      return 2;
    }
  }
  // Three valves, for example, give five rows: the two headers, then valve rows 2 to 4.
  m_lRowCount = lNumberOfValves + kHeaderRows;
  return FormatWaterGrid(sUnitsSize, sUnitsFlow, sUnitsPressure);
}

long cAWBWaterGrid::FormatWaterGrid(const QString& sUnitsSize, const QString& sUnitsFlow,
                                    const QString& sUnitsPressure) {
  if (!m_fg) return 0;
  m_fg->Refresh();
  m_fg->setCol(0);
  m_fg->setRows(m_lRowCount);
  // Each valve row is numbered one less than its row index, so row 2 shows valve 1; m_fg_AfterEdit
  // reads this number back.
  for (long r = kHeaderRows; r < m_lRowCount; ++r) m_fg->setTextMatrix(r, 0, QString::number(r - 1));
  ShowUnitLabels(sUnitsSize, sUnitsFlow, sUnitsPressure);
  // The water grid's formats are the same in every unit: no units code is given.
  const auto eNoUnits = static_cast<jobs::AirflowUnits>(-1);
  for (long c = WaterCol(WaterColumn::Size); c <= WaterCol(WaterColumn::ActualFlow); ++c)
    m_fg->setColFormat(c, m_oUnits ? m_oUnits->GetGridDisplayFormat(false, eNoUnits, c) : QString());
  // The mask has one 'a' per character of kLocationLength, the same limit m_fg_ValidateEdit
  // checks.
  m_fg->setColEditMask(WaterCol(WaterColumn::Location), QString(kLocationLength, QLatin1Char('a')));
  awbviews::WidenColumnsToHeaders(*m_fg);
  return 0;
}

void cAWBWaterGrid::ShowUnitLabels(const QString& sUnitsSize, const QString& sUnitsFlow,
                                   const QString& sUnitsPressure) {
  // m_fg is not checked here: both callers call this only with a bound grid. The Setting column
  // gets no unit label, and both flow columns show the flow unit.
  m_fg->setTextMatrix(kUnitsRow, WaterCol(WaterColumn::Size), sUnitsSize);
  m_fg->setTextMatrix(kUnitsRow, WaterCol(WaterColumn::DesignFlow), sUnitsFlow);
  m_fg->setTextMatrix(kUnitsRow, WaterCol(WaterColumn::Pressure), sUnitsPressure);
  m_fg->setTextMatrix(kUnitsRow, WaterCol(WaterColumn::ActualFlow), sUnitsFlow);
}

void cAWBWaterGrid::UpdateValveQty(long lNewValveCount) {
  if (!m_fg) return;
  // shown counts valve rows only. Growing from 3 to 5 valves sets 7 rows and numbers the new rows
  // 5 and 6 as valves 4 and 5; an equal count changes nothing.
  const long shown = m_lRowCount - kHeaderRows;
  if (lNewValveCount < shown) {
    m_lRowCount = lNewValveCount + kHeaderRows;
    m_fg->setRows(m_lRowCount);
  } else if (lNewValveCount > shown) {
    m_fg->setRows(lNewValveCount + kHeaderRows);
    for (long r = m_lRowCount; r <= lNewValveCount + 1; ++r) m_fg->setTextMatrix(r, 0, QString::number(r - 1));
    m_lRowCount = lNewValveCount + kHeaderRows;
  }
}

long cAWBWaterGrid::ValveQuantity() const { return m_fg ? m_fg->Rows() - kHeaderRows : m_lRowCount - kHeaderRows; }

void cAWBWaterGrid::InitValveData(short iValveIndex, const QString& sLocation, const QString& sSize,
                                  const QString& sSetting, const QString& sDesignFlow, const QString& sPressure,
                                  const QString& sActualFlow) {
  if (!m_fg) return;
  // A valve index maps to row iValveIndex + 1, so index 1 lands in row 2, the first row under the
  // headers.
  const long row = iValveIndex + 1;
  const QString texts[] = {sLocation, sSize, sSetting, sDesignFlow, sPressure, sActualFlow};
  // texts is indexed from the Location column, so its order must stay that of columns 1 to 6.
  for (long c = WaterCol(WaterColumn::Location); c <= WaterCol(WaterColumn::ActualFlow); ++c)
    m_fg->setTextMatrix(row, c, texts[c - WaterCol(WaterColumn::Location)]);
  m_fg->Refresh();
  // The current cell goes back to the top-left corner once the row is filled.
  m_fg->setRow(0);
  m_fg->setCol(0);
}

void cAWBWaterGrid::m_fg_ValidateEdit(long Row, long Col, bool& Cancel) {
  (void)Row;
  const QString text = m_fg->EditText();
  // An empty cell is accepted whatever the column.
  if (text.isEmpty()) return;
  bool ok = true;
  if (Col == WaterCol(WaterColumn::Location)) {
    ok = text.size() <= kLocationLength;
  } else if (Col >= WaterCol(WaterColumn::Size) && Col <= WaterCol(WaterColumn::ActualFlow)) {
    double value = 0;
    ok = MCommonCEAPI::ReadDisplayNumber(text, value);
  }
  if (!ok) {
    QApplication::beep();
    // Cancel refuses the typed text, with a beep.
    Cancel = true;
  }
}

void cAWBWaterGrid::m_fg_AfterEdit(long Row, long Col) {
  // The valve number comes from the row's column 0 text, not from the row index.
  const short valve = static_cast<short>(m_fg->TextMatrix(Row, 0).toInt());
  const QString text = m_fg->TextMatrix(Row, Col);
  UpdateDeviceValve.raise(valve, Col, text);
}
