/*
 * Draws the suite's pictures in code instead of loading them. These are one side panel (resource
 * 101 of kPanelKind) and, for kButtonKind, a 32 x 32 button per tool in normal, pressed and
 * disabled forms. GetPicture maps a resource ID to a tool and a form and raises ResourceNotFound
 * for any kind or ID it cannot map. Every button form starts from ToolImage, which paints the
 * coloured tile and then the tool's white sign.
 */
#include "outside/helpers/suite_resources.h"

#include "platform/error.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace helpers {

namespace {

constexpr int kButtonSize = 32;
constexpr int kPanelWidth = 114;
constexpr int kPanelHeight = 416;

// Never returns; the raised message carries the requested ID.
[[noreturn]] void NotFound(qint32 resId) {
  platform::Raise(platform::err::ResourceNotFound,
                  QStringLiteral("Resource with identifier '%1' not found").arg(resId));
}

// The accent colour of each tool's button.
QColor ToolColour(int tool) {
  // The cases are the tool numbers GetPicture derives from an ID; 3 has no colour here, and
  // GetPicture refuses tool 3 before drawing.
  switch (tool) {
    case 0: return QColor(0x4a, 0x5f, 0x7a);  // older-protocol tool
    case 1: return QColor(0x1f, 0x8a, 0x8a);  // configuration only
    case 2: return QColor(0x2e, 0x7d, 0x32);  // full service tool
    case 4: return QColor(0xd0, 0x7a, 0x1e);  // configuration builder
    case 5: return QColor(0x1e, 0x6f, 0xc8);  // air and water balancing
    case 6: return QColor(0x7b, 0x3f, 0xa8);  // flash download
    default: return QColor();
  }
}

void DrawGear(QPainter& p, QPointF c, qreal r) {
  QPainterPath gear;
  for (int t = 0; t < 8; ++t) {
    // Eight teeth 45 degrees apart, each spanning 0.75r to 1.25r from the centre, so the inner
    // part of every tooth overlaps the circle of radius r.
    const qreal a = t * M_PI / 4;
    QPainterPath tooth;
    tooth.addRect(QRectF(-r * 0.22, -r * 1.25, r * 0.44, r * 0.5));
    QTransform tr;
    tr.translate(c.x(), c.y());
    tr.rotateRadians(a);
    gear.addPath(tr.map(tooth));
  }
  gear.addEllipse(c, r, r);
  // Winding fill plus simplified() merges the teeth and the circle into one outline, so the pen
  // draws no seams inside the gear.
  gear.setFillRule(Qt::WindingFill);
  p.drawPath(gear.simplified());
  p.save();
  // The hub is filled with the pen's colour, the darker accent, and restore() brings back the
  // white brush for the caller.
  p.setBrush(p.pen().color());
  p.drawEllipse(c, r * 0.38, r * 0.38);
  p.restore();
}

// The tool's sign in white on its coloured tile, in a 32 x 32 square.
void DrawTool(QPainter& p, int tool) {
  const QColor accent = ToolColour(tool);
  QLinearGradient tile(0, 0, 0, kButtonSize);
  tile.setColorAt(0, accent.lighter(130));
  tile.setColorAt(1, accent.darker(115));
  p.setPen(QPen(accent.darker(150), 1));
  p.setBrush(tile);
  // The 1.5 offset puts the 1-pixel border on pixel centres; the 29-pixel square leaves a
  // 1.5-pixel margin on each side of the 32-pixel button.
  p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);

