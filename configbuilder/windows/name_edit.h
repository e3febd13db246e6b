#pragma once
// In-place editing of a folder or file name in the tree and the list. The
// owner hears when editing begins (and may cancel it), each typed character
// (and may refuse it), and the text once editing ends. Characters a file name
// cannot hold are refused on every change of the text, so that a pasted or
// dropped text cannot bring them in either.
#include <QStyledItemDelegate>
#include <functional>

namespace nameedit {

// text without the characters a name cannot hold (modMain::IsRefusedNameChar).
QString Cleaned(const QString& text);
// A typed character a name cannot hold: KeyAscii := 0, with a beep.
void RefuseForbidden(int& KeyAscii);

}  // namespace nameedit

class NameEditDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  struct Handlers {
    // BeforeEdit (index, Cancel).
    std::function<void(const QModelIndex&, bool&)> beforeEdit;
    // KeyPressEdit (index, KeyAscii): 0 refuses the character.
    std::function<void(const QModelIndex&, int&)> keyPressEdit;
    // AfterEdit (index), with the new text already in the cell.
    std::function<void(const QModelIndex&)> afterEdit;
  };

  NameEditDelegate(Handlers handlers, QObject* parent);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  // True while an editor is open (the grid's EditWindow).
  bool Editing() const { return editing_ > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Handlers handlers_;
  mutable int editing_ = 0;
};
