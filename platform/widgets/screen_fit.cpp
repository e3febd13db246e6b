#include "platform/widgets/screen_fit.h"

#include "platform/boundary.h"
#include "platform/widgets/window_frame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace platform::widgets {

namespace {

// The value that shows the span [from, from + length) of a body in a view
// of that length, wholly where it fits, else from its start: of the values
// that do, the least, so that the view keeps as much as it can of what lies
// before the span (a row's captions at its left, a page's heading above).
int Into(int from, int length, int view) { return length <= view ? std::max(0, from + length - view) : from; }

// The value that shows the span as Into does, or the value as it stands
// where the view shows the span whole already.
int KeptOrInto(int value, int from, int length, int view) {
  return from >= value && from + length <= value + view ? value : Into(from, length, view);
}

// Brings the part of the control (in its own coordinates) into view in each
// scroll area that holds it, from the innermost area out, each showing what
// the ones inside it show; where kept, an area that shows the part whole
// already stays as it is.
void ShowPart(QWidget& control, QRect part, bool kept) {
  const QWidget* shown = &control;
  for (QWidget* p = control.parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(p);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(shown)) continue;
    const QRect at(shown->mapTo(area->widget(), part.topLeft()), part.size());
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    const int width = area->viewport()->width();
    const int height = area->viewport()->height();
    across->setValue(kept ? KeptOrInto(across->value(), at.x(), at.width(), width) : Into(at.x(), at.width(), width));
    down->setValue(kept ? KeptOrInto(down->value(), at.y(), at.height(), height) : Into(at.y(), at.height(), height));
    part =
        QRect(area->widget()->mapTo(area->viewport(), at.topLeft()), at.size()).intersected(area->viewport()->rect());
    shown = area->viewport();
    if (part.isEmpty()) return;
  }
}

// The current cell of a list, table or tree, with its row's height, where
// the view shows it (in the view's own coordinates); none else.
QRect CurrentCellOf(const QAbstractItemView& view) {
  const QModelIndex current = view.currentIndex();
  if (!current.isValid()) return {};
  const QRect cell = view.visualRect(current);
  const QRect inView(view.viewport()->mapTo(&view, cell.topLeft()), cell.size());
  return inView.intersected(view.viewport()->geometry());
}

// As the current cell of a view the keys are in moves, it is brought into
// view with its row, each area that shows it whole already staying as it
// is (once for each view and its selection model).
void FollowCurrentCell(QAbstractItemView& view) {
  static constexpr char kFollowed[] = "palixCurrentCellFollowed";
  QItemSelectionModel* selection = view.selectionModel();
  if (!selection || view.property(kFollowed).value<QObject*>() == selection) return;
  view.setProperty(kFollowed, QVariant::fromValue<QObject*>(selection));
  QPointer<QAbstractItemView> followed(&view);
  boundary::Connect(selection, &QItemSelectionModel::currentChanged, &view, [followed] {
    if (!followed || !followed->hasFocus() || QGuiApplication::mouseButtons() != Qt::NoButton) return;
    if (const QRect cell = CurrentCellOf(*followed); !cell.isEmpty()) ShowPart(*followed, cell, true);
  });
}

// Qt's own area brings only the caret of a text box or the current cell of
// a list into view: this one brings the whole control the keyboard reaches,
// and the control that has the focus as its window opens (a dialog's
// default button) or that a key gives it (an access key), not the one a
// click gives it, which is in view where it was clicked; a list's, table's
// or tree's current cell with it, as the keys move it too.
class WholeControlArea : public QScrollArea {
 public:
  explicit WholeControlArea(QWidget* parent) : QScrollArea(parent) {
    boundary::Connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      if (!now || !widget() || !widget()->isAncestorOf(now)) return;
      if (auto* view = qobject_cast<QAbstractItemView*>(now)) FollowCurrentCell(*view);
      if (QGuiApplication::mouseButtons() == Qt::NoButton) BringIntoView(*now);
    });
  }

 protected:
  bool focusNextPrevChild(bool next) override {
    if (!QWidget::focusNextPrevChild(next)) return false;
    if (QWidget* focus = QApplication::focusWidget()) BringIntoView(*focus);
    return true;
  }
};

}  // namespace

void BringIntoView(QWidget& control) {
  ShowPart(control, control.rect(), false);
  // A view's current cell, where the view is larger than the room its areas
  // give it, in view with its row as well.
  if (const auto* view = qobject_cast<const QAbstractItemView*>(&control))
    if (const QRect cell = CurrentCellOf(*view); !cell.isEmpty()) ShowPart(control, cell, true);
}

