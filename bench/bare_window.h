#pragma once
// The bare Qt widgets program the start-up benchmarks measure the programs
// against: a main window of the kinds of widgets a tool's main window has,
// all empty (a menu bar, a tree and a table of seven headed columns side by
// side in a splitter, a status bar), shown, then the event loop.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>

namespace bench {

inline void ShowBareMainWindow(QMainWindow& window) {
  window.resize(640, 480);
  for (const char* title : {"&File", "&Edit", "&View", "&Tools", "&Help"})
    window.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("&Open"));
  auto* split = new QSplitter(&window);
  auto* tree = new QTreeWidget(split);
  tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Configs")}));
  auto* table = new QTableView(split);
  auto* model = new QStandardItemModel(0, 7, table);
  model->setHorizontalHeaderLabels({"", "Name", "Device Type", "Rev", "Program ID", "Size", "Modified"});
  table->setModel(model);
  window.setCentralWidget(split);
  window.statusBar()->showMessage(QStringLiteral("Ready"));
  window.show();
}

}  // namespace bench
