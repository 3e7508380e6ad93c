// The pictures built into the executable, for our windows and for Qt's.
#pragma once

#include <QIcon>
#include <QImage>

#include "platform/platform.h"

namespace wisplet::platform::x11 {

// As 0xAARRGGBB pixels (alpha 0 transparent).
QImage BuiltinImage(BuiltinPicture which);
// The program's icon for the title bars of its dialogs and message boxes.
QIcon ProgramWindowIcon();

}  // namespace wisplet::platform::x11
