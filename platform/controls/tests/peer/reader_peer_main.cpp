// A program with one button, for the tests that ask it over a real
// accessibility bus. It prints "ready <bus name> <button's path>" once its
// window is shown and the accessibility bridge stands on the bus (started
// "alone": "ready" as its window shows, with no bus at all), then takes
// one command a line on its input:
//   sleep <ms>   prints "sleeping <t>", sleeps on the real clock, prints "slept <t>"
//   steps <n> <ms>  n times: sleeps <ms> and lets the events through, as a
//                download waits for the network; then prints "stepped <t>"
//   grid         shows a window with a text box and a grid, the keys in the
//                box; sets the grid's current cell from code, then brings the
//                keys to the grid and sets it again; prints "grid elsewhere
//                <n> here <m>", the focus events of the grid that reached the
//                reader each time
//   texts        shows a window of text boxes: a line edit, a spin box, an
//                editable combo box, a grid and a table each with a cell
//                editor open, a text of several lines; prints "texts" and
//                "<what>=<path>" for each (the box a reader asks)
//   review       shows a window of the programs' kind (a plain widget made a
//                window, a tab widget of two pages, the first shown: a
//                caption, a value and a text box; the second: a caption) and
//                a plain widget made a dialog, and a grid with a cell editor
//                open on its first row, column 1; prints "review window=<path>
//                dialog=<path> first=<path> caption=<path> value=<path>
//                box=<path> second=<path> secondCaption=<path> grid=<path>
//                gridEditor=<path> boxAt=<x>,<y>,<w>,<h>", the box's place in
//                the window in the program's units
//   page <n>     shows that page of the review window; prints "page <n>"
//   entered      shows a window of a button and text boxes (a line edit, a
//                spin box, an editable combo box, a text of several lines, a
//                rich text, a grid's cell), each with text; brings the keys
//                from the button into each box as Tab does (opens the cell's
//                editor from the grid), presses Home, End and Ctrl+A
//                there, and takes the keys back to the button as Tab does;
//                prints "entered" and "<what>=<events>|<events>" for each:
//                the letters of the focus (f), caret (c) and selection (s)
//                events of the box that reached the reader, in order, until
//                the keys leave the box and as they leave it
//   keys         shows a window that notes every key it is sent, with the
//                keys; prints "keys" once the window system sends them
//                there, then "key press <key>" / "key release <key>" for each
//                key it is sent
//   focuses      shows a window of a tree of Qt's own kind (a branch
//                "Configs", "Building A", "Floor 1", all expanded,
//                "Building A" current), a grid whose row 1 has a Sensor and no
//                Location, and a table given the layer's cells (Setting,
//                Value, Unit); prints "focuses window=<path>"
//   focus <what> brings the keys to that window's tree, to the grid's empty
//                Location of row 1, or to the table's Value of row 1 with
//                its editor open and "175" typed (tree, grid, table); or
//                makes the grid editable and types "251" into its Maximum
//                Airflow Initial of row 1 as the window system sends keys
//                (typed);
//                prints "focus <what>"
//   titled       makes a dialog, gives it its caption while it is out of
//                sight and shows it; prints "titled <events>": the events of
//                the dialog itself that reached the reader as it showed, by
//                their names (shown, named)
//   committed    shows a window of a grid with the keys in it, opens the
//                editor of its cell, types into it and commits it with
//                Return; prints "committed <events>": the focus events of
//                the grid that reached the reader from the commit on, "v"
//                for the grid itself and "c" for one of its cells
//   typed <view> <key>  shows a window of a view given the layer's cells (a
//                grid, or a table as the plug-in's values) with the keys on
//                its current cell, types "251" into it as the window system
//                sends keys (the first opens the cell's editor), then
//                presses the key (Return or Escape); prints "typed <while>
//                <after> text=<cell's text>": the events that reached the
//                reader from the first character on, "f" a focus (of any
//                object), "n" a name changed, "t" a text changed; and the
//                focus events of the view's from the key on, "v" for the
//                view itself and "c<n>" for its cell of column n
//   quit         ends
// and prints "pressed <t>" / "clicked <t>" as the button is pressed and
// clicked; <t> is the monotonic clock's milliseconds, which the test shares.
#include "platform/clock.h"
#include "platform/controls/accessible_event.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/list_view_accessible.h"
#include "platform/testing/peer_commands.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QDBusConnection>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QKeyEvent>
#include <QTextEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QHeaderView>
#include <QTreeWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

