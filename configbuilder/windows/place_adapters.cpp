/*
 * Adapts a top-level widget and an item view's header to the window-place and grid-column
 * interfaces, converting between pixels and twips. WindowPlace reads and sets position, size,
 * border style and the minimized or maximized state. ItemViewColumns reads and sets column widths
 * and keeps the widths given to hidden columns in a property on the header. Both hold their object
 * in a QPointer and raise ObjectNotSet once it is gone.
 */
#include "configbuilder/windows/place_adapters.h"

#include "configbuilder/windows/form_helpers.h"
#include "platform/error.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <QVariantMap>
#include <QWidget>
#include <algorithm>

namespace {

// Falls back to the primary screen for a widget not yet on a screen, and to an empty rectangle
// when there is no screen at all.
QRect ScreenOf(const QWidget& frm) {
  const QScreen* screen = frm.screen() ? frm.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

// The widths given to hidden columns, kept on the header (which reports a
// hidden column as 0 wide), by column number.
constexpr const char* HiddenWidths = "hiddenColumnWidths";

}  // namespace

WindowPlace::WindowPlace(QWidget* frm) : frm_(frm) {}

QWidget& WindowPlace::window() const {
  if (!frm_) platform::Raise(platform::err::ObjectNotSet);
  return *frm_;
}

// The place is the frame's; the size is the window's own, inside its frame,
// as the frame is known only once the desktop has shown the window: so a
// stored place and size come back the same from one run to the next.
double WindowPlace::Left() const { return twips::FromPixelsX(window().pos().x()); }
double WindowPlace::Top() const { return twips::FromPixelsY(window().pos().y()); }
double WindowPlace::Width() const { return twips::FromPixelsX(window().width()); }
double WindowPlace::Height() const { return twips::FromPixelsY(window().height()); }

int WindowPlace::BorderStyle() const {
  const QWidget& frm = window();
  // Equal minimum and maximum sizes mean the window cannot be resized; every other window reports
  // 2.
  return frm.minimumSize() == frm.maximumSize() ? FixedDialog : 2;
}

int WindowPlace::WindowState() const {
  const Qt::WindowStates state = window().windowState();
  // Minimized wins when both flags are set, and full screen counts as maximized.
  if (state & Qt::WindowMinimized) return 1;
  if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) return 2;
  return 0;
}

void WindowPlace::setWindowState(int state) {
  QWidget& frm = window();
  // Clears only the minimized and maximized flags, so full screen and other flags survive; a state
  // other than 1 or 2 leaves the window normal.
  Qt::WindowStates states = frm.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == 1) states |= Qt::WindowMinimized;
  if (state == 2) states |= Qt::WindowMaximized;
  frm.setWindowState(states);
}

void WindowPlace::Move(double left, double top, double width, double height) {
  QWidget& frm = window();
  frm.move(twips::ToPixelsX(left), twips::ToPixelsY(top));
  // Negative widths or heights are clamped to 0.
  frm.resize(std::max(0, twips::ToPixelsX(width)), std::max(0, twips::ToPixelsY(height)));
}

double WindowPlace::ScreenWidth() const { return twips::FromPixelsX(ScreenOf(window()).width()); }
double WindowPlace::ScreenHeight() const { return twips::FromPixelsY(ScreenOf(window()).height()); }

ItemViewColumns::ItemViewColumns(QAbstractItemView* grd) {
  // Takes the header of a table or tree view; a null view raises ObjectNotSet, and any other view
  // raises MethodNotSupported.
  if (auto* table = qobject_cast<QTableView*>(grd)) header_ = table->horizontalHeader();
  else if (auto* tree = qobject_cast<QTreeView*>(grd)) header_ = tree->header();
  else platform::Raise(grd ? platform::err::MethodNotSupported : platform::err::ObjectNotSet);
}

QHeaderView& ItemViewColumns::header() const {
  if (!header_) platform::Raise(platform::err::ObjectNotSet);
  return *header_;
}

long ItemViewColumns::Cols() const { return header().count(); }

double ItemViewColumns::ColWidth(long col) const {
  QHeaderView& h = header();
  // Valid columns run from 0 to Cols()-1; any other number raises SubscriptOutOfRange.
  if (col < 0 || col >= h.count()) platform::Raise(platform::err::SubscriptOutOfRange);
  // The header reports a hidden section as 0 wide, so the width comes from the kept map, or is 0
  // if none was ever given.
  if (h.isSectionHidden(static_cast<int>(col)))
    return h.property(HiddenWidths).toMap().value(QString::number(col), 0).toDouble();
  return twips::FromPixelsX(h.sectionSize(static_cast<int>(col)));
}

void ItemViewColumns::setColWidth(long col, double width) {
  QHeaderView& h = header();
  if (col < 0 || col >= h.count()) platform::Raise(platform::err::SubscriptOutOfRange);
  if (h.isSectionHidden(static_cast<int>(col))) {
    QVariantMap kept = h.property(HiddenWidths).toMap();
    // Stored after a round trip through pixels, so it reads back the way a visible column's width
    // would.
    kept.insert(QString::number(col), twips::FromPixelsX(twips::ToPixelsX(width)));
    h.setProperty(HiddenWidths, kept);
  }
  h.resizeSection(static_cast<int>(col), twips::ToPixelsX(width));
}
