/*
 * Answers a screen reader's questions over the AT-SPI bus about where objects are, and signals the
 * visible state of objects shown or hidden. AnswerPlaceCall turns an object path into its
 * accessibility interface and answers Component and Text calls: extents, positions, sizes,
 * containment, and the object or character at a point. Rects go from the program's units into the
 * screen's device pixels (ScreenPixels), measured from the screen, the window or the parent that
 * the call names. Points come back the other way (ProgramPoint). InstallWindowAccessibility gives
 * plain top-level widgets a window or dialog interface and installs the tree interface.
 */
#include "platform/controls/reader_review.h"

#include "platform/controls/tree_view.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace controls {

namespace {

// An object's path is this prefix plus its accessibility id; the application has the root path,
// and no object has the null path.
const QString kObjectPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");

// The reader's coordinate types: on the screen, in the top-level window, in
// the parent.
enum Coordinates : uint { OnScreen = 0, InWindow = 1, InParent = 2 };

QAccessibleInterface* WindowFactory(const QString& className, QObject* object) {
  // Asked for the class the window's own class derives from: a widget of a
  // class Qt gives an interface of its own (a dialog, a main window) keeps it.
  if (className != QLatin1String("QWidget")) return nullptr;
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget || !widget->isWindow()) return nullptr;
  const Qt::WindowType type = widget->windowType();
  // Only plain windows and dialogs are given an interface here; any other window type gets
  // nullptr.
  if (type != Qt::Window && type != Qt::Dialog) return nullptr;
  return new QAccessibleWidget(widget, type == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window);
}

// The application, or no object, gets the root path; any other object gets the prefix plus its
// unique id, so id 42 gives .../accessible/42.
QString PathOf(QAccessibleInterface* face) {
  if (!face || face->role() == QAccessible::Application) return kRootPath;
  return kObjectPrefix + QString::number(QAccessible::uniqueId(face));
}

// Reverses PathOf: a path without the prefix, a tail that is not a number, or an id with no
// interface gives nullptr.
QAccessibleInterface* InterfaceAt(const QString& path) {
  if (path == kRootPath) return QAccessible::queryAccessibleInterface(qApp);
  if (!path.startsWith(kObjectPrefix)) return nullptr;
  bool ok = false;
  const QAccessible::Id id = path.mid(kObjectPrefix.size()).toUInt(&ok);
  return ok ? QAccessible::accessibleInterface(id) : nullptr;
}

// An object's reference as the reader's bus carries it: (so).
QDBusArgument Reference(const QDBusConnection& bus, const QString& path) {
  QDBusArgument reference;
  reference.beginStructure();
  reference << bus.baseService() << QDBusObjectPath(path);
  reference.endStructure();
  return reference;
}

// The screen the object is on: its widget's (or the widget's that holds it).
const QScreen* ScreenOf(const QAccessibleInterface& face) {
  // Walks up to the first interface backed by a widget, stopping at the application; the primary
  // screen is the fallback.
  for (const QAccessibleInterface* up = &face; up; up = up->parent()) {
    if (auto* widget = qobject_cast<QWidget*>(up->object())) return widget->screen();
    if (up->role() == QAccessible::Application) break;
  }
  return QGuiApplication::primaryScreen();
}

// The top-level window holding the object: the one whose parent is the
// application.
QAccessibleInterface* WindowOf(QAccessibleInterface* face) {
  // Climbs until the parent is the application or there is none, so an object directly under the
  // application is its own window.
  for (QAccessibleInterface* up = face; up; up = up->parent()) {
    QAccessibleInterface* parent = up->parent();
    if (!parent || parent->role() == QAccessible::Application) return up;
  }
  return nullptr;
}

// A screen's own pixels start where its place in the program's units does;
// from there each unit is the screen's ratio of pixels.
int ToPixels(int at, int origin, qreal ratio) { return origin + static_cast<int>(std::lround((at - origin) * ratio)); }
// Rounds down, so any pixel inside a unit maps back to that unit: with origin 0 and ratio 2, pixel
// 5 gives unit 2, and ToPixels of 2 gives 4.
int FromPixels(int at, int origin, qreal ratio) { return origin + static_cast<int>(std::floor((at - origin) / ratio)); }

