// The flex grid at its largest: the water grid of 300 valves (two header
// rows, the number column fixed, five formatted number columns), shown
// offscreen. One round lays the rows out, fills every cell, then writes
// every value cell again as edits do, and paints; the bare round fills a
// QTableWidget of the same cells with new items and paints. A third run
// times a technician's edit of one cell through the editor (F2, a number,
// Enter, with the edit events). The report ends with the ratios.
//
//   QT_QPA_PLATFORM=offscreen build/rel/bench/palix_controls_bench
#include "bench/bench_env.h"
#include "platform/controls/flex_grid.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr long Valves = 300;
constexpr long Cols = 7;

QString Value(long row, long col, int round) {
  if (col == 0) return QString::number(row - 1);
  if (col == 1) return QStringLiteral("Valve room %1").arg(row);
  return QString::number(row * 1.25 + col + round * 0.5, 'f', 3);
}

void LayOut(controls::FlexGrid& grid) {
  grid.setCols(Cols);
  grid.setRows(2);
  grid.setFixedRows(2);
  grid.setFixedCols(1);
  const QStringList titles = {"No.",        "Location", "Size", "Actual Setting", "Design Flow", "Actual Pressure Drop",
                              "Actual Flow"};
  for (long c = 0; c < Cols; ++c) grid.setTextMatrix(0, c, titles[c]);
  for (long c = 2; c < Cols; ++c) grid.setColFormat(c, c == 4 || c == 6 ? "#,##0.0" : "#,##0.00");
  grid.setColEditMask(1, QString(32, 'a'));
  grid.resize(900, 600);
}

void FlexGridFillAndEdit(benchmark::State& state) {
  controls::FlexGrid grid;
  LayOut(grid);
  long changes = 0;
  auto sub = grid.CellChanged.subscribe([&](long, long) { ++changes; });
  grid.show();
  for (auto _ : state) {
    grid.setRows(2);
    grid.setRows(Valves + 2);
    for (long r = 2; r < Valves + 2; ++r)
      for (long c = 0; c < Cols; ++c) grid.setTextMatrix(r, c, Value(r, c, 0));
    for (long r = 2; r < Valves + 2; ++r)
      for (long c = 2; c < Cols; ++c) grid.setTextMatrix(r, c, Value(r, c, 1));
    grid.viewport()->repaint();
    if (grid.DisplayText(Valves + 1, 4) != QStringLiteral("380.8"))  // 380.750 under "#,##0.0"
      state.SkipWithError("a value was not shown through its format");
  }
  benchmark::DoNotOptimize(changes);
  state.SetItemsProcessed(state.iterations() * Valves * Cols);
}
BENCHMARK(FlexGridFillAndEdit)->Unit(benchmark::kMillisecond);

void BareTableWidgetFill(benchmark::State& state) {
  QTableWidget table;
  table.setColumnCount(Cols);
  table.resize(900, 600);
  table.show();
  for (auto _ : state) {
    table.setRowCount(0);
    table.setRowCount(Valves);
    for (long r = 0; r < Valves; ++r)
      for (long c = 0; c < Cols; ++c)
        table.setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(Value(r + 2, c, 0)));
    table.viewport()->repaint();
  }
  state.SetItemsProcessed(state.iterations() * Valves * Cols);
}
BENCHMARK(BareTableWidgetFill)->Unit(benchmark::kMillisecond);

// One technician's edit: F2 on a cell, a number typed, Enter, with a
// listener on each edit event.
void TechnicianEdit(benchmark::State& state) {
  controls::FlexGrid grid;
  LayOut(grid);
  grid.setRows(Valves + 2);
  long events = 0;
  auto before = grid.BeforeEdit.subscribe([&](long, long, bool&) { ++events; });
  auto validate = grid.ValidateEdit.subscribe([&](long, long, bool&) { ++events; });
  auto after = grid.AfterEdit.subscribe([&](long, long) { ++events; });
  grid.show();
  grid.activateWindow();
  QApplication::setActiveWindow(&grid);
  grid.setFocus();
  long row = 2;
  for (auto _ : state) {
    grid.setRow(row);
    grid.setCol(4);
    QTest::keyClick(&grid, Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12.5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    if (grid.TextMatrix(row, 4) != QStringLiteral("12.5")) state.SkipWithError("the edit did not land");
    row = row == Valves + 1 ? 2 : row + 1;
  }
  benchmark::DoNotOptimize(events);
}
BENCHMARK(TechnicianEdit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("300-valve grid filled and edited / bare QTableWidget fill", "FlexGridFillAndEdit",
                      "BareTableWidgetFill");
  reporter.PrintRatio("One technician's edit / bare QTableWidget fill", "TechnicianEdit", "BareTableWidgetFill", 3);
  benchmark::Shutdown();
  return 0;
}
