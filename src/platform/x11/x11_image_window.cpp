// Windows showing the drawing module's pictures: made in the current visual, the picture put
// in row bands that each fit one request.
#include "platform/x11/x11_image_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "assets/builtin_pictures.h"

namespace wisplet::platform::x11 {
namespace {

constexpr std::uint32_t kFaceRgb = 0xF0F0F0;

// Whether the format holds a pixel as the module's pictures do: 32 bits, the colours at
// 0x00RRGGBB, the server's byte order the same as ours. A depth-24 visual then takes the low
// 24 bits, and the 32-bit visual with alpha the premultiplied pixel as it is.
bool TakesPicturesAsTheyAre(const Connection& connection, const Connection::Format& format) {
  const std::uint32_t one = 1;
  std::uint8_t first = 0;
  std::memcpy(&first, &one, 1);
  const bool littleEndian = first == 1;
  const bool serverLsb = xcb_get_setup(connection.Raw())->image_byte_order ==
                         XCB_IMAGE_ORDER_LSB_FIRST;
  return format.bitsPerPixel == 32 && format.redMask == 0xff0000 &&
         format.greenMask == 0xff00 && format.blueMask == 0xff &&
         (format.alphaMask == 0 || format.alphaMask == 0xff000000u) && littleEndian == serverLsb;
}

}  // namespace

ImageWindow::ImageWindow(const Connection& connection, const ScreenRect& place,
                         bool overrideRedirect, std::uint32_t events)
    : connection_(connection), format_(connection.Current()), place_(place) {
  xcb_connection_t* c = connection.Raw();
  window_ = xcb_generate_id(c);
  const auto width = static_cast<std::uint16_t>(std::clamp(place.width, 1, 32767));
  const auto height = static_cast<std::uint16_t>(std::clamp(place.height, 1, 32767));
  const auto x = static_cast<std::int16_t>(std::clamp(place.x, -32768, 32767));
  const auto y = static_cast<std::int16_t>(std::clamp(place.y, -32768, 32767));
  // The light face shows until the first picture lands, never black or garbage.
  const std::uint32_t face = connection.PixelOf(kFaceRgb);
  if (!connection.Argb()) {
    const std::uint32_t values[] = {face, 0, overrideRedirect ? 1u : 0u, events};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, connection.Root(), x, y, width, height,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, connection.Screen()->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                          XCB_CW_EVENT_MASK,
                      values);
  } else {
    // A visual other than the root's needs a colormap and a border pixel of its own.
    const std::uint32_t values[] = {face, 0, overrideRedirect ? 1u : 0u, events,
                                    connection.ArgbColormap()};
    xcb_create_window(c, format_.depth, window_, connection.Root(), x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, format_.visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                          XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                      values);
  }
  connection.MarkWindow(window_);
  gc_ = xcb_generate_id(c);
  xcb_create_gc(c, gc_, window_, 0, nullptr);
}

ImageWindow::~ImageWindow() {
  xcb_free_gc(connection_.Raw(), gc_);
  xcb_destroy_window(connection_.Raw(), window_);
}

void ImageWindow::Put(const drawing::Picture& image) {
  xcb_connection_t* c = connection_.Raw();
  const int width = image.Width(), height = image.Height();
  const bool asTheyAre = TakesPicturesAsTheyAre(connection_, format_);
  std::size_t bytesPerRow = asTheyAre ? static_cast<std::size_t>(width) * 4 : 0;
  if (!asTheyAre) {
    std::size_t probe = 0;
    std::uint32_t one = 0;
    connection_.EncodeRows(format_, &one, width, 0, 0, probe);
    bytesPerRow = probe;
  }
  // The request's own header is 24 bytes.
  const std::size_t room = connection_.MaxRequestBytes() > 64 ? connection_.MaxRequestBytes() - 64 : 64;
  const int band = std::max<int>(1, static_cast<int>(room / std::max<std::size_t>(bytesPerRow, 1)));
  std::vector<std::uint32_t> rgb;
  for (int top = 0; top < height; top += band) {
    const int rows = std::min(band, height - top);
    if (asTheyAre && static_cast<std::size_t>(image.stride) == bytesPerRow) {
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0,
                    format_.depth, static_cast<std::uint32_t>(bytesPerRow * rows),
                    image.data + static_cast<std::size_t>(top) * image.stride);
      continue;
    }
    // Any other layout: each pixel's colour (the pictures are opaque) encoded for the format.
    rgb.resize(static_cast<std::size_t>(width) * rows);
    for (int y = 0; y < rows; ++y) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(
          image.data + static_cast<std::size_t>(top + y) * image.stride);
      for (int x = 0; x < width; ++x)
        rgb[static_cast<std::size_t>(y) * width + x] = line[x] & 0xffffff;
    }
    std::size_t padded = 0;
    // No colour is the key: every pixel is opaque.
    const std::vector<std::uint8_t> bytes =
        connection_.EncodeRows(format_, rgb.data(), width, 0, rows, padded, 0xffffffffu);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0,
                  format_.depth, static_cast<std::uint32_t>(bytes.size()), bytes.data());
  }
}

void SetProgramIcon(const Connection& connection, xcb_window_t window) {
  const assets::BuiltinImage icon = assets::ProgramIcon();
  if (icon.pixels == nullptr || icon.width <= 0 || icon.height <= 0) return;
  std::vector<std::uint32_t> data = {static_cast<std::uint32_t>(icon.width),
                                     static_cast<std::uint32_t>(icon.height)};
  data.insert(data.end(), icon.pixels,
              icon.pixels + static_cast<std::size_t>(icon.width) * icon.height);
  xcb_change_property(connection.Raw(), XCB_PROP_MODE_REPLACE, window,
                      connection.Atom()._NET_WM_ICON, XCB_ATOM_CARDINAL, 32,
                      static_cast<std::uint32_t>(data.size()), data.data());
}

}  // namespace wisplet::platform::x11
