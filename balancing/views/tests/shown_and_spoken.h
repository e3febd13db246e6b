#pragma once
// What the technician hears of a balancing window: what a screen reader
// announces for each control it can reach.
#include "common/windows/accessible_names.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QMap>
#include <QStringList>
#include <QWidget>

namespace awbtest {

// What a screen reader announces for the control.
inline QString Spoken(const QWidget* w) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
  return face ? face->text(QAccessible::Name) : QString();
}

namespace detail {

inline QString Who(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

}  // namespace detail

// What a screen reader would announce against the naming rule: the shared
// check's findings, and (until it finds them too) a control that takes the
// focus and is announced by no name, a button not announced by its caption
// as it now reads, and two such controls of one window announced alike.
inline QStringList SpokenNameBreaches(const QWidget* window) {
  QStringList breaches = common::names::NameRuleBreaches(window);
  QMap<QString, QStringList> byName;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || w->isHidden() || w->focusPolicy() == Qt::NoFocus) continue;
    if (qobject_cast<const QComboBox*>(w->parentWidget())) continue;  // the editor of a combo box
    const QString spoken = Spoken(w);
    if (spoken.isEmpty()) {
      breaches << detail::Who(w) + QStringLiteral(": announced without a name");
      continue;
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
      const QString caption = common::names::PlainCaption(b->text());
      if (!caption.isEmpty() && caption != QLatin1String("...") && !spoken.contains(caption))
        breaches << QStringLiteral("%1: announced \"%2\", shows \"%3\"").arg(detail::Who(w), spoken, caption);
    }
    byName[spoken] << detail::Who(w);
  }
  for (auto it = byName.cbegin(); it != byName.cend(); ++it)
    if (it.value().size() > 1)
      breaches << QStringLiteral("%1: all announced \"%2\"").arg(it.value().join(QLatin1String(", ")), it.key());
  return breaches;
}

}  // namespace awbtest
