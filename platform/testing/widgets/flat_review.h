#pragma once
// A screen reader's flat review of a window, asked over a real accessibility
// bus as a reader asks it: the window's objects that show, each read by its
// text where it has one placed on the screen, else by its name (or, without
// one, its description; a control with neither by its role, "(role N)"); their pieces ("zones") laid out in lines by
// their places; and the line that holds the object with the focus, the one the reader says first ("the current line"),
// and that object's own piece ("the current word" is its first word). A review that finds no piece of the focused
// object (nor of an object inside it) starts at the window's first line, which is what it says then.
//
//   const platform::testing::Review review = platform::testing::ReviewAt(bus, service, window, focus);
//   EXPECT_TRUE(review.focusFound);
//   EXPECT_EQ(review.line, "File name PVC100-210 Browse...");
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <cstdlib>

namespace platform::testing {

struct Review {
  bool focusFound = false;  // a piece of the focused object (or of one inside it) was found
  QString line;             // the current line's pieces, left to right, joined by a space
  QString zone;             // the focused object's piece (empty when none was found)
  int lines = 0;            // the lines the window was read in
};

namespace review_detail {

// The bus's numbers.
constexpr uint kRoleComboBox = 11;
constexpr uint kRoleLabel = 29;
constexpr uint kRolePushButton = 43;
constexpr uint kRoleTableCell = 56;
constexpr uint kRoleTableColumnHeader = 57;
constexpr uint kRoleTableRowHeader = 58;
constexpr uint kStateShowing = 25;
constexpr uint kStateSingleLine = 26;
constexpr uint kStateVisible = 30;

struct Zone {
  QString path;
  QString text;
  QRect at;
};

class Reader {
 public:
  Reader(QDBusConnection& bus, QString service) : bus_(bus), service_(std::move(service)) {}

  QDBusMessage ask(const QString& path, const QString& interface, const QString& member,
                   const QVariantList& arguments = {}) const {
    QDBusMessage message = QDBusMessage::createMethodCall(service_, path, interface, member);
    message.setArguments(arguments);
    return bus_.call(message, QDBus::Block, 20000);
  }
  QVariant property(const QString& path, const QString& interface, const QString& name) const {
    return ask(path, "org.freedesktop.DBus.Properties", "Get", {interface, name})
        .arguments()
        .value(0)
        .value<QDBusVariant>()
        .variant();
  }
  uint role(const QString& path) const {
    return ask(path, "org.a11y.atspi.Accessible", "GetRole").arguments().value(0).toUInt();
  }
  QString name(const QString& path) const { return property(path, "org.a11y.atspi.Accessible", "Name").toString(); }
  QString description(const QString& path) const {
    return property(path, "org.a11y.atspi.Accessible", "Description").toString();
  }
  uint states(const QString& path) const {
    const auto list = ask(path, "org.a11y.atspi.Accessible", "GetState").arguments().value(0).value<QDBusArgument>();
    QList<uint> words;
    list >> words;
    return words.value(0);
  }
  QStringList interfaces(const QString& path) const {
    return ask(path, "org.a11y.atspi.Accessible", "GetInterfaces").arguments().value(0).toStringList();
  }
  static QString PathOf(const QVariant& reply) {
    const auto reference = reply.value<QDBusArgument>();
    QString service;
    QDBusObjectPath path;
    reference.beginStructure();
    reference >> service >> path;
    reference.endStructure();
    return path.path();
  }
  QStringList children(const QString& path) const {
    QStringList out;
    const int count = property(path, "org.a11y.atspi.Accessible", "ChildCount").toInt();
    for (int i = 0; i < count; ++i)
      out << PathOf(ask(path, "org.a11y.atspi.Accessible", "GetChildAtIndex", {i}).arguments().value(0));
    return out;
  }
  QString parent(const QString& path) const { return PathOf(property(path, "org.a11y.atspi.Accessible", "Parent")); }
  static QRect RectOf(const QDBusMessage& reply) {
    const QVariantList args = reply.arguments();
    if (args.size() == 4) return {args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt()};
    const auto box = args.value(0).value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    box.beginStructure();
    box >> x >> y >> w >> h;
    box.endStructure();
    return {x, y, w, h};
  }
  QRect extents(const QString& path) const { return RectOf(ask(path, "org.a11y.atspi.Component", "GetExtents", {0u})); }
  QString text(const QString& path) const {
    return ask(path, "org.a11y.atspi.Text", "GetText", {0, -1}).arguments().value(0).toString();
  }
  QRect rangeExtents(const QString& path, int start, int end) const {
    return RectOf(ask(path, "org.a11y.atspi.Text", "GetRangeExtents", {start, end, 0u}));
  }

