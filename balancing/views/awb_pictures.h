#pragma once
// The balancing tool's own pictures, drawn at run time: the program icon
// every window of the tool shows, and the welcome dialog's picture along its
// left edge (116 x 305 pixels, whose size governs that dialog's layout).
#include <QPixmap>

namespace awbviews {

QPixmap ProgramIcon();
QPixmap WelcomePicture();

}  // namespace awbviews
