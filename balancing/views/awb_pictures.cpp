#include "balancing/views/awb_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace awbviews {

namespace {

// A supply-air diffuser seen from below: a square face with its vanes.
void DrawDiffuser(QPainter& p, const QRectF& face) {
  p.setPen(QPen(QColor(60, 70, 80), 1.2));
  p.setBrush(QColor(230, 234, 238));
  p.drawRect(face);
  for (int i = 1; i <= 3; ++i) {
    const qreal d = face.width() * i / 8.0;
    p.drawRect(face.adjusted(d, d, -d, -d));
  }
}

// Air leaving downwards from a point, as three curved arrows.
void DrawAirflow(QPainter& p, QPointF from, qreal length, const QColor& colour) {
  p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  for (int i = -1; i <= 1; ++i) {
    QPainterPath path(from + QPointF(i * 6, 0));
    const QPointF end = from + QPointF(i * length * 0.45, length);
    path.quadTo(from + QPointF(i * 4, length * 0.5), end);
    p.drawPath(path);
    const QPointF tip = end;
    p.drawLine(tip, tip + QPointF(-4 + i * 2, -5));
    p.drawLine(tip, tip + QPointF(4 + i * 2, -5));
  }
}

}  // namespace

QPixmap ProgramIcon() {
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A duct with its damper, and the air and water it balances.
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  p.setBrush(QColor(32, 80, 150));
  p.drawRoundedRect(QRectF(4, 8, 40, 18), 3, 3);
  p.setPen(QPen(QColor(250, 200, 40), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(18, 11), QPointF(30, 23));
  DrawAirflow(p, QPointF(24, 28), 12, QColor(32, 80, 150));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 150, 210));
  QPainterPath drop(QPointF(41, 30));
  drop.cubicTo(QPointF(46, 37), QPointF(46, 44), QPointF(41, 44));
  drop.cubicTo(QPointF(36, 44), QPointF(36, 37), QPointF(41, 30));
  p.drawPath(drop);
  return pm;
}

QPixmap WelcomePicture() {
  QPixmap pm(116, 305);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 305);
  sky.setColorAt(0, QColor(24, 62, 120));
  sky.setColorAt(1, QColor(110, 160, 210));
  p.fillRect(pm.rect(), sky);
  // A ceiling with a duct running along it and two diffusers, each with its
  // air going down into the room.
  p.fillRect(QRectF(0, 40, 116, 10), QColor(200, 205, 210));
  p.setPen(QPen(QColor(60, 70, 80), 1.2));
  p.setBrush(QColor(170, 180, 190));
  p.drawRect(QRectF(-2, 18, 120, 18));
  for (qreal x : {30.0, 86.0}) {
    p.drawRect(QRectF(x - 5, 36, 10, 6));
    DrawDiffuser(p, QRectF(x - 14, 42, 28, 8));
    DrawAirflow(p, QPointF(x, 54), 44, QColor(235, 240, 245));
  }
  // A hood on its stand reading the air at the lower diffuser, and a water
  // valve below.
  p.setPen(QPen(QColor(250, 200, 40), 2));
  p.setBrush(QColor(250, 200, 40, 90));
  QPainterPath hood(QPointF(40, 150));
  hood.lineTo(76, 150);
  hood.lineTo(66, 176);
  hood.lineTo(50, 176);
  hood.closeSubpath();
  p.drawPath(hood);
  p.drawLine(QPointF(58, 176), QPointF(58, 230));
  p.drawLine(QPointF(46, 230), QPointF(70, 230));
  p.setPen(QPen(QColor(40, 150, 210), 6, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(0, 268), QPointF(116, 268));
  p.setPen(QPen(QColor(20, 40, 70), 1.5));
  p.setBrush(QColor(230, 234, 238));
  QPainterPath valve(QPointF(46, 258));
  valve.lineTo(70, 278);
  valve.lineTo(70, 258);
  valve.lineTo(46, 278);
  valve.closeSubpath();
  p.drawPath(valve);
  p.drawLine(QPointF(58, 268), QPointF(58, 250));
  p.drawLine(QPointF(50, 250), QPointF(66, 250));
  return pm;
}

}  // namespace awbviews
