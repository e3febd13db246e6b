#pragma once
// Twips, the unit the windows' designs are given in (1440 to the logical
// inch), and controls placed at their design places.
class QWidget;

namespace twips {

// Twips per screen pixel.
double PerPixelX();
double PerPixelY();
int ToPixelsX(double twips);
int ToPixelsY(double twips);
double FromPixelsX(int pixels);
double FromPixelsY(int pixels);

// The design size of a dialog's command buttons.
inline constexpr double kButtonWidth = 1095;
inline constexpr double kButtonHeight = 375;

// A design place: left and top inside the parent, width and height.
struct Rect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// Sets w's place and size in twips.
void Place(QWidget* w, double left, double top, double width, double height);
inline void Place(QWidget* w, const Rect& r) { Place(w, r.left, r.top, r.width, r.height); }
// Moves w to (left, top) in twips, keeping its size.
void MoveTo(QWidget* w, double left, double top);

}  // namespace twips
