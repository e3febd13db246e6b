/*
 * Finds where a window breaks the keyboard rules. It walks every child control in sight and flags
 * one that takes Tab focus yet does nothing with it. Each captioned control claims its access key
 * in one shared map, and any later claimant is reported against the first owner. AccessKey reads
 * the key from the caption's ampersand marker.
 */
#include "common/windows/key_rules.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace common::keys {

namespace {

// A control with no objectName is called by its class name in a report line.
QString Called(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Whether the control stands in the window as the technician sees it (the
// controls of a page behind another are not).
bool InSight(const QWidget* w, const QWidget* window) { return w->window() == window && w->isVisibleTo(window); }

// A control that does nothing when it has the focus.
bool DoesNothing(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w))
    return !(label->textInteractionFlags() & (Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByKeyboard));
  if (const auto* frame = qobject_cast<const QGroupBox*>(w)) return !frame->isCheckable();
  return false;
}

}  // namespace

QChar AccessKey(const QString& caption) {
  // Stops one short of the end, so a trailing '&' gives no key. For "A&&B &Cut" the pair at index
  // 1 is skipped, and the '&' at index 5 gives 'c'.
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return caption[i + 1].toCaseFolded();
  }
  return {};
}

QStringList KeyRuleBreaches(const QWidget* window) {
  QStringList breaches;
  // Each access key in sight, with who answers it.
  QMap<QChar, QString> owners;
  // The first control to claim a key owns it, and every later one gets a line naming that owner.
  // Three controls on Alt+S give two lines, both naming the first.
  const auto claim = [&](const QString& who, const QString& caption) {
    const QChar key = AccessKey(caption);
    if (key.isNull()) return;
    const auto other = owners.constFind(key);
    if (other != owners.constEnd()) {
      breaches << QStringLiteral("%1: Alt+%2 is also the access key of %3").arg(who, QString(key).toUpper(), *other);
    } else {
      owners.insert(key, who);
    }
  };
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (!InSight(w, window)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && DoesNothing(w))
      breaches << Called(w) + QStringLiteral(": takes the focus but does nothing with it");
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      claim(Called(w), button->text());
    } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
      // A label claims its key only when it has a buddy, since without one its access key moves
      // the focus nowhere.
      if (label->buddy()) claim(Called(w), label->text());
    } else if (const auto* frame = qobject_cast<const QGroupBox*>(w)) {
      claim(Called(w), frame->title());
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
      // A tab widget's bar goes by the tab widget's name.
      const QWidget* owner = qobject_cast<const QTabWidget*>(w->parentWidget()) ? w->parentWidget() : w;
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i)) claim(QStringLiteral("%1 tab %2").arg(Called(owner)).arg(i), tabs->tabText(i));
    } else if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
      for (const QAction* title : bar->actions())
        if (title->isVisible() && !title->isSeparator())
          claim(QStringLiteral("menu %1").arg(title->text()), title->text());
    }
  }
  return breaches;
}

}  // namespace common::keys
