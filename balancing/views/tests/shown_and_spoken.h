#pragma once
// What the technician sees and hears of a balancing window: the captions
// and header texts that do not fit their controls at the window's font,
// and what a screen reader announces for each control it can reach.
#include "balancing/views/caption_fit.h"
#include "common/windows/accessible_names.h"
#include "platform/controls/flex_grid.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTreeView>
#include <climits>

namespace awbtest {

// What a screen reader announces for the control.
inline QString Spoken(const QWidget* w) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
  return face ? face->text(QAccessible::Name) : QString();
}

using awbviews::ShownCaption;

namespace detail {

inline QString Who(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

inline QString Cut(const QWidget* w, const QString& text, int needs, int has) {
  return QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(Who(w), text).arg(needs).arg(has);
}

inline void GridHeadersCut(const controls::FlexGrid* grid, QStringList& cut) {
  for (long r = 0; r < std::min(grid->FixedRows(), grid->Rows()); ++r) {
    for (long c = 0; c < grid->Cols(); ++c) {
      if (grid->ColHidden(c)) continue;
      const controls::FlexGrid::CellRange block = grid->MergedRange(r, c);
      if (block.row1 != r || block.col1 != c) continue;
      int width = 0;
      for (long cc = block.col1; cc <= block.col2; ++cc)
        if (!grid->ColHidden(cc)) width += grid->columnWidth(static_cast<int>(cc));
      const QString text = grid->TextMatrix(r, c);
      const int needs = awbviews::HeaderWidth(*grid, text);
      if (needs > width) cut << Cut(grid, text, needs, width) + QStringLiteral(" (row %1)").arg(r);
    }
  }
}

}  // namespace detail

// Each caption, title, tab and header text the window shows that its control
// cannot show whole at the control's font: "control: "text" needs N px, has
// M" (a button and a header cell by the measure the windows widen them by).
inline QStringList TextsCut(const QWidget* window) {
  QStringList cut;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || !w->isVisibleTo(window)) continue;
    const QFontMetrics fm = w->fontMetrics();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
      const QString text = ShownCaption(b->text());
      if (text.isEmpty()) continue;
      const int needs = awbviews::CaptionWidth(*b, b->text());
      if (needs > b->width() || fm.height() > b->height()) cut << detail::Cut(w, text, needs, b->width());
    } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
      if (l->text().isEmpty()) continue;
      const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
      const QRect needs =
          fm.boundingRect(QRect(0, 0, room.width(), INT_MAX / 2), l->wordWrap() ? int(Qt::TextWordWrap) : 0, l->text());
      if (needs.width() > room.width() || needs.height() > room.height())
        cut << detail::Cut(w, l->text(), needs.width(), room.width()) +
                   (needs.height() > room.height()
                        ? QStringLiteral(" (%1 of %2 px high)").arg(needs.height()).arg(room.height())
                        : QString());
    } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
      if (g->title().isEmpty()) continue;
      QStyleOptionGroupBox option;
      option.initFrom(g);
      option.text = g->title();
      option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
      if (label.right() >= g->width() - 4) cut << detail::Cut(w, g->title(), label.right() + 4, g->width());
    } else if (const auto* bar = qobject_cast<const QTabBar*>(w)) {
      const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
      for (int i = 0; i < bar->count(); ++i) {
        const int needs = fm.horizontalAdvance(ShownCaption(bar->tabText(i))) + space;
        if (bar->tabRect(i).width() < needs || bar->tabRect(i).right() >= bar->width())
          cut << detail::Cut(w, bar->tabText(i), needs, bar->tabRect(i).width());
      }
    } else if (const auto* grid = qobject_cast<const controls::FlexGrid*>(w)) {
      detail::GridHeadersCut(grid, cut);
    } else if (const auto* view = qobject_cast<const QTreeView*>(w)) {
      const QHeaderView* header = view->header();
      if (header->isHidden()) continue;
      const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      for (int i = 0; i < header->count(); ++i) {
        const QString text = view->model()->headerData(i, Qt::Horizontal).toString();
        const int needs = header->fontMetrics().horizontalAdvance(text) + margin;
        if (!header->isSectionHidden(i) && needs > header->sectionSize(i))
          cut << detail::Cut(w, text, needs, header->sectionSize(i));
      }
    }
  }
  return cut;
}

// What a screen reader would announce against the naming rule, beyond the
// shared check: a control that takes the focus and is announced by no name,
// a button not announced by its caption as it now reads, and two such
// controls of one window in sight together announced alike; and, in a dialog, a
// label a reader reads as the dialog opens that is also a control's name.
inline QStringList SpokenNameBreaches(const QWidget* window) {
  QStringList breaches = common::names::NameRuleBreaches(window);
  QMap<QString, QStringList> byName;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || w->isHidden() || w->focusPolicy() == Qt::NoFocus) continue;
    if (qobject_cast<const QComboBox*>(w->parentWidget())) continue;  // the editor of a combo box
    if (w->focusProxy()) continue;  // heard through the control that takes its focus (a tab widget's tabs)
    const QString spoken = Spoken(w);
    if (spoken.isEmpty()) {
      if (!common::names::NamedByItsFrame(w)) breaches << detail::Who(w) + QStringLiteral(": announced without a name");
      continue;
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
      const QString caption = common::names::PlainCaption(b->text());
      if (!caption.isEmpty() && caption != QLatin1String("...") && !spoken.contains(caption))
        breaches << QStringLiteral("%1: announced \"%2\", shows \"%3\"").arg(detail::Who(w), spoken, caption);
    }
    // Alike only where they are in sight together: a reader says the page a
    // control is on as the focus comes onto it.
    if (w->isVisibleTo(window)) byName[spoken] << detail::Who(w);
  }
  for (auto it = byName.cbegin(); it != byName.cend(); ++it)
    if (it.value().size() > 1)
      breaches << QStringLiteral("%1: all announced \"%2\"").arg(it.value().join(QLatin1String(", ")), it.key());
  // A reader reads a dialog's texts that label nothing as it opens: a label
  // that names a control without labelling it is heard twice.
  if (qobject_cast<const QDialog*>(window)) {
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      if (label->window() != window || label->isHidden() || label->buddy()) continue;
      const auto named = byName.constFind(common::names::PlainCaption(label->text()));
      if (named != byName.cend())
        breaches << QStringLiteral("%1: read as the dialog opens and again as %2's name")
                        .arg(detail::Who(label), named.value().join(QLatin1String(", ")));
    }
  }
  return breaches;
}

}  // namespace awbtest