using platform::testing::Say;

QString PathOf(QObject* object) {
  return QString("/org/a11y/atspi/accessible/%1")
      .arg(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
}

// Notes every key it is sent.
class KeyLog : public QWidget {
 public:
  KeyLog() { setFocusPolicy(Qt::StrongFocus); }

 protected:
  void keyPressEvent(QKeyEvent* event) override { Say("key press " + QKeySequence(event->key()).toString()); }
  void keyReleaseEvent(QKeyEvent* event) override { Say("key release " + QKeySequence(event->key()).toString()); }
};

QString Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return QString::number(static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  controls::AnswerReaderWhileSleeping();  // as the programs have it
  QWidget window;
  window.setWindowTitle("Reader peer");
  auto* button = new QPushButton("Press", &window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(button);
  QObject::connect(button, &QPushButton::pressed, [] { Say("pressed " + Now()); });
  QObject::connect(button, &QPushButton::clicked, [] { Say("clicked " + Now()); });
  window.show();

  // Ready once the bridge's object stands on the reader's bus.
  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&] {
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected() || !bus.objectRegisteredAt(QStringLiteral("/org/a11y/atspi/accessible"))) return;
    ready.stop();
    const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(button));
    Say(QString("ready %1 /org/a11y/atspi/accessible/%2").arg(bus.baseService()).arg(id));
  });
  if (app.arguments().contains("alone")) Say("ready");
  else ready.start(20);

  const platform::testing::PeerCommands commands([&](const std::string& command) {
    const QString line = QString::fromStdString(command).trimmed();
    if (line.startsWith("sleep ")) {
      Say("sleeping " + Now());
      platform::Sleep(line.mid(6).toInt());
      Say("slept " + Now());
    } else if (line.startsWith("steps ")) {
      const QStringList words = line.split(' ');
      for (int i = words.value(1).toInt(); i > 0; --i) {
        platform::Sleep(words.value(2).toInt());
        platform::DoEvents();
      }
      Say("stepped " + Now());
    } else if (line == "grid") {
      auto* grid = new controls::FlexGrid;
      auto* elsewhere = new QLineEdit;
      auto* gridWindow = new QWidget(&window, Qt::Window);
      auto* gridLayout = new QVBoxLayout(gridWindow);
      gridLayout->addWidget(elsewhere);
      gridLayout->addWidget(grid);
      grid->setCols(3);
      grid->setRows(3);
      grid->setFixedRows(1);
      grid->setFixedCols(1);
      gridWindow->show();
      gridWindow->activateWindow();
      QApplication::setActiveWindow(gridWindow);
      elsewhere->setFocus(Qt::OtherFocusReason);
      int news[2] = {0, 0};
      int* counted = &news[0];
      controls::SetQtAccessibleEventListener([&](QAccessibleEvent& event) {
        if (event.type() == QAccessible::Focus && event.object() == grid) ++*counted;
      });
      grid->setRow(2);
      grid->setCol(2);
      counted = &news[1];
      grid->setFocus(Qt::OtherFocusReason);
      grid->setRow(1);
      grid->setCol(1);
      controls::SetQtAccessibleEventListener(nullptr);
      Say(QString("grid elsewhere %1 here %2").arg(news[0]).arg(news[1]));
    } else if (line == "texts") {
      auto* textsWindow = new QWidget(&window, Qt::Window);
      auto* textsLayout = new QVBoxLayout(textsWindow);
      auto* edit = new QLineEdit("Minimum airflow 938");
      auto* spin = new QSpinBox;
      spin->setRange(0, 5000);
      spin->setValue(150);
      auto* combo = new QComboBox;
      combo->setEditable(true);
      combo->addItem("Job one");
      auto* grid = new controls::FlexGrid;
      grid->setCols(3);
      grid->setRows(3);
      grid->setFixedRows(1);
      grid->setFixedCols(1);
      grid->setTextMatrix(0, 1, "Measured");
      grid->setTextMatrix(1, 1, "938");
      grid->setEditable(true);
      auto* table = new QTableWidget(2, 2);
      table->setHorizontalHeaderLabels({"Setting", "Value"});
      table->setItem(0, 1, new QTableWidgetItem("150"));
      auto* summary = new QPlainTextEdit("First line.\nSecond line, the last");
      for (QWidget* w : std::initializer_list<QWidget*>{edit, spin, combo, grid, table, summary})
        textsLayout->addWidget(w);
      textsWindow->show();
      QApplication::processEvents();
      static_cast<QAbstractItemView*>(grid)->edit(grid->model()->index(0, 1));
      table->edit(table->model()->index(0, 1));
      QApplication::processEvents();
      QWidget* gridEditor = grid->indexWidget(grid->model()->index(0, 1));
      QWidget* tableEditor = table->indexWidget(table->model()->index(0, 1));
      Say(QString("texts edit=%1 spin=%2 combo=%3 grid=%4 table=%5 summary=%6")
              .arg(PathOf(edit), PathOf(spin), PathOf(combo->lineEdit()), gridEditor ? PathOf(gridEditor) : "none",
                   tableEditor ? PathOf(tableEditor) : "none", PathOf(summary)));
    } else if (line == "review") {
      auto* reviewWindow = new QWidget(nullptr, Qt::Window);
      reviewWindow->setWindowTitle("Review window");
      reviewWindow->setFixedSize(400, 300);
      auto* tabs = new QTabWidget(reviewWindow);
      tabs->setGeometry(10, 10, 380, 150);
      auto* first = new QWidget;
      auto* caption = new QLabel("Unit Name", first);
      caption->setGeometry(10, 10, 100, 20);
      auto* value = new QLabel("VAV-101", first);
      value->setGeometry(120, 10, 100, 20);
      auto* box = new QLineEdit("212", first);
      box->setGeometry(120, 40, 80, 24);
      auto* second = new QWidget;
      auto* secondCaption = new QLabel("Airflow (Sensor) 466 cfm", second);
      secondCaption->setGeometry(10, 10, 200, 20);
      tabs->addTab(first, "First");
      tabs->addTab(second, "Second");
      auto* reviewGrid = new controls::FlexGrid(reviewWindow);
      reviewGrid->setGeometry(10, 170, 380, 120);
      reviewGrid->setCols(3);
      reviewGrid->setRows(2);
      reviewGrid->setFixedRows(1);
      reviewGrid->setFixedCols(1);
      reviewGrid->setTextMatrix(0, 1, "Measured");
      reviewGrid->setTextMatrix(1, 1, "938");
      reviewGrid->setEditable(true);
      auto* dialog = new QWidget(reviewWindow, Qt::Dialog);
      dialog->setWindowTitle("Review dialog");
      dialog->resize(200, 100);
      reviewWindow->show();
      dialog->show();
      QApplication::processEvents();
      // Open whichever window the keys go to.
      reviewGrid->openPersistentEditor(reviewGrid->model()->index(0, 1));
      QApplication::processEvents();
      QWidget* reviewEditor = reviewGrid->indexWidget(reviewGrid->model()->index(0, 1));
      reviewWindow->setProperty("palixTabs", QVariant::fromValue(static_cast<QObject*>(tabs)));
      reviewWindow->setObjectName("reviewWindow");
      const QPoint boxAt = box->mapTo(reviewWindow, QPoint(0, 0));
      Say(QString("review window=%1 dialog=%2 first=%3 caption=%4 value=%5 box=%6 second=%7 secondCaption=%8 "
                  "grid=%9 gridEditor=%10 boxAt=%11,%12,%13,%14")
              .arg(PathOf(reviewWindow), PathOf(dialog), PathOf(first), PathOf(caption), PathOf(value), PathOf(box),
                   PathOf(second), PathOf(secondCaption), PathOf(reviewGrid))
              .arg(reviewEditor ? PathOf(reviewEditor) : QString("none"))
              .arg(boxAt.x())
              .arg(boxAt.y())
              .arg(box->width())
              .arg(box->height()));
    } else if (line.startsWith("page ")) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "reviewWindow")
          if (auto* tabs = qobject_cast<QTabWidget*>(top->property("palixTabs").value<QObject*>()))
            tabs->setCurrentIndex(line.mid(5).toInt());
      QApplication::processEvents();
      Say("page " + line.mid(5));
    } else if (line == "entered") {
      auto* enteredWindow = new QWidget(&window, Qt::Window);
      auto* enteredLayout = new QVBoxLayout(enteredWindow);
      auto* from = new QPushButton("From");
      auto* edit = new QLineEdit("212");
      auto* spin = new QSpinBox;
      spin->setValue(1);
      auto* combo = new QComboBox;
      combo->setEditable(true);
      combo->addItem("Job one");
      auto* summary = new QPlainTextEdit("First line.\nSecond line, the last");
      auto* notes = new QTextEdit("Notes of the job");
      // A grid's cell, whose editor is made as the keys open it.
      auto* grid = new controls::FlexGrid;
      grid->setCols(2);
      grid->setRows(2);
      grid->setFixedRows(1);
      grid->setTextMatrix(0, 1, "Measured");
      grid->setTextMatrix(1, 1, "938");
      grid->setEditable(true);
      const std::pair<const char*, QWidget*> boxes[] = {{"edit", edit},       {"spin", spin},   {"combo", combo},
                                                        {"summary", summary}, {"notes", notes}, {"cell", grid}};
      enteredLayout->addWidget(from);
      for (const auto& [what, box] : boxes) enteredLayout->addWidget(box);
      enteredWindow->show();
      enteredWindow->activateWindow();
      QApplication::setActiveWindow(enteredWindow);
      QApplication::processEvents();
      QString told = "entered";
      for (const auto& [what, box] : boxes) {
        from->setFocus(Qt::TabFocusReason);
        if (box == grid) grid->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QString letters;
        controls::SetQtAccessibleEventListener([&letters, box = box, grid](QAccessibleEvent& event) {
          auto* object = qobject_cast<QWidget*>(event.object());
          if (!object || (object != box && !box->isAncestorOf(object)) || object == grid) return;
          if (event.type() == QAccessible::Focus) letters += 'f';
          if (event.type() == QAccessible::TextCaretMoved) letters += 'c';
          if (event.type() == QAccessible::TextSelectionChanged) letters += 's';
        });
        if (box == grid) static_cast<QAbstractItemView*>(grid)->edit(grid->model()->index(0, 1));
        else box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        for (const auto& [key, modifiers] :
             {std::pair(Qt::Key_Home, Qt::NoModifier), std::pair(Qt::Key_End, Qt::NoModifier),
              std::pair(Qt::Key_A, Qt::ControlModifier)}) {
          QKeyEvent press(QEvent::KeyPress, key, modifiers);
          QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
        QApplication::processEvents();
        letters += '|';
        from->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        controls::SetQtAccessibleEventListener(nullptr);
        told += QString(" %1=%2").arg(what, letters);
      }
      Say(told);
    } else if (line == "keys") {
      auto* keysWindow = new QWidget(&window, Qt::Window);
      keysWindow->setWindowTitle("Keys");
      auto* keys = new KeyLog;
      (new QVBoxLayout(keysWindow))->addWidget(keys);
      keysWindow->show();
      keysWindow->activateWindow();
      keys->setFocus();
      auto* focused = new QTimer(keysWindow);
      QObject::connect(focused, &QTimer::timeout, [keysWindow, keys, focused] {
        if (QGuiApplication::focusWindow() != keysWindow->windowHandle() || QApplication::focusWidget() != keys) return;
        focused->stop();
        Say("keys");
      });
      focused->start(20);
    } else if (line == "focuses") {
      // A window of the kinds of control a review starts at: a tree of Qt's
      // own kind, a grid whose current cell is empty, and a table given the
      // layer's cells whose value is being typed.
      auto* focusWindow = new QWidget(nullptr, Qt::Window);
      focusWindow->setObjectName("focusWindow");
      focusWindow->setWindowTitle("Focus review");
      focusWindow->setFixedSize(560, 460);
      auto* tree = new QTreeWidget(focusWindow);
      tree->setObjectName("focusTree");
      tree->setAccessibleName("Folders");
      tree->setGeometry(10, 10, 200, 440);
      tree->setColumnCount(1);
      tree->setHeaderHidden(true);
      auto* configs = new QTreeWidgetItem(tree, {"Configs"});
      auto* building = new QTreeWidgetItem(configs, {"Building A"});
      new QTreeWidgetItem(building, {"Floor 1"});
      new QTreeWidgetItem(building, {"Floor 2"});
      new QTreeWidgetItem(configs, {"Building B"});
      tree->expandAll();
      tree->setCurrentItem(building);
      controls::AnnounceCurrentOnFocus(tree);  // as the builder's folder tree
      auto* grid = new controls::FlexGrid(focusWindow);
      grid->setObjectName("focusGrid");
      grid->setGeometry(220, 10, 330, 200);
      grid->setCols(3);
      grid->setRows(3);
      grid->setFixedRows(1);
      grid->setFixedCols(0);
      grid->setTextMatrix(0, 0, "Sensor");
      grid->setTextMatrix(0, 1, "Location");
      grid->setTextMatrix(0, 2, "Maximum Airflow Initial");
      grid->setTextMatrix(1, 0, "214");
      grid->setTextMatrix(2, 0, "215");
      grid->setTextMatrix(2, 1, "Office");
      auto* table = new QTableWidget(2, 3, focusWindow);
      table->setObjectName("focusTable");
      table->setGeometry(220, 220, 330, 230);
      table->setHorizontalHeaderLabels({"Setting", "Value", "Unit"});
      table->verticalHeader()->hide();
      for (int column = 0; column < 3; ++column)
        table->setItem(0, column, new QTableWidgetItem(QStringList{"Minimum airflow setpoint", "150", "cfm"}[column]));
      controls::InstallListViewAccessibility(table);
      focusWindow->show();
      focusWindow->activateWindow();
      QApplication::setActiveWindow(focusWindow);
      QApplication::processEvents();
      Say(QString("focuses window=%1").arg(PathOf(focusWindow)));
    } else if (line.startsWith("focus ")) {
      QWidget* focusWindow = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "focusWindow") focusWindow = top;
      const QString what = line.mid(6);
      // The keys come to the control, then move to the item as an arrow
      // key moves them.
      if (auto* tree = focusWindow ? focusWindow->findChild<QTreeWidget*>("focusTree") : nullptr;
          tree && what == "tree") {
        tree->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        tree->setCurrentItem(tree->findItems("Floor 1", Qt::MatchExactly | Qt::MatchRecursive).value(0));
      } else if (auto* grid = focusWindow ? focusWindow->findChild<controls::FlexGrid*>("focusGrid") : nullptr;
                 grid && what == "grid") {
        grid->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        grid->setCurrentIndex(grid->model()->index(0, 1));
      } else if (grid && what == "typed") {
        grid->setEditable(true);
        grid->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        grid->setCurrentIndex(grid->model()->index(0, 2));
        QApplication::processEvents();
        for (const char digit : {'2', '5', '1'}) {
          QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier, QString(QChar(digit)));
          QApplication::sendEvent(focusWindow->windowHandle(), &key);
          QApplication::processEvents();
        }
      } else if (auto* table = focusWindow ? focusWindow->findChild<QTableWidget*>("focusTable") : nullptr;
                 table && what == "table") {
        table->setFocus(Qt::TabFocusReason);
        table->setCurrentCell(0, 1);
        table->edit(table->model()->index(0, 1));
        if (auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(0, 1)))) {
          editor->setFocus(Qt::OtherFocusReason);
          editor->setText("175");
        }
      }
      QApplication::processEvents();
      Say("focus " + what);
    } else if (line == "titled") {
      auto* dialog = new QWidget(&window, Qt::Dialog);
      new QPushButton("Cancel", dialog);
      QApplication::processEvents();
      dialog->setWindowTitle("Pasting...");
      QApplication::processEvents();
      QStringList told;
      controls::SetQtAccessibleEventListener([&told, dialog](QAccessibleEvent& event) {
        if (event.object() != dialog || event.child() >= 0) return;
        if (event.type() == QAccessible::ObjectShow) told << "shown";
        if (event.type() == QAccessible::NameChanged)
          told << "named=" + event.accessibleInterface()->text(QAccessible::Name);
      });
      dialog->show();
      QApplication::processEvents();
      controls::SetQtAccessibleEventListener(nullptr);
      Say("titled " + told.join(','));
    } else if (line == "committed") {
      auto* gridWindow = new QWidget(&window, Qt::Window);
      auto* gridLayout = new QVBoxLayout(gridWindow);
      auto* grid = new controls::FlexGrid;
      grid->setCols(3);
      grid->setRows(2);
      grid->setFixedRows(1);
      grid->setTextMatrix(0, 1, "Maximum");
      grid->setTextMatrix(0, 2, "Minimum");
      grid->setTextMatrix(1, 1, "938");
      grid->setEditable(true);
      gridLayout->addWidget(grid);
      gridWindow->show();
      gridWindow->activateWindow();
      QApplication::setActiveWindow(gridWindow);
      grid->setFocus(Qt::TabFocusReason);
      grid->setRow(1);
      grid->setCol(2);
      static_cast<QAbstractItemView*>(grid)->edit(grid->model()->index(0, 2));
      QApplication::processEvents();
      auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      if (editor) editor->setText("251");
      QString letters;
      controls::SetQtAccessibleEventListener([&letters, grid](QAccessibleEvent& event) {
        if (event.object() != grid || event.type() != QAccessible::Focus) return;
        letters += event.child() < 0 ? 'v' : 'c';
      });
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      if (editor) QApplication::sendEvent(editor, &enter);
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      controls::SetQtAccessibleEventListener(nullptr);
      Say("committed " + (editor ? letters : QString("no-editor")) + " " + grid->TextMatrix(1, 2));
    } else if (line.startsWith("typed ")) {
      const QStringList words = line.split(' ');
      auto* typedWindow = new QWidget(&window, Qt::Window);
      auto* typedLayout = new QVBoxLayout(typedWindow);
      QAbstractItemView* view = nullptr;
      QModelIndex cell;
      if (words.value(1) == "table") {
        auto* table = new QTableWidget(1, 3);
        table->setHorizontalHeaderLabels({"Setting", "Value", "Unit"});
        for (int column = 0; column < 3; ++column)
          table->setItem(0, column,
                         new QTableWidgetItem(QStringList{"Minimum airflow setpoint", "150", "cfm"}[column]));
        controls::InstallListViewAccessibility(table);
        controls::AnnounceCurrentOnFocus(table);
        view = table;
        cell = table->model()->index(0, 1);
      } else {
        auto* grid = new controls::FlexGrid;
        grid->setCols(3);
        grid->setRows(2);
        grid->setFixedRows(1);
        grid->setFixedCols(0);
        grid->setTextMatrix(0, 0, "Sensor");
        grid->setTextMatrix(0, 1, "Maximum Airflow Initial");
        grid->setTextMatrix(0, 2, "Minimum Airflow Initial");
        grid->setTextMatrix(1, 0, "214");
        grid->setTextMatrix(1, 1, "938");
        grid->setEditable(true);
        view = grid;
        cell = grid->model()->index(0, 2);
      }
      typedLayout->addWidget(view);
      typedWindow->show();
      typedWindow->activateWindow();
      QApplication::setActiveWindow(typedWindow);
      view->setFocus(Qt::TabFocusReason);
      view->setCurrentIndex(cell);
      QApplication::processEvents();
      QString typing;
      QString after;
      QString* letters = &typing;
      controls::SetQtAccessibleEventListener([&letters, &typing, &after, view](QAccessibleEvent& event) {
        if (letters == &typing) {
          if (event.type() == QAccessible::Focus) typing += 'f';
          if (event.type() == QAccessible::NameChanged) typing += 'n';
          if (event.type() == QAccessible::TextInserted || event.type() == QAccessible::TextRemoved ||
              event.type() == QAccessible::TextUpdated)
            typing += 't';
        } else if (event.type() == QAccessible::Focus && event.object() == view) {
          QAccessibleInterface* cell = event.child() < 0 ? nullptr : event.accessibleInterface();
          QAccessibleTableCellInterface* place = cell ? cell->tableCellInterface() : nullptr;
          after += place ? QString("c%1").arg(place->columnIndex()) : QString("v");
        }
      });
      // As the window system sends a key: to the window, which gives it to
      // the control with the focus.
      const auto press = [typedWindow](Qt::Key key, const QString& text) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
          QKeyEvent event(type, key, Qt::NoModifier, text);
          QApplication::sendEvent(typedWindow->windowHandle(), &event);
        }
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
      };
      press(Qt::Key_2, "2");
      press(Qt::Key_5, "5");
      press(Qt::Key_1, "1");
      letters = &after;
      if (words.value(2) == "Escape") press(Qt::Key_Escape, QString(QChar(0x1b)));
      else press(Qt::Key_Return, "\r");
      controls::SetQtAccessibleEventListener(nullptr);
      Say(QString("typed %1 %2 text=%3").arg(typing, after, cell.data().toString()));
    } else if (line == "quit") {
      app.quit();
    }
  });
  return app.exec();
}