QScrollArea* ScrollingArea(QWidget* parent) { return new WholeControlArea(parent); }

QWidget* ScrollingBody(QWidget& window) {
  QScrollArea* area = ScrollingArea(&window);
  area->setObjectName(QStringLiteral("scrBody"));
  area->setFrameShape(QFrame::NoFrame);
  area->setFocusPolicy(Qt::NoFocus);  // the keyboard reaches the controls, not the area
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("fraBody"));
  area->setWidget(body);
  return body;
}

namespace {

// Set on a window that fits itself (FitOnScreen, KeepOnScreen): the show's
// fitting leaves it to that.
constexpr char kFitsItself[] = "palixFitsItself";
// On the body the show's fitting put a window's controls on: the window's
// size as the window gave it, and as the fitting left it.
constexpr char kDesign[] = "palixDesign";
constexpr char kFitted[] = "palixFitted";

void Fit(QWidget& window, QWidget& body, const QSize& design, const std::function<QSize(const QSize& room)>& layout) {
  // Fitted again once the window is shown with its own frame.
  QPointer<QWidget> fitted(&body);
  KeepFrameOnScreen(window, [&window, fitted, design, layout] {
    if (fitted) Fit(window, *fitted, design, layout);
  });
  // The room the screen has for the window's inside, and the room the body
  // is laid out in: the design's size, or as much of it as the screen holds.
  QSize screenRoom = design;
  if (const QScreen* screen = window.screen())
    screenRoom = screen->availableGeometry().size().shrunkBy(FrameOf(window));
  const QSize room = design.boundedTo(screenRoom);
  const QSize needs = layout(room);
  body.setFixedSize(needs);
  // A scroll bar where the body is larger than the window, and where the
  // other bar leaves it too little room; the window takes the room a bar
  // needs where its screen has it, beyond the design's size.
  QSize size = needs.boundedTo(screenRoom);
  const auto* area = body.parentWidget() ? qobject_cast<QScrollArea*>(body.parentWidget()->parentWidget()) : nullptr;
  // A bar as thick as the area lays it out (its size hint), which a style
  // may make thicker than its metric.
  const int metric = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
  const int barAcross = area ? std::max(metric, area->horizontalScrollBar()->sizeHint().height()) : metric;
  const int barDown = area ? std::max(metric, area->verticalScrollBar()->sizeHint().width()) : metric;
  bool across = needs.width() > size.width();
  bool down = needs.height() > size.height();
  if (across) size.setHeight(std::min(screenRoom.height(), needs.height() + barAcross));
  if (down) size.setWidth(std::min(screenRoom.width(), needs.width() + barDown));
  down = down || (across && needs.height() > size.height() - barAcross);
  across = across || (down && needs.width() > size.width() - barDown);
  window.setFixedSize(size);
  for (QWidget* w = body.parentWidget(); w && w != &window; w = w->parentWidget()) {
    auto* scroll = qobject_cast<QScrollArea*>(w);
    if (!scroll) continue;
    scroll->setGeometry(0, 0, size.width(), size.height());
    scroll->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
}

// The room the screen's free area has for the window's inside, with the
// window's frame; none without a screen.
QSize RoomFor(QWidget& window) {
  const QScreen* screen = window.screen();
  return screen ? screen->availableGeometry().size().shrunkBy(FrameOf(window)) : QSize();
}

// The window's size bounded to what its screen's free area holds with the
// window's frame; false without a screen.
bool BoundToScreen(QWidget& window) {
  const QSize room = RoomFor(window);
  if (!room.isValid()) return false;
  const QSize size = window.size().boundedTo(room);
  if (size != window.size()) window.resize(size);
  return true;
}

// Moves the window so that its frame lies on its screen's free area, where
// it passes an edge.
void PlaceOnScreen(QWidget& window) {
  const QMargins frame = FrameOf(window);
  const QRect area = window.screen()->availableGeometry();
  const QPoint at = window.geometry().topLeft() - QPoint(frame.left(), frame.top());
  const QPoint kept = KeptOn(area, at, window.size().grownBy(frame));
  if (kept != at) PlaceFrameAt(window, kept);
}

// The body the show's fitting put the window's controls on, if it did.
QWidget* FittedBodyOf(const QWidget& window) {
  auto* area = window.findChild<QScrollArea*>(QStringLiteral("scrFitted"), Qt::FindDirectChildrenOnly);
  return area ? area->widget() : nullptr;
}

// Puts the window's controls on a body that scrolls: each at its place, in
// its stacking order, shown or hidden as it was, its layout the body's, the
// tab order as it was (focus moves within the one window).
QWidget* PutOnBody(QWidget& window) {
  QList<QWidget*> controls;
  for (QObject* child : window.children())
    if (auto* control = qobject_cast<QWidget*>(child); control && !control->isWindow()) controls << control;
  QWidget* const focus = window.focusWidget();
  QWidget* body = ScrollingBody(window);
  auto* area = static_cast<QScrollArea*>(body->parentWidget()->parentWidget());
  area->setObjectName(QStringLiteral("scrFitted"));
  body->setObjectName(QStringLiteral("fraFitted"));
  body->resize(window.size());
  QList<bool> shown;
  for (QWidget* control : controls) {
    shown << !control->isHidden();
    const QPoint at = control->pos();
    control->setParent(body);
    control->move(at);
  }
  if (QLayout* layout = window.layout()) body->setLayout(layout);
  for (qsizetype i = 0; i < controls.size(); ++i)
    if (shown[i]) controls[i]->show();
  area->setGeometry(window.rect());
  area->show();
  if (focus && focus != &window && window.focusWidget() != focus) focus->setFocus();
  return body;
}

// A window or dialog of the program, not a menu, list or tip that pops up.
bool OneToFit(const QWidget& window) {
  const Qt::WindowType type = window.windowType();
  return window.isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
         !window.testAttribute(Qt::WA_DontShowOnScreen) && !window.property(kFitsItself).toBool();
}

// Each window as its show maps it: once the window's own show has laid it
// out (its QWidget's show event), before the window manager has it.
class ShowFitter : public QObject {
 public:
  explicit ShowFitter(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("palixShowFitter")); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWindowType()) return false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->windowHandle() != watched) continue;
      FitShownWindow(*top);
      break;
    }
    return false;
  }
};

}  // namespace

