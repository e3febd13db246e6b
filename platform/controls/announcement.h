#pragma once
// What a window says to a listening screen reader without moving the focus:
// a download's new status line, a step's result, a page shown. The window
// speaks through a notice of its status bar (one per window, out of sight),
// which a reader speaks by its text alone when it shows; each Announce shows
// it once with its text (the layer passes it on only while a reader listens).
// A reader comes to a notice a moment later: the notices of a window that
// goes are kept on under a window that stays.
// Window code says it as common::speech::Announce (common/windows/announcement.h);
// the window side below common/, the plug-ins' workspace controls, as this.
#include <QString>

class QWidget;

namespace controls::speech {

// Says the text once, for the window the widget is in. An empty text says
// nothing.
void Announce(const QWidget* from, const QString& text);

// While one lives, nothing is announced: a step that says its own result
// once keeps quiet what the steps it runs on the way would say.
class Hush {
 public:
  Hush();
  ~Hush();
  Hush(const Hush&) = delete;
  Hush& operator=(const Hush&) = delete;
};

}  // namespace controls::speech
