#pragma once
// The common file dialog: a title, a filter in the "description|patterns|..."
// form, an initial folder and flags are set, ShowOpen asks the technician for
// a file, and FileName holds the chosen path afterwards ("" when the dialog
// was cancelled and CancelError is not set).
//
// The dialog itself is a QFileDialog. Tests install a responder in its place,
// which sees what would be shown and answers with a path ("" for Cancel).
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace controls {

// What a file dialog was asked to show.
struct FileDialogRequest {
  QString title;
  QString filter;  // as set: "description|patterns|description|patterns..."
  QString initialFolder;
  QString fileName;  // the name the dialog starts with
  int flags = 0;
};

// Answers a file dialog in place of the technician: the chosen path, or "" to cancel.
using FileDialogResponder = std::function<QString(const FileDialogRequest&)>;
// Installs a responder (nullptr: the real dialog again); returns the previous one.
FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);

// A responder installed for as long as the object lives.
class ScopedFileDialogResponder {
 public:
  explicit ScopedFileDialogResponder(FileDialogResponder responder);
  ~ScopedFileDialogResponder();
  ScopedFileDialogResponder(const ScopedFileDialogResponder&) = delete;
  ScopedFileDialogResponder& operator=(const ScopedFileDialogResponder&) = delete;

 private:
  FileDialogResponder previous_;
};

class CommonDialog {
 public:
  // The error raised on Cancel when CancelError is set.
  static constexpr int CancelErrorNumber = 32755;
  // Flag: hide the read-only check box (the dialog has none; accepted as set).
  static constexpr int HideReadOnly = 4;

  QString DialogTitle;
  QString Filter;
  QString InitDir;
  QString FileName;
  int Flags = 0;
  bool CancelError = false;
  int FilterIndex = 1;  // 1-based: the filter offered first

  // Shows the open-file dialog over owner. Cancel empties FileName, or
  // raises CancelErrorNumber when CancelError is set.
  void ShowOpen(QWidget* owner = nullptr);

  // The filter as the file dialog takes it: one "description (patterns)" per
  // pair, patterns split at ";" and offered in lower and upper case.
  static QStringList NameFilters(const QString& filter);
};

}  // namespace controls
