#include "outside/plugins/windows/vav_workspace.h"

#include "outside/plugins/plugin_server.h"
#include "outside/plugins/vav_plugin.h"
#include "outside/plugins/windows/workspace_controls.h"
#include "platform/boundary.h"
#include "platform/controls/accessible_event.h"
#include "platform/controls/announcement.h"
#include "platform/controls/list_view_accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace plugins::windows {

namespace {

// Each setting's name shown whole beside its value: the name column takes
// the room the value, unit and range leave, but no less than the longest
// word of a name (the grid then scrolls across), and each row is as high as
// its name wrapped at that width.
void FitNames(QTableWidget& grid) {
  constexpr int caption = VavWorkspace::ColCaption;
  QHeaderView* header = grid.horizontalHeader();
  const QFontMetrics metrics(grid.font());
  int longest = 0;
  for (int row = 0; row < grid.rowCount(); ++row) {
    if (const QTableWidgetItem* item = grid.item(row, caption))
      for (const QString& word : item->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longest = std::max(longest, metrics.horizontalAdvance(word));
  }
  const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) +
                      grid.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &grid);
  const int least = longest + margins;
  int others = 0;
  for (int column = 0; column < header->count(); ++column)
    if (column != caption && !header->isSectionHidden(column)) others += header->sectionSize(column);
  const bool room = grid.viewport()->width() - others >= least;
  header->setSectionResizeMode(caption, room ? QHeaderView::Stretch : QHeaderView::Interactive);
  if (!room) header->resizeSection(caption, least);
  grid.resizeRowsToContents();
}

// A value's box is heard by the setting it edits ("Minimum airflow
// setpoint"), not by its column and row, and is named so as it is made:
// named once it had shown and taken the first character typed, it told a
// reader that follows the typing its new name over the characters after it.
class ValueEditing : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    const QString setting = index.siblingAtColumn(VavWorkspace::ColCaption).data().toString();
    if (editor && !setting.isEmpty()) editor->setAccessibleName(setting);
    return editor;
  }
};

// The configuration values: Tab and Shift+Tab go from cell to cell and
// leave the grid after its last and before its first cell; Ctrl+Tab and
// Ctrl+Shift+Tab leave it from any cell, also while a value is being
// edited; the arrows move between the cells.
class ValuesGrid : public QTableWidget {
 public:
  using QTableWidget::edit;
  using QTableWidget::QTableWidget;

  // Whether a value is being committed from its editor with the keys going
  // back to the grid, where a reader reads the value's row as they come
  // (its setting, the value, its unit).
  bool committingBack() const { return committingBack_; }

 protected:
  void commitData(QWidget* editor) override {
    const QScopedValueRollback back(committingBack_, !leaving_);
    QTableWidget::commitData(editor);
  }

  bool focusNextPrevChild(bool next) override {
    if (atEnd(next)) return QWidget::focusNextPrevChild(next);
    return QTableWidget::focusNextPrevChild(next);
  }

  void resizeEvent(QResizeEvent* event) override {
    QTableWidget::resizeEvent(event);
    // Once the grid has taken its new size: fitting the names may show or
    // hide a scroll bar, which resizes the view again.
    if (!fitting_) {
      fitting_ = true;
      FitNames(*this);
      fitting_ = false;
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (const std::optional<bool> next = CtrlTab(*event)) {
      QWidget::focusNextPrevChild(*next);
      return;
    }
    QTableWidget::keyPressEvent(event);
  }

  // Right after the grid's own focus event, the reader's focus goes on to
  // the current cell, so the value the keys are in is heard, not the grid
  // alone.
  void focusInEvent(QFocusEvent* event) override {
    QTableWidget::focusInEvent(event);
    QMetaObject::invokeMethod(
        this,
        [this] {
          const QModelIndex current = currentIndex();
          if (!hasFocus() || !current.isValid()) return;
          QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(this);
          QAccessibleTableInterface* table = grid ? grid->tableInterface() : nullptr;
          QAccessibleInterface* cell = table ? table->cellAt(current.row(), current.column()) : nullptr;
          if (!cell) return;
          QAccessibleEvent focus(cell, QAccessible::Focus);
          controls::SendAccessibleEvent(focus);
        },
        Qt::QueuedConnection);
  }

  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
    if (!QTableWidget::edit(index, trigger, event)) return false;
    if (QWidget* editor = indexWidget(index)) editor->installEventFilter(this);
    return true;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Before the editor's own Tab, which would move to the next cell.
    if (event->type() == QEvent::KeyPress && watched == indexWidget(currentIndex())) {
      if (const std::optional<bool> next = CtrlTab(*static_cast<QKeyEvent*>(event))) {
        auto* editor = static_cast<QWidget*>(watched);
        {
          const QScopedValueRollback leaving(leaving_, true);
          commitData(editor);
        }
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        QWidget::focusNextPrevChild(*next);
        return true;
      }
    }
    return QTableWidget::eventFilter(watched, event);
  }

