// The upload of decoded pixels as pixmaps of the program's connection, in the format its
// windows take, and their conversion when that format changes.
#include "platform/x11/x11_picture.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <utility>

namespace wisplet::platform::x11 {
namespace {

// The pictures on a server: a compositor coming or going changes the format of them all.
// Pictures are made and dropped on the program's one thread.
std::unordered_set<X11Picture*>& LivePictures() {
  static std::unordered_set<X11Picture*> pictures;
  return pictures;
}

// Rows first to first + rows - 1 of the picture as drawn at scale: each pixel repeated scale
// times across, each row scale times down (nearest neighbour, so pixel art keeps hard edges).
void ScaleRows(const std::vector<std::uint32_t>& rgb, int width, int scale, int first, int rows,
               std::uint32_t* out) {
  const std::size_t drawnWidth = static_cast<std::size_t>(width) * static_cast<std::size_t>(scale);
  for (int r = 0; r < rows; ++r) {
    std::uint32_t* dst = out + drawnWidth * static_cast<std::size_t>(r);
    if (r > 0 && (first + r) % scale != 0) {
      std::copy_n(dst - drawnWidth, drawnWidth, dst);  // the same picture row again
      continue;
    }
    const std::uint32_t* src =
        rgb.data() + static_cast<std::size_t>((first + r) / scale) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) dst = std::fill_n(dst, scale, src[x]);
  }
}

}  // namespace

X11Picture::X11Picture(std::shared_ptr<const Connection> connection, int width, int height,
                       const std::vector<std::uint32_t>& rgb, int scale)
    : connection_(std::move(connection)),
      width_(width),
      height_(height),
      scale_(std::max(1, scale)) {
  if (connection_ != nullptr && width_ > 0 && height_ > 0 &&
      rgb.size() == static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
    key_ = rgb[0] & 0xFFFFFF;
    Upload(rgb);
    LivePictures().insert(this);
  }
}

X11Picture::~X11Picture() {
  if (pixmap_ == 0) return;
  LivePictures().erase(this);
  xcb_free_pixmap(connection_->Raw(), pixmap_);
}

