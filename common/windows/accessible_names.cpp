#include "common/windows/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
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

namespace {

// The part of a control that a screen reader finds as a control of its own
// and speaks by the control's name: the editable text of a combo box, the
// tab bar of a tab widget (a spin box's editor is not spoken apart from it).
QWidget* SpokenPart(const QWidget* control) {
  if (const auto* combo = qobject_cast<const QComboBox*>(control)) return combo->lineEdit();
  if (const auto* tabs = qobject_cast<const QTabWidget*>(control)) return tabs->tabBar();
  return nullptr;
}

// The control whose spoken part w is; nullptr when it is none.
const QWidget* OwnerOfPart(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  return parent && SpokenPart(parent) == w ? parent : nullptr;
}

void Speak(QWidget* control, const QString& name) {
  control->setAccessibleName(name);
  if (QWidget* part = SpokenPart(control)) part->setAccessibleName(name);
}

}  // namespace

void NameByLabel(QWidget* control, const QLabel* label) { Speak(control, PlainCaption(label->text())); }

void Name(QWidget* control, const QString& objectName, const QString& caption) {
  control->setObjectName(objectName);
  if (!caption.isEmpty()) Speak(control, PlainCaption(caption));
}

namespace {

// A control a technician operates, which a caption or a label names.
bool Operable(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w);
}

// Where the name breaks the rule ("" where it keeps it).
QString Breach(const QWidget* w) {
  const QString name = w->accessibleName();
  if (name.isEmpty()) return QStringLiteral("no accessible name");
  if (!Operable(w)) return QString();
  if (QString(name).replace(QLatin1String("&&"), QString()).contains(QLatin1Char('&')))
    return QStringLiteral("\"%1\" keeps an access-key \"&\"").arg(name);
  if (name.trimmed().endsWith(QLatin1Char(':'))) return QStringLiteral("\"%1\" ends with \":\"").arg(name);
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    const QString caption = PlainCaption(button->text());
    // A button with a caption is named by it (an option may add the label
    // of its group); a button with only a picture or "..." by what it starts.
    const bool captioned = !caption.isEmpty() && caption != QLatin1String("...");
    // A caption wider than its place is broken into lines, also inside a word.
    const auto squeezed = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    if (captioned && !squeezed(name).contains(squeezed(caption)))
      return QStringLiteral("\"%1\" is not its caption \"%2\"").arg(name, caption);
  }
  return QString();
}

QString Called(const QWidget* w) {
  if (const QWidget* owner = OwnerOfPart(w)) return Called(owner) + QStringLiteral(" (its part)");
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

}  // namespace

QStringList NameRuleBreaches(const QWidget* window) {
  QStringList breaches;
  // The controls in sight together, by the name they are spoken by.
  QMap<QString, const QWidget*> spoken;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    // A popup (a combo box's list) is a window of its own; a control hidden
    // on its own is not there for the technician until it shows (the
    // controls of a hidden page are).
    if (w->focusPolicy() == Qt::NoFocus || w->window() != window || w->isHidden()) continue;
    // The editor inside a spin box speaks for its box.
    if (qobject_cast<const QAbstractSpinBox*>(w->parentWidget())) continue;
    const QString why = Breach(w);
    if (!why.isEmpty()) {
      breaches << Called(w) + QStringLiteral(": ") + why;
      continue;
    }
    // A part shares its control's name; no two others in sight together
    // share one, whatever its letter case.
    if (OwnerOfPart(w) || !w->isVisibleTo(window)) continue;
    const QString key = w->accessibleName().trimmed().toCaseFolded();
    if (const QWidget* other = spoken.value(key))
      breaches << Called(w) + QStringLiteral(": \"%1\" is also the name of %2").arg(w->accessibleName(), Called(other));
    else spoken.insert(key, w);
  }
  return breaches;
}

}  // namespace common::names
