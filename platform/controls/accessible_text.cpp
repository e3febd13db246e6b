#include "platform/controls/accessible_text.h"

#include "platform/controls/list_view_accessible.h"
#include "platform/controls/up_down.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QList>
#include <QTextBoundaryFinder>

namespace controls {

namespace {

bool EndsLine(QChar c) { return c == QChar::LineFeed || c == QChar::ParagraphSeparator || c == QChar::LineSeparator; }

// The offsets where the text's pieces by the boundary begin, the text's
// length last: piece i runs from bounds[i] to bounds[i + 1]. A line holds
// the character that ends it; after a last one, an empty line stands at
// the end. Each step of the walk moves forward, so it ends however the
// finder answers.
QList<int> Bounds(const QString& text, QAccessible::TextBoundaryType boundary) {
  const int length = static_cast<int>(text.size());
  QList<int> bounds{0};
  if (boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary) {
    for (int i = 0; i < length; ++i)
      if (EndsLine(text.at(i))) bounds << i + 1;
    if (bounds.last() != length) bounds << length;
    return bounds;
  }
  if (length == 0) return bounds;
  {
    const auto type = boundary == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
                      : boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                              : QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(type, text);
    // A word is told apart from the spaces and signs between words: only a
    // boundary where a word begins or ends counts.
    const bool itemsOnly = type == QTextBoundaryFinder::Word;
    for (qsizetype at = finder.toNextBoundary(); at > bounds.last() && at < length; at = finder.toNextBoundary())
      if (!itemsOnly ||
          (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)))
        bounds << static_cast<int>(at);
  }
  bounds << length;
  return bounds;
}

QString Piece(const QString& text, int from, int to, int* start, int* end) {
  *start = from;
  *end = to;
  return text.mid(from, to - from);
}

}  // namespace

QString TextPiece(const QString& text, int offset, QAccessible::TextBoundaryType boundary, TextSide side, int* start,
                  int* end) {
  const int length = static_cast<int>(text.size());
  if (offset < 0 || offset > length) {
    *start = *end = -1;
    return {};
  }
  // No boundary: the whole text, with nothing before or after it.
  if (boundary == QAccessible::NoBoundary) {
    if (side == TextSide::At) return Piece(text, 0, length, start, end);
    const int edge = side == TextSide::Before ? 0 : length;
    return Piece(text, edge, edge, start, end);
  }
  const QList<int> bounds = Bounds(text, boundary);
  const int pieces = static_cast<int>(bounds.size()) - 1;
  // The piece the offset is in; at the end of the text, the empty one after
  // the last (a line that does not end with a line's end goes on to it).
  int at = pieces;
  for (int i = 0; i < pieces; ++i)
    if (bounds[i] <= offset && offset < bounds[i + 1]) at = i;
  const bool lines = boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary;
  if (lines && offset == length && pieces > 0 && bounds[pieces - 1] < length && !EndsLine(text.at(length - 1)))
    at = pieces - 1;
  const int wanted = side == TextSide::Before ? at - 1 : side == TextSide::After ? at + 1 : at;
  if (wanted < 0) return Piece(text, 0, 0, start, end);
  if (wanted >= pieces) return Piece(text, length, length, start, end);
  return Piece(text, bounds[wanted], bounds[wanted + 1], start, end);
}

QString BoundedText::piece(int offset, QAccessible::TextBoundaryType boundary, TextSide side, int* start,
                           int* end) const {
  const int count = characterCount();
  if (offset == -2) offset = cursorPosition();
  else if (offset == -1) offset = count;
  return TextPiece(text(0, count), offset, boundary, side, start, end);
}

QString BoundedText::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const {
  return piece(offset, boundary, TextSide::Before, start, end);
}
QString BoundedText::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const {
  return piece(offset, boundary, TextSide::At, start, end);
}
QString BoundedText::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const {
  return piece(offset, boundary, TextSide::After, start, end);
}