  const QColor white(Qt::white);
  // Signs default to a 2-pixel white pen with round ends and no fill; cases change the pen or
  // brush as they need.
  p.setPen(QPen(white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (tool) {
    case 0: {  // the figure 4
      QFont f = p.font();
      f.setBold(true);
      f.setPixelSize(20);
      p.setFont(f);
      p.drawText(QRectF(0, 0, kButtonSize, kButtonSize), Qt::AlignCenter, QStringLiteral("4"));
      break;
    }
    case 1:  // a gear: configure
      p.setPen(QPen(accent.darker(160), 1));
      p.setBrush(white);
      // With radius 7.5 the teeth reach 9.375 pixels from the centre, from about 6.6 to 25.4,
      // inside the tile.
      DrawGear(p, QPointF(16, 16), 7.5);
      break;
    case 2: {  // a small network: three nodes on a line pair
      const QPointF a(8, 22), b(16, 9), c(24, 22);
      p.drawLine(a, b);
      p.drawLine(b, c);
      p.drawLine(a, c);
      p.setBrush(white);
      // The nodes are filled white over the line ends, hiding where the lines meet.
      for (QPointF n : {a, b, c}) p.drawEllipse(n, 3.2, 3.2);
      break;
    }
    case 4: {  // a page with a folded corner and lines
      QPainterPath page;
      page.moveTo(9, 6);
      page.lineTo(19, 6);
      page.lineTo(24, 11);
      page.lineTo(24, 26);
      page.lineTo(9, 26);
      page.closeSubpath();
      p.setPen(QPen(white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(page);
      // The fold runs from the end of the top edge down and across to the corner point, matching
      // the cut from (19,6) to (24,11).
      p.drawPolyline(QPolygonF({QPointF(19, 6), QPointF(19, 11), QPointF(24, 11)}));
      for (int y : {15, 19, 23}) p.drawLine(QPointF(12, y), QPointF(21, y));
      break;
    }
    case 5: {  // air: three waves
      for (int k = 0; k < 3; ++k) {
        const qreal y = 10 + 6 * k;
        QPainterPath wave;
        wave.moveTo(6, y);
        // Each wave spans x 6 to 26, and the three rows sit at y 10, 16 and 22.
        wave.cubicTo(11, y - 4, 15, y + 4, 20, y);
        wave.cubicTo(23, y - 2.5, 25, y - 1, 26, y);
        p.drawPath(wave);
      }
      break;
    }
    case 6: {  // a chip with a downward arrow
      p.setPen(QPen(white, 1.6));
      p.drawRect(QRectF(10, 17, 12, 8));
      for (int x : {12, 16, 20}) p.drawLine(QPointF(x, 25), QPointF(x, 28));
      p.setPen(QPen(white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawLine(QPointF(16, 4), QPointF(16, 13));
      p.drawPolyline(QPolygonF({QPointF(12, 9.5), QPointF(16, 13.5), QPointF(20, 9.5)}));
      break;
    }
    default: break;
  }
}

QImage ToolImage(int tool) {
  QImage image(kButtonSize, kButtonSize, QImage::Format_ARGB32_Premultiplied);
  // The corners outside the rounded tile stay transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawTool(p, tool);
  return image;
}

// Pressed: the same picture, darker and one pixel down and right.
QImage PressedImage(int tool) {
  const QImage normal = ToolImage(tool);
  QImage image(kButtonSize, kButtonSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // Drawing at (1,1) drops the normal image's last column and row.
  p.drawImage(QPointF(1, 1), normal);
  // SourceAtop keeps the destination's alpha, so the black at alpha 60 darkens only painted pixels
  // and the corners stay clear.
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  p.fillRect(image.rect(), QColor(0, 0, 0, 60));
  return image;
}

// Disabled: the picture in light grey.
QImage DisabledImage(int tool) {
  // Converted to non-premultiplied ARGB32 so that the colour channels are read and written
  // independently of alpha.
  QImage image = ToolImage(tool).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Maps grey 0..255 onto 150..240: black becomes 150, white 240, and a grey of 128 gives 150
      // + 11520 / 255 = 195.
      const int grey = 150 + qGray(line[x]) * 90 / 255;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  return image;
}

QImage PanelImage() {
  // No fill is needed, since the gradient fillRect below covers every pixel.
  QImage image(kPanelWidth, kPanelHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient back(0, 0, 0, kPanelHeight);
  back.setColorAt(0, QColor(0x13, 0x2f, 0x55));
  back.setColorAt(1, QColor(0x1b, 0x7a, 0x86));
  p.fillRect(image.rect(), back);

  // A faint network across the panel.
  p.setPen(QPen(QColor(255, 255, 255, 50), 1.2));
  const QPointF nodes[] = {{22, 40}, {80, 92}, {34, 150}, {90, 210}, {26, 268}, {78, 330}, {40, 390}};
  // Seven nodes joined in order by six lines, zigzagging down the panel.
  for (std::size_t k = 1; k < std::size(nodes); ++k) p.drawLine(nodes[k - 1], nodes[k]);
  p.setBrush(QColor(255, 255, 255, 70));
  for (QPointF n : nodes) p.drawEllipse(n, 4, 4);

  // The suite's name, reading upwards.
  p.save();
  // Moves the origin to (71, 392) near the bottom. After rotating by -90 degrees the text runs
  // upward, and the subtitle's local y of 20 places it 20 pixels to the right of the title's
  // baseline.
  p.translate(kPanelWidth / 2.0 + 14, kPanelHeight - 24);
  p.rotate(-90);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(44);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QPointF(0, 0), QStringLiteral("Palix"));
  f.setBold(false);
  f.setPixelSize(15);
  p.setFont(f);
  p.setPen(QColor(255, 255, 255, 210));
  p.drawText(QPointF(4, 20), QStringLiteral("Service Tool"));
  p.restore();
  return image;
}

}  // namespace

QPixmap SuiteResources::GetPicture(qint32 resId, qint16 kind) const {
  if (kind == kPanelKind) {
    // 101 is the only panel ID.
    if (resId != 101) NotFound(resId);
    return QPixmap::fromImage(PanelImage());
  }
  // IDs from 201 to 263 split into tool = (ID - 201) / 10 and form = (ID - 201) % 10, so 252 gives
  // tool 5, form 1 (pressed).
  if (kind != kButtonKind || resId < 201 || resId > 263) NotFound(resId);
  const int tool = (resId - 201) / 10;
  const int which = (resId - 201) % 10;
  // Tool 3 (IDs 231 to 233) and any form above 2, such as 215 (tool 1, form 4), are refused.
  if (tool == 3 || which > 2) NotFound(resId);
  switch (which) {
    case 0: return QPixmap::fromImage(ToolImage(tool));
    case 1: return QPixmap::fromImage(PressedImage(tool));
    // Form 2 is the disabled picture.
    default: return QPixmap::fromImage(DisabledImage(tool));
  }
}

}  // namespace helpers
