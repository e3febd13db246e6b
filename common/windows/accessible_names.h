#pragma once
// What a screen reader says for a control, one rule in every program: a
// control with a caption is named by its caption, without its access-key
// "&" (a literal "&&" stays "&") and without a trailing ":"; a list or box
// by the label above it, the same way; an icon-only button by what it
// starts, given by its window.
#include <QString>
#include <QStringList>
#include <initializer_list>

class QAbstractButton;
class QLabel;
class QTabWidget;
class QWidget;

namespace common::names {

// The caption as it is spoken.
QString PlainCaption(const QString& caption);
// Each button is named by its caption.
void NameButtons(std::initializer_list<QAbstractButton*> buttons);
// The control is named by the label's caption. A part that a screen reader
// finds on its own (an editable combo box's text, a tab widget's tab bar)
// takes the same name, here and in Name. A combo box is announced by that
// name with its choice as its value and its text (left to the platform, it
// would be announced by its choice alone, and a reader would not find the
// choice); each change of choice while the technician is on the box is
// announced (common/windows/announcement.h). The label labels the control
// for a reader too (its buddy, where it has none), so a reader that reads a
// dialog's texts as it opens passes over it and says it once, as the
// control's name.
void NameByLabel(QWidget* control, QLabel* label);
// The value label is announced by what it shows alone; its caption labels
// it (a screen reader finds the caption by that relation, and the caption
// and units labels are read beside it): its name never repeats them.
void ReadWithCaption(QLabel* value, QLabel* caption);
// A value as one sentence for an announcement, which has no caption beside
// it: its caption, what it shows and its units ("Flow Offset -2.500 %");
// empty while it shows nothing.
QString WithCaption(const QLabel* value, const QLabel* caption, const QLabel* units = nullptr);
// Each page of the tab widget is announced by its tab's text (as it shows
// at the time); the tab widget and its stack of pages are announced by no
// name of their own, so a reader that comes onto a page names it once. The
// arrows that scroll a bar of more tabs than it shows are no Tab stops (the
// tab list moves with the arrow keys).
void NameTabPages(QTabWidget* tabs);
// Every frame of the window is named by its own caption (a frame inside
// another would otherwise be announced by the outer one's).
void NameFrames(const QWidget* window);
// Names the control (its objectName) and, when given, the caption it is
// spoken by.
void Name(QWidget* control, const QString& objectName, const QString& caption = QString());

// The controls of the window that take the focus (those hidden on their own
// aside, until they show) whose accessible name breaks the rule: none, an
// access-key "&", a trailing ":", a button named other than by its caption,
// a combo box a reader hears without its choice,
// or, among the controls in sight together, a name another one has too
// (letter case aside; a part shares its control's name). Only the controls
// in front are in sight together: walk a window of pages page by page.
// A control in sight whose name repeats the caption that labels it (a
// label's caption and more, or a frame's caption) breaks it too.
// The keyboard's rules are walked with it (common/windows/key_rules.h).
// It lists as well every title, caption, frame, tab, button and header cell
// that still shows a text of the form "NNN:text" (an entry the program's
// string table lacks), on a page out of sight too.
// One line each: "objectName: why".
QStringList NameRuleBreaches(const QWidget* window);

// A list or grid that is the one control of a titled frame a technician
// operates goes by the frame, which a reader says as the focus enters it: a
// name of its own would say the frame's caption a second time.
bool NamedByItsFrame(const QWidget* w);

}  // namespace common::names