void FitOnScreen(QWidget& window, QWidget& body, const QSize& design) {
  FitOnScreen(window, body, design, [design](const QSize&) { return design; });
}

void FitOnScreen(QWidget& window, QWidget& body, const QSize& design,
                 const std::function<QSize(const QSize& room)>& layout) {
  window.setProperty(kFitsItself, true);
  Fit(window, body, design, layout);
}

void KeepOnScreen(QWidget& window) {
  window.setProperty(kFitsItself, true);
  if (!BoundToScreen(window)) return;
  PlaceOnScreen(window);
  // Bounded again once the window is shown with its own frame (a title bar
  // taller than the one it was sized by would put its lowest line, the
  // status line, below the screen), then moved onto the screen.
  QPointer<QWidget> bounded(&window);
  KeepFrameOnScreen(window, [bounded] {
    if (bounded) (void)BoundToScreen(*bounded);
  });
}

void FitShownWindow(QWidget& window) {
  if (!OneToFit(window)) return;
  const QSize room = RoomFor(window);
  if (!room.isValid()) return;
  QWidget* body = FittedBodyOf(window);
  if (body) {
    // A window that gave itself a size since it was fitted is fitted by
    // that size.
    QSize design = body->property(kDesign).toSize();
    if (window.size() != body->property(kFitted).toSize()) design = window.size();
    body->setProperty(kDesign, design);
    Fit(window, *body, design, [design](const QSize&) { return design; });
  } else if (window.width() > room.width() || window.height() > room.height()) {
    // A window that may be resized, down to what the screen holds, is
    // bounded; one of a fixed size, or whose controls need more room,
    // scrolls.
    const bool resizable = window.layout() && window.minimumSize() != window.maximumSize();
    const QSize least = window.minimumSize();
    if (resizable && least.width() <= room.width() && least.height() <= room.height()) {
      (void)BoundToScreen(window);
    } else {
      const QSize design = window.size();
      body = PutOnBody(window);
      body->setProperty(kDesign, design);
      Fit(window, *body, design, [design](const QSize&) { return design; });
    }
  }
  if (body) body->setProperty(kFitted, window.size());
  // A window the program placed (not one the window manager is to place)
  // is moved onto the screen where its frame passes an edge.
  if (window.testAttribute(Qt::WA_Moved)) PlaceOnScreen(window);
  // Fitted again once shown with its own frame, if that is not the one it
  // was fitted by.
  QPointer<QWidget> shown(&window);
  KeepFrameOnScreen(window, [shown] {
    if (shown) FitShownWindow(*shown);
  });
}

void FitEveryWindowAsShown() {
  if (!qApp || qApp->findChild<ShowFitter*>(QStringLiteral("palixShowFitter"), Qt::FindDirectChildrenOnly)) return;
  qApp->installEventFilter(new ShowFitter(qApp));
}

}  // namespace platform::widgets
