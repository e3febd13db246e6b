/*
 * Strips characters a name cannot hold from an in-place editor's text and passes each editing step
 * to the owner's handlers. createEditor asks beforeEdit, then tags the line edit with its index,
 * routes its keys through eventFilter and cleans every text change. setModelData stores the
 * cleaned text and calls afterEdit. destroyEditor calls afterEdit only for an edit that was never
 * committed, and editing_ counts the open editors.
 */
#include "configbuilder/windows/name_edit.h"
#include "configbuilder/workspace/modMain.h"

#include "common/windows/event_boundary.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace nameedit {

QString Cleaned(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (!modMain::IsRefusedNameChar(c)) out.append(c);
  return out;
}

void RefuseForbidden(int& KeyAscii) {
  // An allowed character leaves KeyAscii as it was and makes no sound.
  if (!modMain::IsRefusedNameChar(QChar(KeyAscii))) return;
  KeyAscii = 0;
  QApplication::beep();
}

}  // namespace nameedit

NameEditDelegate::NameEditDelegate(Handlers handlers, QObject* parent)
    : QStyledItemDelegate(parent), handlers_(std::move(handlers)) {}

QWidget* NameEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  bool cancel = false;
  if (handlers_.beforeEdit) handlers_.beforeEdit(index, cancel);
  // A cancelled edit opens no editor and is not counted in editing_.
  if (cancel) return nullptr;
  auto* editor = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
  if (!editor) return nullptr;
  editor->setObjectName(QStringLiteral("txtEdit"));
  // eventFilter reads this index back, so keyPressEdit knows which cell the key is for.
  editor->setProperty("editIndex", QVariant::fromValue(index));
  editor->installEventFilter(const_cast<NameEditDelegate*>(this));
  // Counted only once an editor exists; destroyEditor takes the count back.
  ++editing_;
  // Every change of the text, typed, pasted or dropped.
  common::boundary::Connect(editor, &QLineEdit::textChanged, editor, [editor](const QString& text) {
    const QString cleaned = nameedit::Cleaned(text);
    if (cleaned == text) return;
    // The cursor moves back by the number of characters removed: a 6-character text with the
    // cursor at 6 that loses one character puts the cursor at 5, and max keeps it from going below
    // 0.
    const int cursor = editor->cursorPosition() - static_cast<int>(text.size() - cleaned.size());
    editor->setText(cleaned);
    editor->setCursorPosition(std::max(0, cursor));
    QApplication::beep();
  });
  return editor;
}

void NameEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line) return;
  // Lets destroyEditor tell a stored edit from an abandoned one, so afterEdit runs once either
  // way.
  line->setProperty("committed", true);
  model->setData(index, nameedit::Cleaned(line->text()), Qt::EditRole);
  if (handlers_.afterEdit) handlers_.afterEdit(index);
}

void NameEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  --editing_;
  // Editing ended without a new text (Escape): the owner hears it all the same.
  const bool committed = editor->property("committed").toBool();
  QStyledItemDelegate::destroyEditor(editor, index);
  if (!committed && handlers_.afterEdit) handlers_.afterEdit(index);
}

bool NameEditDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Only single printable characters reach keyPressEdit; Backspace, arrows and the like pass
    // through untouched.
    if (text.size() == 1 && text.at(0).isPrint() && handlers_.keyPressEdit) {
      auto* line = qobject_cast<QLineEdit*>(watched);
      int keyAscii = text.at(0).unicode();
      (void)common::boundary::Run(
          [&] { handlers_.keyPressEdit(line ? line->property("editIndex").toModelIndex() : QModelIndex(), keyAscii); });
      // A zeroed key is eaten, so the line edit never receives it.
      if (keyAscii == 0) return true;
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}
