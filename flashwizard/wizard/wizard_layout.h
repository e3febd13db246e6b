#pragma once
// What the wizard's pages and dialogs share of their layout: word-wrapped
// labels, separator lines, the wizard's icon, and accessible names made from
// captions.
#include "common/windows/accessible_names.h"
#include "common/windows/controls.h"

#include <QPixmap>
#include <QString>
#include <initializer_list>

class QFrame;
class QGridLayout;
class QLabel;
class QWidget;

namespace wizard::layout {

// A word-wrapped label, bold and larger when asked; it lays its text out
// once for each width its layout asks about.
QLabel* label(const QString& text, QWidget* parent, bool bold = false, int pointDelta = 0);
// A sunken horizontal separator line.
QFrame* line(QWidget* parent);
// The wizard's icon: a controller chip with a download arrow.
QPixmap wizardIcon();

// Label pairs, one row each: the caption in element 0 (objectName control + "0"),
// the value in element 1 (control + "1"), the values' column stretching.
struct LabelPair {
  const char* control;
  const char* caption;
};
QGridLayout* labelPairs(QWidget* parent, std::initializer_list<LabelPair> pairs);

// Names and accessible names by the one rule (common/windows/accessible_names.h).
inline QString plainCaption(const QString& caption) { return common::names::PlainCaption(caption); }
inline void name(QWidget* control, const QString& objectName, const QString& caption = QString()) {
  common::names::Name(control, objectName, caption);
}

// A click on the label puts the focus on its buddy, as its mnemonic does.
void FocusBuddyOnClick(QLabel* caption);

}  // namespace wizard::layout