// Turns a point in screen pixels back into program units on the object's screen; without a screen
// the point is returned as it came.
QPoint ProgramPoint(const QAccessibleInterface& face, const QPoint& pixels) {
  const QScreen* screen = ScreenOf(face);
  if (!screen) return pixels;
  const QPoint origin = screen->geometry().topLeft();
  const qreal ratio = screen->devicePixelRatio();
  return {FromPixels(pixels.x(), origin.x(), ratio), FromPixels(pixels.y(), origin.y(), ratio)};
}

// Where the coordinates of a call start, in the screen's pixels.
QPoint OriginOf(QAccessibleInterface* face, uint coordinates) {
  // OnScreen, or any other value, leaves no origin, so the rect stays in screen pixels.
  QAccessibleInterface* from = nullptr;
  if (coordinates == InWindow) from = WindowOf(face);
  else if (coordinates == InParent) from = face->parent();
  // A parent that is the application measures from the screen's zero.
  if (!from || from->role() == QAccessible::Application) return {};
  // The origin's own rect is converted the same way, so both are in the same pixels before one is
  // subtracted from the other.
  return ScreenPixels(*from, from->rect()).topLeft();
}

QRect InCoordinates(QAccessibleInterface* face, const QRect& rect, uint coordinates) {
  // An invalid rect answers as zeros in every coordinate type.
  if (!rect.isValid()) return {0, 0, 0, 0};
  // With a window at pixel (100, 50) and an object at (130, 70), window coordinates give (30, 20).
  return ScreenPixels(*face, rect).translated(-OriginOf(face, coordinates));
}

QPoint PointOnScreen(QAccessibleInterface* face, const QDBusMessage& call, int first) {
  const QVariantList args = call.arguments();
  const QPoint at(args.value(first).toInt(), args.value(first + 1).toInt());
  // The point comes relative to the origin the call names; adding that origin gives screen pixels,
  // and these are then turned into the program units that rect() and childAt use.
  return ProgramPoint(*face, at + OriginOf(face, args.value(first + 2).toUInt()));
}

void ReplyRect(const QDBusMessage& call, const QDBusConnection& bus, const QRect& rect) {
  QDBusArgument box;
  box.beginStructure();
  box << rect.x() << rect.y() << rect.width() << rect.height();
  box.endStructure();
  bus.send(call.createReply(QVariant::fromValue(box)));
}

void ReplyInts(const QDBusMessage& call, const QDBusConnection& bus, const QList<int>& values) {
  QVariantList out;
  for (int v : values) out << v;
  // The values reply as separate out-arguments, not as one structure.
  bus.send(call.createReply(out));
}

bool AnswerComponent(QAccessibleInterface* face, const QDBusMessage& call, const QDBusConnection& bus) {
  const QString member = call.member();
  const QVariantList args = call.arguments();
  if (member == QLatin1String("GetExtents")) {
    ReplyRect(call, bus, InCoordinates(face, face->rect(), args.value(0).toUInt()));
  } else if (member == QLatin1String("GetPosition")) {
    const QRect at = InCoordinates(face, face->rect(), args.value(0).toUInt());
    ReplyInts(call, bus, {at.x(), at.y()});
  } else if (member == QLatin1String("GetSize")) {
    // Size does not depend on the origin, so screen coordinates serve for every type.
    const QRect at = InCoordinates(face, face->rect(), OnScreen);
    ReplyInts(call, bus, {at.width(), at.height()});
  } else if (member == QLatin1String("Contains")) {
    // Compared in program units, since face->rect() is in the program's screen coordinates.
    bus.send(call.createReply(face->rect().contains(PointOnScreen(face, call, 0))));
  } else if (member == QLatin1String("GetAccessibleAtPoint")) {
    const QPoint at = PointOnScreen(face, call, 0);
    QAccessibleInterface* found = nullptr;
    // Descends while a child lies under the point, so the deepest object there answers; with none,
    // the null path answers.
    for (QAccessibleInterface* child = face->childAt(at.x(), at.y()); child; child = child->childAt(at.x(), at.y()))
      found = child;
    bus.send(call.createReply(QVariant::fromValue(Reference(bus, found ? PathOf(found) : kNullPath))));
  } else {
    return false;
  }
  return true;
}

