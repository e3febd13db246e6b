#pragma once
// The window side of the configuration builder's shared helpers: the
// localisation of a window's captions, the topmost state, and the screen's
// twips (the unit the windows' designs are given in).
class QWidget;

namespace modMain {

// Every caption of the window's controls of the form "NNN:text" replaced by
// string-table entry NNN: labels, buttons, option buttons, check boxes,
// frames, menu items, tabs and the header cells of grids. A caption that
// cannot be localised stays as it is.
void LocalizeForm(QWidget* frm);

// Makes the window topmost or not without moving or resizing it.
void SetTopMost(QWidget* frm, bool bTopMost);

}  // namespace modMain

namespace twips {

// Twips per screen pixel (1440 twips to the logical inch).
double PerPixelX();
double PerPixelY();
int ToPixelsX(double twips);
int ToPixelsY(double twips);
double FromPixelsX(int pixels);
double FromPixelsY(int pixels);

}  // namespace twips
