// The built-in pictures as Qt images and as pixmaps of our connection.
#include "platform/x11/x11_builtin.h"

#include <QPixmap>

#include "assets/builtin_pictures.h"
#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_platform.h"

namespace wisplet::platform::x11 {

QImage BuiltinImage(BuiltinPicture which) {
  const auto picture =
      which == BuiltinPicture::ControlFace ? assets::ControlFace() : assets::ProgramIcon();
  if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) return {};
  QImage image(picture.width, picture.height, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < picture.width; ++x)
      line[x] = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
  }
  return image;
}

QIcon ProgramWindowIcon() {
  const QImage image = BuiltinImage(BuiltinPicture::ProgramIcon);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

std::shared_ptr<Picture> X11Platform::LoadBuiltinPicture(BuiltinPicture which) {
  const auto picture =
      which == BuiltinPicture::ControlFace ? assets::ControlFace() : assets::ProgramIcon();
  if (picture.pixels == nullptr) return nullptr;
  return PictureFromArgb(connection_, picture.width, picture.height, picture.pixels,
                         mapping_.scale);
}

}  // namespace wisplet::platform::x11