namespace {

// The cell whose editor the box is, where it is one: a box standing on a
// view's viewport that the view gives as the editor of that cell.
QModelIndex EditedCell(const QLineEdit* edit, const QAbstractItemView** view) {
  QWidget* viewport = edit->parentWidget();
  const auto* holder = qobject_cast<const QAbstractItemView*>(viewport ? viewport->parentWidget() : nullptr);
  if (!holder || holder->viewport() != viewport || !holder->model()) return {};
  *view = holder;
  const QModelIndex current = holder->currentIndex();
  if (current.isValid() && holder->indexWidget(current) == edit) return current;
  const QModelIndex under = holder->indexAt(edit->geometry().center());
  return under.isValid() && holder->indexWidget(under) == edit ? under : QModelIndex();
}

// A line edit as a screen reader reads it: as the platform's own box, save
// that its whole text is one run of attributes and its boundaries are
// answered by BoundedText, and that a cell editor without a name is named
// by its cell. The buddy of an up-down control is a spin button whose value
// is the control's.
class AccessibleLineEdit : public QAccessibleWidget,
                           public BoundedText,
                           public QAccessibleEditableTextInterface,
                           public QAccessibleValueInterface,
                           public QAccessibleTableCellInterface {
 public:
  explicit AccessibleLineEdit(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    if (t == QAccessible::ValueInterface && upDown()) return static_cast<QAccessibleValueInterface*>(this);
    if (t == QAccessible::TableCellInterface && heldCell()) return static_cast<QAccessibleTableCellInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // --- QAccessibleTableCellInterface: the cell's it stands in, as the table
  // gives the editor at the cell's place. A reader asking the table for the
  // row and column of that place found none, took the cell the keys came
  // back to for a new row and read the row's other cells before it.
  bool isSelected() const override { return heldCell() && heldCell()->isSelected(); }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    return heldCell() ? heldCell()->columnHeaderCells() : QList<QAccessibleInterface*>();
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override {
    return heldCell() ? heldCell()->rowHeaderCells() : QList<QAccessibleInterface*>();
  }
  int columnIndex() const override { return heldCell() ? heldCell()->columnIndex() : -1; }
  int rowIndex() const override { return heldCell() ? heldCell()->rowIndex() : -1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return heldCell() ? heldCell()->table() : nullptr; }
  QAccessible::Role role() const override { return upDown() ? QAccessible::SpinBox : QAccessible::EditableText; }

  // --- QAccessibleValueInterface: the up-down control's
  QVariant currentValue() const override { return upDown() ? QVariant::fromValue(upDown()->Value()) : QVariant(); }
  void setCurrentValue(const QVariant& value) override {
    if (UpDown* control = upDown(); control && !edit()->isReadOnly()) control->SetValue(value.toLongLong());
  }
  QVariant maximumValue() const override { return upDown() ? QVariant::fromValue(upDown()->Max()) : QVariant(); }
  QVariant minimumValue() const override { return upDown() ? QVariant::fromValue(upDown()->Min()) : QVariant(); }
  QVariant minimumStepSize() const override {
    return upDown() ? QVariant::fromValue(upDown()->Increment()) : QVariant();
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return shown();
    const QString text = QAccessibleWidget::text(t);
    if (text.isEmpty() && t == QAccessible::Description) return edit()->placeholderText();
    if (text.isEmpty() && t == QAccessible::Name) {
      const QAbstractItemView* view = nullptr;
      const QModelIndex cell = EditedCell(edit(), &view);
      if (cell.isValid()) return CellName(*view, cell);
    }
    return text;
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t != QAccessible::Value) return QAccessibleWidget::setText(t, text);
    if (!edit()->isReadOnly()) edit()->setText(text);
  }
  // A cell editor stands in its cell, where the view's cells hold their
  // editors (the lists' and grids' of this layer).
  QAccessibleInterface* parent() const override {
    if (QAccessibleInterface* holder = holdingCell()) return holder;
    return QAccessibleWidget::parent();
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (edit()->isReadOnly()) s.readOnly = true;
    else s.editable = true;
    s.selectableText = true;
    if (edit()->echoMode() != QLineEdit::Normal) s.passwordEdit = true;
    return s;
  }

  // --- QAccessibleTextInterface
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override { edit()->deselect(); }
  void setSelection(int, int start, int end) override { edit()->setSelection(start, end - start); }
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !edit()->hasSelectedText()) return;
    *start = edit()->selectionStart();
    *end = edit()->selectionEnd();
  }
  int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
  int cursorPosition() const override { return edit()->cursorPosition(); }
  void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
  QString text(int start, int end) const override {
    const QString t = shown();
    if (end < 0 || end > t.size()) end = static_cast<int>(t.size());
    return start < 0 || start >= end ? QString() : t.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(shown().size()); }
  QRect characterRect(int offset) const override {
    const QString t = shown();
    if (offset < 0 || offset >= t.size()) return {};
    // The text stands from the left of the box's contents (the box's own
    // margin of two pixels), as far as it is not scrolled.
    const QFontMetrics metrics = edit()->fontMetrics();
    const QRect contents = edit()->contentsRect().marginsRemoved(edit()->textMargins());
    const QRect local(contents.left() + 2 + metrics.horizontalAdvance(t.left(offset)), contents.top(),
                      metrics.horizontalAdvance(t.at(offset)), contents.height());
    return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int) override { edit()->setCursorPosition(start); }
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

  // --- QAccessibleEditableTextInterface
  void deleteText(int start, int end) override { replaceText(start, end, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    if (edit()->isReadOnly()) return;
    QString t = edit()->text();
    if (start < 0 || start > end || end > t.size()) return;
    edit()->setText(t.replace(start, end - start, text));
  }

 private:
  QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
  UpDown* upDown() const { return UpDown::Of(edit()); }
  // The cell the box is the editor of and stands in, where it is one.
  QAccessibleInterface* holdingCell() const {
    const QAbstractItemView* view = nullptr;
    const QModelIndex cell = EditedCell(edit(), &view);
    QAccessibleInterface* holder = cell.isValid() ? CellHoldingEditor(view, cell) : nullptr;
    return holder && holder->indexOfChild(this) == 0 ? holder : nullptr;
  }
  QAccessibleTableCellInterface* heldCell() const {
    QAccessibleInterface* holder = holdingCell();
    return holder ? holder->tableCellInterface() : nullptr;
  }
  QString shown() const { return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : edit()->displayText(); }
};

