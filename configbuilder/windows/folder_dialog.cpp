/*
 * Shows the browse module's folder request as a non-native Qt directory dialog with a status label
 * added under its grid, and returns the chosen path, or no value when the dialog is cancelled.
 * Target gives the module's callback two things it can do to the open dialog: move it to a
 * directory and set the status text. The callback is told Initialized once before the dialog
 * opens, then SelChanged each time the highlighted item or the shown folder changes. Printer and
 * computer browsing is refused before any window is made.
 */
#include "configbuilder/windows/folder_dialog.h"

#include "common/windows/event_boundary.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// What the callback asks of the open dialog.
class Target : public modBrowse::BrowseDialog {
 public:
  // Holds references to the dialog and the label, so it lives only as long as Choose's locals; the
  // modal run keeps every callback within that time.
  Target(QFileDialog& dlg, QLabel& status) : dlg_(dlg), status_(status) {}
  void SetSelection(const QString& sPath) override { dlg_.setDirectory(sPath); }
  void SetStatusText(const QString& sText) override { status_.setText(sText); }

 private:
  QFileDialog& dlg_;
  QLabel& status_;
};

}  // namespace

void FolderDialog::Install() { modBrowse::SetFolderChooser(std::make_shared<FolderDialog>()); }

std::optional<QString> FolderDialog::Choose(const modBrowse::BrowseRequest& request) {
  // A request for printers or computers raises InvalidProcedureCall before any window exists.
  if (request.flags & (modBrowse::PrintersFlag | modBrowse::ComputersFlag))
    platform::Raise(platform::err::InvalidProcedureCall);

  QFileDialog dlg(request.owner, request.title);
  dlg.setObjectName(QStringLiteral("dlgBrowseFolder"));
  // Only the non-native dialog has the grid layout and the named child widgets that the steps
  // below reach into.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, !(request.flags & modBrowse::IncludeFilesFlag));
  dlg.setAcceptMode(QFileDialog::AcceptOpen);

  auto* status = new QLabel(&dlg);
  status->setObjectName(QStringLiteral("lblStatus"));
  status->setAccessibleName(QStringLiteral("Status"));
  // The label takes a new row spanning every column of the dialog's grid; if the layout is not a
  // grid, the label is left unplaced.
  if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) grid->addWidget(status, grid->rowCount(), 0, 1, -1);
  status->setVisible(request.flags & modBrowse::StatusTextFlag);
  if (!(request.flags & modBrowse::EditBoxFlag)) {
    // Without the edit box the folder is chosen in the list alone.
    for (const char* name : {"fileNameEdit", "fileNameLabel"})
      if (QWidget* w = dlg.findChild<QWidget*>(QString::fromLatin1(name))) w->hide();
  }

  Target target(dlg, *status);
  if (request.callback) {
    // Both signals hand the callback the path; the lambda captures target and request by
    // reference, which stays valid because ShowModal returns before Choose does.
    const auto changed = [&](const QString& path) {
      request.callback(target, modBrowse::BrowseMessage::SelChanged, path);
    };
    common::boundary::Connect(&dlg, &QFileDialog::currentChanged, &dlg, changed);
    // The folder the dialog shows, whether the technician or the callback
    // opened it, is the one chosen while no item in it is highlighted.
    if (auto* model = dlg.findChild<QFileSystemModel*>())
      common::boundary::Connect(model, &QFileSystemModel::rootPathChanged, &dlg, changed);
    request.callback(target, modBrowse::BrowseMessage::Initialized, QString());
  }

  if (platform::ShowModal(&dlg) != QDialog::Accepted) return std::nullopt;
  // The first selected path, or an empty string when the dialog returns none.
  return dlg.selectedFiles().value(0);
}
