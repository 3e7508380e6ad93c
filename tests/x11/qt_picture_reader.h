// The program's former picture decoder (Qt's image readers), beside the one that replaced it.
#pragma once

#include <string>

#include "platform/host/picture_decoder_posix.h"

namespace wisplet::x11test {

// A BMP, ICO or GIF file decoded as the program did with Qt: the same kinds, limits and
// compositing over the button face.
host::PicturePixels QtDecodePixels(const std::string& path);

}  // namespace wisplet::x11test
