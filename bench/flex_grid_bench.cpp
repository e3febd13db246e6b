// The flex grid at its largest: the water grid of 300 valves (two header
// rows, the number column fixed, five formatted number columns), shown
// offscreen, each run paired with a bare QTableWidget doing the same, back
// to back in one loop, the order alternating, so that the ratios (the median
// of the pairs') hold on a busy machine:
//  - one round lays the rows out, fills every cell, then writes every value
//    cell again as edits do, and paints; the bare round fills a QTableWidget
//    of the same cells with new items and paints;
//  - a technician's edit of one value cell through the editor (F2, a number,
//    Enter, with the edit events), against the same keys in a bare
//    QTableWidget of the same cells.
// The report ends with the ratios.
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/rel --target palix_controls_bench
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

// One round of the flex grid: the rows laid out, every cell filled, every
// value cell written again as edits do, and a paint.
class GridFill {
 public:
  GridFill() {
    LayOut(grid_);
    grid_.show();
  }
  double operator()() {
    const double seconds = bench::Seconds([&] {
      grid_.setRows(2);
      grid_.setRows(Valves + 2);
      for (long r = 2; r < Valves + 2; ++r)
        for (long c = 0; c < Cols; ++c) grid_.setTextMatrix(r, c, Value(r, c, 0));
      for (long r = 2; r < Valves + 2; ++r)
        for (long c = 2; c < Cols; ++c) grid_.setTextMatrix(r, c, Value(r, c, 1));
      grid_.viewport()->repaint();
    });
    // 380.750 under "#,##0.0": a value shown through its format.
    return grid_.DisplayText(Valves + 1, 4) == QStringLiteral("380.8") ? seconds : -1;
  }

 private:
  controls::FlexGrid grid_;
  long changes_ = 0;
  platform::Subscription changed_ = grid_.CellChanged.subscribe([this](long, long) { ++changes_; });
};

// The bare round: a QTableWidget of the same cells filled with new items,
// and a paint.
class BareFill {
 public:
  BareFill() {
    table_.setColumnCount(Cols);
    table_.resize(900, 600);
    table_.show();
  }
  double operator()() {
    return bench::Seconds([&] {
      table_.setRowCount(0);
      table_.setRowCount(Valves);
      for (long r = 0; r < Valves; ++r)
        for (long c = 0; c < Cols; ++c)
          table_.setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(Value(r + 2, c, 0)));
      table_.viewport()->repaint();
    });
  }

 private:
  QTableWidget table_;
};

void FillAndEdit(benchmark::State& state) {
  GridFill grid;
  BareFill bare;
  bench::RunPaired(state, std::ref(grid), std::ref(bare));
  state.SetItemsProcessed(state.iterations() * Valves * Cols);
}
BENCHMARK(FillAndEdit)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// A technician's edit of one value cell: F2, a number typed, Enter, the
// loop run; the next edit in the next row.
double TypeInCell(QAbstractItemView& view) {
  // The view's window made active, and what that brings about done, before
  // the clock starts.
  view.activateWindow();
  QApplication::setActiveWindow(&view);
  view.setFocus();
  QApplication::processEvents();
  return bench::Seconds([&] {
    QTest::keyClick(&view, Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12.5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  });
}

// The edit in the flex grid, with a listener on each edit event.
class GridEdit {
 public:
  GridEdit() {
    LayOut(grid_);
    grid_.setRows(Valves + 2);
    grid_.show();
  }
  double operator()() {
    grid_.setRow(row_);
    grid_.setCol(4);
    const double seconds = TypeInCell(grid_);
    const bool landed = grid_.TextMatrix(row_, 4) == QStringLiteral("12.5");
    row_ = row_ == Valves + 1 ? 2 : row_ + 1;
    return landed ? seconds : -1;
  }

 private:
  controls::FlexGrid grid_;
  long row_ = 2;
  long events_ = 0;
  platform::Subscription before_ = grid_.BeforeEdit.subscribe([this](long, long, bool&) { ++events_; });
  platform::Subscription validate_ = grid_.ValidateEdit.subscribe([this](long, long, bool&) { ++events_; });
  platform::Subscription after_ = grid_.AfterEdit.subscribe([this](long, long) { ++events_; });
};

// The same edit in a bare QTableWidget of the same cells.
class BareEdit {
 public:
  BareEdit() {
    table_.setColumnCount(Cols);
    table_.setRowCount(Valves);
    for (int r = 0; r < Valves; ++r)
      for (int c = 0; c < Cols; ++c) table_.setItem(r, c, new QTableWidgetItem(Value(r + 2, c, 0)));
    table_.resize(900, 600);
    table_.show();
  }
  double operator()() {
    table_.setCurrentCell(row_, 4);
    const double seconds = TypeInCell(table_);
    const bool landed = table_.item(row_, 4)->text() == QStringLiteral("12.5");
    row_ = row_ == Valves - 1 ? 0 : row_ + 1;
    return landed ? seconds : -1;
  }

 private:
  QTableWidget table_;
  int row_ = 0;
};

void TechnicianEdit(benchmark::State& state) {
  GridEdit grid;
  BareEdit bare;
  bench::RunPaired(state, std::ref(grid), std::ref(bare));
}
BENCHMARK(TechnicianEdit)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  bench::UseTemporaryHome(home);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintPaired("300-valve grid filled and edited / bare QTableWidget fill", "FillAndEdit");
  reporter.PrintPaired("One technician's edit / the same edit in a bare QTableWidget", "TechnicianEdit");
  benchmark::Shutdown();
  return 0;
}