// A spin box as a screen reader reads it: its value, and its box's text
// through the box's interface (above).
class AccessibleSpinBox : public QAccessibleWidget,
                          public QAccessibleValueInterface,
                          public BoundedText,
                          public QAccessibleEditableTextInterface {
 public:
  explicit AccessibleSpinBox(QAbstractSpinBox* box) : QAccessibleWidget(box, QAccessible::SpinBox) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface && (spin() || doubleSpin()))
      return static_cast<QAccessibleValueInterface*>(this);
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->text();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (box()->isReadOnly()) s.readOnly = true;
    else s.editable = true;
    return s;
  }

  // --- QAccessibleValueInterface
  QVariant currentValue() const override {
    if (spin()) return spin()->value();
    if (doubleSpin()) return doubleSpin()->value();
    return {};
  }
  void setCurrentValue(const QVariant& value) override {
    if (spin()) spin()->setValue(value.toInt());
    else if (doubleSpin()) doubleSpin()->setValue(value.toDouble());
  }
  QVariant maximumValue() const override {
    if (spin()) return spin()->maximum();
    if (doubleSpin()) return doubleSpin()->maximum();
    return {};
  }
  QVariant minimumValue() const override {
    if (spin()) return spin()->minimum();
    if (doubleSpin()) return doubleSpin()->minimum();
    return {};
  }
  QVariant minimumStepSize() const override {
    if (spin()) return spin()->singleStep();
    if (doubleSpin()) return doubleSpin()->singleStep();
    return {};
  }

  // --- QAccessibleTextInterface: the box's
  void addSelection(int start, int end) override {
    forward([&](auto* t) { t->addSelection(start, end); });
  }
  void removeSelection(int index) override {
    forward([&](auto* t) { t->removeSelection(index); });
  }
  void setSelection(int index, int start, int end) override {
    forward([&](auto* t) { t->setSelection(index, start, end); });
  }
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (QAccessibleTextInterface* t = line()) t->selection(index, start, end);
  }
  int selectionCount() const override { return line() ? line()->selectionCount() : 0; }
  int cursorPosition() const override { return line() ? line()->cursorPosition() : 0; }
  void setCursorPosition(int position) override {
    forward([&](auto* t) { t->setCursorPosition(position); });
  }
  QString text(int start, int end) const override { return line() ? line()->text(start, end) : QString(); }
  int characterCount() const override { return line() ? line()->characterCount() : 0; }
  QRect characterRect(int offset) const override { return line() ? line()->characterRect(offset) : QRect(); }
  int offsetAtPoint(const QPoint& point) const override { return line() ? line()->offsetAtPoint(point) : -1; }
  void scrollToSubstring(int start, int end) override {
    forward([&](auto* t) { t->scrollToSubstring(start, end); });
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return line() ? line()->attributes(offset, start, end) : QString();
  }

  // --- QAccessibleEditableTextInterface: the box's
  void deleteText(int start, int end) override {
    editable([&](auto* t) { t->deleteText(start, end); });
  }
  void insertText(int offset, const QString& text) override {
    editable([&](auto* t) { t->insertText(offset, text); });
  }
  void replaceText(int start, int end, const QString& text) override {
    editable([&](auto* t) { t->replaceText(start, end, text); });
  }

 private:
  QAbstractSpinBox* box() const { return static_cast<QAbstractSpinBox*>(widget()); }
  QSpinBox* spin() const { return qobject_cast<QSpinBox*>(widget()); }
  QDoubleSpinBox* doubleSpin() const { return qobject_cast<QDoubleSpinBox*>(widget()); }
  QAccessibleInterface* lineFace() const {
    auto* edit = box()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return edit ? QAccessible::queryAccessibleInterface(edit) : nullptr;
  }
  QAccessibleTextInterface* line() const {
    QAccessibleInterface* face = lineFace();
    return face ? face->textInterface() : nullptr;
  }
  template <typename Call>
  void forward(Call call) {
    if (QAccessibleTextInterface* t = line()) call(t);
  }
  template <typename Call>
  void editable(Call call) {
    QAccessibleInterface* face = lineFace();
    if (QAccessibleEditableTextInterface* t = face ? face->editableTextInterface() : nullptr) call(t);
  }
};

QAccessibleInterface* TextFactory(const QString&, QObject* object) {
  if (auto* edit = qobject_cast<QLineEdit*>(object)) return new AccessibleLineEdit(edit);
  if (auto* box = qobject_cast<QAbstractSpinBox*>(object)) return new AccessibleSpinBox(box);
  return nullptr;
}

}  // namespace

void InstallTextAccessibility() {
  // Asked before those installed earlier: the layer asks the factory
  // installed last first.
  QAccessible::removeFactory(&TextFactory);
  QAccessible::installFactory(&TextFactory);
}

}  // namespace controls