 private:
  // Ctrl+Tab: forward; Ctrl+Shift+Tab: back; any other key: none.
  static std::optional<bool> CtrlTab(const QKeyEvent& key) {
    if (!(key.modifiers() & Qt::ControlModifier)) return std::nullopt;
    if (key.key() == Qt::Key_Backtab) return false;
    if (key.key() == Qt::Key_Tab) return !(key.modifiers() & Qt::ShiftModifier);
    return std::nullopt;
  }

  // Whether Tab (next) or Shift+Tab leaves from the current cell: it is the
  // last or the first shown cell, or there is none.
  bool atEnd(bool next) const {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return true;
    const QHeaderView* header = horizontalHeader();
    int column = -1;
    for (int v = 0; v < header->count(); ++v) {
      const int logical = header->logicalIndex(next ? header->count() - 1 - v : v);
      if (!header->isSectionHidden(logical)) {
        column = logical;
        break;
      }
    }
    return current.row() == (next ? rowCount() - 1 : 0) && current.column() == column;
  }

  bool fitting_ = false;
  bool committingBack_ = false;
  bool leaving_ = false;  // the keys leave the grid as the value is committed
};

}  // namespace

QWidget* CreateWorkspaceControl(const QString& className, QWidget* parent) {
  if (className == QLatin1String(vav::kWorkspaceClass)) return new VavWorkspace(parent);
  return nullptr;
}

VavWorkspace::VavWorkspace(QWidget* parent)
    : QWidget(parent),
      lblCaption_(new QLabel(this)),
      cmdClose_(new QPushButton(QStringLiteral("Close"), this)),
      lblFile_(new QLabel(this)),
      pages_(new QStackedWidget(this)),
      grdValues_(new ValuesGrid(0, 5, pages_)),
      txtSummary_(new QPlainTextEdit(pages_)),
      lblProblem_(new QLabel(this)) {
  lblCaption_->setObjectName(QStringLiteral("lblCaption"));
  QFont bold = lblCaption_->font();
  bold.setBold(true);
  lblCaption_->setFont(bold);
  // The caption and the file wrap in a narrow workspace; the tooltip and the
  // accessible name hold the whole text.
  lblCaption_->setWordWrap(true);
  cmdClose_->setObjectName(QStringLiteral("cmdClose"));
  cmdClose_->setAccessibleName(cmdClose_->text());
  cmdClose_->setAccessibleDescription(QStringLiteral("Closes the workspace and goes back to the file list"));
  cmdClose_->setToolTip(QStringLiteral("Close the workspace (Esc)"));
  cmdClose_->setAutoDefault(false);
  platform::boundary::Connect(cmdClose_, &QPushButton::clicked, this, [this] { hide(); });
  lblFile_->setObjectName(QStringLiteral("lblFile"));
  lblFile_->setWordWrap(true);
  pages_->setObjectName(QStringLiteral("pages"));

  grdValues_->setObjectName(QStringLiteral("grdValues"));
  grdValues_->setAccessibleName(QStringLiteral("Configuration values"));
  grdValues_->setItemDelegate(new ValueEditing(grdValues_));
  // Its cells are the layer's, among which a value being typed is its box.
  controls::InstallListViewAccessibility(grdValues_);
  grdValues_->setHorizontalHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value"), QStringLiteral("Unit"),
                                         QStringLiteral("Range"), QStringLiteral("Name")});
  grdValues_->verticalHeader()->hide();
  grdValues_->horizontalHeader()->setSectionResizeMode(ColCaption, QHeaderView::Stretch);
  grdValues_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdValues_->setColumnHidden(ColName, true);
  platform::boundary::Connect(grdValues_, &QTableWidget::cellChanged, this,
                              [this](int row, int column) { valueEdited(row, column); });

  txtSummary_->setObjectName(QStringLiteral("txtSummary"));
  // Named for what it holds, apart from the feature that shows it ("Summary").
  txtSummary_->setAccessibleName(QStringLiteral("Configuration file summary"));
  txtSummary_->setReadOnly(true);

  lblProblem_->setObjectName(QStringLiteral("lblProblem"));
  lblProblem_->setWordWrap(true);
  lblProblem_->setStyleSheet(QStringLiteral("color: #a00000"));
  lblProblem_->hide();

  pages_->addWidget(new QWidget(pages_));  // before any feature ran
  pages_->addWidget(grdValues_);
  pages_->addWidget(txtSummary_);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(lblCaption_, 1);
  top->addWidget(cmdClose_, 0, Qt::AlignTop);
  layout->addLayout(top);
  layout->addWidget(lblFile_);
  layout->addWidget(pages_, 1);
  layout->addWidget(lblProblem_);
  setTabOrder(cmdClose_, grdValues_);
  setTabOrder(grdValues_, txtSummary_);
}

