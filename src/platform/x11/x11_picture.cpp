// Picture decoding with Qt's image readers, and the upload of pictures as pixmaps.
#include "platform/x11/x11_picture.h"

#include <fcntl.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>

#include "platform/host/unique_fd_posix.h"

namespace wisplet::platform::x11 {
namespace {

struct BmpHeader {
  std::int64_t width = 0, height = 0;
  bool truncated = false;  // an uncompressed picture whose rows the file does not hold
};

// The size a BMP header states, read from its first bytes: Qt's reader declines to state a
// size it finds absurd, yet such a file is still one that is too large, not an unreadable one.
// An uncompressed BMP shorter than its rows would decode with rows of whatever memory held,
// so that is told apart as well.
std::optional<BmpHeader> ReadBmpHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff fileSize = in.tellg();
  in.seekg(0);
  unsigned char h[34] = {};
  if (!in.read(reinterpret_cast<char*>(h), 26) || h[0] != 'B' || h[1] != 'M') return std::nullopt;
  in.read(reinterpret_cast<char*>(h) + 26, 8);
  const bool haveInfo = in.gcount() == 8;
  const auto u16 = [&h](int i) { return static_cast<std::uint32_t>(h[i] | h[i + 1] << 8); };
  const auto u32 = [&h](int i) {
    return static_cast<std::uint32_t>(h[i]) | static_cast<std::uint32_t>(h[i + 1]) << 8 |
           static_cast<std::uint32_t>(h[i + 2]) << 16 | static_cast<std::uint32_t>(h[i + 3]) << 24;
  };
  const std::uint32_t dataOffset = u32(10);
  const std::uint32_t headerSize = u32(14);
  BmpHeader header;
  std::uint32_t bitsPerPixel = 0, compression = 0;
  if (headerSize == 12) {  // the old core header: 16-bit sizes
    header.width = u16(18);
    header.height = u16(20);
    bitsPerPixel = u16(24);
  } else if (headerSize >= 40) {
    // A negative height is a top-down picture of that many rows.
    header.width = std::llabs(static_cast<std::int32_t>(u32(18)));
    header.height = std::llabs(static_cast<std::int32_t>(u32(22)));
    if (!haveInfo) return header;
    bitsPerPixel = u16(28);
    compression = u32(30);
  } else {
    return std::nullopt;
  }
  // BI_RGB and BI_BITFIELDS store every row in full; the run-length kinds do not.
  if ((compression == 0 || compression == 3) && bitsPerPixel > 0 && bitsPerPixel <= 32 &&
      header.width <= kMaxPictureSide && header.height <= kMaxPictureSide) {
    const std::int64_t stride = (header.width * bitsPerPixel + 31) / 32 * 4;
    header.truncated = static_cast<std::int64_t>(dataOffset) + stride * header.height > fileSize;
  }
  return header;
}

// The kind of picture a file holds, by its first bytes, as the window system's picture loader
// tells them: a BMP, an ICO or a GIF, and nothing else (not a PNG named ".bmp").
const char* PictureKind(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char m[6] = {};
  if (!in.read(reinterpret_cast<char*>(m), sizeof m)) return nullptr;
  if (m[0] == 'B' && m[1] == 'M') return "bmp";
  if (m[0] == 0 && m[1] == 0 && m[2] == 1 && m[3] == 0) return "ico";
  if (m[0] == 'G' && m[1] == 'I' && m[2] == 'F' && m[3] == '8' && (m[4] == '7' || m[4] == '9') &&
      m[5] == 'a')
    return "gif";
  return nullptr;
}

// Rows first to first + rows - 1 of the picture as drawn at scale: each pixel repeated scale
// times across, each row scale times down (nearest neighbour, so pixel art keeps hard edges).
void ScaleRows(const std::vector<std::uint32_t>& rgb, int width, int scale, int first, int rows,
               std::vector<std::uint32_t>& out) {
  const std::size_t drawnWidth = static_cast<std::size_t>(width) * static_cast<std::size_t>(scale);
  out.resize(drawnWidth * static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    std::uint32_t* dst = out.data() + drawnWidth * static_cast<std::size_t>(r);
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

std::uint32_t OverButtonFace(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  if (a == 255) return argb & 0xFFFFFF;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t c = (argb >> shift) & 0xff, face = (kButtonFaceRgb >> shift) & 0xff;
    out |= ((c * a + face * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

X11Picture::X11Picture(std::shared_ptr<const Connection> connection, int width, int height,
                       const std::vector<std::uint32_t>& rgb, int scale)
    : connection_(std::move(connection)),
      width_(width),
      height_(height),
      scale_(std::max(1, scale)) {
  if (connection_ != nullptr && width_ > 0 && height_ > 0 &&
      rgb.size() == static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))
    Upload(rgb);
}

X11Picture::~X11Picture() {
  if (pixmap_ != 0) xcb_free_pixmap(connection_->Raw(), pixmap_);
}

void X11Picture::Upload(const std::vector<std::uint32_t>& rgb) {
  const int width = width_ * scale_, height = height_ * scale_;  // as drawn
  xcb_connection_t* c = connection_->Raw();
  pixmap_ = xcb_generate_id(c);
  xcb_create_pixmap(c, connection_->Screen()->root_depth, pixmap_, connection_->Root(),
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c, gc, pixmap_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  // Rows go in bands that fit the server's request size. A scaled picture is scaled one band
  // at a time, so the program never holds more than a band of it: the server keeps the rest.
  std::size_t bytesPerRow = 0;
  connection_->EncodeRows(rgb.data(), width, 0, 0, bytesPerRow);
  const std::size_t budget = std::max<std::size_t>(connection_->MaxRequestBytes(), 4096) - 64;
  const int band = static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(
                                                                 budget / bytesPerRow, 65535)));
  std::vector<std::uint32_t> scaled;
  for (int y = 0; y < height; y += band) {
    const int rows = std::min(band, height - y);
    const std::uint32_t* source = rgb.data();
    int first = y;
    if (scale_ > 1) {
      ScaleRows(rgb, width_, scale_, y, rows, scaled);
      source = scaled.data();
      first = 0;
    }
    const std::vector<std::uint8_t> bytes =
        connection_->EncodeRows(source, width, first, rows, bytesPerRow);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0,
                  connection_->Screen()->root_depth, static_cast<std::uint32_t>(bytes.size()),
                  bytes.data());
  }
  xcb_free_gc(c, gc);
}

DecodedPicture DecodePictureFile(const std::string& path,
                                 const std::shared_ptr<const Connection>& connection, int scale) {
  DecodedPicture result;
  if (const auto bmp = ReadBmpHeader(path)) {
    if (bmp->width > kMaxPictureSide || bmp->height > kMaxPictureSide ||
        bmp->width * bmp->height > kMaxPicturePixels) {
      result.status = DecodeStatus::TooLarge;
      return result;
    }
    if (bmp->truncated) return result;
  }
  // The content decides, as the window system's picture loader does, not the file's name.
  const char* kind = PictureKind(path);
  if (kind == nullptr) return result;
  // Opened by the path's own bytes: Qt takes file names as text, and a character folder's
  // name need not be UTF-8 (the code page 932 names of packs from Japanese Windows).
  const host::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  QFile file;
  if (!fd.ok() || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
    return result;
  QImageReader reader(&file, QByteArray(kind));
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
  // Qt refuses to allocate more than this for one image, whatever canvas a header declares.
  QImageReader::setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024)));
  // The size stated in the header, read before any pixel is decoded.
  const QSize stated = reader.size();
  if (stated.isValid()) {
    if (stated.width() > kMaxPictureSide || stated.height() > kMaxPictureSide ||
        static_cast<std::int64_t>(stated.width()) * stated.height() > kMaxPicturePixels) {
      result.status = DecodeStatus::TooLarge;
      return result;
    }
    if (stated.width() == 0 || stated.height() == 0) return result;
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) return result;
  if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide ||
      static_cast<std::int64_t>(image.width()) * image.height() > kMaxPicturePixels) {
    result.status = DecodeStatus::TooLarge;
    return result;
  }
  if (image.width() <= 0 || image.height() <= 0) return result;
  image.convertTo(QImage::Format_ARGB32);

  // At most two copies of the pixels at any moment: the image and the display copy, then the
  // display copy alone, uploaded and turned into the program's pixels where it stands.
  const int w = image.width(), h = image.height();
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) rgb[static_cast<std::size_t>(y) * w + x] = OverButtonFace(line[x]);
  }
  image = QImage();
  result.picture = std::make_shared<X11Picture>(connection, w, h, rgb, scale);
  for (std::uint32_t& c : rgb) {
    // The program reads colours as the window system's COLORREF: 0x00BBGGRR.
    c = ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
  }
  result.pixels = std::move(rgb);
  result.status = DecodeStatus::Ok;
  result.width = w;
  result.height = h;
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
