// The common file dialog: the filter as the file dialog takes it, and the
// responder that answers in place of the technician.
#include "platform/controls/common_dialog.h"

#include "platform/error.h"

#include <gtest/gtest.h>

namespace {

using controls::CommonDialog;
using controls::FileDialogRequest;
using controls::ScopedFileDialogResponder;

TEST(CommonDialogTest, FilterPairsBecomeNameFiltersWithBothCases) {
  EXPECT_EQ(CommonDialog::NameFilters("All Image Files (*.nxe, *.img)|*.nxe;*.img|Host Image Files (*.img)|*.img"),
            QStringList({"All Image Files (*.nxe, *.img) (*.nxe *.NXE *.img *.IMG)",
                         "Host Image Files (*.img) (*.img *.IMG)"}));
  // A bare "*" has no extension to upper-case, so it stays a single pattern.
  EXPECT_EQ(CommonDialog::NameFilters("All|*"), QStringList({"All (*)"}));
  // A description without patterns is dropped.
  EXPECT_EQ(CommonDialog::NameFilters("Odd"), QStringList());
}

TEST(CommonDialogTest, TheResponderSeesTheSetUpAndItsAnswerIsTheFileName) {
  FileDialogRequest seen;
  // While the responder lives, ShowOpen asks it instead of opening a dialog, and the string it
  // returns becomes FileName.
  ScopedFileDialogResponder responder([&](const FileDialogRequest& r) {
    seen = r;
    return QStringLiteral("/images/B.IMG");
  });
  CommonDialog dialog;
  dialog.DialogTitle = "Select Image File";
  dialog.Filter = "Images|*.img";
  dialog.InitDir = "/images";
  dialog.Flags = CommonDialog::HideReadOnly;
  dialog.ShowOpen();
  EXPECT_EQ(dialog.FileName, "/images/B.IMG");
  EXPECT_EQ(seen.title, "Select Image File");
  EXPECT_EQ(seen.filter, "Images|*.img");
  EXPECT_EQ(seen.initialFolder, "/images");
  // HideReadOnly reaches the responder as the plain number 4.
  EXPECT_EQ(seen.flags, 4);
}

TEST(CommonDialogTest, CancelEmptiesTheFileNameOrRaisesWhenAskedTo) {
  // An empty answer stands for Cancel.
  ScopedFileDialogResponder responder([](const FileDialogRequest&) { return QString(); });
  CommonDialog dialog;
  dialog.FileName = "/old/A.nxe";
  dialog.ShowOpen();
  EXPECT_EQ(dialog.FileName, "");

  dialog.CancelError = true;
  try {
    dialog.ShowOpen();
    // This is reached only if the cancelled ShowOpen returned instead of throwing.
    ADD_FAILURE() << "no error on Cancel";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), CommonDialog::CancelErrorNumber);
  }
}

}  // namespace
