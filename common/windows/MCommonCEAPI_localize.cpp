/*
 * Replaces design texts that carry a string-table id with the entry of that id. LocalizeControl
 * picks one branch by the control's type, in a fixed order, and rewrites that control's texts
 * through Localized. Objects that match no branch go to LocalizeOther, which works through dynamic
 * properties and swallows load failures. MMain walks every widget and action under a window,
 * shielding each control's failure from the rest, and also clears tool tips and grid selections.
 */
#include "common/windows/MCommonCEAPI_localize.h"

#include "common/MCommonCEAPI.h"
#include "platform/controls/flex_grid.h"
#include "platform/strings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVariant>

namespace MCommonCEAPI {

namespace {

// The text localised: the entry of its id, or the text as it was.
QString Localized(const QString& text) {
  // The id is cut to 16 bits before the test, so an id of 40000 becomes -25536 and the text is
  // kept unchanged.
  const auto id = static_cast<qint16>(GetResIDFromText(text));
  // A failed load is not caught here; it reaches the caller of LocalizeControl.
  return id >= 0 ? platform::LoadResString(id) : text;
}

// Other objects: "Caption", else "Description", every failure ignored.
void LocalizeOther(QObject* control) {
  const QVariant caption = control->property("Caption");
  long id = caption.isValid() ? GetResIDFromText(caption.toString()) : -1;
  // Description is read only when there is no caption or the caption has no id.
  if (!caption.isValid() || id == -1) {
    const QVariant description = control->property("Description");
    id = description.isValid() ? GetResIDFromText(description.toString()) : -1;
  }
  // The same 16-bit cut as in Localized, so -1 and ids above 32767 both stop here.
  const auto shortId = static_cast<qint16>(id);
  if (shortId < 0) return;
  QString text;
  // On a failed load the text stays empty, and that empty text is still written below.
  try {
    text = platform::LoadResString(shortId);
  } catch (const std::exception&) {
  }
  // The result goes to Caption whenever that property exists, even when the id came from
  // Description.
  if (caption.isValid()) control->setProperty("Caption", text);
  else if (control->property("Description").isValid()) control->setProperty("Description", text);
}

}  // namespace

void LocalizeControl(QObject* control, LocalizeKinds kinds) {
  if (!control) return;
  // The order of the branches matters: QTableWidget and QTreeWidget are item views too, so they
  // are tested before the generic item-view branch.
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(Localized(label->text()));
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(Localized(button->text()));
  } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
    frame->setTitle(Localized(frame->title()));
  } else if (auto* action = qobject_cast<QAction*>(control)) {
    action->setText(Localized(action->text()));
  } else if (auto* grid = qobject_cast<controls::FlexGrid*>(control)) {
    // Row by row, each row column by column, the column count read again for every row.
    for (long r = 0; r < grid->FixedRows(); ++r)
      for (long c = 0; c < grid->Cols(); ++c) {
        const QString text = grid->TextMatrix(r, c);
        const QString localized = Localized(text);
        if (localized != text) grid->setTextMatrix(r, c, localized);
      }
  } else if (auto* table = qobject_cast<QTableWidget*>(control)) {
    for (int c = 0; c < table->columnCount(); ++c)
      if (QTableWidgetItem* item = table->horizontalHeaderItem(c)) item->setText(Localized(item->text()));
  } else if (auto* list = qobject_cast<QTreeWidget*>(control); list && kinds.listViews) {
    QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; header && c < header->columnCount(); ++c) header->setText(c, Localized(header->text(c)));
  } else if (auto* bar = qobject_cast<QStatusBar*>(control); bar && kinds.statusBars) {
    for (QWidget* panel : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      panel->setToolTip(Localized(panel->toolTip()));
  } else if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabText(i, Localized(tabs->tabText(i)));
  } else if (auto* view = qobject_cast<QAbstractItemView*>(control); view && kinds.itemModels) {
    if (QAbstractItemModel* model = view->model()) {
      for (int c = 0; c < model->columnCount(); ++c) {
        const QString header = model->headerData(c, Qt::Horizontal).toString();
        const QString text = Localized(header);
        // Headers that Localized leaves unchanged are not written back to the model.
        if (text != header) model->setHeaderData(c, Qt::Horizontal, text);
      }
    }
  } else {
    LocalizeOther(control);
  }
}

}  // namespace MCommonCEAPI

namespace MMain {

namespace {

template <typename F>
void ForEachControl(QWidget* form, F f) {
  if (!form) return;
  // The search is recursive, so the controls of nested containers are visited too.
  for (QObject* child : form->findChildren<QObject*>()) {
    if (qobject_cast<QWidget*>(child) || qobject_cast<QAction*>(child)) f(child);
  }
}

}  // namespace

void LocalizeFormCaption(QWidget* form) {
  if (!form) return;
  try {
    const auto id = static_cast<qint16>(MCommonCEAPI::GetResIDFromText(form->windowTitle()));
    if (id >= 0) form->setWindowTitle(platform::LoadResString(id));
  } catch (const std::exception&) {
  }
}

void LocalizeForm(QWidget* form) {
  ForEachControl(form, [](QObject* control) {
    try {
      // The default kinds apply here, so generic item views are left untouched.
      MCommonCEAPI::LocalizeControl(control);
    } catch (const std::exception&) {
    }
  });
}

void ClearToolTips(QWidget* form) {
  ForEachControl(form, [](QObject* control) {
    if (auto* w = qobject_cast<QWidget*>(control)) w->setToolTip(QString());
    else if (auto* a = qobject_cast<QAction*>(control)) a->setToolTip(QString());
  });
}

void ClearGridSelection(QWidget* grid) {
  auto* view = qobject_cast<QAbstractItemView*>(grid);
  if (!view || !view->model()) return;
  // The current cell moves to the first cell before the selection is cleared, because changing the
  // current index can select again.
  view->setCurrentIndex(view->model()->index(0, 0));
  view->clearSelection();
}

}  // namespace MMain
