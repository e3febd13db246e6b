/*
 * Runs the open-file dialog for CommonDialog. ShowOpen packs the set properties into a
 * FileDialogRequest and hands it to the installed responder if there is one; otherwise it shows a
 * QFileDialog whose filter NameFilters has turned into Qt's form. Either way the answer lands in
 * FileName, and an empty answer with CancelError set raises CancelErrorNumber. The responder lives
 * in one function-local static: SetFileDialogResponder swaps it, ScopedFileDialogResponder puts
 * the previous one back, and the process state registration reports it as set and resets it to
 * nullptr.
 */
#include "platform/controls/common_dialog.h"

#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/process_state.h"

#include <QFileDialog>
#include <utility>

namespace controls {
namespace {

FileDialogResponder& Responder() {
  static FileDialogResponder responder;
  return responder;
}

const platform::state::Registration kResponderState(
    "file dialog responder", platform::state::Kind::Reset, [] { return static_cast<bool>(Responder()); },
    [] { Responder() = nullptr; });

}  // namespace

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder) {
  return std::exchange(Responder(), std::move(responder));
}

ScopedFileDialogResponder::ScopedFileDialogResponder(FileDialogResponder responder)
    : previous_(SetFileDialogResponder(std::move(responder))) {}

ScopedFileDialogResponder::~ScopedFileDialogResponder() { SetFileDialogResponder(std::move(previous_)); }

QStringList CommonDialog::NameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  // Parts are taken two at a time, so a trailing description without patterns is dropped:
  // "Text|*.txt|All" gives one filter.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString pattern = p.trimmed();
      patterns << pattern.toLower();
      // A pattern with letters is offered in both cases, so "*.Txt" gives "*.txt *.TXT". "*.*" has
      // no case and is offered once.
      if (pattern.toUpper() != pattern.toLower()) patterns << pattern.toUpper();
    }
    result << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns.join(QLatin1Char(' ')));
  }
  return result;
}

void CommonDialog::ShowOpen(QWidget* owner) {
  const FileDialogRequest request{DialogTitle, Filter, InitDir, FileName, Flags};
  QString chosen;
  // A copy: the responder may replace itself while it answers.
  if (FileDialogResponder responder = Responder()) {
    chosen = responder(request);
  } else {
    QFileDialog dialog(owner, DialogTitle, InitDir);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = NameFilters(Filter);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      // FilterIndex counts from 1. A value out of range leaves the dialog on its first filter.
      if (FilterIndex >= 1 && FilterIndex <= filters.size()) dialog.selectNameFilter(filters.at(FilterIndex - 1));
    }
    if (!FileName.isEmpty()) dialog.selectFile(FileName);
    if (platform::ShowModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().first();
  }
  FileName = chosen;
  if (chosen.isEmpty() && CancelError) platform::Raise(CancelErrorNumber, QStringLiteral("Cancel was selected."));
}

}  // namespace controls