void VavWorkspace::keyPressEvent(QKeyEvent* event) {
  // Escape that no control inside took (an edit in progress takes it).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void VavWorkspace::AttachPlugIn(const std::shared_ptr<const PlugInInfo>& info, const void*) {
  changed_.reset();
  featureRun_.reset();
  plugIn_ = info ? std::dynamic_pointer_cast<vav::VavPlugIn>(info->LoadedPlugIn()) : nullptr;
  if (plugIn_) {
    changed_ = platform::boundary::Subscribe(plugIn_->Changed, [this] { refresh(); });
    featureRun_ = platform::boundary::Subscribe(plugIn_->FeatureRun, [this] {
      show();
      takeFocus();
    });
  }
  refresh();
}

void VavWorkspace::takeFocus() {
  // A reader tells of a cell only what changed since the cell it was on
  // last, in whatever table: the row when its row differs, the column's
  // header when its column does (a window brought forward makes it forget
  // that cell). Coming from a cell of the first row of another list of this
  // window (the file list, its first file), the first setting's row is no
  // change to it, and the value would be heard without the setting's name:
  // the row is said with it.
  const auto* from = qobject_cast<const QAbstractItemView*>(QApplication::focusWidget());
  const bool sameRowAsBefore = from && from != grdValues_ && from->window() == window() &&
                               from->currentIndex().isValid() && from->currentIndex().row() == 0;
  // Once the window has shown the frame that holds the workspace.
  QMetaObject::invokeMethod(
      this,
      [this, sameRowAsBefore] {
        platform::boundary::Run([this, sameRowAsBefore] {
          if (!isVisible()) return;
          QWidget* page = pages_->currentWidget();
          if (page == grdValues_ && grdValues_->rowCount() > 0) {
            grdValues_->setCurrentCell(0, ColValue);
            grdValues_->setFocus(Qt::OtherFocusReason);
            if (sameRowAsBefore) {
              QStringList row;
              for (int part : {ColCaption, ColValue, ColUnit, ColRange})
                if (const QTableWidgetItem* cell = grdValues_->item(0, part)) row << cell->text();
              row.removeAll(QString());
              controls::speech::Announce(this, row.join(QLatin1Char(' ')));
            }
          } else if (page == txtSummary_) {
            txtSummary_->setFocus(Qt::OtherFocusReason);
          } else {
            cmdClose_->setFocus(Qt::OtherFocusReason);
          }
        });
      },
      Qt::QueuedConnection);
}