void X11Picture::Upload(const std::vector<std::uint32_t>& rgb) {
  const int width = width_ * scale_, height = height_ * scale_;  // as drawn
  const Connection::Format& format = connection_->Current();
  xcb_connection_t* c = connection_->Raw();
  pixmap_ = xcb_generate_id(c);
  depth_ = format.depth;
  argb_ = connection_->Argb();
  xcb_create_pixmap(c, format.depth, pixmap_, connection_->Root(),
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c, gc, pixmap_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  // Rows go in bands, each written once, where the server reads it. A scaled picture is scaled
  // one band at a time, so that the program never holds more than a band of it: the server
  // keeps the rest.
  ImageUpload& upload = connection_->Upload();
  const std::size_t bytesPerRow = Connection::BytesPerRow(format, width);
  const int band = upload.BandRows(bytesPerRow, height);
  const bool asItIs = scale_ == 1 && connection_->TakesRgbAsItIs(format);
  // 32-bit rows are encoded where they were scaled to, word for word.
  const bool inPlace = format.bitsPerPixel == 32 && bytesPerRow == static_cast<std::size_t>(width) * 4;
  std::vector<std::uint32_t> scaled;
  for (int y = 0; y < height; y += band) {
    const int rows = std::min(band, height - y);
    if (asItIs) {
      upload.PutRows(pixmap_, gc, format.depth, width, rows, bytesPerRow, 0, y,
                     reinterpret_cast<const std::uint8_t*>(rgb.data() + static_cast<std::size_t>(y) * width));
      continue;
    }
    std::uint8_t* room = upload.Room(bytesPerRow, rows);
    const std::uint32_t* source = rgb.data();
    int first = y;
    if (scale_ > 1) {
      std::uint32_t* words = reinterpret_cast<std::uint32_t*>(room);
      if (!inPlace) {
        scaled.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
        words = scaled.data();
      }
      ScaleRows(rgb, width_, scale_, y, rows, words);
      source = words;
      first = 0;
    }
    connection_->EncodeRowsInto(format, source, width, first, rows, key_, room);
    upload.Put(pixmap_, gc, format.depth, width, 0, y);
  }
  xcb_free_gc(c, gc);
}

void X11Picture::Convert() {
  const Connection::Format& to = connection_->Current();
  if (pixmap_ == 0 || argb_ == connection_->Argb()) return;
  const Connection::Format& from = argb_ ? connection_->ArgbFormat() : connection_->RootFormat();
  const int width = width_ * scale_, height = height_ * scale_;
  xcb_connection_t* c = connection_->Raw();
  const xcb_pixmap_t next = xcb_generate_id(c);
  xcb_create_pixmap(c, to.depth, next, connection_->Root(), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c, gc, next, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  // The key colour as the old format holds it: a pixel of that value was a key pixel.
  const std::uint32_t oldKey =
      Connection::ArgbOf(from, Connection::PixelOf(from, key_)) & 0xFFFFFF;
  ImageUpload& upload = connection_->Upload();
  const std::size_t fromBytesPerRow = Connection::BytesPerRow(from, width);
  const std::size_t toBytesPerRow = Connection::BytesPerRow(to, width);
  // GetImage replies are cut to the server's request size too.
  const int band = std::min(upload.BandRows(std::max(fromBytesPerRow, toBytesPerRow), height),
                            static_cast<int>(std::clamp<std::size_t>(
                                (std::max<std::size_t>(connection_->MaxRequestBytes(), 4096) - 64) /
                                    std::max<std::size_t>(fromBytesPerRow, 1),
                                1, 65535)));
  std::vector<std::uint32_t> rgb;
  for (int y = 0; y < height; y += band) {
    const int rows = std::min(band, height - y);
    auto image = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, 0,
                                          static_cast<std::int16_t>(y),
                                          static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(rows), ~0u),
                            nullptr),
        &std::free);
    rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows), key_);
    if (image) {
      if (static_cast<std::size_t>(xcb_get_image_data_length(image.get())) >=
          fromBytesPerRow * static_cast<std::size_t>(rows)) {
        connection_->DecodeRows(from, xcb_get_image_data(image.get()), width, rows, fromBytesPerRow,
                                rgb.data());
        // Cut away: alpha 0, or the key colour where there is no alpha; the key colour again
        // in either format, so that a picture converted there and back is the one uploaded.
        for (std::uint32_t& p : rgb) {
          const bool cut = from.alphaMask != 0 ? (p >> 24) == 0 : (p & 0xFFFFFF) == oldKey;
          p = cut ? key_ : p & 0xFFFFFF;
        }
      }
    }
    connection_->EncodeRowsInto(to, rgb.data(), width, 0, rows, key_,
                                upload.Room(toBytesPerRow, rows));
    upload.Put(next, gc, to.depth, width, 0, y);
  }
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, pixmap_);
  pixmap_ = next;
  depth_ = to.depth;
  argb_ = connection_->Argb();
}

void ConvertPictures(const Connection& connection) {
  for (X11Picture* picture : LivePictures())
    if (picture->Owner() == &connection) picture->Convert();
}

DecodedPicture DecodePictureFile(const std::string& path,
                                 const std::shared_ptr<const Connection>& connection, int scale,
                                 std::vector<std::uint32_t> storage) {
  host::PicturePixels pixels = host::DecodePictureFile(path, std::move(storage));
  DecodedPicture result;
  result.status = pixels.status;
  if (pixels.status != DecodeStatus::Ok) return result;
  result.picture =
      std::make_shared<X11Picture>(connection, pixels.width, pixels.height, pixels.rgb, scale);
  // The program reads colours as the window system's COLORREF, 0x00BBGGRR, turned where they
  // stand: the decoded pixels are never copied.
  for (std::uint32_t& c : pixels.rgb) c = ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
  result.pixels = std::move(pixels.rgb);
  result.width = pixels.width;
  result.height = pixels.height;
  return result;
}

std::shared_ptr<X11Picture> PictureFromArgb(const std::shared_ptr<const Connection>& connection,
                                            int width, int height, const std::uint32_t* argb,
                                            int scale) {
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(std::max(0, width)) *
                                 static_cast<std::size_t>(std::max(0, height)));
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = OverButtonFace(argb[i]);
  return std::make_shared<X11Picture>(connection, width, height, rgb, scale);
}

}  // namespace wisplet::platform::x11
