#include "common/windows/accessible_names.h"

#include <QAbstractButton>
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

}  // namespace common::names
