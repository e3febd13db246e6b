/*
 * Paints the four action pictures with QPainter and takes the four standard message icons from the
 * application style, returning all eight at 32 pixels. Page and Arrow are drawing steps shared by
 * the pictures Drawn makes. Each picture starts on a transparent pixmap with antialiasing on.
 */
#include "configbuilder/windows/message_box_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace messageboxicons {

namespace {

constexpr int Size = 32;

// A sheet of paper with a folded corner, its top-left at (x, y).
void Page(QPainter& p, qreal x, qreal y) {
  // The sheet is 19 pixels wide and 25 high with its top-right corner cut by 6. The fold lines and
  // four text lines, from y+10 to y+22, are drawn after it.
  QPainterPath sheet;
  sheet.moveTo(x, y);
  sheet.lineTo(x + 13, y);
  sheet.lineTo(x + 19, y + 6);
  sheet.lineTo(x + 19, y + 25);
  sheet.lineTo(x, y + 25);
  sheet.closeSubpath();
  p.setPen(QPen(QColor(90, 90, 90), 1.2));
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  p.drawLine(QPointF(x + 13, y), QPointF(x + 13, y + 6));
  p.drawLine(QPointF(x + 13, y + 6), QPointF(x + 19, y + 6));
  p.setPen(QPen(QColor(150, 170, 200), 1));
  for (int line = 0; line < 4; ++line)
    p.drawLine(QPointF(x + 3, y + 10 + 4 * line), QPointF(x + 15, y + 10 + 4 * line));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  // d is the unit direction from from to to, and n is its normal. The head's tip lies 3 pixels
  // past to, and its base is 4 pixels back and 8 wide.
  const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  const QPointF n(-d.y(), d.x());
  QPolygonF head;
  head << to + d * 3 << to - d * 4 + n * 4 << to - d * 4 - n * 4;
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(head);
}

QPixmap Drawn(int which) {
  QPixmap pixmap(Size, Size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Codes 0 to 3 draw a picture, and any other code gives a transparent one.
  switch (which) {
    case 0: {  // delete: the page struck out
      Page(p, 3, 2);
      p.setPen(QPen(QColor(200, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(16, 16), QPointF(28, 28));
      p.drawLine(QPointF(28, 16), QPointF(16, 28));
      break;
    }
    case 1:  // move: the page and an arrow away from it
      Page(p, 2, 2);
      Arrow(p, QPointF(14, 24), QPointF(26, 24), QColor(30, 140, 60));
      break;
    case 2: {  // rename: the page and a text cursor in a name
      Page(p, 2, 2);
      p.setPen(QPen(QColor(40, 40, 40), 1));
      p.setBrush(QColor(255, 255, 210));
      p.drawRect(QRectF(8.5, 18.5, 22, 11));
      QFont font = p.font();
      font.setPixelSize(9);
      font.setBold(true);
      p.setFont(font);
      p.setPen(QColor(20, 60, 160));
      p.drawText(QRectF(9, 18, 16, 12), Qt::AlignCenter, QStringLiteral("ab"));
      p.setPen(QPen(Qt::black, 1.5));
      p.drawLine(QPointF(26, 20), QPointF(26, 28));
      break;
    }
    case 3: {  // replace: a page over another, a turning arrow
      Page(p, 1, 1);
      Page(p, 11, 6);
      p.setPen(QPen(QColor(30, 90, 200), 2.5, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // Angles are in sixteenths of a degree: the arc starts at the top and runs a half circle
      // round the left side.
      p.drawArc(QRectF(3, 17, 12, 12), 90 * 16, 180 * 16);
      Arrow(p, QPointF(9, 29), QPointF(13, 29), QColor(30, 90, 200));
      break;
    }
    default: break;
  }
  return pixmap;
}

}  // namespace

std::array<QPixmap, 8> Make() {
  std::array<QPixmap, 8> icons;
  for (int i = 0; i < 4; ++i) icons[i] = Drawn(i);
  QStyle* style = QApplication::style();
  const QStyle::StandardPixmap standard[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion,
                                             QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
  // Each standard icon is rendered at 32 by 32 so that all eight pictures match in size.
  for (int i = 0; i < 4; ++i) icons[4 + i] = style->standardIcon(standard[i]).pixmap(Size, Size);
  return icons;
}

}  // namespace messageboxicons
