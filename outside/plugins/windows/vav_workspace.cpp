#include "outside/plugins/windows/vav_workspace.h"

#include "outside/plugins/plugin_server.h"
#include "outside/plugins/vav_plugin.h"
#include "outside/plugins/windows/workspace_controls.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plugins::windows {

QWidget* CreateWorkspaceControl(const QString& className, QWidget* parent) {
  if (className == QLatin1String(vav::kWorkspaceClass)) return new VavWorkspace(parent);
  return nullptr;
}

VavWorkspace::VavWorkspace(QWidget* parent)
    : QWidget(parent),
      lblCaption_(new QLabel(this)),
      lblFile_(new QLabel(this)),
      pages_(new QStackedWidget(this)),
      grdValues_(new QTableWidget(0, 5, pages_)),
      txtSummary_(new QPlainTextEdit(pages_)),
      lblProblem_(new QLabel(this)) {
  lblCaption_->setObjectName(QStringLiteral("lblCaption"));
  QFont bold = lblCaption_->font();
  bold.setBold(true);
  lblCaption_->setFont(bold);
  // The caption and the file wrap in a narrow workspace; the tooltip and the
  // accessible name hold the whole text.
  lblCaption_->setWordWrap(true);
  lblFile_->setObjectName(QStringLiteral("lblFile"));
  lblFile_->setWordWrap(true);
  pages_->setObjectName(QStringLiteral("pages"));

  grdValues_->setObjectName(QStringLiteral("grdValues"));
  grdValues_->setAccessibleName(QStringLiteral("Configuration values"));
  grdValues_->setHorizontalHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value"), QStringLiteral("Unit"),
                                         QStringLiteral("Range"), QStringLiteral("Name")});
  grdValues_->verticalHeader()->hide();
  grdValues_->horizontalHeader()->setSectionResizeMode(ColCaption, QHeaderView::Stretch);
  grdValues_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdValues_->setColumnHidden(ColName, true);
  connect(grdValues_, &QTableWidget::cellChanged, this, &VavWorkspace::valueEdited);

  txtSummary_->setObjectName(QStringLiteral("txtSummary"));
  txtSummary_->setAccessibleName(QStringLiteral("Summary"));
  txtSummary_->setReadOnly(true);

  lblProblem_->setObjectName(QStringLiteral("lblProblem"));
  lblProblem_->setWordWrap(true);
  lblProblem_->setStyleSheet(QStringLiteral("color: #a00000"));
  lblProblem_->hide();

  pages_->addWidget(new QWidget(pages_));  // before any feature ran
  pages_->addWidget(grdValues_);
  pages_->addWidget(txtSummary_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblCaption_);
  layout->addWidget(lblFile_);
  layout->addWidget(pages_, 1);
  layout->addWidget(lblProblem_);
}

void VavWorkspace::AttachPlugIn(const std::shared_ptr<const PlugInInfo>& info, const void*) {
  changed_.reset();
  plugIn_ = info ? std::dynamic_pointer_cast<vav::VavPlugIn>(info->LoadedPlugIn()) : nullptr;
  if (plugIn_) changed_ = plugIn_->Changed.subscribe([this] { refresh(); });
  refresh();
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
}

void VavWorkspace::valueEdited(int row, int column) {
  if (filling_ || column != ColValue || !plugIn_) return;
  const QString name = grdValues_->item(row, ColName)->text();
  const QString text = grdValues_->item(row, ColValue)->text();
  plugIn_->setValue(name, text);
}

}  // namespace plugins::windows
