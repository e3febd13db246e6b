#pragma once
// What a screen reader's review of a window asks of it (a flat review reads
// the window line by line, from the objects' places on the screen): the
// window's own role, each object's place on the screen and whether it shows.
//
// - A top-level window is a frame, or a dialog where it opens as one (a
//   plain widget made a window would be a bare container, "filler", which a
//   reader does not take for a window).
// - A reader keeps what it has learnt of an object and learns a change from
//   the events it is sent; the layer tells an object shown or hidden by its
//   "showing" alone, and the object's "visible", which changes with it, kept
//   its old value in the reader: a page of a tab shown after the reader first
//   met it stayed "not visible" there, and a review of its window found
//   nothing where the focus stood.
// - The places are in the screen's pixels, at any scale factor (the layer
//   gives them in the program's own units, half the screen's at a scale of 2,
//   and places in a window as places on the screen where the window is a
//   dialog).
#include <QAccessible>
#include <QRect>

class QAccessibleEvent;
class QAccessibleInterface;
class QDBusConnection;
class QDBusMessage;

namespace controls {

// Makes the accessibility layer give every top-level plain widget the role
// of a window (a dialog where it is made as one), and a tree of Qt's own kind
// cells that keep their objects (InstallTreeAccessibility); as the text
// boxes' is.
void InstallWindowAccessibility();

// After an object shown or hidden is told to a reader: its "visible" too.
void TellVisibleWithShowing(QAccessibleEvent& event, const QDBusConnection& bus);

// Answers a reader's call for a place (an object's extents, position or
// size, whether it holds a point, the object at a point, a character's or a
// range's extents, the offset at a point) in the screen's pixels; false for
// any other call, which the layer answers.
bool AnswerPlaceCall(const QDBusMessage& call, const QDBusConnection& bus);

// The object's rectangle (in the program's units on the screen) in the
// screen's pixels.
QRect ScreenPixels(const QAccessibleInterface& face, const QRect& rect);

}  // namespace controls