bool AnswerText(QAccessibleInterface* face, const QDBusMessage& call, const QDBusConnection& bus) {
  QAccessibleTextInterface* text = face->textInterface();
  // An object without text answers nothing here, and the call returns false.
  if (!text) return false;
  const QString member = call.member();
  const QVariantList args = call.arguments();
  if (member == QLatin1String("GetCharacterExtents")) {
    const QRect at = InCoordinates(face, text->characterRect(args.value(0).toInt()), args.value(1).toUInt());
    ReplyInts(call, bus, {at.x(), at.y(), at.width(), at.height()});
  } else if (member == QLatin1String("GetRangeExtents")) {
    QRect range;
    // The range is clamped to the text and joins each character's rect: start 2 and end 5 join
    // characters 2, 3 and 4. An empty range stays invalid and answers zeros.
    const int end = std::min(args.value(1).toInt(), text->characterCount());
    for (int i = std::max(0, args.value(0).toInt()); i < end; ++i) range |= text->characterRect(i);
    const QRect at = InCoordinates(face, range, args.value(2).toUInt());
    ReplyInts(call, bus, {at.x(), at.y(), at.width(), at.height()});
  } else if (member == QLatin1String("GetOffsetAtPoint")) {
    bus.send(call.createReply(text->offsetAtPoint(PointOnScreen(face, call, 0))));
  } else {
    return false;
  }
  return true;
}

}  // namespace

void InstallWindowAccessibility() {
  // Removed first, so a second call does not install the factory twice.
  QAccessible::removeFactory(&WindowFactory);
  QAccessible::installFactory(&WindowFactory);
  // A review finds the focused cell of a tree among the cells it walks.
  InstallTreeAccessibility();
}

// Both corners are converted and the size is taken between them, so neighbouring rects meet
// without a gap: x 3 with width 3 at ratio 1.5 gives pixels 5 to 9, width 4, and the next rect
// starts at 9.
QRect ScreenPixels(const QAccessibleInterface& face, const QRect& rect) {
  const QScreen* screen = ScreenOf(face);
  // Without a screen, or for an invalid rect, the rect comes back unchanged in program units.
  if (!screen || !rect.isValid()) return rect;
  const QPoint origin = screen->geometry().topLeft();
  const qreal ratio = screen->devicePixelRatio();
  const QPoint topLeft(ToPixels(rect.x(), origin.x(), ratio), ToPixels(rect.y(), origin.y(), ratio));
  const QPoint end(ToPixels(rect.x() + rect.width(), origin.x(), ratio),
                   ToPixels(rect.y() + rect.height(), origin.y(), ratio));
  return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

void TellVisibleWithShowing(QAccessibleEvent& event, const QDBusConnection& bus) {
  const bool shown = event.type() == QAccessible::ObjectShow;
  // Only show and hide events raise the signal, and only while the bus is connected.
  if ((!shown && event.type() != QAccessible::ObjectHide) || !bus.isConnected()) return;
  QAccessibleInterface* face = event.accessibleInterface();
  if (!face || !face->isValid()) return;
  const QString path = PathOf(face);
  QDBusMessage signal =
      QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
  // Arguments: the state name, 1 for shown or 0 for hidden, a zero, a variant holding the object's
  // own reference, and the root's reference.
  signal.setArguments({QStringLiteral("visible"), shown ? 1 : 0, 0,
                       QVariant::fromValue(QDBusVariant(QVariant::fromValue(Reference(bus, path)))),
                       QVariant::fromValue(Reference(bus, kRootPath))});
  bus.send(signal);
}

bool AnswerPlaceCall(const QDBusMessage& call, const QDBusConnection& bus) {
  const QString interface = call.interface();
  const bool component = interface == QLatin1String("org.a11y.atspi.Component");
  // Only Component and Text calls are answered; a call on any other interface returns false.
  if (!component && interface != QLatin1String("org.a11y.atspi.Text")) return false;
  QAccessibleInterface* face = InterfaceAt(call.path());
  // A path with no interface, an invalid object or the application itself is not answered here.
  if (!face || !face->isValid() || face->role() == QAccessible::Application) return false;
  return component ? AnswerComponent(face, call, bus) : AnswerText(face, call, bus);
}

}  // namespace controls
