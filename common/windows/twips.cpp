/*
 * Converts between twips and screen pixels using the primary screen's logical dots per inch, read
 * again on every call, and places widgets from design coordinates in twips. Each edge value is
 * rounded to pixels on its own.
 */
#include "common/windows/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace twips {

namespace {
double PerPixel(bool x) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? (x ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
  // At 1440 twips to the inch, 96 dpi gives 15 twips per pixel. With no screen 96 dpi is assumed,
  // and a dpi of zero or less also yields 15.
  return dpi > 0 ? 1440.0 / dpi : 15.0;
}
}  // namespace

double PerPixelX() { return PerPixel(true); }
double PerPixelY() { return PerPixel(false); }
// Rounds to the nearest pixel: 1095 twips at 15 per pixel is 73 pixels.
int ToPixelsX(double t) { return static_cast<int>(std::lround(t / PerPixelX())); }
int ToPixelsY(double t) { return static_cast<int>(std::lround(t / PerPixelY())); }
double FromPixelsX(int p) { return p * PerPixelX(); }
double FromPixelsY(int p) { return p * PerPixelY(); }

void Place(QWidget* w, double left, double top, double width, double height) {
  w->setGeometry(ToPixelsX(left), ToPixelsY(top), ToPixelsX(width), ToPixelsY(height));
}

void MoveTo(QWidget* w, double left, double top) { w->move(ToPixelsX(left), ToPixelsY(top)); }

}  // namespace twips
