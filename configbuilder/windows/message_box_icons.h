#pragma once
// The eight 32 x 32 pictures of the message box, in icon-code order: delete,
// move, rename and replace drawn here, information, question, warning and
// critical the style's standard message icons.
#include <QPixmap>
#include <array>

namespace messageboxicons {

std::array<QPixmap, 8> Make();

}  // namespace messageboxicons