 private:
  QDBusConnection& bus_;
  QString service_;
};

inline bool Shows(uint states) { return (states >> kStateShowing & 1) && (states >> kStateVisible & 1); }

inline bool HasPresentableText(const Reader& reader, const QString& path, const QStringList& interfaces) {
  if (!interfaces.contains("org.a11y.atspi.Text")) return false;
  return reader.text(path).contains(QRegularExpression(QStringLiteral("\\w")));
}

// The objects a review reads, in the order it meets them.
inline void OnScreen(const Reader& reader, const QString& path, QStringList* out, int depth = 0) {
  if (depth > 40 || !Shows(reader.states(path))) return;
  const QRect at = reader.extents(path);
  if (at.x() > 10000 || at.y() > 10000 || (at.x() < 0 && at.y() < 0 && at != QRect(-1, -1, -1, -1))) return;
  const QStringList children = reader.children(path);
  if (at.width() == 0 && at.height() == 0 && children.isEmpty()) return;
  const uint role = reader.role(path);
  if (role == kRoleComboBox || role == kRolePushButton) {
    *out << path;
    return;
  }
  const QStringList interfaces = reader.interfaces(path);
  QStringList found;
  if (HasPresentableText(reader, path, interfaces)) found << path;
  for (const QString& child : children) OnScreen(reader, child, &found, depth + 1);
  if (!found.isEmpty()) {
    *out << found;
    return;
  }
  if (role == kRoleLabel && reader.name(path).isEmpty()) return;
  *out << path;
}

inline bool Meets(const QRect& a, const QRect& b) {
  return a.x() <= b.x() + b.width() && b.x() <= a.x() + a.width() && a.y() <= b.y() + b.height() &&
         b.y() <= a.y() + a.height() && !(a.width() == 0 && a.height() == 0);
}

inline QList<Zone> ZonesOf(const Reader& reader, const QString& path, const QRect& window) {
  const QStringList interfaces = reader.interfaces(path);
  const QRect at = reader.extents(path);
  if (HasPresentableText(reader, path, interfaces)) {
    const QString text = reader.text(path);
    if (interfaces.contains("org.a11y.atspi.EditableText") && (reader.states(path) >> kStateSingleLine & 1))
      return {{path, text, at}};
    QList<Zone> zones;
    int start = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      const int end = start + static_cast<int>(line.size());
      const QRect range = reader.rangeExtents(path, start, end);
      if (!line.trimmed().isEmpty() && Meets(range, window)) zones << Zone{path, line, range};
      start = end + 1;
    }
    // A text with no place on the screen reads as if it had none.
    if (!zones.isEmpty()) return zones;
  }
  const uint role = reader.role(path);
  QString said = reader.name(path);
  if (said.isEmpty()) said = reader.description(path);
  if (said.isEmpty() && role != kRoleTableCell && role != kRoleLabel && role != kRoleTableColumnHeader &&
      role != kRoleTableRowHeader)
    said = QStringLiteral("(role %1)").arg(role);
  if (said.isEmpty()) return {};
  return {{path, said, at}};
}

inline bool SameLine(const Zone& a, const Zone& b) {
  const int bottom = std::min(a.at.y() + a.at.height(), b.at.y() + b.at.height());
  const int top = std::max(a.at.y(), b.at.y());
  if (top >= bottom) return false;
  return std::abs((a.at.y() * 2 + a.at.height()) - (b.at.y() * 2 + b.at.height())) <= 10;
}

}  // namespace review_detail

// The review of the window at windowPath of the program at service, from the
// object at focusPath (the one the reader was last told took the focus).
inline Review ReviewAt(QDBusConnection& bus, const QString& service, const QString& windowPath,
                       const QString& focusPath) {
  using namespace review_detail;
  const Reader reader(bus, service);
  const QRect window = reader.extents(windowPath);
  QStringList objects;
  OnScreen(reader, windowPath, &objects);
  // The objects the focused one holds: it, and those whose parents lead to it.
  const auto inFocus = [&](const QString& path) {
    QString up = path;
    for (int depth = 0; depth < 40 && up.startsWith('/') && up != windowPath; ++depth, up = reader.parent(up))
      if (up == focusPath) return true;
    return false;
  };
  QList<Zone> zones;
  int focusZone = -1;
  for (const QString& path : objects) {
    const QList<Zone> found = ZonesOf(reader, path, window);
    if (found.isEmpty()) continue;
    if (focusZone < 0 && inFocus(path)) focusZone = static_cast<int>(zones.size());
    zones << found;
  }
  Review review;
  if (zones.isEmpty()) return review;
  const Zone focus = focusZone >= 0 ? zones[focusZone] : Zone{};
  QList<Zone> sorted = zones;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Zone& a, const Zone& b) { return a.at.y() < b.at.y(); });
  QList<QList<Zone>> lines{{sorted.takeFirst()}};
  for (const Zone& zone : sorted) {
    if (SameLine(zone, lines.last().last())) lines.last() << zone;
    else lines << QList<Zone>{zone};
  }
  review.lines = static_cast<int>(lines.size());
  const QList<Zone>* current = &lines.first();
  for (const QList<Zone>& line : lines)
    for (const Zone& zone : line)
      if (focusZone >= 0 && zone.path == focus.path && zone.at == focus.at) current = &line;
  QList<Zone> read = *current;
  std::stable_sort(read.begin(), read.end(), [](const Zone& a, const Zone& b) { return a.at.x() < b.at.x(); });
  QStringList texts;
  for (const Zone& zone : read) texts << zone.text;
  review.line = texts.join(QLatin1Char(' '));
  review.focusFound = focusZone >= 0;
  review.zone = focus.text;
  return review;
}

}  // namespace platform::testing
