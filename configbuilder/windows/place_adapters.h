#pragma once
// The windows and grids as the window-place and grid-layout classes see them:
// a top-level widget's place, size and state in twips, and an item view's
// column widths in twips.
#include "configbuilder/workspace/cGridCols.h"
#include "configbuilder/workspace/cWinPos.h"

#include <QPointer>

class QAbstractItemView;
class QHeaderView;
class QWidget;

// A window: its place and size, on the screen it is on. A window whose
// size is fixed (minimum and maximum size equal) is a fixed dialog.
class WindowPlace : public WinPosWindow {
 public:
  explicit WindowPlace(QWidget* frm);

  double Left() const override;
  double Top() const override;
  double Width() const override;
  double Height() const override;
  int BorderStyle() const override;
  int WindowState() const override;
  void setWindowState(int state) override;
  void Move(double left, double top, double width, double height) override;
  double ScreenWidth() const override;
  double ScreenHeight() const override;

 private:
  QWidget& window() const;

  QPointer<QWidget> frm_;
};

// The columns of a table or tree view, column 0 first. A hidden column keeps
// the width it was given.
class ItemViewColumns : public GridColumns {
 public:
  // Raises error 438 for a view without column headers.
  explicit ItemViewColumns(QAbstractItemView* grd);

  long Cols() const override;
  double ColWidth(long col) const override;
  void setColWidth(long col, double width) override;

 private:
  QHeaderView& header() const;

  QPointer<QHeaderView> header_;
};