void VavWorkspace::refresh() {
  const vav::Configuration* c = plugIn_ ? plugIn_->configuration() : nullptr;
  const int feature = plugIn_ ? plugIn_->currentFeature() : vav::VavPlugIn::None;
  lblCaption_->setText(plugIn_ ? plugIn_->caption() : QString());
  lblFile_->setText(plugIn_ && !plugIn_->path().isEmpty() ? QDir::toNativeSeparators(plugIn_->path()) : QString());
  for (QLabel* label : {lblCaption_, lblFile_}) {
    label->setToolTip(label->text());
    label->setAccessibleName(label->text());
  }
  // The pages a reader enters are named by the file they show.
  const QString file = plugIn_ ? QFileInfo(plugIn_->path()).fileName() : QString();
  pages_->setAccessibleName(file.isEmpty() ? lblCaption_->text() : file);
  lblProblem_->setText(plugIn_ ? plugIn_->problem() : QString());
  lblProblem_->setVisible(!lblProblem_->text().isEmpty());

  filling_ = true;
  // The rows are made again only when the values listed change; a change of a value
  // (also while the grid is delivering the edit) updates the cells in place.
  QStringList names;
  if (c)
    for (const vav::Configuration::Line& l : c->lines())
      if (l.definition >= 0) names << l.name;
  if (names != rowNames_) {
    rowNames_ = names;
    if (c) fillRows(*c);
    else grdValues_->setRowCount(0);
  }
  if (c) {
    int row = 0;
    for (const vav::Configuration::Line& l : c->lines())
      if (l.definition >= 0) grdValues_->item(row++, ColValue)->setText(l.text);
  }
  filling_ = false;
  txtSummary_->setPlainText(plugIn_ && feature == vav::VavPlugIn::Summary ? plugIn_->SummaryText() : QString());
  pages_->setCurrentIndex(!c && feature != vav::VavPlugIn::Summary ? 0 : feature);
}

void VavWorkspace::fillRows(const vav::Configuration& c) {
  grdValues_->setRowCount(0);
  for (const vav::Configuration::Line& l : c.lines()) {
    if (l.definition < 0) continue;
    const vav::ValueDefinition& def = c.model().values[l.definition];
    const int row = grdValues_->rowCount();
    grdValues_->insertRow(row);
    auto fixed = [](const QString& text) {
      auto* item = new QTableWidgetItem(text);
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      return item;
    };
    grdValues_->setItem(row, ColCaption, fixed(def.caption));
    grdValues_->setItem(row, ColValue, new QTableWidgetItem(l.text));
    grdValues_->setItem(row, ColUnit, fixed(def.unit));
    grdValues_->setItem(
        row, ColRange,
        fixed(QStringLiteral("%1 - %2").arg(def.minimum, 0, 'f', def.decimals).arg(def.maximum, 0, 'f', def.decimals)));
    grdValues_->setItem(row, ColName, fixed(def.name));
  }
  grdValues_->resizeColumnToContents(ColValue);
  grdValues_->resizeColumnToContents(ColUnit);
  grdValues_->resizeColumnToContents(ColRange);
  FitNames(*grdValues_);
}

void VavWorkspace::valueEdited(int row, int column) {
  if (filling_ || column != ColValue || !plugIn_) return;
  const QString name = grdValues_->item(row, ColName)->text();
  const QString text = grdValues_->item(row, ColValue)->text();
  const bool saved = plugIn_->setValue(name, text);
  // Said once, as the grid and the problem line now show it: the value
  // written, with its caption and unit (unless the keys go back to its row,
  // which a reader then reads), or why it was refused or not written.
  QStringList said;
  if (saved && !static_cast<const ValuesGrid*>(grdValues_)->committingBack()) {
    for (int part : {ColCaption, ColValue, ColUnit})
      if (const QTableWidgetItem* cell = grdValues_->item(row, part)) said << cell->text();
  }
  said << lblProblem_->text();
  said.removeAll(QString());
  controls::speech::Announce(this, said.join(QLatin1Char(' ')));
}

}  // namespace plugins::windows
