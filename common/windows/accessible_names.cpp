#include "common/windows/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QWidget>

namespace common::names {

QString PlainCaption(const QString& caption) {
  QString text = caption;
  // "&&" is a literal "&"; a single "&" marks the access key.
  text.replace(QLatin1String("&&"), QString(QChar(0x1)));
  text.remove(QLatin1Char('&'));
  text.replace(QChar(0x1), QLatin1Char('&'));
  text = text.trimmed();
  if (text.endsWith(QLatin1Char(':'))) text.chop(1);
  return text.trimmed();
}

void NameButtons(std::initializer_list<QAbstractButton*> buttons) {
  for (QAbstractButton* b : buttons) b->setAccessibleName(PlainCaption(b->text()));
}

void NameByLabel(QWidget* control, const QLabel* label) { control->setAccessibleName(PlainCaption(label->text())); }

void Name(QWidget* control, const QString& objectName, const QString& caption) {
  control->setObjectName(objectName);
  if (!caption.isEmpty()) control->setAccessibleName(PlainCaption(caption));
}

namespace {

bool Operable(const QWidget* w) {
  if (w->focusPolicy() == Qt::NoFocus) return false;
  // The editor inside a combo or spin box speaks for its box.
  if (qobject_cast<const QComboBox*>(w->parentWidget()) || qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
    return false;
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w);
}

// Where the name breaks the rule ("" where it keeps it).
QString Breach(const QWidget* w) {
  const QString name = w->accessibleName();
  if (name.isEmpty()) return QStringLiteral("no accessible name");
  if (QString(name).replace(QLatin1String("&&"), QString()).contains(QLatin1Char('&')))
    return QStringLiteral("\"%1\" keeps an access-key \"&\"").arg(name);
  if (name.trimmed().endsWith(QLatin1Char(':'))) return QStringLiteral("\"%1\" ends with \":\"").arg(name);
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    const QString caption = PlainCaption(button->text());
    // A button with a caption is named by it (an option may add the label
    // of its group); a button with only a picture or "..." by what it starts.
    const bool captioned = !caption.isEmpty() && caption != QLatin1String("...");
    if (captioned && !name.contains(caption))
      return QStringLiteral("\"%1\" is not its caption \"%2\"").arg(name, caption);
  }
  return QString();
}

}  // namespace

QStringList NameRuleBreaches(const QWidget* window) {
  QStringList breaches;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    // A popup (a combo box's list) is a window of its own; a control hidden
    // on its own is not there for the technician until it shows (the
    // controls of a hidden page are).
    if (!Operable(w) || w->window() != window || w->isHidden()) continue;
    const QString why = Breach(w);
    if (!why.isEmpty())
      breaches << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
                      QStringLiteral(": ") + why;
  }
  return breaches;
}

}  // namespace common::names
