#pragma once
// The Paste Special dialog (cfrmPasteN, built by the windows library) as the
// numbered paste drives it: it asks for the base name and the numbers, then
// turns into the progress window of the copies. The windows library installs
// the factory; tests install their own.
#include <QString>
#include <functional>
#include <memory>

class PasteNWindow {
 public:
  virtual ~PasteNWindow() = default;
  // True once Cancel was pressed while pasting (or the window was closed).
  virtual bool AbortPaste() const = 0;
  virtual long Copies() const = 0;
  virtual long IncrementInterval() const = 0;
  virtual long StartNumber() const = 0;
  // The base file name, trimmed.
  virtual QString Target() const = 0;
  // Shows the dialog modally for the source file's name; True on Paste.
  virtual bool PasteN(QString& sSourceFile) = 0;
  // A progress line: appended to the last line (bAppend), a line of its own
  // (bMsgOnly), or a "Copying file" line for the path sMsg.
  virtual void Status(QString& sMsg, bool bAppend, bool bMsgOnly) = 0;
  // Shows Close and returns when it is pressed.
  virtual void WaitForOkay() = 0;
};

namespace pastewindow {

using Factory = std::function<std::unique_ptr<PasteNWindow>()>;

// Installs the program's Paste Special window (nullptr: none).
void SetFactory(Factory factory);

// A new window; raises error 91 while no factory is installed.
std::unique_ptr<PasteNWindow> Create();

}  // namespace pastewindow
