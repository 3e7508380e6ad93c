// The built-in pictures as pixmaps of our connection.
#include "assets/builtin_pictures.h"
#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_platform.h"

namespace wisplet::platform::x11 {

// Makes a picture at mapping_.scale from one of two built-in images: ControlFace when asked for,
// ProgramIcon for any other value. Null pixels give a null pointer, which callers must expect.
std::shared_ptr<Picture> X11Platform::LoadBuiltinPicture(BuiltinPicture which) {
  const auto picture =
      which == BuiltinPicture::ControlFace ? assets::ControlFace() : assets::ProgramIcon();
  if (picture.pixels == nullptr) return nullptr;
  return PictureFromArgb(connection_, picture.width, picture.height, picture.pixels,
                         mapping_.scale);
}

}  // namespace wisplet::platform::x11
