#pragma once
// The builder's own pictures (configbuilder/windows/pictures/cb_pictures.qrc),
// drawn for this program: the file list's file and sort marks, the folder
// tree's drive and folders. A picture of the style or the icon theme would
// have the theme's folders searched the first time one is asked for.
#include <QIcon>

namespace cbpictures {

// The picture of that file name in the program's resources ("Drive.png").
QIcon Picture(const char* fileName);

}  // namespace cbpictures
